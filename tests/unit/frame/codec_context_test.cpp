/*
 * Checks the layer under the public calls: the picture size limits, the lookup of codec
 * descriptors, the decoded frame record, and opening, running and closing a codec on a context. A
 * fake codec stands in for the real ones and logs to the global g_fake, which the fixture clears
 * before each test. A context is created, opened with a descriptor, given packets, closed and then
 * freed; closing drops the codec, its private data and the pool, while the codec id stays and
 * restricts what may be opened next.
 */
#include <gtest/gtest.h>

#include "LvVC1DecAPI.h"
#include "fake_codec.h"
#include "api/codec_table.h"
#include "common/codec_context.h"
#include "common/frame_pool.h"

namespace {

// Side length and sample count are separate limits: 4096 x 2305 has too many samples, while 4097 x
// 16 has few but one side too long. INT32_MAX squared wraps to 1 in 32 bits, so a plain 32-bit
// product would let that row pass.
TEST(PictureSizeCheck, AcceptsUsableSizesOnly) {
    struct Case {
        int32_t w, h, expected;
    } cases[] = {
        {1, 1, 0},           {1920, 1088, 0},      {0, 480, -1},        {-16, 480, -1},
        {16384, 16384, -1},  {640, 0, -1},         {INT32_MAX, INT32_MAX, -1},
        {INT32_MAX, 1, -1},
        // The library's largest picture: each side up to 4096, at most 4096 x 2304 samples.
        {4096, 2304, 0},     {2304, 4096, 0},      {4096, 2305, -1},    {4097, 16, -1},
        {16, 4097, -1},      {4096, 16, 0},        {8192, 8192, -1},    {16000, 16000, -1},
    };
    // The expected values hold for this limit only; a build with a lower one may reject sizes the
    // table accepts.
    if (LV_MAX_PICTURE_SAMPLES != 4096 * 2304) GTEST_SKIP() << "built with a lower picture limit";
    for (const Case& c : cases) EXPECT_EQ(picture_size_check(c.w, c.h), c.expected) << c.w << "x" << c.h;
}

// Kinds 1 to 4 are valid and equal the descriptor's codec_id; 0 and 5 are the nearest values
// outside and must give null.
TEST(CodecTable, MapsKindsToDescriptors) {
    for (int32_t kind = 1; kind <= 4; kind++) {
        const CodecDescriptor* d = codec_descriptor_for_kind(kind);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->codec_id, kind);
        EXPECT_GT(d->private_size, 0);
    }
    EXPECT_EQ(codec_descriptor_for_kind(3)->private_size, codec_descriptor_for_kind(4)->private_size);
    EXPECT_EQ(codec_descriptor_for_kind(0), nullptr);
    EXPECT_EQ(codec_descriptor_for_kind(5), nullptr);
}

TEST(DecodedFrameRecord, CreatedClearedAsKeyFrame) {
    DecodedFrame* f = decoded_frame_create();
    ASSERT_NE(f, nullptr);
    // The one field checked here that does not start as zero or null, so zeroing the record alone
    // is not enough.
    EXPECT_EQ(f->key_frame, 1);
    EXPECT_EQ(f->planes[0], nullptr);
    EXPECT_EQ(f->buffer_type, 0);
    decoded_frame_free(f);
}

class CodecOpen : public ::testing::Test {
protected:
    void SetUp() override {
        g_fake = FakeCodecLog();
        ctx = codec_context_create();
        ASSERT_NE(ctx, nullptr);
    }
    void TearDown() override {
        // Close comes before free, and it must accept a context that was never opened or is
        // already closed, since some tests leave ctx in that state.
        codec_close(ctx);
        codec_context_free(ctx);
    }
    CodecContext* ctx = nullptr;
};

// A coded size, if given, replaces the working size; otherwise the working size fills both. An
// unusable or half-known size does not fail the open: both pairs become 0x0.
TEST_F(CodecOpen, ReconcilesPictureSize) {
    struct Case {
        const char* name;
        int32_t w, h, cw, ch;
        int32_t want_w, want_h;
    } cases[] = {
        {"working size fills coded size", 640, 480, 0, 0, 640, 480},
        {"coded size wins", 640, 480, 320, 240, 320, 240},
        {"nothing known", 0, 0, 0, 0, 0, 0},
        {"unusable size becomes 0x0", 16384, 16384, 0, 0, 0, 0},
        {"one dimension missing", 640, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Each row takes a new context, because the sizes are inputs as well as results of the
        // open.
        CodecContext* x = codec_context_create();
        x->width = c.w;
        x->height = c.h;
        x->coded_width = c.cw;
        x->coded_height = c.ch;
        EXPECT_EQ(codec_open(x, &kFakeVc1Codec), 0) << c.name;
        EXPECT_EQ(x->width, c.want_w) << c.name;
        EXPECT_EQ(x->height, c.want_h) << c.name;
        EXPECT_EQ(x->coded_width, c.want_w) << c.name;
        EXPECT_EQ(x->coded_height, c.want_h) << c.name;
        codec_close(x);
        codec_context_free(x);
    }
}

TEST_F(CodecOpen, RejectsSecondOpenNullAndIdClash) {
    EXPECT_EQ(codec_open(ctx, nullptr), -1);
    EXPECT_EQ(codec_open(ctx, &kFakeVc1Codec), 0);
    EXPECT_EQ(codec_open(ctx, &kFakeVc1Codec), -1) << "already open";
    // Close clears the codec, its private data and the pool, but not the codec id, which the next
    // open is compared with.
    codec_close(ctx);
    EXPECT_EQ(ctx->codec, nullptr);
    EXPECT_EQ(ctx->priv, nullptr);
    EXPECT_EQ(ctx->pool, nullptr);
    // The id first opened stays; a clash still counts as open.
    EXPECT_EQ(codec_open(ctx, &kFakeOtherCodec), -1);
    EXPECT_NE(ctx->codec, nullptr);
    EXPECT_EQ(g_fake.inits, 1);
    // The refused open left the codec pointer set, so without this close the next open would fail
    // as already open.
    codec_close(ctx);
    EXPECT_EQ(codec_open(ctx, &kFakeVc1Codec), 0) << "same codec re-opens";
}

TEST_F(CodecOpen, InitFailureIsPassedOn) {
    // The value differs from the general error -1, which shows that the codec's own result is
    // returned.
    g_fake.init_result = -7;
    EXPECT_EQ(codec_open(ctx, &kFakeVc1Codec), -7);
}

TEST_F(CodecOpen, DispatchCountsHandedOutPictures) {
    ctx->width = 32;
    ctx->height = 32;
    ASSERT_EQ(codec_open(ctx, &kFakeVc1Codec), 0);
    DecodedFrame* frame = decoded_frame_create();
    // Starts at 7 so that the 0 expected after the empty packet proves the call wrote it.
    int32_t produced = 7;
    const uint8_t picture[] = {'P'}, error[] = {'E'};
    CodecPacket empty = {picture, 0}, good = {picture, 1}, bad = {error, 1};

    EXPECT_EQ(codec_decode(ctx, frame, &produced, &empty), 0);
    EXPECT_EQ(produced, 0);
    EXPECT_EQ(g_fake.decodes, 0) << "an empty packet decodes nothing";
    EXPECT_EQ(codec_decode(ctx, frame, &produced, &good), 1);
    EXPECT_EQ(produced, 1);
    EXPECT_EQ(ctx->frame_count, 1);
    // A failed decode resets produced from 1 to 0 and leaves frame_count alone, so only delivered
    // pictures are counted.
    EXPECT_EQ(codec_decode(ctx, frame, &produced, &bad), -1);
    EXPECT_EQ(produced, 0);
    EXPECT_EQ(ctx->frame_count, 1);
    // A negative size is an error, unlike size 0, which succeeds and does nothing.
    CodecPacket negative = {picture, -1};
    EXPECT_EQ(codec_decode(ctx, frame, &produced, &negative), -1);
    decoded_frame_free(frame);
}

// The context exists but no codec was opened on it, so a valid packet must be refused.
TEST_F(CodecOpen, DispatchWithoutOpenCodecFails) {
    DecodedFrame* frame = decoded_frame_create();
    int32_t produced = 0;
    const uint8_t data[] = {'P'};
    CodecPacket pkt = {data, 1};
    EXPECT_EQ(codec_decode(ctx, frame, &produced, &pkt), -1);
    decoded_frame_free(frame);
}

}  // namespace
