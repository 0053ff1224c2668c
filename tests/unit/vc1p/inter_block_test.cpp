// Inter blocks: the eight transform types, when the half code is read and
// what it selects, and the sub-block pattern that the loop filter relies on.
#include "p_fixture.h"

namespace {

// Which 4x4 quarters of the 8x8 block at (x0, y0) differ from the flat value.
int changed_quarters(const Vc1PTest* t, int x0, int y0, uint8_t flat,
                     uint8_t (*sample)(const Vc1PTest*, int, int)) {
    int mask = 0;
    for (int q = 0; q < 4; q++)
        for (int y = 0; y < 4; y++)
            for (int x = 0; x < 4; x++)
                if (sample(t, x0 + 4 * (q & 1) + x, y0 + 4 * (q >> 1) + y) != flat) mask |= 8 >> q;
    return mask;
}

class Vc1InterBlockTest : public Vc1PTest {
protected:
    static uint8_t sample(const Vc1PTest* t, int x, int y) { return static_cast<const Vc1InterBlockTest*>(t)->luma(x, y); }
};

TEST_F(Vc1InterBlockTest, TransformTypesAndHalfCodes) {
    enum { NONE = -1 };
    struct Case {
        const char* what;
        int ttmb, ttmbf, first, rtm;
        int ttblk;     // TTBLK symbol when ttmb is -1
        int half;      // 0/10/11 code value to write, or NONE
        int subblk;    // SUBBLKPAT pattern for type 7, or NONE
        int events;    // coded transforms
        int pattern;   // expected result, also the changed quarters
    } cases[] = {
        {"8x8", 0, 0, 1, 1, NONE, NONE, NONE, 1, 0xF},
        {"8x4 top, first block, RTM: fixed half, no code", 2, 0, 1, 1, NONE, NONE, NONE, 1, 0xC},
        {"8x4 bottom, first block, RTM", 1, 0, 1, 1, NONE, NONE, NONE, 1, 0x3},
        {"4x8 right, first block, RTM", 4, 0, 1, 1, NONE, NONE, NONE, 1, 0x5},
        {"4x8 left, first block, RTM", 5, 0, 1, 1, NONE, NONE, NONE, 1, 0xA},
        {"two 8x4, first block", 3, 0, 1, 1, NONE, NONE, NONE, 2, 0xF},
        {"two 4x8, first block", 6, 0, 1, 1, NONE, NONE, NONE, 2, 0xF},
        {"8x4 top, later block, RTM: still fixed", 2, 0, 0, 1, NONE, NONE, NONE, 1, 0xC},
        {"8x4 top, later block without RTM: code 0 codes both", 2, 0, 0, 0, NONE, 0, NONE, 2, 0xF},
        {"8x4 with TTMBF: code 1 codes the second half", 1, 1, 1, 1, NONE, 1, NONE, 1, 0x3},
        {"4x8 without RTM, later block: code 2 codes the first half", 4, 0, 0, 0, NONE, 2, NONE, 1, 0xA},
        {"macroblock-level 8x4 top, later block: code read", 8 | 2, 0, 0, 1, NONE, 1, NONE, 1, 0x3},
        {"macroblock-level 8x4 top, first block: fixed", 8 | 2, 0, 1, 1, NONE, NONE, NONE, 1, 0xC},
        {"4x4 pattern 8: top-left only", 7, 0, 1, 1, NONE, NONE, 8, 1, 0x8},
        {"4x4 pattern 6", 7, 0, 1, 1, NONE, NONE, 6, 2, 0x6},
        {"4x4 pattern 15", 7, 0, 1, 1, NONE, NONE, 15, 4, 0xF},
        {"TTBLK symbol 2 of table 1: 4x8 left", -1, 0, 1, 1, 2, NONE, NONE, 1, 0xA},
        {"TTBLK symbol 0 of table 1: 8x8", -1, 0, 1, 1, 0, NONE, NONE, 1, 0xF},
        {"TTBLK symbol 7 of table 1: 8x4 top, later block, RTM: fixed", -1, 0, 0, 1, 7, NONE, NONE, 1, 0xC},
        {"TTBLK symbol 7 of table 1, later block without RTM: code read", -1, 0, 0, 0, 7, 0, NONE, 2, 0xF},
    };
    for (const Case& c : cases) {
        at(1, 1);
        const int x0 = 16, y0 = 16;
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++) luma_at(x0 + x, y0 + y) = 100;
        v->ttmbf = c.ttmbf;
        v->res_rtm_flag = c.rtm;
        v->pquant = 31;
        BitWriter bw;
        if (c.ttblk >= 0) put_symbol(bw, VC1_CODE_TTBLK_PQUANT_5TO12, c.ttblk);
        if (c.subblk >= 0) put_symbol(bw, VC1_CODE_SUBBLKPAT_PQUANT_5TO12, c.subblk - 1);
        if (c.half == 0) bw.put(0, 1);
        if (c.half == 1) bw.put(0b10, 2);
        if (c.half == 2) bw.put(0b11, 2);
        for (int e = 0; e < c.events; e++) put_last_event(bw);
        const int bits = bw.bits;
        bw.put(0, 16);
        feed(bw);
        int16_t block[64];
        uint8_t* dst = &luma_at(x0, y0);
        const int pattern = decode_inter_block(v.get(), block, 0, 31, c.ttmb, c.first, dst, v->s.linesize, 0, 0, 0);
        EXPECT_EQ(pattern, c.pattern) << c.what;
        EXPECT_EQ(consumed(), bits) << c.what;
        EXPECT_EQ(changed_quarters(this, x0, y0, 100, sample), c.pattern) << c.what;
    }
}

TEST_F(Vc1InterBlockTest, DcOnlyKernelOnlyForScanPositionZero) {
    // The same level at scan position 0 gives a flat block; at position 1 a
    // first-row horizontal frequency that is not flat.
    for (int run = 0; run < 2; run++) {
        at(1, 1);
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++) luma_at(16 + x, 16 + y) = 100;
        BitWriter bw;
        // A last event with this run: the first index with LAST = 1 and run 1 follows the run-0 levels.
        const Vc1AcCodingSet& set = vc1_ac_coding_sets[1];
        int index = set.first_last_index;
        while (run && set.run[index] != 1) index++;
        put_symbol(bw, VC1_CODE_AC_HIGH_MOTION_INTER, index);
        bw.put(0, 1);
        bw.put(0, 16);
        feed(bw);
        int16_t block[64];
        decode_inter_block(v.get(), block, 0, 31, 0, 1, &luma_at(16, 16), v->s.linesize, 0, 0, 0);
        bool flat = true;
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++) flat = flat && luma(16 + x, 16 + y) == luma(16, 16);
        EXPECT_EQ(flat, run == 0) << "run " << run;
        EXPECT_NE(luma(16, 16), 100) << "run " << run;
    }
}

// Events of every lookup path back to back, at every bit alignment: the
// coefficient loop refills after every second event, so a second-step code
// after another one must not read bits the window does not hold yet. A
// misread shifts the bit position.
TEST_F(Vc1InterBlockTest, LongCodesBackToBackReadEveryBit) {
    const Vc1AcCodingSet& set = vc1_ac_coding_sets[1];
    const Vc1CodeList& list = vc1_code_lists[VC1_CODE_AC_HIGH_MOTION_INTER];
    // The longest code of lo..hi bits with its sign that does not end the
    // block and has a short run.
    auto code_of = [&](int lo, int hi) {
        int best = -1;
        for (int i = 0; i < set.first_last_index; i++)
            if (set.run[i] <= 2 && list.lengths[i] + 1 >= lo && list.lengths[i] + 1 <= hi &&
                (best < 0 || list.lengths[i] > list.lengths[best]))
                best = i;
        return best;
    };
    const int one_step = code_of(2, VC1_AC_FAST_BITS);
    const int second_step = code_of(VC1_AC_FAST_BITS + 1, VC1_AC_LONG_BITS);
    const int full = code_of(VC1_AC_LONG_BITS + 1, 32);
    ASSERT_GE(one_step, 0);
    ASSERT_GE(second_step, 0);
    ASSERT_GE(full, 0);
    struct Case {
        const char* what;
        std::vector<int> codes;
    } cases[] = {
        {"second-step codes back to back", {second_step, second_step, second_step, second_step, second_step}},
        {"one-step and second-step codes in turn", {one_step, second_step, one_step, second_step, second_step}},
        {"full lookups between second-step codes", {second_step, full, second_step, full, second_step}},
    };
    for (const Case& c : cases)
        for (int pad = 0; pad < 8; pad++) {
            at(1, 1);
            v->coding_set_inter = 1;
            BitWriter bw;
            bw.put(0, pad);
            for (size_t k = 0; k < c.codes.size(); k++) {
                put_symbol(bw, VC1_CODE_AC_HIGH_MOTION_INTER, c.codes[k]);
                bw.put(1, 1);
            }
            put_last_event(bw);
            const int bits = bw.bits;
            bw.put(0x5A5A, 16);
            feed(bw);
            bitreader_skip(&v->s.gb, pad);
            int16_t block[64];
            decode_inter_block(v.get(), block, 0, 4, 0, 1, &luma_at(16, 16), v->s.linesize, 0, 0, 0);
            EXPECT_EQ(consumed(), bits) << c.what << ", " << pad << " bits in";
        }
}

}  // namespace

namespace {

TEST_F(Vc1InterBlockTest, FilterEdgesChosenByNeighbourPatterns) {
    // A step from 50 (above and left of the block) to 60 (the block): which
    // halves of the block's top and left edges get filtered for each transform
    // and each neighbour pattern. Inner edges follow the block's own pattern
    // and do not touch the samples outside it.
    enum { TOP_L = 1, TOP_R = 2, LEFT_T = 4, LEFT_B = 8 };
    struct Case {
        const char* what;
        int ttmb, subblk, events;
        uint32_t pl, pu;
        int expect;
    } cases[] = {
        {"8x8, PL top bits", 0, -1, 1, 0xC, 0, TOP_L | TOP_R},
        {"8x8, PU left bits", 0, -1, 1, 0, 0xA, LEFT_T | LEFT_B},
        {"8x8, the other bits do nothing", 0, -1, 1, 0x3, 0x5, 0},
        {"4x4, PL bit 2: top of the top-left 4x4", 7, 15, 4, 0x4, 0, TOP_L},
        {"4x4, PL bit 3: top of the top-right 4x4", 7, 15, 4, 0x8, 0, TOP_R},
        {"4x4, PU bit 1: left of the top-left 4x4", 7, 15, 4, 0, 0x2, LEFT_T},
        {"4x4, PU bit 3: left of the bottom-left 4x4", 7, 15, 4, 0, 0x8, LEFT_B},
        {"4x4, uncoded sub-blocks filter nothing", 7, 1, 1, 0xF, 0xF, 0},
        {"two 8x4, PU bit 2: left of the bottom half", 3, -1, 2, 0, 0x4, LEFT_B},
        {"two 8x4, PL top bits: top of the top half", 3, -1, 2, 0xC, 0, TOP_L | TOP_R},
        {"two 4x8, PL bit 2: top of the right half", 6, -1, 2, 0x4, 0, TOP_R},
        {"two 4x8, PU left bits: the whole left edge", 6, -1, 2, 0, 0x8, LEFT_T | LEFT_B},
    };
    for (const Case& c : cases) {
        at(1, 1);
        const int x0 = 16, y0 = 16;
        for (int y = y0 - 4; y < y0 + 8; y++)
            for (int x = x0 - 4; x < x0 + 8; x++) luma_at(x, y) = (x < x0 || y < y0) ? 50 : 60;
        v->pquant = 8;
        v->ttmbf = 1;
        BitWriter bw;
        if (c.subblk >= 0) put_symbol(bw, VC1_CODE_SUBBLKPAT_PQUANT_5TO12, c.subblk - 1);
        if (c.ttmb == 3 || c.ttmb == 6) bw.put(0, 1);  // TTMBF: both halves
        for (int e = 0; e < c.events; e++) put_last_event(bw);
        bw.put(0, 16);
        feed(bw);
        int16_t block[64];
        decode_inter_block(v.get(), block, 0, 4, c.ttmb, 1, &luma_at(x0, y0), v->s.linesize, 1, c.pl, c.pu);
        int got = 0;
        for (int k = 0; k < 4; k++) {
            if (luma(x0 + k, y0 - 1) != 50) got |= TOP_L;
            if (luma(x0 + 4 + k, y0 - 1) != 50) got |= TOP_R;
            if (luma(x0 - 1, y0 + k) != 50) got |= LEFT_T;
            if (luma(x0 - 1, y0 + 4 + k) != 50) got |= LEFT_B;
        }
        EXPECT_EQ(got, c.expect) << c.what;
    }
}

}  // namespace
