/*
 * Checks a video decoder core from the outside: the geometry it derives, its quantiser limits, how
 * reference pictures rotate through a small set of buffers, and the samples it reconstructs for
 * single macroblocks. Tests on the Core fixture call open first and then decode empty pictures
 * through start, which pairs frame start with frame end. The Reconstruct fixture goes further: it
 * fills a reference picture with a ramp and leaves a P picture open, so a test can reconstruct one
 * macroblock and work out each expected sample from its position. The context and the core are
 * shared fixture state, so a test that tears down by hand must also clear the context pointer.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/decoder_core.h"
#include "wmv/macroblock_reconstruct.h"
#include "dsp_kernels.h"
#include "common/codec_context.h"
#include "common/frame_pool.h"
#include "test_context.h"

namespace {

// Owns one context and one core per test. Nothing is opened in advance, because the picture size
// differs between tests; until open runs, ctx is null and TearDown has nothing to do.
class Core : public ::testing::Test {
protected:
    // The order matters: the core is zeroed before ctx and the size go in, and the defaults are
    // set before core_init derives the tables from them. The ASSERT macros only leave this helper,
    // not the test that called it.
    void open(int32_t w, int32_t h) {
        ctx = new_test_context(w, h);
        ASSERT_NE(ctx, nullptr);
        std::memset(&core, 0, sizeof(core));
        core.ctx = ctx;
        core.width = w;
        core.height = h;
        core_set_defaults(&core);
        ASSERT_EQ(core_init(&core), 0);
    }
    // Also runs after a failed core_init, so core_teardown has to cope with a partly built core.
    // It does not clear ctx; a test that calls it directly must do so, or the automatic call at
    // the end would free the context a second time.
    void TearDown() override {
        if (ctx) {
            core_teardown(&core);
            EXPECT_EQ(ctx->pool, nullptr);
            codec_context_free(ctx);
        }
    }
    // Decodes an empty picture: no macroblock is reconstructed between start and end. Frame end is
    // skipped when frame start fails, and the caller gets the error code.
    int32_t start(int32_t type) {
        core.pict_type = type;
        int32_t r = core_frame_start(&core, ctx);
        if (r == 0) core_frame_end(&core);
        return r;
    }
    CodecContext* ctx = nullptr;
    DecoderCore core;
};

// 176x144 is 11x9 macroblocks. Each stride has one spare column: 11 + 1 = 12 for macroblocks and 2
// * 11 + 1 = 23 for 8x8 blocks.
TEST_F(Core, GeometryOfQcif) {
    open(176, 144);
    EXPECT_EQ(core.mb_width, 11);
    EXPECT_EQ(core.mb_height, 9);
    EXPECT_EQ(core.mb_stride, 12);
    EXPECT_EQ(core.b8_stride, 23);
    EXPECT_EQ(core.mb_num, 99);
    EXPECT_EQ(core.mb_index2xy[0], 0);
    EXPECT_EQ(core.mb_index2xy[11], 12) << "second row starts after the spare column";
    // The entry after the last macroblock is its end position: row 8, column 11, so 8 * 12 + 11 =
    // 107.
    EXPECT_EQ(core.mb_index2xy[99], 107);
    EXPECT_EQ(core.h_edge_pos, 176);
    EXPECT_EQ(core.v_edge_pos, 144);
    EXPECT_EQ(core.dc_val[0][0], 1024);
    EXPECT_EQ(core.mbintra_table[0], 1);
    EXPECT_EQ(core.picture[0].f.key_frame, 1);
    EXPECT_EQ(core.picture[0].f.mb_stride, 12);
    EXPECT_EQ(core.end_mb_y, 9);
    EXPECT_EQ(core.context_initialized, 1);
}

// Builds the context and core by hand instead of through open, since open asserts that core_init
// succeeds. ctx stays set, so TearDown then checks that a core whose setup failed can still be
// torn down and leaves no pool.
TEST_F(Core, RejectsUnusableSize) {
    g_lv_picture_buffer_count = 4;
    ctx = codec_context_create();
    std::memset(&core, 0, sizeof(core));
    core.ctx = ctx;
    core.width = 16384;
    core.height = 16384;
    core_set_defaults(&core);
    EXPECT_EQ(core_init(&core), -1);
}

// The scale is limited to 1..31: 0 and -5 become 1, and 40 becomes 31. The chroma scale follows
// the clamped value, while both DC scales stay at 8 for each input.
TEST_F(Core, QuantiserIsClamped) {
    open(32, 32);
    struct Case {
        int32_t in, q;
    } cases[] = {{0, 1}, {-5, 1}, {1, 1}, {17, 17}, {31, 31}, {40, 31}};
    for (const Case& c : cases) {
        core_set_qscale(&core, c.in);
        EXPECT_EQ(core.qscale, c.q) << c.in;
        EXPECT_EQ(core.chroma_qscale, c.q);
        EXPECT_EQ(core.y_dc_scale, 8);
        EXPECT_EQ(core.c_dc_scale, 8);
    }
}

// core_init_block_index points one macroblock to the left of mb_x, and core_update_block_index
// steps right by one. A row loop can therefore update first and then use the indices, starting
// with column 0.
TEST_F(Core, BlockIndexNamesMacroblockLeftOfRowStart) {
    open(176, 144);
    ASSERT_EQ(start(PICTURE_I), 0);
    core.mb_x = 0;
    core.mb_y = 1;
    core_init_block_index(&core);
    // The strides and height of the 176x144 picture. For row 1 the first luma index is -2 + 2 * 23
    // = 44, two blocks left of the row start at 46.
    const int s2 = 23, s = 12, h = 9;
    EXPECT_EQ(core.block_index[0], -2 + 2 * s2);
    EXPECT_EQ(core.block_index[3], -1 + 3 * s2);
    // The chroma indices are offsets from the luma predictor array, so the three predictor planes
    // must lie in one allocation. Here the value is 2 * 23 * 9 - 1 + 24 = 437; the update makes it
    // 438, which is entry 12 of the first chroma plane.
    EXPECT_EQ(core.block_index[4], 2 * s2 * h - 1 + s * 2);
    EXPECT_EQ(core.block_index[5], 2 * s2 * h - 1 + s * (1 + h + 2));
    core_update_block_index(&core);
    // After the advance, the chroma indices from the luma predictor array
    // land on the chroma predictors of macroblock (0, 1).
    EXPECT_EQ(core.dc_val[0] + core.block_index[4], core.dc_val[1] + s * 1 + 0);
    EXPECT_EQ(core.dc_val[0] + core.block_index[5], core.dc_val[2] + s * 1 + 0);
    EXPECT_EQ(core.dc_val[0] + core.block_index[0], core.dc_val[0] + 2 * s2);
    const DecodedFrame& f = core.current_picture_ptr->f;
    // After the update the sample pointers are at column 0 of macroblock row 1: 16 luma lines down
    // and 8 chroma lines down.
    EXPECT_EQ(core.dest[0], f.planes[0] + 16 * f.line_sizes[0]);
    EXPECT_EQ(core.dest[1], f.planes[1] + 8 * f.line_sizes[1]);
}

// A P picture with nothing before it still needs something to predict from, so frame start takes a
// second buffer and fills its luma with mid-grey 128. The placeholder has its own slot, distinct
// from the current picture.
TEST_F(Core, PredictedFirstPictureGetsGreyPlaceholder) {
    open(32, 32);
    ASSERT_EQ(start(PICTURE_P), 0);
    const PictureSlot* ref = core.last_picture_ptr;
    ASSERT_NE(ref, nullptr);
    ASSERT_NE(ref, core.current_picture_ptr);
    ASSERT_NE(ref->f.planes[0], nullptr);
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++) ASSERT_EQ(ref->f.planes[0][y * core.linesize + x], 128);
    // One buffer for the placeholder and one for the current picture. After the second P the count
    // is still 2, now the two P pictures, because the placeholder has gone back.
    EXPECT_EQ(ctx->buffers_in_use, 2);
    // The next P releases the placeholder.
    ASSERT_EQ(start(PICTURE_P), 0);
    EXPECT_EQ(ctx->buffers_in_use, 2);
}

// Two references and the current picture are the most that may be held at once. The sequence mixes
// runs of B pictures with consecutive references, so both kinds of release are exercised.
TEST_F(Core, BufferUseStaysWithinThree) {
    open(32, 32);
    const int32_t sequence[] = {PICTURE_I, PICTURE_P, PICTURE_B, PICTURE_B, PICTURE_P, PICTURE_B,
                                PICTURE_P, PICTURE_P, PICTURE_B, PICTURE_I, PICTURE_B};
    // Buffer of the B picture at index 2. The B at index 3 must get the same address, which shows
    // that the first one was released before the second was allocated.
    uint8_t* first_b = nullptr;
    for (size_t i = 0; i < sizeof(sequence) / sizeof(sequence[0]); i++) {
        ASSERT_EQ(start(sequence[i]), 0) << "picture " << i;
        EXPECT_LE(ctx->buffers_in_use, 3) << "picture " << i;
        const DecodedFrame& f = core.current_picture_ptr->f;
        EXPECT_EQ(f.picture_type, sequence[i]);
        EXPECT_EQ(f.key_frame, sequence[i] == PICTURE_I ? 1 : 0);
        EXPECT_EQ(f.coded_picture_number, static_cast<int32_t>(i));
        if (i == 2) first_b = f.planes[0];
        // A B picture's buffer goes back before the next one is taken.
        if (i == 3) {
            EXPECT_EQ(f.planes[0], first_b);
        }
        if (sequence[i] != PICTURE_B) {
            EXPECT_EQ(core.next_picture_ptr, core.current_picture_ptr);
        } else {
            EXPECT_EQ(f.reference, 0);
            EXPECT_NE(core.last_picture_ptr->f.planes[0], nullptr);
            EXPECT_NE(core.next_picture_ptr->f.planes[0], nullptr);
        }
        EXPECT_EQ(ctx->current_picture, core.current_picture_ptr);
    }
}

// A B picture predicts from both sides, so with no history it needs two separate placeholders;
// with its own buffer that makes three in use.
TEST_F(Core, BPictureFirstGetsTwoPlaceholders) {
    open(32, 32);
    ASSERT_EQ(start(PICTURE_B), 0);
    ASSERT_NE(core.last_picture_ptr, nullptr);
    ASSERT_NE(core.next_picture_ptr, nullptr);
    EXPECT_NE(core.last_picture_ptr, core.next_picture_ptr);
    EXPECT_EQ(ctx->buffers_in_use, 3);
    // A second B keeps both placeholders while they still serve.
    ASSERT_EQ(start(PICTURE_B), 0);
    EXPECT_NE(core.last_picture_ptr->f.planes[0], nullptr);
    EXPECT_NE(core.next_picture_ptr->f.planes[0], nullptr);
}

// Prediction may read outside the picture, so frame end repeats the edge samples into the margins.
// Row y holds 10 + y, which makes the source row of a margin sample readable from its value: row
// 31 gives 41, also at column 40, eight samples past the last column.
TEST_F(Core, FrameEndExtendsReferenceBorders) {
    open(32, 32);
    core.pict_type = PICTURE_I;
    ASSERT_EQ(core_frame_start(&core, ctx), 0);
    DecodedFrame& f = core.current_picture_ptr->f;
    for (int y = 0; y < 32; y++) std::memset(f.planes[0] + y * core.linesize, 10 + y, 32);
    core_frame_end(&core);
    EXPECT_EQ(f.planes[0][-1], 10) << "left margin repeats the first column";
    EXPECT_EQ(f.planes[0][31 * core.linesize + 40], 41) << "right margin repeats the last column";
    EXPECT_EQ(f.planes[0][-core.linesize], 10) << "top margin repeats the first row";
}

// Tears the core down while two pictures are held. The context outlives the core, so its
// current_picture must be cleared along with the slots it points into.
TEST_F(Core, TeardownReturnsEveryBuffer) {
    open(32, 32);
    ASSERT_EQ(start(PICTURE_I), 0);
    ASSERT_EQ(start(PICTURE_P), 0);
    ASSERT_EQ(ctx->current_picture, core.current_picture_ptr);
    core_teardown(&core);
    EXPECT_EQ(ctx->current_picture, nullptr) << "no pointer into the freed slots";
    EXPECT_EQ(ctx->buffers_in_use, 0);
    EXPECT_EQ(ctx->pool, nullptr);
    EXPECT_EQ(core.picture, nullptr);
    EXPECT_EQ(core.context_initialized, 0);
    // The core is already torn down, so only the context is left to free; the null pointer makes
    // TearDown skip both steps.
    codec_context_free(ctx);
    ctx = nullptr;
}

// Every sequence of six picture types: the references rotate, placeholders
// stand in for missing ones, and no buffer is lost or held twice.
TEST_F(Core, EveryShortSequenceKeepsReferencesAndBuffersConsistent) {
    const int32_t types[3] = {PICTURE_I, PICTURE_P, PICTURE_B};
    // The sequence number is read as six base-3 digits, lowest first, giving 729 sequences. Code 5
    // has the digits 2, 1, 0, 0, 0, 0 and decodes as B, P, I, I, I, I.
    for (int code = 0; code < 3 * 3 * 3 * 3 * 3 * 3; code++) {
        open(16, 16);
        int digits = code;
        for (int i = 0; i < 6; i++, digits /= 3) {
            const int32_t type = types[digits % 3];
            // The references are noted before the picture starts, since frame start rotates them.
            // Both are null for the first picture of a sequence.
            const PictureSlot* prev_last = core.last_picture_ptr;
            const PictureSlot* prev_next = core.next_picture_ptr;
            ASSERT_EQ(start(type), 0) << "sequence " << code << " picture " << i;
            const PictureSlot* cur = core.current_picture_ptr;
            const PictureSlot* last = core.last_picture_ptr;
            const PictureSlot* next = core.next_picture_ptr;
            ASSERT_NE(cur->f.planes[0], nullptr);

            // Collects the luma plane of each slot that holds a buffer. The number must match the
            // context's own count, so a lost buffer shows up, and the addresses must differ
            // pairwise, so a buffer shared by two slots does too.
            std::vector<uint8_t*> held;
            for (uint32_t k = 0; k < core.picture_count; k++)
                if (core.picture[k].f.planes[0]) held.push_back(core.picture[k].f.planes[0]);
            ASSERT_EQ(static_cast<int32_t>(held.size()), ctx->buffers_in_use) << "sequence " << code;
            for (size_t a = 0; a < held.size(); a++)
                for (size_t b = a + 1; b < held.size(); b++) ASSERT_NE(held[a], held[b]) << "sequence " << code;
            ASSERT_LE(ctx->buffers_in_use, 3) << "sequence " << code << " picture " << i;

            if (type != PICTURE_B) {
                ASSERT_EQ(next, cur);
                ASSERT_EQ(cur->f.reference, PICTURE_REFERENCE);
                if (prev_next) {
                    ASSERT_EQ(last, prev_next) << "the backward reference becomes the forward one";
                }
            } else {
                ASSERT_EQ(cur->f.reference, 0);
                ASSERT_NE(next, cur);
                ASSERT_NE(next, last);
                ASSERT_NE(next->f.planes[0], nullptr);
                // B pictures leave the references where they were, so several in a row predict
                // from the same pair.
                if (prev_next) {
                    ASSERT_EQ(next, prev_next);
                }
                if (prev_last) {
                    ASSERT_EQ(last, prev_last);
                }
            }
            if (type != PICTURE_I) {
                ASSERT_NE(last, nullptr);
                ASSERT_NE(last, cur);
                ASSERT_NE(last->f.planes[0], nullptr) << "sequence " << code << " picture " << i;
            }
        }
        // The next pass overwrites ctx and core in open, so this pass must release them first.
        // Clearing ctx also stops the automatic TearDown after the last pass from freeing it
        // again.
        TearDown();
        ctx = nullptr;
    }
}

// Pictures of awkward sizes reconstructed with extreme vectors and large
// coefficients in every macroblock: all reads stay inside the margins
// (checked by the sanitiser build).
TEST_F(Core, ReconstructionStaysInsideTheBuffers) {
    // Sizes that are not multiples of 16, down to 0x0, which open must accept as well.
    struct Size {
        int32_t w, h;
    } sizes[] = {{0, 0}, {1, 1}, {17, 33}, {40, 24}};
    const int16_t vectors[][2] = {{-32768, -32768}, {32767, 32767}, {-33, 31}, {31, -33}, {1, 1}, {-1, -1}};
    for (const Size& sz : sizes) {
        open(sz.w, sz.h);
        int16_t blocks[6][64];
        for (int32_t type : {PICTURE_I, PICTURE_P, PICTURE_B, PICTURE_P}) {
            core.pict_type = type;
            ASSERT_EQ(core_frame_start(&core, ctx), 0) << sz.w << "x" << sz.h;
            core_set_qscale(&core, 31);
            for (int32_t y = 0; y < core.mb_height; y++)
                for (int32_t x = 0; x < core.mb_width; x++)
                    for (const auto& v : vectors) {
                        // The blocks are refilled for each call, so each vector meets full
                        // coefficients whatever the previous call left in them. Last index 63
                        // marks every block as fully coded.
                        for (auto& b : blocks)
                            for (int16_t& c : b) c = 2047;
                        for (int& l : core.block_last_index) l = 63;
                        core.mb_x = x;
                        core.mb_y = y;
                        core.mb_intra = type == PICTURE_I;
                        // Odd columns use AC prediction, which selects the other dequantisation
                        // range in intra macroblocks; odd rows switch the rounding.
                        core.ac_pred = x & 1;
                        core.mv_type = MV_TYPE_16X16;
                        core.mv[0][0][0] = v[0];
                        core.mv[0][0][1] = v[1];
                        core.no_rounding = y & 1;
                        h263_reconstruct_macroblock(&core, blocks);
                    }
            core_frame_end(&core);
        }
        TearDown();
        ctx = nullptr;
    }
}

// Fixture for one-macroblock tests in a 48x32 P picture, quantiser 4, with no block coded. The P
// picture stays open: frame end is not called, so TearDown also runs with a picture in progress.
class Reconstruct : public Core {
protected:
    void SetUp() override {
        open(48, 32);
        ASSERT_EQ(start(PICTURE_I), 0);
        // A reference with a known ramp: sample = x + 4 * y (luma), x + y (chroma).
        DecodedFrame& ref = core.current_picture_ptr->f;
        // Written after frame end, so the ramp runs on through the 32-sample luma and 16-sample
        // chroma margins instead of repeating the edges. A vector into the margin can then be
        // checked with the same formula. Large values wrap to 8 bits here and in the expectations
        // alike.
        for (int y = -32; y < 64; y++)
            for (int x = -32; x < 80; x++) ref.planes[0][y * core.linesize + x] = static_cast<uint8_t>(x + 4 * y);
        for (int p = 1; p <= 2; p++)
            for (int y = -16; y < 32; y++)
                for (int x = -16; x < 40; x++) ref.planes[p][y * core.uvlinesize + x] = static_cast<uint8_t>(x + y);
        core.pict_type = PICTURE_P;
        ASSERT_EQ(core_frame_start(&core, ctx), 0);
        // Confirms that the ramp picture really became the forward reference; otherwise the
        // expected samples would mean nothing.
        ASSERT_EQ(core.last_picture_ptr->f.planes[0], ref.planes[0]);
        core_set_qscale(&core, 4);
        std::memset(blocks, 0, sizeof(blocks));
        // -1 means that a block has no coefficients, so its prediction stays as it is. Index 0
        // already means one coefficient.
        for (int& l : core.block_last_index) l = -1;
    }
    void TearDown() override { Core::TearDown(); }
    uint8_t cur(int p, int x, int y) {
        const DecodedFrame& f = core.current_picture_ptr->f;
        return f.planes[p][y * f.line_sizes[p] + x];
    }
    // The vector is in half luma samples: mx = 4 moves two luma samples, or one chroma sample, to
    // the right.
    void set_inter_vector(int mx, int my) {
        core.mb_intra = 0;
        core.mb_skipped = 0;
        core.mv_type = MV_TYPE_16X16;
        core.mv[0][0][0] = static_cast<int16_t>(mx);
        core.mv[0][0][1] = static_cast<int16_t>(my);
    }
    int16_t blocks[6][64];
};

// Each expected offset is the one left after clamping. For mx = 4000 at macroblock column 2 the
// source would start at 32 + 2000; it is held at 48, so the offset is 16 in luma and 24 - 16 = 8
// in chroma. For -4000 at the origin the source stops at -16, one macroblock outside the picture.
TEST_F(Reconstruct, InterCopiesAndClampsVectors) {
    struct Case {
        int mx, my, mb_x, mb_y;
        int luma_dx, luma_dy, chroma_dx, chroma_dy;
    } cases[] = {
        {0, 0, 1, 1, 0, 0, 0, 0},
        {4, 0, 1, 0, 2, 0, 1, 0},      // two samples right: one chroma sample
        {0, -8, 2, 1, 0, -4, 0, -2},
        {4000, 0, 2, 1, 48 - 32, 0, 24 - 16, 0},  // clamped to the picture width
        {-4000, -4000, 0, 0, -16, -16, -8, -8},   // clamped into the margin
    };
    for (const Case& c : cases) {
        set_inter_vector(c.mx, c.my);
        core.mb_x = c.mb_x;
        core.mb_y = c.mb_y;
        h263_reconstruct_macroblock(&core, blocks);
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 16; x++) {
                int sx = c.mb_x * 16 + x + c.luma_dx, sy = c.mb_y * 16 + y + c.luma_dy;
                ASSERT_EQ(cur(0, c.mb_x * 16 + x, c.mb_y * 16 + y), static_cast<uint8_t>(sx + 4 * sy))
                    << "mv " << c.mx << "," << c.my << " at " << x << "," << y;
            }
        for (int p = 1; p <= 2; p++)
            for (int y = 0; y < 8; y++)
                for (int x = 0; x < 8; x++) {
                    int sx = c.mb_x * 8 + x + c.chroma_dx, sy = c.mb_y * 8 + y + c.chroma_dy;
                    ASSERT_EQ(cur(p, c.mb_x * 8 + x, c.mb_y * 8 + y), static_cast<uint8_t>(sx + sy))
                        << "chroma mv " << c.mx << "," << c.my;
                }
    }
}

// Only luma block 1, the top right 8x8, carries a residual. It is added without scaling, as the
// expected block shows: inter coefficients reach this call already dequantised.
TEST_F(Reconstruct, InterAddsCodedResidualOnly) {
    core.mb_intra = 0;
    core.mv_type = MV_TYPE_16X16;
    core.mv[0][0][0] = core.mv[0][0][1] = 0;
    core.mb_x = 0;
    core.mb_y = 0;
    int16_t residual[64] = {};
    residual[0] = 64;
    std::memcpy(blocks[1], residual, sizeof(residual));
    core.block_last_index[1] = 0;
    // The expected block: the reference with the same residual added.
    uint8_t expected[8 * 8];
    // The ramp at columns 8 to 15 is the prediction for block 1.
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) expected[y * 8 + x] = static_cast<uint8_t>(8 + x + 4 * y);
    int16_t copy[64];
    std::memcpy(copy, residual, sizeof(copy));
    dsp().wmv_idct.idct_add(expected, 8, copy);
    h263_reconstruct_macroblock(&core, blocks);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) {
            ASSERT_EQ(cur(0, 8 + x, y), expected[y * 8 + x]);
            ASSERT_EQ(cur(0, x, y), static_cast<uint8_t>(x + 4 * y)) << "uncoded block keeps the prediction";
        }
}

// Without AC prediction, coefficients are scaled only up to the raster position of the last coded
// scan entry; with it, all of them are, since predicted values may lie beyond that entry.
TEST_F(Reconstruct, IntraDequantisesWithScanOrAllCoefficients) {
    for (int ac_pred = 0; ac_pred <= 1; ac_pred++) {
        core.mb_intra = 1;
        core.ac_pred = ac_pred;
        core.mb_x = 1;
        core.mb_y = 0;
        std::memset(blocks, 0, sizeof(blocks));
        for (int n = 0; n < 6; n++) {
            blocks[n][0] = 12;
            // One coefficient inside the coded range, one beyond it.
            blocks[n][core.intra_scantable.permuted[1]] = -3;
            blocks[n][core.intra_scantable.permuted[5]] = 2;
            // Raster position 1 comes later in the scan but before its raster
            // end at scan position 1 (raster 8): it is scaled too.
            blocks[n][1] = 5;
            // Scan position 1 is raster 8, so rasters 1 and 8 are inside the range and raster 9,
            // at scan position 5, is outside it.
            core.block_last_index[n] = 1;
        }
        ASSERT_EQ(core.intra_scantable.permuted[1], 8);
        ASSERT_EQ(core.intra_scantable.permuted[5], 9);
        int16_t expected_block[64] = {};
        // DC is multiplied by the DC scale of 8 with no bias: 12 * 8 = 96. The other levels become
        // 2q times the level, moved 3 away from zero: -3 gives -27 and 5 gives 43, while 2 gives
        // 19 if it is scaled and stays 2 if not.
        expected_block[0] = 12 * 8;
        expected_block[core.intra_scantable.permuted[1]] = -3 * 8 - 3;  // q = 4: 2q = 8, bias 3
        expected_block[core.intra_scantable.permuted[5]] = ac_pred ? 2 * 8 + 3 : 2;
        expected_block[1] = 5 * 8 + 3;
        uint8_t expected[8 * 8];
        dsp().wmv_idct.idct_put(expected, 8, expected_block);
        h263_reconstruct_macroblock(&core, blocks);
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++) {
                ASSERT_EQ(cur(0, 16 + x, y), expected[y * 8 + x]) << "ac_pred " << ac_pred;
                ASSERT_EQ(cur(1, 8 + x, y), expected[y * 8 + x]) << "ac_pred " << ac_pred;
            }
        EXPECT_EQ(core.mbintra_table[1], 1);
    }
}

// Intra prediction must not draw on an inter neighbour. When a macroblock marked intra in
// mbintra_table is coded inter, its predictors go back to neutral: 1024 for DC, 0 for AC and the
// coded flags. The mark is then cleared.
TEST_F(Reconstruct, InterAfterIntraResetsPredictors) {
    const int32_t xy = 1;  // macroblock (1, 0)
    core.mb_x = 1;
    core.mb_y = 0;
    core.mbintra_table[xy] = 1;
    // Index of the macroblock's first 8x8 block, 2 * mb_x. Different blocks and planes are
    // dirtied, so a reset that covers only part of the macroblock is noticed.
    const int b8 = 2;
    core.dc_val[0][b8] = 77;
    core.ac_val[0][b8 + 1][5] = 9;
    core.coded_block[b8 + core.b8_stride] = 1;
    core.dc_val[2][xy] = 55;
    core.mb_intra = 0;
    core.mv_type = MV_TYPE_8X8;  // predicts nothing
    h263_reconstruct_macroblock(&core, blocks);
    EXPECT_EQ(core.dc_val[0][b8], 1024);
    EXPECT_EQ(core.ac_val[0][b8 + 1][5], 0);
    EXPECT_EQ(core.coded_block[b8 + core.b8_stride], 0);
    EXPECT_EQ(core.dc_val[2][xy], 1024);
    EXPECT_EQ(core.mbintra_table[xy], 0);
    EXPECT_EQ(core.current_picture_ptr->f.qscale_table[xy], 4);
}

// The per-macroblock skip count stops at 99 although 120 skipped macroblocks are sent. The call
// clears mb_skipped itself, so the flag has to be set again each time.
TEST_F(Reconstruct, SkipCountSaturates) {
    core.mb_intra = 0;
    core.mv_type = MV_TYPE_8X8;
    core.mb_x = 2;
    core.mb_y = 1;
    const int32_t xy = core.mb_stride + 2;
    for (int i = 0; i < 120; i++) {
        core.mb_skipped = 1;
        h263_reconstruct_macroblock(&core, blocks);
        EXPECT_EQ(core.mb_skipped, 0);
    }
    EXPECT_EQ(core.mbskip_table[xy], 99);
    core.mb_skipped = 0;
    h263_reconstruct_macroblock(&core, blocks);
    EXPECT_EQ(core.mbskip_table[xy], 0) << "a coded macroblock of a reference picture resets the count";
}

// Half-sample positions: the luma mode comes from the low bit of each
// component, the chroma flags from its two low bits, the rounding from the
// picture's no-rounding flag.
TEST_F(Reconstruct, HalfSampleVectorsAverageNeighbours) {
    struct Case {
        int mx, my, no_rounding;
    } cases[] = {{1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 1, 1}, {2, 0, 0}, {0, 2, 1}, {-1, -3, 1}, {3, 2, 0}, {-2, 0, 0}};
    const DecodedFrame& ref = core.last_picture_ptr->f;
    // Average of the one, two or four samples a half-sample position covers.
    auto average = [](const uint8_t* p, int stride, int hx, int hy, int rnd) {
        if (hx && hy) return (p[0] + p[1] + p[stride] + p[stride + 1] + 2 - rnd) >> 2;
        if (hx) return (p[0] + p[1] + 1 - rnd) >> 1;
        if (hy) return (p[0] + p[stride] + 1 - rnd) >> 1;
        return static_cast<int>(p[0]);
    };
    for (const Case& c : cases) {
        set_inter_vector(c.mx, c.my);
        core.no_rounding = c.no_rounding;
        core.mb_x = 1;
        core.mb_y = 1;
        h263_reconstruct_macroblock(&core, blocks);
        // The shift rounds down, so negative vectors keep a forward half step: mx = -1 gives
        // column 15 plus a half, not column 16 minus something.
        const int lx = 16 + (c.mx >> 1), ly = 16 + (c.my >> 1);
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 16; x++) {
                const uint8_t* p = ref.planes[0] + (ly + y) * core.linesize + lx + x;
                ASSERT_EQ(cur(0, 16 + x, 16 + y), average(p, core.linesize, c.mx & 1, c.my & 1, c.no_rounding))
                    << "mv " << c.mx << "," << c.my << " rnd " << c.no_rounding << " at " << x << "," << y;
            }
        // Chroma starts at half the luma position, and any remainder counts as a half sample. mx =
        // 2 is a whole luma step to column 17, but chroma column 8 with the half flag set, as 2 &
        // 3 is not zero.
        const int cx = lx >> 1, cy = ly >> 1;
        for (int pl = 1; pl <= 2; pl++)
            for (int y = 0; y < 8; y++)
                for (int x = 0; x < 8; x++) {
                    const uint8_t* p = ref.planes[pl] + (cy + y) * core.uvlinesize + cx + x;
                    ASSERT_EQ(cur(pl, 8 + x, 8 + y),
                              average(p, core.uvlinesize, (c.mx & 3) != 0, (c.my & 3) != 0, c.no_rounding))
                        << "chroma mv " << c.mx << "," << c.my << " rnd " << c.no_rounding;
                }
    }
}

int g_hook_calls = 0;
void fill_prediction_with_7(DecoderCore* core, uint8_t* dest_y, uint8_t*, uint8_t*, uint8_t* const*, int, int) {
    g_hook_calls++;
    for (int y = 0; y < 16; y++) std::memset(dest_y + y * core->linesize, 7, 16);
}

// The codec's own prediction replaces the half-sample one only for pictures
// with quarter-sample motion.
TEST_F(Reconstruct, CodecPredictionOnlyForQuarterSamplePictures) {
    // The hook is installed for both passes, so only quarter_sample decides. Without it the ramp
    // sample at column 16, row 0 is 16; with it the hook's 7 remains, since no residual is coded.
    core.predict_motion = fill_prediction_with_7;
    for (int quarter = 0; quarter <= 1; quarter++) {
        g_hook_calls = 0;
        core.quarter_sample = quarter;
        core.mb_intra = 0;
        core.mv_type = MV_TYPE_16X16;
        core.mv[0][0][0] = core.mv[0][0][1] = 0;
        core.mb_x = 1;
        core.mb_y = 0;
        h263_reconstruct_macroblock(&core, blocks);
        EXPECT_EQ(g_hook_calls, quarter);
        EXPECT_EQ(cur(0, 16, 0), quarter ? 7 : 16) << "quarter-sample " << quarter;
    }
}

}  // namespace
