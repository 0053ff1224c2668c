#include <gtest/gtest.h>

#include <cstdlib>

#include "block_fixture.h"
#include "vc1/vc1_coefficients.h"

namespace {

const Vc1AcCodingSet& set_of(int set) { return vc1_ac_coding_sets[set]; }
int ac_list(int set) { return VC1_CODE_AC_HIGH_MOTION_INTRA + set; }

// First code index of a set with the given run, level and last, or -1.
int find_index(int set, int run, int level, int last) {
    const Vc1AcCodingSet& s = set_of(set);
    for (int i = 0; i < s.escape_index; i++)
        if (s.run[i] == run && s.level[i] == level && (i >= s.first_last_index) == last) return i;
    return -1;
}

// One event through the decoder's own reader, as (last, run, level); -1 for
// an empty code.
int read_event(Vc1DecoderState* v, int set, int* last, int* run, int* level) {
    BitCursor c = bitreader_cursor(&v->s.gb);
    const Vc1AcEvent e = read_run_level(&c, v, vc1_ac_fast[set], set);
    bitreader_set_cursor(&v->s.gb, c);
    if (e.run == VC1_AC_EMPTY_CODE_RUN) return -1;
    *last = e.last;
    *run = e.run;
    *level = e.level;
    return 0;
}

using ReadRunLevel = Vc1BlockTest;

// One event per case, with the bits it must consume. Mode 1 adds the delta
// level of (last, run) to the level, mode 2 the delta run of (last, level)
// plus one to the run; the sign bit comes last in both.
TEST_F(ReadRunLevel, PlainCodesAndFirstTwoEscapeModes) {
    struct Case {
        const char* name;
        int set, mode;  // mode 0 plain, 1 or 2 escape mode
        int run, level, last, sign;
    } cases[] = {
        {"plain", 0, 0, 0, 1, 0, 0},          {"plain negative", 0, 0, 0, 1, 0, 1},
        {"plain last", 2, 0, 0, 1, 1, 0},     {"plain longer run", 7, 0, 3, 1, 0, 1},
        {"mode 1", 0, 1, 0, 2, 0, 0},         {"mode 1 last", 3, 1, 1, 1, 1, 1},
        {"mode 1 long run", 6, 1, 5, 1, 0, 0}, {"mode 2", 1, 2, 1, 1, 0, 1},
        {"mode 2 last", 5, 2, 0, 1, 1, 0},    {"mode 2 higher level", 4, 2, 0, 3, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int index = find_index(c.set, c.run, c.level, c.last);
        ASSERT_GE(index, 0);
        const Vc1AcCodingSet& s = set_of(c.set);
        BitWriter w;
        if (c.mode) {
            put_symbol(w, ac_list(c.set), s.escape_index);
            w.put(1, c.mode);  // "1" or "01"
        }
        put_symbol(w, ac_list(c.set), index);
        w.put(static_cast<uint32_t>(c.sign), 1);
        const int expect_bits = w.bits;
        w.put(0x5A5A, 16);
        feed(w);
        int last = -1, run = -1, level = 0;
        ASSERT_EQ(read_event(v.get(), c.set, &last, &run, &level), 0);
        int expect_run = c.run, expect_level = c.level;
        if (c.mode == 1) expect_level += c.last ? s.delta_level_last1[c.run] : s.delta_level_last0[c.run];
        if (c.mode == 2) expect_run += (c.last ? s.delta_run_last1[c.level] : s.delta_run_last0[c.level]) + 1;
        EXPECT_EQ(last, c.last);
        EXPECT_EQ(run, expect_run);
        EXPECT_EQ(level, c.sign ? -expect_level : expect_level);
        EXPECT_EQ(consumed(), expect_bits);
    }
}

// Every plain code of every set, with either sign and a run of bits behind
// it: short codes come from the one-step table, longer ones from the full
// lookup, and both must agree with the code list.
TEST_F(ReadRunLevel, EveryPlainCodeWithBothSigns) {
    for (int set = 0; set < VC1_AC_CODING_SETS; set++) {
        const Vc1AcCodingSet& s = set_of(set);
        for (int index = 0; index < s.escape_index; index++) {
            for (int sign = 0; sign < 2; sign++) {
                BitWriter w;
                put_symbol(w, ac_list(set), index);
                w.put(static_cast<uint32_t>(sign), 1);
                const int expect_bits = w.bits;
                w.put(sign ? 0xFFFFu : 0u, 16);
                feed(w);
                int last = -1, run = -1, level = 0;
                ASSERT_EQ(read_event(v.get(), set, &last, &run, &level), 0) << set << " " << index;
                EXPECT_EQ(last, index >= s.first_last_index ? 1 : 0) << set << " " << index;
                EXPECT_EQ(run, s.run[index]) << set << " " << index;
                EXPECT_EQ(level, sign ? -s.level[index] : s.level[index]) << set << " " << index;
                EXPECT_EQ(consumed(), expect_bits) << set << " " << index;
            }
        }
    }
}

// Mode 3: last, then (at the first such escape of a picture) the level
// length and the run length, then run, sign and level. The level length is
// a 3-bit field (000: two more bits + 8) when PQUANT < 8 or DQUANTFRM is set,
// otherwise the count of 0s before a 1 (at most six read) plus two.
TEST_F(ReadRunLevel, ModeThreeLengthRules) {
    struct Case {
        const char* name;
        int pquant, dquantfrm;
        uint32_t length_bits;
        int length_bit_count;
        int level_length;  // expected
    } cases[] = {
        {"3-bit field", 4, 0, 5, 3, 5},
        {"3-bit field, extended", 7, 0, 0x3, 5, 11},  // 000 11 -> 3 + 8
        {"3-bit field forced by DQUANTFRM", 10, 1, 2, 3, 2},
        {"counting: 0001 gives 5", 10, 0, 0x1, 4, 5},
        {"counting: immediate 1 gives 2", 12, 0, 0x1, 1, 2},
        {"counting: six 0s give 8, no 1 read", 10, 0, 0x0, 6, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        v->pquant = c.pquant;
        v->dquantfrm = static_cast<uint8_t>(c.dquantfrm);
        v->s.esc3_level_length = 0;
        const int set = 0;
        BitWriter w;
        put_symbol(w, ac_list(set), set_of(set).escape_index);
        w.put(0, 2);  // mode 3
        w.put(1, 1);  // last
        w.put(c.length_bits, c.length_bit_count);
        w.put(2, 2);  // run length 2 + 3 = 5
        w.put(17, 5);  // run
        w.put(1, 1);   // negative
        const uint32_t level = (1u << c.level_length) - 2;
        w.put(level, c.level_length);
        const int expect_bits = w.bits;
        w.put(0xFFFF, 16);
        feed(w);
        int last = 0, run = 0, lev = 0;
        ASSERT_EQ(read_event(v.get(), set, &last, &run, &lev), 0);
        EXPECT_EQ(last, 1);
        EXPECT_EQ(run, 17);
        EXPECT_EQ(lev, -static_cast<int>(level));
        EXPECT_EQ(v->s.esc3_level_length, c.level_length);
        EXPECT_EQ(v->s.esc3_run_length, 5);
        EXPECT_EQ(consumed(), expect_bits);
    }
}

// The lengths read at the first mode-3 escape stay in force; a new picture
// (level length reset to 0) reads them again.
TEST_F(ReadRunLevel, ModeThreeLengthsKeptUntilReset) {
    v->pquant = 4;
    const int set = 6;
    const int esc = set_of(set).escape_index;
    BitWriter w;
    auto escape3 = [&](int last, int run, int sign, int level, int level_len, int run_len, bool lengths) {
        put_symbol(w, ac_list(set), esc);
        w.put(0, 2);
        w.put(static_cast<uint32_t>(last), 1);
        if (lengths) {
            w.put(static_cast<uint32_t>(level_len), 3);
            w.put(static_cast<uint32_t>(run_len - 3), 2);
        }
        w.put(static_cast<uint32_t>(run), run_len);
        w.put(static_cast<uint32_t>(sign), 1);
        w.put(static_cast<uint32_t>(level), level_len);
    };
    escape3(0, 3, 0, 9, 4, 3, true);
    escape3(1, 6, 1, 15, 4, 3, false);
    escape3(0, 40, 0, 100, 7, 6, true);  // after the reset
    w.put(0, 16);
    feed(w);
    struct Expect {
        int last, run, level;
    } expect[] = {{0, 3, 9}, {1, 6, -15}, {0, 40, 100}};
    for (int k = 0; k < 3; k++) {
        if (k == 2) v->s.esc3_level_length = 0;
        int last, run, level;
        ASSERT_EQ(read_event(v.get(), set, &last, &run, &level), 0);
        EXPECT_EQ(last, expect[k].last) << k;
        EXPECT_EQ(run, expect[k].run) << k;
        EXPECT_EQ(level, expect[k].level) << k;
    }
    EXPECT_EQ(v->s.esc3_level_length, 7);
    EXPECT_EQ(v->s.esc3_run_length, 6);
}

// The mid-rate sets leave codes unused: an empty code, also after an
// escape, is reported instead of indexing the run/level tables with -1.
TEST_F(ReadRunLevel, EmptyCodeIsAnError) {
    for (int set : {4, 5}) {
        SCOPED_TRACE(set);
        uint32_t hole;
        ASSERT_TRUE(find_hole(ac_list(set), 12, &hole));
        for (int escape_mode = 0; escape_mode < 3; escape_mode++) {
            BitWriter w;
            if (escape_mode) {
                put_symbol(w, ac_list(set), set_of(set).escape_index);
                w.put(1, escape_mode);  // "1" or "01"
            }
            w.put(hole, 12);
            w.put(0, 16);
            feed(w);
            int last = 0, run = 0, level = 0;
            EXPECT_EQ(read_event(v.get(), set, &last, &run, &level), -1) << escape_mode;
        }
    }
}

// The quantiser-indexed constants, at both ends of their ranges and past
// them (damaged quantisers are clamped, never index outside).
TEST(QuantiserConstants, StepsPredictorsAndScales) {
    struct Case {
        int32_t (*fn)(int32_t);
        const char* name;
        int32_t arg, expect;
    } cases[] = {
        {vc1_dc_step, "dc step", -3, 0},          {vc1_dc_step, "dc step", 0, 0},
        {vc1_dc_step, "dc step", 1, 2},           {vc1_dc_step, "dc step", 2, 4},
        {vc1_dc_step, "dc step", 4, 8},           {vc1_dc_step, "dc step", 6, 9},
        {vc1_dc_step, "dc step", 31, 21},         {vc1_dc_step, "dc step", 40, 21},
        {vc1_default_dc_predictor, "predictor", 0, 65535}, {vc1_default_dc_predictor, "predictor", 2, 512},
        {vc1_default_dc_predictor, "predictor", 21, 49},   {vc1_default_dc_predictor, "predictor", 31, 33},
        {vc1_default_dc_predictor, "predictor", 50, 33},   {vc1_dq_scale, "dq scale", 0, 262144},
        {vc1_dq_scale, "dq scale", 1, 262144},    {vc1_dq_scale, "dq scale", 3, 87381},
        {vc1_dq_scale, "dq scale", 63, 4161},     {vc1_dq_scale, "dq scale", 100, 4161},
    };
    for (const Case& c : cases) EXPECT_EQ(c.fn(c.arg), c.expect) << c.name << " of " << c.arg;
}

}  // namespace
