// Prediction helpers of WMV1/WMV2: coded-block flags, the motion-vector
// median with its slice rules, AC prediction across quantisers, the
// inter-intra DC directions and the per-macroblock deblocking.
#include <gtest/gtest.h>

#include <cstdlib>

#include "wmv/h263dec.h"
#include "wmv/wmv1dec.h"
#include "wmv_fixture.h"

namespace {
// A 48x48 WMV1 core inside an I picture, positioned at macroblock (x, y).
struct Positioned {
    WmvCodec c{1, 48, 48};
    Positioned(int32_t x, int32_t y, int32_t type = PICTURE_I) {
        c.s->pict_type = type;
        EXPECT_EQ(0, core_frame_start(c.s, c.ctx));
        c.s->mb_x = 0;
        c.s->mb_y = y;
        core_init_block_index(c.s);
        for (int32_t i = 0; i <= x; i++) {
            core_update_block_index(c.s);
            c.s->mb_x = i;
        }
    }
    int16_t* mv(int32_t index) { return c.s->current_picture_ptr->f.motion_val[0][index]; }
};
}  // namespace

TEST(CodedBlockPrediction, LeftUnlessAboveLeftDiffersFromAbove) {
    struct Case {
        uint8_t a, b, c, pred;  // left, above-left, above
    };
    const Case cases[] = {{0, 0, 0, 0}, {1, 0, 0, 1}, {1, 1, 0, 0}, {0, 1, 1, 0}, {0, 0, 1, 1}, {1, 1, 1, 1}};
    for (const Case& k : cases) {
        Positioned p(1, 1);
        const int32_t xy = p.c.s->block_index[0], wrap = p.c.s->b8_stride;
        p.c.s->coded_block[xy - 1] = k.a;
        p.c.s->coded_block[xy - 1 - wrap] = k.b;
        p.c.s->coded_block[xy - wrap] = k.c;
        uint8_t* slot = nullptr;
        EXPECT_EQ(k.pred, wmv1_coded_block_pred(p.c.s, 0, &slot)) << int(k.a) << int(k.b) << int(k.c);
        EXPECT_EQ(&p.c.s->coded_block[xy], slot);
    }
}

TEST(MotionPredictor, MedianAndSliceRules) {
    struct Case {
        int32_t block, resync_x, first_line;
        int32_t x, y;
    };
    // Macroblock (1, 1): A, B, C of block 0 hold (4, 1), (-2, 8), (10, 3).
    const Case cases[] = {
        {0, 0, 0, 4, 3},   // componentwise median
        {0, 0, 1, 4, 1},   // first slice row: the left vector
        {0, 1, 1, 0, 0},   // first macroblock of a slice
        {2, 1, 1, 2, 0},   // block 2 at the resync column: left taken as zero
    };
    for (const Case& k : cases) {
        Positioned p(1, 1);
        const int32_t xy = p.c.s->block_index[0], wrap = p.c.s->b8_stride;
        auto set = [&](int32_t i, int16_t x, int16_t y) {
            p.mv(i)[0] = x;
            p.mv(i)[1] = y;
        };
        set(xy - 1, 4, 1);
        set(xy - wrap, -2, 8);
        set(xy - wrap + 2, 10, 3);
        set(xy, 6, 6);
        set(xy + 1, 2, -4);
        set(xy + wrap - 1, 9, 9);
        p.c.s->resync_mb_x = k.resync_x;
        p.c.s->resync_mb_y = 1;
        p.c.s->first_slice_line = k.first_line;
        int32_t x = 99, y = 99;
        predict_h263_motion_vector(p.c.s, k.block, 0, &x, &y);
        EXPECT_EQ(k.x, x) << k.block << " " << k.resync_x << " " << k.first_line;
        EXPECT_EQ(k.y, y) << k.block << " " << k.resync_x << " " << k.first_line;
        if (k.block == 2) {
            EXPECT_EQ(0, p.mv(xy + wrap - 1)[0]);
        }
    }
}

TEST(MotionStore, IntraStoresZeroIntoFourEntries) {
    for (int32_t intra : {0, 1}) {
        Positioned p(1, 1, PICTURE_P);
        p.c.s->mb_intra = intra;
        p.c.s->mb_skipped = 0;
        p.c.s->mv_type = MV_TYPE_16X16;
        p.c.s->mv[0][0][0] = 5;
        p.c.s->mv[0][0][1] = -7;
        store_macroblock_motion(p.c.s);
        const int32_t xy = p.c.s->block_index[0], wrap = p.c.s->b8_stride;
        for (int32_t i : {xy, xy + 1, xy + wrap, xy + wrap + 1}) {
            EXPECT_EQ(intra ? 0 : 5, p.mv(i)[0]);
            EXPECT_EQ(intra ? 0 : -7, p.mv(i)[1]);
        }
        EXPECT_EQ(0, p.mv(xy + 2)[0]);
    }
}

TEST(AcPrediction, ScalesAcrossQuantisersOnlyWhereNeeded) {
    struct Case {
        int32_t block, dir, neighbour_q, q, value, expected;
    };
    const Case cases[] = {
        {0, 0, 8, 8, 5, 5},    // same quantiser: added as is
        {0, 0, 4, 8, 5, 3},    // (5 * 4 + 4) / 8
        {0, 0, 4, 8, -5, -3},  // rounds half away from zero
        {0, 0, 4, 8, 3, 2},
        {1, 0, 4, 8, 5, 5},    // the left neighbour is in the same macroblock
        {0, 1, 12, 8, 5, 8},   // (5 * 12 + 4) / 8 from above
        {2, 1, 12, 8, 5, 5},   // the upper neighbour is in the same macroblock
    };
    for (const Case& k : cases) {
        Positioned p(1, 1);
        DecoderCore* s = p.c.s;
        s->ac_pred = 1;
        s->qscale = k.q;
        const int32_t xy = s->mb_y * s->mb_stride + s->mb_x;
        int8_t* qtab = s->current_picture_ptr->f.qscale_table;
        qtab[xy] = int8_t(k.q);
        qtab[k.dir == 0 ? xy - 1 : xy - s->mb_stride] = int8_t(k.neighbour_q);
        const int32_t index = s->block_index[k.block];
        int16_t* neighbour = s->ac_val[0][k.dir == 0 ? index - 1 : index - s->b8_stride];
        for (int i = 1; i < 8; i++) neighbour[k.dir == 0 ? i : 8 + i] = int16_t(k.value);
        int16_t block[64] = {};
        block[k.dir == 0 ? 8 : 1] = 1;
        predict_ac(s, block, k.block, k.dir);
        for (int i = 1; i < 8; i++) {
            const int16_t got = block[k.dir == 0 ? 8 * i : i];
            EXPECT_EQ(k.expected + (i == 1 ? 1 : 0), got) << k.block << " " << k.dir << " " << k.neighbour_q;
        }
        // The block's own entry keeps its first column and first row.
        EXPECT_EQ(block[8], s->ac_val[0][index][1]);
        EXPECT_EQ(block[1], s->ac_val[0][index][9]);
    }
}

namespace {
std::vector<uint8_t> i_picture_2mb(int32_t q, int32_t dc0, int32_t dc1, bool wmv2) {
    BitWriter bw;
    if (wmv2) {
        bw.put(0, 1);
        bw.put(0, 7);
        bw.put(uint32_t(q), 5);
        bw.put(0, 3);
    } else {
        put_wmv1_i_header(bw, q);
    }
    const int32_t a[6] = {dc0, 0, 0, 0, 0, 0}, b[6] = {dc1, 0, 0, 0, 0, 0};
    put_dc_only_macroblock(bw, a);
    put_dc_only_macroblock(bw, b);
    return padded(bw, 16);
}
}  // namespace

// WMV1 P picture small enough for inter-intra prediction: macroblock 1 is
// intra with DC difference 0, so its DC is the predictor the direction picks
// (left: the picture's own samples; above in row 0: the flat constant).
TEST(InterIntraPrediction, DirectionPicksLeftOrAbove) {
    struct Case {
        uint32_t dir;
        int block0;
    };
    const Case cases[] = {{0, 138}, {1, 128}, {2, 138}, {3, 128}};
    for (const Case& k : cases) {
        SyntheticTables syn;
        WmvCodec c(1, 32, 16);
        c.s->wmv_tables = &syn.tables;
        int32_t got = 0;
        ASSERT_GT(c.decode(i_picture_2mb(2, 10, -20, false), &got), 0);
        BitWriter bw;
        bw.put(1, 2);
        bw.put(2, 5);
        bw.put(1, 1);  // skip codes
        bw.put(0, 3);
        bw.put(1, 1);  // macroblock 0 skipped
        bw.put(0, 1);
        bw.put(0x00, 7);  // intra, nothing coded
        bw.put(0, 1);     // no AC prediction
        bw.put(k.dir, 2);
        for (int i = 0; i < 6; i++) put_vc1_code(bw, i < 4 ? VC1_CODE_DC_LOW_MOTION_LUMA : VC1_CODE_DC_LOW_MOTION_CHROMA, 0);
        ASSERT_GT(c.decode(padded(bw, 12), &got), 0);
        ASSERT_EQ(1, c.s->inter_intra_pred);
        EXPECT_EQ(k.block0, c.luma(17, 2)) << k.dir;
        EXPECT_EQ(k.block0, c.luma(26, 3)) << k.dir;  // block 1 takes block 0's DC
        EXPECT_EQ(128, c.chroma(1, 12, 3)) << k.dir;
    }
}

namespace {
std::vector<uint8_t> loop_filter_config(bool on) {
    BitWriter bw;
    bw.put(0, 5);
    bw.put(10, 11);
    bw.put(on ? 0b010000 : 0, 6);
    bw.put(0, 3);
    bw.put(0, 7);
    return bw.bytes;
}
}  // namespace

TEST(Deblocking, SmoothsMacroblockEdgesButNotSkippedOnes) {
    int step[2] = {};
    for (bool on : {false, true}) {
        SyntheticTables syn;
        WmvCodec c(2, 32, 16, loop_filter_config(on));
        c.s->wmv_tables = &syn.tables;
        ASSERT_EQ(on ? 1 : 0, c.s->loop_filter);
        int32_t got = 0;
        ASSERT_GT(c.decode(i_picture_2mb(12, 2, -2, true), &got), 0);
        step[on] = std::abs(int(c.luma(15, 4)) - int(c.luma(16, 4)));
        std::vector<uint8_t> before;
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 32; x++) before.push_back(c.luma(x, y));
        // A P picture whose macroblocks are all skipped filters nothing.
        BitWriter bw;
        bw.put(1, 1);
        bw.put(12, 5);
        bw.put(2, 2);  // skip map by rows
        bw.put(1, 1);
        bw.put(0, 4);
        ASSERT_GT(c.decode(padded(bw, 12), &got), 0);
        ASSERT_EQ(1, got);
        size_t i = 0;
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 32; x++) ASSERT_EQ(before[i++], c.luma(x, y)) << on << " at " << x << "," << y;
    }
    EXPECT_GT(step[0], 0);
    EXPECT_LT(step[1], step[0]);
}
