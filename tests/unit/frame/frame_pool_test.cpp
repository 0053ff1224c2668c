/*
 * Pins down how the picture pool lays out, hands out, takes back and rejects buffers. Tests open a
 * context of a given size, which fills the pool, then move buffers between it and up to five
 * frames. The fifth frame exists to run into the limit of four buffers. Several tests also read
 * ctx->pool and ctx->buffers_in_use directly, because the order of the pool entries is part of
 * what they check.
 */
#include <gtest/gtest.h>

#include <vector>

#include "common/codec_context.h"
#include "common/frame_pool.h"
#include "common/lib_memory.h"
#include "test_context.h"

namespace {

class FramePool : public ::testing::Test {
protected:
    void open(int32_t w, int32_t h) {
        ctx = new_test_context(w, h);
        ASSERT_NE(ctx, nullptr);
        ASSERT_EQ(frame_pool_fill(ctx), 0);
        for (auto& f : frames) f = decoded_frame_create();
    }
    // The pool is reached through ctx, so it is emptied before the context is freed.
    // GeometryMatchesMargins also calls this by hand between sizes.
    void TearDown() override {
        for (auto* f : frames) decoded_frame_free(f);
        if (ctx) frame_pool_free_all(ctx);
        codec_context_free(ctx);
    }
    CodecContext* ctx = nullptr;
    DecodedFrame* frames[5] = {};
};

// Sizes round up to a multiple of 16, then gain 64 for luma: 1366 becomes 1376, plus 64 gives
// 1440. Chroma line sizes and rows are half of luma's. The picture starts 32 rows and 32 samples
// in, so 176x144 has its luma origin at 32 * 240 + 32 = 7712 and its chroma origin at 16 * 120 +
// 16 = 1936.
TEST_F(FramePool, GeometryMatchesMargins) {
    struct Case {
        int32_t w, h;
        int32_t luma_ls, luma_rows, chroma_ls, chroma_rows;
        size_t luma_offset, chroma_offset;
    } cases[] = {
        {176, 144, 240, 208, 120, 104, 7712, 1936},
        {1, 1, 80, 80, 40, 40, 80 * 32 + 32, 40 * 16 + 16},
        {1366, 768, 1440, 832, 720, 416, 1440 * 32 + 32, 720 * 16 + 16},
    };
    for (const Case& c : cases) {
        open(c.w, c.h);
        ASSERT_EQ(frame_pool_get(ctx, frames[0]), 0);
        DecodedFrame* f = frames[0];
        EXPECT_EQ(f->line_sizes[0], c.luma_ls);
        EXPECT_EQ(f->line_sizes[1], c.chroma_ls);
        EXPECT_EQ(f->line_sizes[2], c.chroma_ls);
        EXPECT_EQ(static_cast<size_t>(f->planes[0] - f->bases[0]), c.luma_offset);
        EXPECT_EQ(static_cast<size_t>(f->planes[1] - f->bases[1]), c.chroma_offset);
        EXPECT_EQ(static_cast<size_t>(f->planes[2] - f->bases[2]), c.chroma_offset);
        EXPECT_EQ(f->buffer_type, FRAME_BUFFER_POOL);
        // Every sample, margins included, starts at 128; the allocation has
        // 16 bytes of slack after the last row.
        for (int p = 0; p < 3; p++) {
            size_t size = static_cast<size_t>(f->line_sizes[p]) * (p ? c.chroma_rows : c.luma_rows);
            size_t mismatches = 0;
            for (size_t i = 0; i < size; i++) mismatches += f->bases[p][i] != 128;
            EXPECT_EQ(mismatches, 0u) << "plane " << p;
            EXPECT_EQ(lv_block_size(f->bases[p]), size + 16) << "plane " << p;
            EXPECT_EQ(reinterpret_cast<uintptr_t>(f->bases[p]) % 64, 0u);
        }
        TearDown();
        // Cleared by hand because the fixture's own TearDown runs once more after the last case
        // and must not free the same objects twice.
        ctx = nullptr;
        for (auto& fr : frames) fr = nullptr;
    }
}

TEST_F(FramePool, FifthGetFailsAndReleasedBufferComesBack) {
    open(64, 48);
    for (int i = 0; i < 4; i++) ASSERT_EQ(frame_pool_get(ctx, frames[i]), 0) << i;
    EXPECT_EQ(frame_pool_get(ctx, frames[4]), -1);
    // With all four buffers out, the released one is the only candidate, so the next get must
    // return this same address.
    uint8_t* second = frames[1]->planes[0];
    frame_pool_release(ctx, frames[1]);
    EXPECT_EQ(frames[1]->planes[0], nullptr);
    ASSERT_EQ(frame_pool_get(ctx, frames[4]), 0);
    EXPECT_EQ(frames[4]->planes[0], second);
}

// Buffers are set to 128 when first handed out, and only then: a buffer that
// comes back keeps what the decoder left in it.
TEST_F(FramePool, FillHappensOnceAtFirstHandOut) {
    open(64, 48);
    for (int i = 0; i < 4; i++) {
        ASSERT_EQ(frame_pool_get(ctx, frames[i]), 0) << i;
        EXPECT_EQ(frames[i]->bases[0][0], 128) << i;
        EXPECT_EQ(frames[i]->planes[2][0], 128) << i;
        // Each buffer gets its own index as a mark; a second fill with 128 would wipe it.
        frames[i]->planes[0][0] = static_cast<uint8_t>(i);
    }
    for (int i = 0; i < 4; i++) frame_pool_release(ctx, frames[i]);
    for (int i = 0; i < 4; i++) ASSERT_EQ(frame_pool_get(ctx, frames[i]), 0) << i;
    int seen = 0;
    // Collects the marks as bits, so the order in which buffers come back does not matter: 1 | 2 |
    // 4 | 8 = 0xF means all four came back unchanged.
    for (int i = 0; i < 4; i++) seen |= 1 << frames[i]->planes[0][0];
    EXPECT_EQ(seen, 0xF);
}

TEST_F(FramePool, GetIntoFrameThatHoldsABufferFails) {
    open(64, 48);
    ASSERT_EQ(frame_pool_get(ctx, frames[0]), 0);
    EXPECT_EQ(frame_pool_get(ctx, frames[0]), -1);
    // The refused get must not take an entry: the count stays at the one buffer already held.
    EXPECT_EQ(ctx->buffers_in_use, 1);
}

// Entries in use occupy the front of the array and buffers_in_use marks where the free ones begin.
// Releasing entry 0 of three swaps it with the last one in use, so the order 0, 1, 2 becomes 2, 1,
// 0 and the count drops to 2.
TEST_F(FramePool, ReleaseKeepsFreeEntriesAtTheEnd) {
    open(64, 48);
    for (int i = 0; i < 3; i++) ASSERT_EQ(frame_pool_get(ctx, frames[i]), 0);
    uint8_t* entry0 = ctx->pool[0].planes[0];
    uint8_t* entry2 = ctx->pool[2].planes[0];
    frame_pool_release(ctx, frames[0]);
    EXPECT_EQ(ctx->buffers_in_use, 2);
    EXPECT_EQ(ctx->pool[0].planes[0], entry2);
    EXPECT_EQ(ctx->pool[2].planes[0], entry0);
}

TEST_F(FramePool, ReleaseOfUnknownFrameFreesLastInUse) {
    open(64, 48);
    for (int i = 0; i < 2; i++) ASSERT_EQ(frame_pool_get(ctx, frames[i]), 0);
    // No entry matches this frame, yet the count still drops from 2 to 1: the last entry in use is
    // given up instead.
    frame_pool_release(ctx, frames[4]);  // holds no buffer
    EXPECT_EQ(ctx->buffers_in_use, 1);
    frame_pool_release(ctx, frames[0]);
    frame_pool_release(ctx, frames[0]);  // nothing in use: no effect
    EXPECT_EQ(ctx->buffers_in_use, 0);
}

TEST_F(FramePool, EntryOfAnotherSizeIsDroppedNotHandedOut) {
    open(64, 48);
    // The entries were allocated for width 64, a luma line size of 128, while width 128 now needs
    // 192.
    ctx->width = 128;  // size changed without a refill
    EXPECT_EQ(frame_pool_get(ctx, frames[0]), -1);
    EXPECT_EQ(ctx->pool[0].planes[0], nullptr);
    EXPECT_EQ(frame_pool_get(ctx, frames[0]), -1) << "an emptied entry is not handed out";
}

TEST_F(FramePool, AllocPictureChecksLineSizes) {
    open(64, 48);
    // Zero asks the call to report the line sizes: 64 + 64 = 128 for luma and half of that for
    // chroma. Nonzero values are compared with the buffer's own, so the 256 and 128 below are
    // refused, while the reported pair is accepted in the last call.
    int32_t luma = 0, chroma = 0;
    ASSERT_EQ(frame_pool_alloc_picture(ctx, &luma, &chroma, frames[0]), 0);
    EXPECT_EQ(luma, 128);
    EXPECT_EQ(chroma, 64);
    int32_t wrong_luma = 256, wrong_chroma = 128;
    EXPECT_EQ(frame_pool_alloc_picture(ctx, &wrong_luma, &wrong_chroma, frames[1]), -1);
    EXPECT_EQ(ctx->buffers_in_use, 1) << "the buffer went back";
    EXPECT_EQ(frames[1]->planes[0], nullptr);
    EXPECT_EQ(frame_pool_alloc_picture(ctx, &luma, &chroma, frames[1]), 0);
}

TEST_F(FramePool, CountChangeAfterFillStaysInBounds) {
    open(32, 32);
    g_lv_picture_buffer_count = 16;  // must not make the pool walk past its array
    for (int i = 0; i < 4; i++) ASSERT_EQ(frame_pool_get(ctx, frames[i]), 0);
    EXPECT_EQ(frame_pool_get(ctx, frames[4]), -1);
    // The count is a global shared with the other tests, so it has to go back to 4 here.
    g_lv_picture_buffer_count = 4;
}

// Works without the fixture, whose open() insists that the fill succeeds. Freeing the pool must
// also work after a fill that failed.
TEST(FramePoolFill, RejectsNegativeSize) {
    CodecContext* ctx = codec_context_create();
    ctx->width = -16;
    ctx->height = 16;
    EXPECT_EQ(frame_pool_fill(ctx), -1);
    frame_pool_free_all(ctx);
    codec_context_free(ctx);
}

}  // namespace
