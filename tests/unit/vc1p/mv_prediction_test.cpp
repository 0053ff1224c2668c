// Motion-vector differentials and prediction of P macroblocks: the median
// with its availability rules, pullback, wrap into the vector range, hybrid
// prediction bits, and the escape lengths of the larger vector ranges.
#include "p_fixture.h"

namespace {

// Calls the median function on hand-filled candidates, with no decoder state. The x values 10, -4
// and 7 are the same in every case, so the flags alone select the result: the median 7, U (10), L
// (-4) or zero.
TEST(Vc1MvPredictor, MedianAndAvailability) {
    struct Case {
        const char* what;
        int u_avail, l_avail, one_wide;
        int16_t u, l, d;
        int32_t expect;
    } cases[] = {
        {"median of three", 1, 1, 0, 10, -4, 7, 7},
        {"L unavailable still counts in the median", 1, 0, 0, 10, -4, 7, 7},
        {"one macroblock wide takes U alone", 1, 0, 1, 10, -4, 7, 10},
        {"no U: L", 0, 1, 0, 10, -4, 7, -4},
        {"neither: zero", 0, 0, 0, 10, -4, 7, 0},
    };
    for (const Case& c : cases) {
        Vc1MvCandidates k{};
        k.u_available = c.u_avail;
        k.l_available = c.l_avail;
        k.one_mb_wide = c.one_wide;
        // The vectors are filled in even where a flag says unavailable, so a zero or a lone L in
        // the result comes from the flags and not from empty candidates.
        k.u[0] = c.u, k.l[0] = c.l, k.d[0] = c.d;
        // y mirrors x. Negating all three candidates negates their median, so one expected value
        // covers both components.
        k.u[1] = static_cast<int16_t>(-c.u), k.l[1] = static_cast<int16_t>(-c.l), k.d[1] = static_cast<int16_t>(-c.d);
        int32_t p[2];
        vc1_mv_median_predictor(&k, p);
        EXPECT_EQ(p[0], c.expect) << c.what;
        EXPECT_EQ(p[1], -c.expect) << c.what;
    }
}

// In quarter samples a macroblock is 64 wide and the 3 x 3 picture 192. For one vector the bounds
// are -60 - 64 * mb_x and 188 - 64 * mb_x, the latter 60 at column 2. A block of a four-vector
// macroblock starts from -28 instead, and block 1 adds its offset of 32: -28 - 32 = -60. Block 3
// of the last macroblock begins at 160, which leaves 188 - 160 = 28.
TEST(Vc1MvPredictor, PullbackAndWrap) {
    struct Case {
        const char* what;
        int mb_x, mb_y, n, one_mv;
        int32_t px, py, ex, ey;
    } cases[] = {
        {"100 left of column 0, one vector", 0, 0, 0, 1, -100, 0, -60, 0},
        {"100 left of column 0, block 0", 0, 0, 0, 0, -100, 0, -28, 0},
        {"block 1 sits half a macroblock in", 0, 0, 1, 0, -100, 0, -60, 0},
        {"past the right and bottom edges", 2, 2, 0, 1, 500, 500, 60, 60},
        {"block 3 of the last macroblock", 2, 2, 3, 0, 500, 500, 28, 28},
        {"inside stays", 1, 1, 0, 1, 30, -30, 30, -30},
    };
    for (const Case& c : cases) {
        int32_t p[2] = {c.px, c.py};
        vc1_mv_pullback(p, c.mb_x, c.mb_y, 3, 3, c.n, c.one_mv);
        EXPECT_EQ(p[0], c.ex) << c.what;
        EXPECT_EQ(p[1], c.ey) << c.what;
    }
    // Wrapping moves a value by 2 * range into -range .. range - 1: 260 - 512 = -252, -257 + 512 =
    // 255, 5000 - 8192 = -3192. 255 is the largest value that stays as it is at range 256.
    EXPECT_EQ(vc1_mv_wrap(250 + 10, 256), -252);
    EXPECT_EQ(vc1_mv_wrap(-257, 256), 255);
    EXPECT_EQ(vc1_mv_wrap(255, 256), 255);
    EXPECT_EQ(vc1_mv_wrap(5000, 4096), -3192);
}

// A bit is read when the median lies far from U or from L; 1 then selects U and 0 selects L. In
// these cases near means a distance of 20 or less and far 40 or more. Example: 30, -40, 30 has the
// median 30, which is 70 away from L, so the bit 0 gives -40.
TEST_F(Vc1PTest, HybridPredictionBits) {
    // Macroblock (1, 1), one vector: U is block 2 of (1, 0), L block 1 of (0, 1), D block 2 of (2, 0).
    struct Case {
        const char* what;
        int16_t u, l, d;
        bool u_intra;
        int bits, bit;  // bits written after the prediction (0 or 1 bit)
        int32_t expect_x, consumed;
    } cases[] = {
        {"far from U: the bit 1 takes U", 40, 0, 0, false, 1, 1, 40, 1},
        {"far from U: the bit 0 takes L", 40, 0, 0, false, 1, 0, 0, 1},
        {"close to both: no bit", 20, -20, 0, false, 0, 0, 0, 0},
        {"close to U, far from L", 30, -40, 30, false, 1, 0, -40, 1},
        {"intra U measures the predictor itself", 0, 40, 40, true, 1, 1, 0, 1},
        {"intra U, small predictor: L decides", 0, 60, 20, true, 1, 1, 0, 1},
        {"zero U and L outvote a far D: no bit", 0, 0, 90, false, 0, 0, 0, 0},
        {"zero U and L, intra U: no bit", 0, 0, 90, true, 0, 0, 0, 0},
        {"zero U only: the median lies between L and D", 0, 30, 20, false, 0, 0, 20, 0},
    };
    for (const Case& c : cases) {
        at(1, 1);
        const int w = v->s.b8_stride;
        // Each case may mark U as intra, so the flags of the case before are cleared first.
        std::memset(intra.data(), 0, intra.size());
        field(0, -w)[0] = c.u;
        field(0, -1)[0] = c.l;
        field(0, -w + 2)[0] = c.d;
        // The flag belongs to the 8x8 block directly above block 0, the same position that
        // supplies U.
        v->is_intra[0][v->s.block_index[0] - w] = c.u_intra;
        BitWriter bw;
        if (c.bits) bw.put(static_cast<uint32_t>(c.bit), 1);
        // Padding behind the optional bit: a read in a case that expects none still finds data and
        // shows up in the consumed count.
        bw.put(0, 8);
        feed(bw);
        v->s.mb_intra = 0;
        // The differential is zero, so the resulting vector is the prediction itself.
        predict_vc1_motion_vector(v.get(), 0, 0, 0, 1, v->range_x, v->range_y, v->is_intra[0]);
        EXPECT_EQ(v->s.mv[0][0][0], c.expect_x) << c.what;
        EXPECT_EQ(consumed(), c.consumed) << c.what;
        // Later blocks and macroblocks take their candidates from this field, so a single vector
        // has to be stored at all four 8x8 positions, not just the first.
        EXPECT_EQ(field(0, 1)[0], c.expect_x) << c.what << ": all four positions hold the vector";
        EXPECT_EQ(field(0, w + 1)[0], c.expect_x) << c.what;
    }
}

TEST_F(Vc1PTest, SkippedVectorFromItsNeighbours) {
    // One vector, no differential: U is block 2 of the macroblock above, L
    // block 1 of the left one, D block 2 of the above-right one; y
    // components are the negated x ones. No case is far enough for a hybrid bit
    // where hybrid prediction applies.
    struct Case {
        const char* what;
        int mb_x, mb_y;
        int16_t u, l, d;  // U and D unused on the first row
        int32_t expect_x, consumed;
    } cases[] = {
        {"zero U and L outvote a far D", 1, 1, 0, 0, 90, 0, 0},
        {"median of U, L and D", 1, 1, 4, 10, 6, 6, 0},
        {"zero L alone does not make zero", 1, 1, 8, 0, 6, 6, 0},
        {"first row: L alone", 1, 0, 0, 10, 0, 10, 0},
        {"first row, column 0: zero whatever lies left of the picture", 0, 0, 0, 10, 0, 0, 0},
        {"column 0: the entry left of the picture joins the median", 0, 1, 8, 6, 4, 6, 0},
        {"column 0: no hybrid bit however far that entry is", 0, 1, 100, 0, 100, 100, 0},
    };
    for (const Case& c : cases) {
        at(c.mb_x, c.mb_y);
        const int w = v->s.b8_stride;
        DecodedFrame& f = v->s.current_picture_ptr->f;
        // The cases move between macroblocks, and vectors stored by an earlier one must not turn
        // up as neighbours here.
        std::memset(f.motion_val[0], 0, sizeof(f.motion_val[0][0]) * static_cast<size_t>(w) * 2 * v->s.mb_height);
        auto set = [&](int delta, int16_t x) {
            field(0, delta)[0] = x;
            field(0, delta)[1] = static_cast<int16_t>(-x);
        };
        set(-1, c.l);
        // On the first row the offset -w would point above the picture, so U and D are not written
        // there.
        if (c.mb_y > 0) {
            set(-w, c.u);
            set(-w + 2, c.d);
        }
        // Stale entries where the vector goes.
        for (int delta : {0, 1, w, w + 1}) set(delta, 77);
        // No case expects 77, so a vector or field entry that the call fails to write is noticed.
        v->s.mv[0][0][0] = v->s.mv[0][0][1] = 77;
        BitWriter bw;
        // All ones, so a stray hybrid bit would select U. In the last case U equals the median
        // (100), and only the consumed count can tell that a bit was read.
        bw.put(0xFF, 8);
        feed(bw);
        predict_vc1_skipped_vector(v.get());
        EXPECT_EQ(consumed(), c.consumed) << c.what;
        EXPECT_EQ(v->s.mv[0][0][0], c.expect_x) << c.what;
        EXPECT_EQ(v->s.mv[0][0][1], -c.expect_x) << c.what;
        for (int delta : {0, 1, w, w + 1}) {
            EXPECT_EQ(field(0, delta)[0], c.expect_x) << c.what << ": field entry " << delta;
            EXPECT_EQ(field(0, delta)[1], -c.expect_x) << c.what << ": field entry " << delta;
        }
    }
}

// The calls must run in block order, because each one stores its vector in the motion field and
// the following blocks use it as a candidate. The consumed count is cumulative over the four
// calls.
TEST_F(Vc1PTest, FirstRowHybridOnlyForLowerBlocks) {
    // Four vectors in macroblock (1, 0): blocks 0 and 1 have no U, blocks 2 and 3
    // find U inside the macroblock. A left vector of 40 makes L far from U.
    at(1, 0);
    field(0, -1)[0] = 40;                   // left of block 0
    field(0, v->s.b8_stride - 1)[0] = 40;  // left of block 2
    BitWriter bw;
    bw.put(0b11, 2);
    bw.put(0, 8);
    feed(bw);
    v->s.mb_intra = 0;
    predict_vc1_motion_vector(v.get(), 0, 0, 0, 0, v->range_x, v->range_y, v->is_intra[0]);
    EXPECT_EQ(consumed(), 0) << "block 0 of the first row predicts from L alone";
    EXPECT_EQ(v->s.mv[0][0][0], 40);
    // Block 1 predicts 40 from block 0, and the differential of -40 brings it to 0. That zero is
    // the U which block 3 later finds far from its median.
    predict_vc1_motion_vector(v.get(), 1, -40, 0, 0, v->range_x, v->range_y, v->is_intra[0]);
    EXPECT_EQ(consumed(), 0);
    EXPECT_EQ(v->s.mv[0][1][0], 0);
    // Block 2: U = block 0 (40), L = 40, D = block 1 (0): median 40, near both.
    predict_vc1_motion_vector(v.get(), 2, 0, 0, 0, v->range_x, v->range_y, v->is_intra[0]);
    EXPECT_EQ(consumed(), 0);
    // Block 3: U = block 1 (0), L = block 2 (40), D = block 0 (40): median 40, far from U.
    predict_vc1_motion_vector(v.get(), 3, 0, 0, 0, v->range_x, v->range_y, v->is_intra[0]);
    EXPECT_EQ(consumed(), 1) << "block 3 reads a hybrid bit";
    EXPECT_EQ(v->s.mv[0][3][0], 0) << "bit 1 takes U";
}

TEST_F(Vc1PTest, MvdataSymbolsAndEscapeLengths) {
    struct Case {
        const char* what;
        int mvrange, quarter;
        int index;         // MVDATA index 1..73
        uint32_t x, y;     // escape values, or the component bits
        int32_t dx, dy, coeffs, is_intra;
    } cases[] = {
        {"index 1: x class 1, two bits", 0, 1, 1, 1, 0, -1, 0, 0, 0},
        {"index 7: both class 1", 0, 1, 7, 1, 1, -1, -1, 0, 0},
        {"index 29: classes 5 and 4, 8 and 5 bits", 0, 1, 29, 0xB5, 0x12, -121, 24, 0, 0},
        {"index 29 in a half-sample picture: 7 and 5 bits", 0, 0, 29, 0x5A, 0x12, 76, 24, 0, 0},
        {"escape at MVRANGE 0", 0, 1, 35, 300, 100, 300, 100, 0, 0},
        {"escape at MVRANGE 2: 12 and 10 bits", 2, 1, 35, 4000, 1000, 4000, 1000, 0, 0},
        {"escape at MVRANGE 3: 13 and 11 bits", 3, 1, 35, 8000, 2000, 8000, 2000, 0, 0},
        {"escape in a half-sample picture is one bit shorter", 3, 0, 35, 4000, 1000, 4000, 1000, 0, 0},
        {"intra", 0, 1, 36, 0, 0, 0, 0, 0, 1},
        {"zero differential with coefficients", 0, 1, 37, 0, 0, 0, 0, 1, 0},
        {"escape with coefficients", 1, 1, 37 + 35, 900, 300, 900, 300, 1, 0},
        {"intra with coefficients", 0, 1, 37 + 36, 0, 0, 0, 0, 1, 1},
    };
    // Bits per size class, sign included, for half-sample (row 0) and quarter-sample (row 1)
    // pictures; only class 5 differs. Class 0 has no bits and means a zero component.
    const int component_bits[2][6] = {{0, 2, 3, 4, 5, 7}, {0, 2, 3, 4, 5, 8}};
    for (const Case& c : cases) {
        set_mv_range(c.mvrange);
        // Has to be set before feed(), which prepares the motion sources from the state's fields.
        v->quarter_sample = c.quarter;
        BitWriter bw;
        put_mv_index(bw, c.index);
        // Indices from 37 on repeat the first 37 with coefficients present. Within a group 0 is
        // the zero differential, 35 the escape and 36 intra; 35 would otherwise be class 5 for
        // both components.
        const int base = c.index % 37;
        if (base == 35) {
            // An escape carries the plain value without a sign bit. At MVRANGE 2, k_x is 12 and
            // k_y is 10, so a quarter-sample picture uses 12 and 10 bits.
            bw.put(c.x, v->k_x - 1 + c.quarter);
            bw.put(c.y, v->k_y - 1 + c.quarter);
        } else if (base != 0 && base != 36) {
            // Size classes x = base % 6 and y = base / 6; the last bit is the sign.
            bw.put(c.x, component_bits[c.quarter][base % 6]);
            // The bits above the sign count up from where the smaller classes end: 1, 3, 7, 15 and
            // 31 for classes 1 to 5. For index 29, 0xB5 is 90 with the sign set, giving -(31 + 90)
            // = -121, and 0x12 is 9 without it, giving 15 + 9 = 24.
            bw.put(c.y, component_bits[c.quarter][base / 6]);
        }
        // Taken before the padding, so it is the exact length read_mvdata must consume.
        const int bits = bw.bits;
        bw.put(0, 16);
        feed(bw);
        const Vc1MvData d = read_mvdata(v.get());
        EXPECT_EQ(d.dmv_x, c.dx) << c.what;
        EXPECT_EQ(d.dmv_y, c.dy) << c.what;
        EXPECT_EQ(d.has_coeffs, c.coeffs) << c.what;
        EXPECT_EQ(d.intra, c.is_intra) << c.what;
        EXPECT_EQ(consumed(), bits) << c.what;
    }
}

// The ranges come from set_mv_range: MVRANGE 2 gives 2048 by 512, so 3000 becomes -1096 and 600
// becomes -424. In the half-sample case 2500 is doubled to 5000 before the wrap at 4096.
TEST_F(Vc1PTest, LargeRangesWrapTheVector) {
    struct Case {
        int mvrange, quarter;
        int32_t dmv_x, dmv_y, expect_x, expect_y;
    } cases[] = {
        {2, 1, 3000, 600, 3000 - 4096, 600 - 1024},
        {3, 1, 5000, 1500, 5000 - 8192, 1500 - 2048},
        {3, 0, 2500, 700, 5000 - 8192, 1400 - 2048},  // half samples are doubled first
        {0, 1, 600, 200, 600 - 512, 200 - 256},
    };
    for (const Case& c : cases) {
        set_mv_range(c.mvrange);
        v->quarter_sample = c.quarter;
        // Macroblock (0, 0) has neither U nor L, so the prediction is zero, no hybrid bit is read
        // and no bitstream has to be fed.
        at(0, 0);
        v->s.mb_intra = 0;
        predict_vc1_motion_vector(v.get(), 0, c.dmv_x, c.dmv_y, 1, v->range_x, v->range_y, v->is_intra[0]);
        EXPECT_EQ(v->s.mv[0][0][0], c.expect_x) << "MVRANGE " << c.mvrange;
        EXPECT_EQ(v->s.mv[0][0][1], c.expect_y) << "MVRANGE " << c.mvrange;
    }
}

TEST_F(Vc1PTest, PredictorsArePulledBackAtThePictureEdges) {
    // Predictions with no hybrid bit (first row, column 0) in the 3 x 3
    // macroblock picture, candidates far outside it: one vector (corner
    // within 60 quarter samples left / above, 4 short of the far edges) and a
    // four-vector block (within 28).
    struct Case {
        const char* what;
        int mb_x, mb_y, n, one_mv;
        int16_t cx, cy;  // every candidate
        int32_t ex, ey;
    } cases[] = {
        {"first row, last column: L alone, right edge and top", 2, 0, 0, 1, 500, -500, 60, -60},
        {"first row, left neighbour inside", 1, 0, 0, 1, -500, 500, -124, 188},
        {"column 0, last row: the median, left edge and bottom", 0, 2, 0, 1, -500, 500, -60, 60},
        {"first row, block 1 of the last column", 2, 0, 1, 0, 500, -500, 28, -28},
        {"first row, block 0 of column 0 predicts zero", 0, 0, 0, 0, 500, 500, 0, 0},
    };
    // At MVRANGE 0 the vertical range is 128, and the expected 188 would come out as 188 - 256 =
    // -68.
    set_mv_range(3);  // no wrap of these vectors
    for (const Case& c : cases) {
        at(c.mb_x, c.mb_y);
        const int w = v->s.b8_stride;
        DecodedFrame& f = v->s.current_picture_ptr->f;
        std::memset(f.motion_val[0], 0, sizeof(f.motion_val[0][0]) * static_cast<size_t>(w) * 2 * v->s.mb_height);
        const int xy = v->s.block_index[c.n];
        // All candidates are equal, so the median and L alone give the same value, and the result
        // depends only on the pullback. For block 1 the entry at -1 is block 0 of the same
        // macroblock.
        for (int delta : {-1, -w, -w + 2}) {
            if (delta != -1 && c.mb_y == 0) continue;
            f.motion_val[0][xy + delta][0] = c.cx;
            f.motion_val[0][xy + delta][1] = c.cy;
        }
        BitWriter bw;
        bw.put(0xFF, 8);
        feed(bw);
        v->s.mb_intra = 0;
        predict_vc1_motion_vector(v.get(), c.n, 0, 0, c.one_mv, v->range_x, v->range_y, v->is_intra[0]);
        EXPECT_EQ(consumed(), 0) << c.what;
        EXPECT_EQ(v->s.mv[0][c.n][0], c.ex) << c.what;
        EXPECT_EQ(v->s.mv[0][c.n][1], c.ey) << c.what;
    }
}

// An intra macroblock stores zero vectors in both motion lists, so that its neighbours do not
// predict from stale ones.
TEST_F(Vc1PTest, IntraClearsBothFieldsAndReadsNoHybridBit) {
    at(1, 1);
    const int w = v->s.b8_stride;
    // The same U that makes the first hybrid case read a bit; here nothing may be consumed.
    field(0, -w)[0] = 40;
    field(1)[0] = 9;
    field(0, w + 1)[1] = 9;
    BitWriter bw;
    bw.put(0xFF, 8);
    feed(bw);
    v->s.mb_intra = 1;
    // The differential of 6, 6 must be dropped: the vector ends up zero.
    predict_vc1_motion_vector(v.get(), 0, 6, 6, 1, v->range_x, v->range_y, v->is_intra[0]);
    EXPECT_EQ(consumed(), 0);
    EXPECT_EQ(field(1)[0], 0);
    // The vertical component of block 3, which shows that clearing reaches the last of the four
    // positions.
    EXPECT_EQ(field(0, w + 1)[1], 0);
    EXPECT_EQ(v->s.mv[0][0][0], 0);
}

}  // namespace
