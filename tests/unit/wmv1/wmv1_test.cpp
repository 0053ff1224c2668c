// WMV1: frame driver, picture header, block layer escapes, motion vectors
// and the P-picture path with synthetic code tables.
#include <gtest/gtest.h>

#include "captured_log.h"
#include "wmv/h263dec.h"
#include "wmv/wmv1dec.h"
#include "wmv_fixture.h"

namespace {
// One row of macroblocks, luma DC differences per macroblock (block 0 only).
std::vector<uint8_t> wmv1_i_picture(int32_t q, const std::vector<int32_t>& block0_dc, size_t pad = 16,
                                    int32_t slice_code = 23) {
    BitWriter bw;
    put_wmv1_i_header(bw, q, slice_code);
    for (int32_t d : block0_dc) {
        const int32_t dc[6] = {d, 0, 0, 0, 0, 0};
        put_dc_only_macroblock(bw, dc);
    }
    return padded(bw, pad);
}
}  // namespace

TEST(Wmv1Driver, EmptyPacketGivesNothing) {
    WmvCodec c(1, 32, 16);
    ASSERT_EQ(0, c.open_result);
    int32_t got = 7;
    EXPECT_EQ(0, c.decode({}, &got));
    EXPECT_EQ(0, got);
}

// Quantiser 2 makes the DC scale 8: a level L puts L in every sample.
TEST(Wmv1Driver, IntraPictureFollowsDcPrediction) {
    WmvCodec c(1, 32, 16);
    int32_t got = 0;
    ASSERT_GT(c.decode(wmv1_i_picture(2, {10, -20}), &got), 0);
    ASSERT_EQ(1, got);
    EXPECT_EQ(138, c.luma(0, 0));
    EXPECT_EQ(138, c.luma(15, 15));
    EXPECT_EQ(118, c.luma(16, 0));
    EXPECT_EQ(118, c.luma(31, 15));
    EXPECT_EQ(128, c.chroma(1, 0, 0));
    EXPECT_EQ(128, c.chroma(2, 15, 7));
}

TEST(Wmv1Driver, BytesConsumed) {
    BitWriter bw;
    put_wmv1_i_header(bw, 2);
    const int32_t dc[6] = {};
    put_dc_only_macroblock(bw, dc);
    const int32_t used = (bw.bits + 7) / 8;
    struct Case {
        size_t pad;
        int32_t expected;
    };
    // Fewer than 10 bytes left after the picture: the whole packet counts.
    const Case cases[] = {{20, used}, {10, used}, {9, used + 9}, {0, used}};
    for (const Case& k : cases) {
        WmvCodec c(1, 16, 16);
        int32_t got = 0;
        EXPECT_EQ(k.expected, c.decode(padded(bw, k.pad), &got)) << "pad " << k.pad;
        EXPECT_EQ(1, got);
    }
}

// Cut after its first macroblock, a picture is refused with one line naming
// the first macroblock that is missing; the whole one decodes as before.
TEST(Wmv1Driver, CutPictureIsNotHandedOut) {
    BitWriter bw;
    put_wmv1_i_header(bw, 2);
    const int32_t dc[6] = {10, 0, 0, 0, 0, 0};
    put_dc_only_macroblock(bw, dc);
    const size_t first = size_t(bw.bits) / 8;
    put_dc_only_macroblock(bw, dc);
    const std::vector<uint8_t> whole = padded(bw, 0);
    ASSERT_LT(first + 1, whole.size());
    WmvCodec c(1, 32, 16);
    int32_t got = 0;
    for (size_t n : {first, first + 1}) {
        CapturedLog log;
        EXPECT_EQ(-1, c.decode(std::vector<uint8_t>(whole.begin(), whole.begin() + long(n)), &got)) << n;
        EXPECT_EQ(0, got);
        EXPECT_EQ(1, log.count("WMV1 I picture not decoded: macroblock ")) << n;
        EXPECT_EQ(1, int(log.lines().size())) << n;
    }
    EXPECT_GT(c.decode(whole, &got), 0);
    ASSERT_EQ(1, got);
    EXPECT_EQ(138, c.luma(0, 0));
    EXPECT_EQ(148, c.luma(16, 0));
}

TEST(Wmv1Header, InvalidFieldsFail) {
    struct Case {
        uint32_t type, q, slice_code;
        int32_t expected;
    };
    const Case cases[] = {
        {0, 5, 23, 0}, {2, 5, 23, -1}, {3, 5, 23, -1}, {0, 0, 23, -1}, {0, 5, 22, -1}, {0, 31, 31, 0},
    };
    for (const Case& k : cases) {
        WmvCodec c(1, 64, 64);
        BitWriter bw;
        bw.put(k.type, 2);
        bw.put(k.q, 5);
        bw.put(k.slice_code, 5);
        bw.put(0, 32);
        c.read_from(bw);
        EXPECT_EQ(k.expected, wmv1_decode_picture_header(c.s)) << k.type << " " << k.q << " " << k.slice_code;
    }
}

TEST(Wmv1Header, SliceHeightFromSliceCode) {
    struct Case {
        int32_t height, code, slice_height;
    };
    const Case cases[] = {{64, 23, 4}, {64, 24, 2}, {48, 24, 1}, {64, 27, 0}, {16, 24, 0}};
    for (const Case& k : cases) {
        WmvCodec c(1, 32, k.height);
        BitWriter bw;
        put_wmv1_i_header(bw, 4, k.code);
        c.read_from(bw);
        ASSERT_EQ(0, wmv1_decode_picture_header(c.s));
        EXPECT_EQ(k.slice_height, c.s->slice_height) << k.height << " " << k.code;
    }
}

// A picture split into slices (or one slice for height 0) still decodes whole.
TEST(Wmv1Driver, SlicesAndSliceHeightZero) {
    for (int32_t code : {23, 24, 25}) {
        WmvCodec c(1, 16, 32);
        BitWriter bw;
        put_wmv1_i_header(bw, 2, code);
        const int32_t dc[6] = {4, 0, 0, 0, 0, 0};
        put_dc_only_macroblock(bw, dc);
        put_dc_only_macroblock(bw, dc);
        int32_t got = 0;
        ASSERT_GT(c.decode(padded(bw, 12), &got), 0);
        EXPECT_EQ(132, c.luma(0, 0)) << code;
        // The second row predicts from the first: 132 + 4.
        EXPECT_EQ(136, c.luma(0, 16)) << code;
    }
}

TEST(Wmv1Header, ExtensionByBitsLeft) {
    struct Case {
        int32_t left;
        bool read;
        int32_t flipflop;
    };
    const Case cases[] = {{17, true, 1}, {24, true, 1}, {16, false, 0}, {25, false, 7}, {40, false, 7}};
    for (const Case& k : cases) {
        WmvCodec c(1, 16, 16);
        c.s->bit_rate = 5;
        c.s->flipflop_rounding = 7;
        BitWriter bw;
        bw.put(0, 5);
        bw.put(3, 11);
        bw.put(1, 1);
        bw.put(0, 8);
        c.read_from(bw);
        wmv1_read_extension(c.s, k.left);
        EXPECT_EQ(k.read ? 3 * 1024 : 5, c.s->bit_rate) << k.left;
        EXPECT_EQ(k.flipflop, c.s->flipflop_rounding) << k.left;
        EXPECT_EQ(k.read ? 17 : 0, bitreader_bits_read(&c.s->gb)) << k.left;
    }
}

TEST(Wmv1Header, PictureFieldsOfPPictures) {
    SyntheticTables syn;
    struct Case {
        int32_t width, height, bit_rate, flipflop, rounding_before;
        int32_t inter_intra, rounding_after;
    };
    const Case cases[] = {
        {160, 120, 128 * 1024, 0, 1, 1, 0},
        {320, 240, 64 * 1024, 1, 1, 0, 0},
        {160, 120, 129 * 1024, 1, 0, 0, 1},
    };
    for (const Case& k : cases) {
        WmvCodec c(1, k.width, k.height);
        c.s->wmv_tables = &syn.tables;
        c.s->bit_rate = k.bit_rate;
        c.s->flipflop_rounding = k.flipflop;
        c.s->no_rounding = k.rounding_before;
        c.s->rl_chroma_table_index = 2;
        BitWriter bw;
        bw.put(1, 2);    // P
        bw.put(9, 5);    // quantiser
        bw.put(1, 1);    // skip codes
        if (k.bit_rate > 50 * 1024) bw.put(0, 1);
        bw.put(0b10, 2);  // coefficient table 1
        bw.put(1, 1);    // DC table
        bw.put(1, 1);    // motion table
        c.read_from(bw);
        ASSERT_EQ(0, wmv1_decode_picture_header(c.s));
        EXPECT_EQ(1, c.s->rl_table_index);
        EXPECT_EQ(1, c.s->rl_chroma_table_index);
        EXPECT_EQ(1, c.s->mv_table_index);
        EXPECT_EQ(1, c.s->use_skip_mb_code);
        EXPECT_EQ(k.inter_intra, c.s->inter_intra_pred) << k.width;
        EXPECT_EQ(k.rounding_after, c.s->no_rounding) << k.width;
    }
}

// The shipped build has no P-picture tables: the picture fails with one line.
TEST(Wmv1Header, MissingTableFailsWithOneLine) {
    WmvCodec c(1, 32, 16);
    if (c.s->wmv_tables->inter_mb[0]) GTEST_SKIP() << "built with extra code tables";
    int32_t got = 0;
    ASSERT_GT(c.decode(wmv1_i_picture(2, {0, 0}), &got), 0);
    BitWriter bw;
    bw.put(1, 2);
    bw.put(9, 5);
    bw.put(0, 16);
    CapturedLog log;
    EXPECT_EQ(-1, c.decode(bw.bytes, &got));
    EXPECT_EQ(0, got);
    ASSERT_EQ(1u, log.lines().size());
    EXPECT_NE(std::string::npos, log.lines()[0].text.find("WMV1 inter macroblock type"));
    // The session stays usable: the next key frame decodes.
    EXPECT_GT(c.decode(wmv1_i_picture(2, {3, 0}), &got), 0);
    EXPECT_EQ(1, got);
    EXPECT_EQ(131, c.luma(0, 0));
}

TEST(Wmv1Motion, ComponentsWrapAtSixtyFour) {
    SyntheticTables syn;
    struct Case {
        int32_t pred, delta, expected;  // delta is the 6-bit escape value
    };
    const Case cases[] = {{33, 63, 0}, {-32, 0, 0}, {32, 63, 63}, {-31, 0, -63}, {0, 32, 0}, {40, 60, 4}};
    for (const Case& k : cases) {
        WmvCodec c(1, 16, 16);
        c.s->wmv_tables = &syn.tables;
        c.s->mv_table_index = 0;
        BitWriter bw;
        bw.put(3, 2);  // escape
        bw.put(uint32_t(k.delta), 6);
        bw.put(uint32_t(k.delta), 6);
        c.read_from(bw);
        int32_t mx = k.pred, my = k.pred;
        ASSERT_EQ(0, wmv1_decode_motion(c.s, &mx, &my));
        EXPECT_EQ(k.expected, mx) << k.pred << " " << k.delta;
        EXPECT_EQ(k.expected, my);
    }
    // Table vectors are offsets from 32.
    WmvCodec c(1, 16, 16);
    c.s->wmv_tables = &syn.tables;
    BitWriter bw;
    bw.put(2, 2);
    c.read_from(bw);
    int32_t mx = 1, my = 1;
    ASSERT_EQ(0, wmv1_decode_motion(c.s, &mx, &my));
    EXPECT_EQ(9, mx);
    EXPECT_EQ(-11, my);
}

namespace {
struct InterBlock : ::testing::Test {
    WmvCodec c{1, 16, 16};
    const Vc1CodeList& rl = vc1_code_lists[VC1_CODE_AC_LOW_MOTION_INTER];
    const Vc1AcCodingSet& set = vc1_ac_coding_sets[3];  // low motion inter
    int16_t block[64] = {};
    void SetUp() override {
        c.s->mb_intra = 0;
        c.s->rl_table_index = 0;  // WMV1 table 3: low-motion inter
        core_set_qscale(c.s, 8);
    }
    int32_t escape() const { return rl.count - 1; }
    // The code with this run/level/last in the coding set.
    int32_t code_of(int32_t run, int32_t level, int32_t last) const {
        for (int32_t i = 0; i < escape(); i++)
            if (set.run[i] == run && set.level[i] == level && (i >= set.first_last_index) == (last != 0)) return i;
        return -1;
    }
    int16_t dequant(int32_t level) const { return int16_t(level * 16 + 7); }
};
}  // namespace

TEST_F(InterBlock, ThirdEscapeLengthsReadOncePerPicture) {
    BitWriter bw;
    put_vc1_code(bw, VC1_CODE_AC_LOW_MOTION_INTER, escape());
    bw.put(0b00, 2);
    bw.put(1, 1);     // last
    bw.put(1, 1);     // level length 2 (quantiser 8: a 1 ends it at once)
    bw.put(0b00, 2);  // run length 3
    bw.put(5, 3);     // run
    bw.put(0, 1);     // sign
    bw.put(3, 2);     // level
    const int32_t first = bw.bits;
    put_vc1_code(bw, VC1_CODE_AC_LOW_MOTION_INTER, escape());
    bw.put(0b00, 2);
    bw.put(1, 1);
    bw.put(2, 3);  // run: the lengths are not sent again
    bw.put(1, 1);
    bw.put(1, 2);
    c.read_from(bw);
    ASSERT_EQ(0, wmv1_decode_block(c.s, block, 0, 1, nullptr));
    EXPECT_EQ(first, bitreader_bits_read(&c.s->gb));
    EXPECT_EQ(dequant(3), block[kWmv1InterScan[5]]);
    EXPECT_EQ(2, c.s->esc3_level_length);
    EXPECT_EQ(3, c.s->esc3_run_length);
    int16_t second[64] = {};
    ASSERT_EQ(0, wmv1_decode_block(c.s, second, 1, 1, nullptr));
    EXPECT_EQ(bw.bits, bitreader_bits_read(&c.s->gb));
    EXPECT_EQ(-dequant(1), second[kWmv1InterScan[2]]);
    EXPECT_EQ(63, c.s->block_last_index[1]);
}

TEST_F(InterBlock, FirstAndSecondEscapesExtendLevelAndRun) {
    const int32_t last_code = code_of(0, 1, 1);
    ASSERT_GE(last_code, 0);
    struct Case {
        int32_t mode;  // 1 first escape, 2 second escape
        int32_t position, level;
    };
    const Case cases[] = {
        {1, 0, 1 + set.delta_level_last0[0]},
        {2, set.delta_run_last0[1] + 1, 1},
    };
    for (const Case& k : cases) {
        c.s->esc3_level_length = 0;
        BitWriter bw;
        put_vc1_code(bw, VC1_CODE_AC_LOW_MOTION_INTER, escape());
        bw.put(k.mode == 1 ? 0b1 : 0b01, k.mode);
        put_vc1_code(bw, VC1_CODE_AC_LOW_MOTION_INTER, code_of(0, 1, 0));
        bw.put(0, 1);  // sign
        put_vc1_code(bw, VC1_CODE_AC_LOW_MOTION_INTER, last_code);
        bw.put(1, 1);
        c.read_from(bw);
        int16_t b[64] = {};
        ASSERT_EQ(0, wmv1_decode_block(c.s, b, 0, 1, nullptr));
        EXPECT_EQ(dequant(k.level), b[kWmv1InterScan[k.position]]) << k.mode;
        EXPECT_EQ(-dequant(1), b[kWmv1InterScan[k.position + 1]]) << k.mode;
        EXPECT_EQ(bw.bits, bitreader_bits_read(&c.s->gb));
    }
}

TEST_F(InterBlock, DamagedLastCode) {
    // A run that ends past the block: dropped inside the packet, an error
    // once the reader has run past its end.
    for (bool truncated : {false, true}) {
        BitWriter bw;
        put_vc1_code(bw, VC1_CODE_AC_LOW_MOTION_INTER, escape());
        bw.put(0b00, 2);
        bw.put(0, 1);  // not last
        bw.put(1, 1);
        bw.put(0b11, 2);  // run length 6
        bw.put(63, 6);    // run 63 from position -1: past 62 without last
        bw.put(0, 1);
        bw.put(1, 2);
        if (!truncated) bw.put(0, 32);
        std::vector<uint8_t> bytes = bw.bytes;
        bitreader_init(&c.s->gb, bytes.data(), truncated ? bw.bits - 3 : int32_t(bytes.size() * 8));
        c.s->esc3_level_length = 0;
        int16_t b[64] = {};
        EXPECT_EQ(truncated ? -1 : 0, wmv1_decode_block(c.s, b, 0, 1, nullptr));
        if (!truncated) {
            EXPECT_EQ(-1, c.s->block_last_index[0]);
        }
    }
}

// P picture: macroblock 0 skipped, macroblock 1 inter with an escaped vector
// of -16 samples, so both show macroblock 0 of the I picture.
TEST(Wmv1PPicture, SkipAndMotionWithSyntheticTables) {
    SyntheticTables syn;
    WmvCodec c(1, 32, 16);
    c.s->wmv_tables = &syn.tables;
    int32_t got = 0;
    ASSERT_GT(c.decode(wmv1_i_picture(2, {10, -20}), &got), 0);
    ASSERT_EQ(118, c.luma(20, 4));

    // The second P picture refers to the first one, whose macroblock 1 kept 118.
    for (bool moved : {false, true}) {
        BitWriter bw;
        bw.put(1, 2);
        bw.put(2, 5);
        bw.put(1, 1);  // skip codes
        bw.put(0, 1);  // coefficient table 0
        bw.put(0, 1);
        bw.put(0, 1);
        bw.put(1, 1);  // macroblock 0 skipped
        bw.put(0, 1);
        bw.put(0x40, 7);  // inter, nothing coded
        if (moved) {
            bw.put(3, 2);
            bw.put(0, 6);
            bw.put(32, 6);
        } else {
            bw.put(0, 2);
        }
        ASSERT_GT(c.decode(padded(bw, 12), &got), 0);
        ASSERT_EQ(1, got);
        EXPECT_EQ(138, c.luma(3, 3));
        EXPECT_EQ(moved ? 138 : 118, c.luma(20, 4)) << moved;
        EXPECT_EQ(PICTURE_P, c.frame.picture_type);
    }
}
