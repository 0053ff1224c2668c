#include <gtest/gtest.h>

#include "block_fixture.h"
#include "vc1/vc1_coefficients.h"
#include "vc1/vc1_intra_block.h"

namespace {

int dc_list(int n, int transdctab) {
    return n < 4 ? (transdctab ? VC1_CODE_DC_HIGH_MOTION_LUMA : VC1_CODE_DC_LOW_MOTION_LUMA)
                 : (transdctab ? VC1_CODE_DC_HIGH_MOTION_CHROMA : VC1_CODE_DC_LOW_MOTION_CHROMA);
}

// A zero DC differential (no sign bit follows).
void put_dc_zero(BitWriter& w, int n) { put_symbol(w, dc_list(n, 0), 0); }

// One plain AC event of the set.
void put_event(BitWriter& w, int set, int run, int level, int last, int sign) {
    const Vc1AcCodingSet& s = vc1_ac_coding_sets[set];
    for (int i = 0; i < s.escape_index; i++) {
        if (s.run[i] == run && s.level[i] == level && (i >= s.first_last_index) == last) {
            put_symbol(w, VC1_CODE_AC_HIGH_MOTION_INTRA + set, i);
            w.put(static_cast<uint32_t>(sign), 1);
            return;
        }
    }
    ADD_FAILURE() << "no event " << run << "/" << level << "/" << last;
}

// Longest code of a DC list that is not the escape.
int longest_dc_symbol(int list) {
    int best = 0;
    for (int sym = 0; sym < 119; sym++)
        if (symbol_length(list, sym) > symbol_length(list, best)) best = sym;
    return best;
}

using DcDifferential = Vc1BlockTest;

// The differential in all its forms, decoded on the top-left block of a
// Simple-profile picture, whose predictor is (1024 + step / 2) / step.
TEST_F(DcDifferential, FormsByQuantiser) {
    const int long_sym = longest_dc_symbol(VC1_CODE_DC_HIGH_MOTION_LUMA);
    ASSERT_EQ(symbol_length(VC1_CODE_DC_HIGH_MOTION_LUMA, long_sym), 26);
    struct Case {
        const char* name;
        int n, pquant, transdctab, symbol;
        uint32_t extra;
        int extra_bits, sign;  // sign -1: none
        int level;
    } cases[] = {
        {"zero reads no sign", 0, 4, 0, 0, 0, 0, -1, 128},
        {"plain above q 2", 0, 4, 0, 5, 0, 0, 1, 123},
        {"q 1: two more bits", 0, 1, 0, 5, 2, 2, 0, 512 + 19},
        {"q 2: one more bit", 0, 2, 0, 5, 1, 1, 1, 256 - 10},
        {"escape at q 1 reads 10 bits", 0, 1, 0, 119, 1000, 10, 1, 512 - 1000},
        {"escape at q 2 reads 9 bits", 0, 2, 0, 119, 300, 9, 0, 256 + 300},
        {"escape above q 2 reads 8 bits", 0, 3, 0, 119, 255, 8, 0, 128 + 255},
        {"chroma table", 4, 4, 0, 7, 0, 0, 0, 135},
        {"high-motion pair, 26-bit code", 0, 4, 1, long_sym, 0, 0, 1, 128 - long_sym},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        at(0, 0);
        v->pquant = c.pquant;
        v->transdctab = c.transdctab;
        v->s.y_dc_scale = v->s.c_dc_scale = vc1_dc_step(c.pquant);
        BitWriter w;
        put_symbol(w, dc_list(c.n, c.transdctab), c.symbol);
        w.put(c.extra, c.extra_bits);
        if (c.sign >= 0) w.put(static_cast<uint32_t>(c.sign), 1);
        const int bits = w.bits;
        w.put(0xFFFFFF, 24);
        feed(w);
        alignas(16) int16_t block[64] = {};
        EXPECT_EQ(decode_intra_block_fixed_q(v.get(), block, c.n, 0, 0), VC1_INTRA_DC_ONLY);
        EXPECT_EQ(consumed(), bits);
        EXPECT_EQ(dc_store(c.n), c.level);
        EXPECT_EQ(block[0], c.level * vc1_dc_step(c.pquant));
        for (int k = 1; k < 64; k++) ASSERT_EQ(block[k], 0) << k;
        EXPECT_EQ(v->s.block_last_index[c.n], 0);
    }
}

using DcPrediction = Vc1BlockTest;

// Left (L), top-left (D) and top (T) stored levels around the block; blocks
// on the picture edge see the default level instead, or 0 when the picture
// is smoothed (PQUANT >= 9 with OVERLAP).
TEST_F(DcPrediction, DefaultPredictorAtEdgesAndInside) {
    struct Case {
        const char* name;
        int x, y, n, pquant, overlap;
        int left, top_left, top;
        int predictor, direction;
    } cases[] = {
        {"top-left block", 0, 0, 0, 4, 1, 999, 999, 999, 128, VC1_DC_FROM_LEFT},
        {"top-left block, smoothed picture", 0, 0, 0, 10, 1, 999, 999, 999, 0, VC1_DC_FROM_LEFT},
        {"top-left block, PQUANT 10 without overlap", 0, 0, 0, 10, 0, 999, 999, 999, 93, VC1_DC_FROM_LEFT},
        {"first row, block 1", 1, 0, 1, 4, 0, 200, 5, 999, 200, VC1_DC_FROM_LEFT},
        {"column 0, block 2", 0, 1, 2, 4, 0, 999, 50, 50, 50, VC1_DC_FROM_TOP},
        {"inside, top wins", 1, 1, 3, 4, 0, 10, 20, 40, 40, VC1_DC_FROM_TOP},
        {"inside, tie goes left", 1, 1, 3, 4, 0, 10, 20, 30, 10, VC1_DC_FROM_LEFT},
        {"chroma in column 0", 0, 1, 4, 4, 0, 999, 300, 300, 300, VC1_DC_FROM_TOP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        at(c.x, c.y);
        v->pquant = c.pquant;
        v->overlap = c.overlap;
        v->s.y_dc_scale = v->s.c_dc_scale = vc1_dc_step(c.pquant);
        const int wrap = c.n < 4 ? v->s.b8_stride : v->s.mb_stride;
        dc_store(c.n, -1) = static_cast<int16_t>(c.left);
        dc_store(c.n, -1 - wrap) = static_cast<int16_t>(c.top_left);
        dc_store(c.n, -wrap) = static_cast<int16_t>(c.top);
        int direction = -1;
        int16_t* slot = nullptr;
        EXPECT_EQ(predict_dc_default(v.get(), c.n, &direction, &slot), c.predictor);
        EXPECT_EQ(direction, c.direction);
        EXPECT_EQ(slot, &dc_store(c.n));
    }
}

// Neighbours of another quantiser are rescaled by their DC steps:
// (p * step(q2) * round(2^18 / step(q1)) + 2^17) >> 18; 100 from quantiser 4
// (step 8) into quantiser 8 (step 10) is 80, from 12 (step 12) it is 120.
TEST_F(DcPrediction, RescaledPredictor) {
    struct Case {
        const char* name;
        int n, top_available, left_available;
        int q_left, q_top, q_top_left;  // current macroblock: 8
        int left, top_left, top;
        int predictor, direction;
    } cases[] = {
        {"left rescaled", 0, 1, 1, 4, 8, 8, 100, 100, 100, 80, VC1_DC_FROM_LEFT},
        {"top rescaled", 0, 1, 1, 8, 4, 8, 100, 100, 100, 80, VC1_DC_FROM_TOP},
        {"top-left from above-left macroblock", 0, 1, 1, 8, 8, 12, 100, 100, 130, 100, VC1_DC_FROM_LEFT},
        {"block 1: top and top-left from above", 1, 1, 1, 4, 4, 8, 100, 100, 100, 100, VC1_DC_FROM_LEFT},
        {"block 2: left and top-left from the left", 2, 1, 1, 4, 12, 12, 100, 100, 100, 100, VC1_DC_FROM_TOP},
        {"block 3 stays inside", 3, 1, 1, 4, 4, 4, 100, 100, 100, 100, VC1_DC_FROM_LEFT},
        {"only top", 0, 1, 0, 8, 4, 8, 7, 7, 100, 80, VC1_DC_FROM_TOP},
        {"only left", 0, 0, 1, 4, 8, 8, 100, 7, 7, 80, VC1_DC_FROM_LEFT},
        {"neither", 0, 0, 0, 4, 4, 4, 100, 100, 100, 0, VC1_DC_FROM_LEFT},
        {"quantiser 0 is not rescaled", 0, 1, 1, 0, 8, 8, 100, 100, 100, 100, VC1_DC_FROM_LEFT},
        {"chroma", 4, 1, 1, 4, 8, 8, 100, 100, 100, 80, VC1_DC_FROM_LEFT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        at(1, 1);
        qscale(1, 1) = 8;
        qscale(0, 1) = static_cast<int8_t>(c.q_left);
        qscale(1, 0) = static_cast<int8_t>(c.q_top);
        qscale(0, 0) = static_cast<int8_t>(c.q_top_left);
        const int wrap = c.n < 4 ? v->s.b8_stride : v->s.mb_stride;
        dc_store(c.n, -1) = static_cast<int16_t>(c.left);
        dc_store(c.n, -1 - wrap) = static_cast<int16_t>(c.top_left);
        dc_store(c.n, -wrap) = static_cast<int16_t>(c.top);
        int direction = -1;
        int16_t* slot = nullptr;
        EXPECT_EQ(predict_dc_rescaled(v.get(), 8, c.n, c.top_available, c.left_available, &direction, &slot),
                  c.predictor);
        EXPECT_EQ(direction, c.direction);
    }
}

using AcPrediction = Vc1BlockTest;

// A block that is not coded takes its first column (from the left) or row
// (from the top) from the neighbour's AC store, rescaled when the
// neighbour's quantiser differs: quantiser 4 into 8 (PQUANT 8, HALFQP 0)
// gives q2' = 7, q1' = 15, p * 7 * 17476 + 2^17 >> 18. The values land in the
// block's own store and, dequantised, in the block.
TEST_F(AcPrediction, NotCodedBlockTakesNeighbourValues) {
    const int raw[8] = {0, 10, -10, 37, 0, 1, -1, 100};
    const int rescaled[8] = {0, 5, -5, 17, 0, 0, 0, 47};
    struct Case {
        const char* name;
        int x, y, n, top_available, left_available;
        int q_neighbour, pquantizer;
        bool expect_rescaled;
        int direction;
        int row_hint;
    } cases[] = {
        {"left, rescaled", 1, 0, 0, 0, 1, 4, 1, true, VC1_DC_FROM_LEFT, 8},
        {"left, same quantiser", 1, 0, 0, 0, 1, 8, 1, false, VC1_DC_FROM_LEFT, 8},
        {"left, inside the macroblock", 1, 0, 1, 0, 1, 4, 1, false, VC1_DC_FROM_LEFT, 8},
        {"left, non-uniform", 1, 0, 0, 0, 1, 8, 0, false, VC1_DC_FROM_LEFT, 8},
        {"top, rescaled", 0, 1, 0, 1, 0, 4, 1, true, VC1_DC_FROM_TOP, 1},
        {"top, inside the macroblock", 0, 1, 2, 1, 0, 4, 1, false, VC1_DC_FROM_TOP, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        at(c.x, c.y);
        v->pquant = 8;
        v->halfpq = 0;
        v->pquantizer = c.pquantizer;
        v->s.ac_pred = 1;
        v->top_available = c.top_available;
        v->left_available = c.left_available;
        qscale(c.x, c.y) = 8;
        if (c.left_available) qscale(c.x - 1, c.y) = static_cast<int8_t>(c.q_neighbour);
        if (c.top_available) qscale(c.x, c.y - 1) = static_cast<int8_t>(c.q_neighbour);
        const int wrap = c.n < 4 ? v->s.b8_stride : v->s.mb_stride;
        int16_t* src = ac_store(c.n, c.direction == VC1_DC_FROM_LEFT ? -1 : -wrap);
        for (int k = 1; k < 8; k++) src[c.direction == VC1_DC_FROM_LEFT ? k : 8 + k] = static_cast<int16_t>(raw[k]);
        int16_t* own = ac_store(c.n);
        for (int k = 0; k < 16; k++) own[k] = 55;  // stale values must go
        BitWriter w;
        put_dc_zero(w, c.n);
        w.put(0, 16);
        feed(w);
        alignas(16) int16_t block[64];
        for (auto& b : block) b = 77;  // the in-inter form clears it
        ASSERT_EQ(decode_intra_block_in_inter(v.get(), block, c.n, 0, 8, 0), 0);
        for (int k = 1; k < 8; k++) {
            const int p = c.expect_rescaled ? rescaled[k] : raw[k];
            const int dq = p * 16 + (c.pquantizer || !p ? 0 : (p < 0 ? -8 : 8));
            const bool left = c.direction == VC1_DC_FROM_LEFT;
            EXPECT_EQ(block[left ? 8 * k : k], dq) << k;
            EXPECT_EQ(block[left ? k : 8 * k], 0) << k;
            EXPECT_EQ(own[left ? k : 8 + k], p) << k;
            EXPECT_EQ(own[left ? 8 + k : k], 0) << k;
        }
        EXPECT_EQ(v->s.block_last_index[c.n], 63);
        EXPECT_EQ(v->coeff_row_hint, c.row_hint);
    }
}

// A coded block adds the (rescaled) predictors to its own first column
// before it saves and dequantises: the event at the first position of the
// vertical scan (raster 8) becomes 1 + 5.
TEST_F(AcPrediction, CodedBlockAddsPredictorsBeforeDequantising) {
    v->profile = VC1_PROFILE_ADVANCED;
    at(1, 0);
    v->pquant = 8;
    v->s.ac_pred = 1;
    v->top_available = 0;
    v->left_available = 1;
    qscale(1, 0) = 8;
    qscale(0, 0) = 4;
    v->s.y_dc_scale = v->s.c_dc_scale = vc1_dc_step(8);
    ac_store(0, -1)[1] = 10;
    ac_store(0, -1)[2] = 37;
    BitWriter w;
    put_dc_zero(w, 0);
    put_event(w, 0, 0, 1, 1, 0);
    w.put(0, 16);
    feed(w);
    alignas(16) int16_t block[64] = {};
    ASSERT_EQ(decode_intra_block_adv_i(v.get(), block, 0, 1, 0, 8), 0);
    EXPECT_EQ(block[8], (1 + 5) * 16);
    EXPECT_EQ(block[16], 17 * 16);
    EXPECT_EQ(ac_store(0)[1], 6);
    EXPECT_EQ(ac_store(0)[2], 17);
    EXPECT_EQ(v->s.block_last_index[0], 63);
}

using Dequantisation = Vc1BlockTest;

// Levels 3 and -2 at scan positions 1 and 4 (raster 8 and 9) of a PQUANT 5,
// HALFQP picture: scale 2 * 5 + 1; the non-uniform quantiser adds 5 with the
// sign. The AC store keeps the levels before scaling.
TEST_F(Dequantisation, UniformAndNonUniform) {
    struct Case {
        int pquantizer, expect8, expect9;
    } cases[] = {{1, 33, -22}, {0, 38, -27}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pquantizer);
        at(0, 0);
        v->pquant = 5;
        v->halfpq = 1;
        v->pquantizer = c.pquantizer;
        v->s.esc3_level_length = 0;
        v->s.y_dc_scale = v->s.c_dc_scale = vc1_dc_step(5);
        const int set = 6, esc = vc1_ac_coding_sets[set].escape_index;
        BitWriter w;
        put_dc_zero(w, 0);
        put_symbol(w, VC1_CODE_AC_HIGH_MOTION_INTRA + set, esc);
        w.put(0, 2);  // mode 3
        w.put(0, 1);  // not last
        w.put(4, 3);  // level length 4
        w.put(0, 2);  // run length 3
        w.put(0, 3);  // run 0
        w.put(0, 1);
        w.put(3, 4);
        put_symbol(w, VC1_CODE_AC_HIGH_MOTION_INTRA + set, esc);
        w.put(0, 2);
        w.put(1, 1);  // last
        w.put(2, 3);  // run 2
        w.put(1, 1);  // negative
        w.put(2, 4);
        w.put(0, 16);
        feed(w);
        alignas(16) int16_t block[64] = {};
        decode_intra_block_fixed_q(v.get(), block, 0, 1, set);
        EXPECT_EQ(block[8], c.expect8);
        EXPECT_EQ(block[9], c.expect9);
        int others = 0;
        for (int k = 1; k < 64; k++) others += k != 8 && k != 9 && block[k];
        EXPECT_EQ(others, 0);
        EXPECT_EQ(ac_store(0)[1], 3);
        EXPECT_EQ(ac_store(0)[9 + 1], 0);
        EXPECT_EQ(v->s.block_last_index[0], 5);
        EXPECT_EQ(v->coeff_row_hint, 8);
    }
}

// Quantisers outside 1..31 (damaged streams) are clamped before every
// lookup: 40 decodes as 31 (DC step 21, scale 62), 0 gives DC step 0.
TEST_F(Dequantisation, InterPictureQuantiserClamped) {
    struct Case {
        int mquant, dc_step, scale;
    } cases[] = {{40, 21, 62}, {31, 21, 62}, {-3, 0, 0}, {1, 2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mquant);
        at(1, 1);
        v->pquant = 9;
        qscale(1, 1) = static_cast<int8_t>(c.mquant);
        qscale(0, 1) = 4;
        v->top_available = v->left_available = 1;
        v->s.ac_pred = 1;  // rescaling with a zero or clamped quantiser stays in range
        dc_store(0, -1) = 10;
        dc_store(0, -1 - v->s.b8_stride) = 10;
        dc_store(0, -v->s.b8_stride) = 10;
        BitWriter w;
        put_dc_zero(w, 0);
        put_event(w, 1, 0, 1, 1, 0);
        w.put(0, 16);
        feed(w);
        alignas(16) int16_t block[64];
        ASSERT_EQ(decode_intra_block_in_inter(v.get(), block, 0, 1, c.mquant, 1), 0);
        EXPECT_EQ(v->s.y_dc_scale, c.dc_step);
        EXPECT_EQ(v->s.c_dc_scale, c.dc_step);
        EXPECT_EQ(block[0], dc_store(0) * c.dc_step);
        EXPECT_EQ(block[8], c.scale);  // level 1 at the first inter-scan position
    }
}

using RowHint = Vc1BlockTest;

// In P and B pictures the hint counts the rows the inter scan reached.
TEST_F(RowHint, IntraBlockInInterPicture) {
    struct Case {
        const char* name;
        int coded, run;  // run -1: no event; 99: one event past position 63
        int hint, last_index;
    } cases[] = {
        {"first AC position", 1, 0, 2, 2},
        {"position 16 (row 6)", 1, 15, 7, 17},
        {"run past the block", 1, 99, 8, 63},
        {"not coded", 0, -1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        at(0, 0);
        v->pquant = 4;
        v->s.esc3_level_length = 0;
        v->top_available = v->left_available = 0;
        const int set = 1;
        BitWriter w;
        put_dc_zero(w, 0);
        if (c.run == 99) {
            put_symbol(w, VC1_CODE_AC_HIGH_MOTION_INTRA + set, vc1_ac_coding_sets[set].escape_index);
            w.put(0, 2);
            w.put(1, 1);
            w.put(2, 3);   // level length 2
            w.put(3, 2);   // run length 6
            w.put(63, 6);  // run 63: past the end
            w.put(0, 1);
            w.put(1, 2);
        } else if (c.run >= 0) {
            put_event(w, set, c.run, 1, 1, 0);
        }
        w.put(0, 16);
        feed(w);
        alignas(16) int16_t block[64];
        // A block without coefficients or prediction leaves only its DC.
        ASSERT_EQ(decode_intra_block_in_inter(v.get(), block, 0, c.coded, 4, set),
                  c.coded ? VC1_INTRA_COEFFICIENTS : VC1_INTRA_DC_ONLY);
        EXPECT_EQ(v->coeff_row_hint, c.hint);
        EXPECT_EQ(v->s.block_last_index[0], c.last_index);
        if (!c.coded) continue;
        int nonzero = 0;
        for (int k = 1; k < 64; k++) nonzero += block[k] != 0;
        EXPECT_EQ(nonzero, c.run != 99 ? 1 : 0);
    }
}

using DcOnlyBlock = Vc1BlockTest;

// A block left with only its DC gets the pixels the transform path gives,
// for every 16-bit DC (the transform's first pass wraps above 21845), with
// and without the offset and range reduction; the columns beside it stay.
TEST_F(DcOnlyBlock, FillMatchesTheTransformPath) {
    ASSERT_NE(v->s.ops.inv_transform_8x8, v->s.dsp.simple_idct.idct);
    for (int offset : {0, 128}) {
        for (int rangered : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "offset " << offset << ", range reduction " << rangered);
            v->rangeredfrm = static_cast<uint8_t>(rangered);
            for (int dc = -32768; dc <= 32767; dc++) {
                alignas(16) int16_t ref[64] = {};
                ref[0] = static_cast<int16_t>(dc);
                v->s.ops.inv_transform_8x8(ref);
                alignas(16) int16_t block[64];
                block[0] = static_cast<int16_t>(dc);
                uint8_t pixels[8 * 16];
                std::memset(pixels, 0xA5, sizeof(pixels));
                ASSERT_TRUE(vc1_store_dc_only_block(v.get(), block, VC1_INTRA_DC_ONLY, offset, pixels, 16));
                for (int k = 0; k < 64; k++) {
                    int x = static_cast<int16_t>(ref[k] + offset);
                    if (rangered) x = static_cast<int16_t>(2 * x - 128);
                    const int want = x < 0 ? 0 : (x > 255 ? 255 : x);
                    ASSERT_EQ(pixels[16 * (k / 8) + k % 8], want) << "dc " << dc << ", pixel " << k;
                    ASSERT_EQ(pixels[16 * (k / 8) + 8 + k % 8], 0xA5);
                }
            }
        }
    }
}

// An empty DC code reads as DC 0; with the simple IDCT in the transform
// slot nothing is stored and the block is made whole for it instead.
TEST_F(DcOnlyBlock, EmptyCodeAndSimpleIdct) {
    alignas(16) int16_t block[64];
    for (auto& b : block) b = 77;
    uint8_t pixels[8 * 8] = {};
    ASSERT_TRUE(vc1_store_dc_only_block(v.get(), block, VC1_INTRA_EMPTY_DC, 128, pixels, 8));
    for (int k = 0; k < 64; k++) ASSERT_EQ(pixels[k], 128) << k;
    v->s.ops.inv_transform_8x8 = v->s.dsp.simple_idct.idct;
    for (int result : {VC1_INTRA_DC_ONLY, VC1_INTRA_EMPTY_DC}) {
        SCOPED_TRACE(result);
        for (auto& b : block) b = 77;
        std::memset(pixels, 9, sizeof(pixels));
        EXPECT_FALSE(vc1_store_dc_only_block(v.get(), block, result, 128, pixels, 8));
        EXPECT_EQ(block[0], result == VC1_INTRA_DC_ONLY ? 77 : 0);
        for (int k = 1; k < 64; k++) ASSERT_EQ(block[k], 0) << k;
        for (int k = 0; k < 64; k++) ASSERT_EQ(pixels[k], 9) << k;
    }
}

using CodedFlag = Vc1BlockTest;

// Predicted flag = left if top-left equals top, else top. Advanced profile
// treats the top row of the first decoded row as not coded.
TEST_F(CodedFlag, PredictionAtPictureEdges) {
    struct Case {
        const char* name;
        int profile, x, y, n;
        int left, top_left, top;
        int expect;
    } cases[] = {
        {"simple, first row reads the store", VC1_PROFILE_SIMPLE, 0, 0, 0, 0, 0, 1, 1},
        {"advanced, first row block 0", VC1_PROFILE_ADVANCED, 0, 0, 0, 0, 0, 1, 0},
        {"advanced, first row block 1", VC1_PROFILE_ADVANCED, 1, 0, 1, 1, 1, 0, 1},
        {"advanced, first row block 2 reads the store", VC1_PROFILE_ADVANCED, 0, 0, 2, 0, 0, 1, 1},
        {"advanced, second row", VC1_PROFILE_ADVANCED, 1, 1, 0, 0, 0, 1, 1},
        {"top-left equals top", VC1_PROFILE_MAIN, 1, 1, 3, 1, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        v->profile = c.profile;
        at(c.x, c.y);
        uint8_t* base = v->s.coded_block + v->s.block_index[c.n];
        base[-1] = static_cast<uint8_t>(c.left);
        base[-1 - v->s.b8_stride] = static_cast<uint8_t>(c.top_left);
        base[-v->s.b8_stride] = static_cast<uint8_t>(c.top);
        uint8_t* slot = nullptr;
        EXPECT_EQ(predict_coded_flag(v.get(), c.n, &slot), c.expect);
        EXPECT_EQ(slot, base);
    }
}

using Malformed = Vc1BlockTest;

// An empty AC code ends the block: only the DC survives, decoding succeeds.
TEST_F(Malformed, EmptyAcCodeEndsTheBlock) {
    v->profile = VC1_PROFILE_ADVANCED;
    at(0, 0);
    v->pquant = 6;
    v->s.y_dc_scale = v->s.c_dc_scale = vc1_dc_step(6);
    qscale(0, 0) = 6;
    uint32_t hole;
    ASSERT_TRUE(find_hole(VC1_CODE_AC_MID_RATE_INTRA, 12, &hole));
    BitWriter w;
    put_dc_zero(w, 0);
    w.put(hole, 12);  // not a code of the mid-rate intra set
    w.put(0, 16);
    feed(w);
    alignas(16) int16_t block[64] = {};
    ASSERT_EQ(decode_intra_block_adv_i(v.get(), block, 0, 1, 4, 6), 0);
    for (int k = 1; k < 64; k++) ASSERT_EQ(block[k], 0) << k;
    EXPECT_EQ(v->s.block_last_index[0], 1);
}

// Random bits, flags and quantisers (including values no valid stream
// carries) over every block of the picture: the decoders stay inside their
// tables and buffers (the sanitiser build checks the accesses) and leave
// sane indices and hints.
TEST_F(Malformed, RandomInputStaysInRange) {
    uint32_t rng = 12345;
    auto next = [&]() {
        rng ^= rng << 13;
        rng ^= rng >> 17;
        rng ^= rng << 5;
        return rng;
    };
    for (int round = 0; round < 300; round++) {
        std::vector<uint8_t> bytes(40 + next() % 80);
        for (auto& b : bytes) b = static_cast<uint8_t>(next());
        data = bytes;
        bitreader_init(&v->s.gb, data.data(), static_cast<int32_t>(data.size() * 8));
        v->profile = next() % 2 ? VC1_PROFILE_ADVANCED : VC1_PROFILE_MAIN;
        v->pquant = static_cast<int32_t>(next() % 34);
        v->halfpq = static_cast<int32_t>(next() % 2);
        v->pquantizer = static_cast<int32_t>(next() % 2);
        v->overlap = static_cast<int32_t>(next() % 2);
        v->transdctab = static_cast<int32_t>(next() % 2);
        v->dquantfrm = static_cast<uint8_t>(next() % 2);
        v->s.esc3_level_length = 0;
        v->s.y_dc_scale = v->s.c_dc_scale = vc1_dc_step(v->pquant);
        for (int y = 0; y < v->s.mb_height; y++) {
            for (int x = 0; x < v->s.mb_width; x++) {
                at(x, y);
                const int variant = static_cast<int>(next() % 3);
                const int mquant = static_cast<int>(next() % 80) - 20;
                qscale(x, y) = static_cast<int8_t>(next());
                v->s.ac_pred = static_cast<int32_t>(next() % 2);
                for (int n = 0; n < 6; n++) {
                    v->top_available = y > 0 || n == 2 || n == 3;
                    v->left_available = x > 0 || n == 1 || n == 3;
                    const int coded = static_cast<int>(next() % 2);
                    const int set = static_cast<int>(next() % 8);
                    alignas(16) int16_t block[64] = {};
                    v->coeff_row_hint = 0;
                    if (variant == 0)
                        decode_intra_block_fixed_q(v.get(), block, n, coded, set);
                    else if (variant == 1)
                        decode_intra_block_adv_i(v.get(), block, n, coded, set, mquant);
                    else
                        decode_intra_block_in_inter(v.get(), block, n, coded, mquant, set);
                    ASSERT_GE(v->s.block_last_index[n], 0);
                    ASSERT_LE(v->s.block_last_index[n], 63);
                    if (v->coeff_row_hint) {
                        ASSERT_GE(v->coeff_row_hint, 1);
                        ASSERT_LE(v->coeff_row_hint, 8);
                    }
                }
            }
        }
    }
}

}  // namespace
