// WMV2: configuration record, skip maps, table choice, IntraX8 pictures
// refused without their tables, and damaged or cut access units.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "captured_log.h"
#include "media/media_file.h"
#include "media/picture.h"
#include "wmv/h263dec.h"
#include "wmv/wmv1dec.h"
#include "wmv_fixture.h"

TEST(Wmv2Config, FieldsAndShortRecords) {
    struct Case {
        std::vector<uint8_t> config;
        int32_t bit_rate, mspel, loop, abt, jtype, top_left, per_mb, slice_height;
    };
    const Case cases[] = {
        {wmv2_config_bits(100, 0b100000, 0), 100 * 1024, 1, 0, 0, 0, 0, 0, 6},
        {wmv2_config_bits(1, 0b011111, 3), 1024, 0, 1, 1, 1, 1, 1, 2},
        {wmv2_config_bits(7, 0b000100, 7), 7 * 1024, 0, 0, 0, 1, 0, 0, 0},
        // Missing bytes read as zero; no record at all is all zero.
        {{0x00, 0x00, 0x60}, 0, 0, 1, 1, 0, 0, 0, 6},
        {{}, 0, 0, 0, 0, 0, 0, 0, 6},
    };
    for (const Case& k : cases) {
        WmvCodec c(2, 32, 96, k.config);
        ASSERT_EQ(0, c.open_result);
        Wmv2State* w = c.wmv2();
        EXPECT_EQ(k.bit_rate, c.s->bit_rate);
        EXPECT_EQ(k.mspel, w->mspel_bit);
        EXPECT_EQ(k.loop, c.s->loop_filter);
        EXPECT_EQ(k.abt, w->abt_flag);
        EXPECT_EQ(k.jtype, w->j_type_bit);
        EXPECT_EQ(k.top_left, w->top_left_mv_flag);
        EXPECT_EQ(k.per_mb, w->per_mb_rl_bit);
        EXPECT_EQ(k.slice_height, c.s->slice_height);
    }
}

TEST(Wmv2Header, QuantiserZeroFails) {
    for (uint32_t q : {0u, 1u, 31u}) {
        WmvCodec c(2, 32, 32);
        BitWriter bw;
        bw.put(0, 1);
        bw.put(0, 7);
        bw.put(q, 5);
        c.read_from(bw);
        EXPECT_EQ(q ? 0 : -1, wmv2_read_picture_header(c.s)) << q;
    }
}

namespace {
// A WMV2 codec in the middle of a P picture: frame started, reader on bw.
struct PSecondary {
    SyntheticTables syn;
    WmvCodec c{2, 48, 32};
    PSecondary() {
        c.s->wmv_tables = &syn.tables;
        c.s->pict_type = PICTURE_P;
        EXPECT_EQ(0, core_frame_start(c.s, c.ctx));
    }
    uint32_t type(int32_t x, int32_t y) { return c.s->current_picture_ptr->f.mb_type[y * c.s->mb_stride + x]; }
};
}  // namespace

TEST(Wmv2Secondary, SkipMaps) {
    struct Case {
        std::vector<int> bits;  // after the 2-bit type
        uint32_t skip_type;
        uint8_t skipped[2][3];
    };
    const Case cases[] = {
        {{}, 0, {{0, 0, 0}, {0, 0, 0}}},
        {{1, 0, 1, 0, 1, 1}, 1, {{1, 0, 1}, {0, 1, 1}}},
        // A skipped row reads no further bits for that row.
        {{1, 0, 0, 1, 0}, 2, {{1, 1, 1}, {0, 1, 0}}},
        {{0, 1, 0, 1, 0, 0, 1}, 3, {{1, 1, 0}, {0, 1, 1}}},
    };
    for (const Case& k : cases) {
        PSecondary p;
        BitWriter bw;
        bw.put(k.skip_type, 2);
        for (int b : k.bits) bw.put(uint32_t(b), 1);
        bw.put(0, 16);
        p.c.read_from(bw);
        wmv2_read_skip_map(p.c.wmv2());
        EXPECT_EQ(int32_t(2 + k.bits.size()), bitreader_bits_read(&p.c.s->gb)) << k.skip_type;
        for (int y = 0; y < 2; y++)
            for (int x = 0; x < 3; x++)
                EXPECT_EQ(k.skipped[y][x] ? 0x3808u : 0x3008u, p.type(x, y)) << k.skip_type << " " << x << "," << y;
    }
}

TEST(Wmv2Secondary, InterTableByQuantiser) {
    struct Case {
        int32_t q;
        uint32_t code, code_bits;
        int32_t table;
    };
    const Case cases[] = {{10, 0b10, 2, 2}, {11, 0b10, 2, 0}, {21, 0b10, 2, 1},
                          {10, 0, 1, 0},    {20, 0b11, 2, 2}, {31, 0b11, 2, 0}};
    for (const Case& k : cases) {
        PSecondary p;
        p.c.s->qscale = k.q;
        BitWriter bw;
        bw.put(0, 2);  // no skips
        bw.put(k.code, k.code_bits);
        bw.put(0, 3);  // coefficient table, DC table, motion table
        p.c.read_from(bw);
        EXPECT_EQ(0, wmv2_read_secondary_header(p.c.s));
        EXPECT_EQ(k.table, p.c.wmv2()->cbp_table_index) << k.q;
        EXPECT_EQ(0, p.c.s->quarter_sample);
    }
}

// With the quarter-sample bit off the shift flag is never read; with it on,
// an odd vector reads it.
TEST(Wmv2Macroblock, HorizontalShiftOnlyWithQuarterSamples) {
    for (int32_t quarter : {0, 1}) {
        PSecondary p;
        Wmv2State* w = p.c.wmv2();
        p.c.s->quarter_sample = quarter;
        for (int i = 0; i < 3 * 3; i++) p.c.s->current_picture_ptr->f.mb_type[i] = 0x3008;
        p.c.s->mb_x = p.c.s->mb_y = 0;
        p.c.s->first_slice_line = 1;
        core_init_block_index(p.c.s);
        core_update_block_index(p.c.s);
        BitWriter bw;
        bw.put(0x40, 7);  // inter, nothing coded
        bw.put(1, 2);     // vector (+1, -1)
        bw.put(1, 1);     // the shift flag, if read
        p.c.read_from(bw);
        ASSERT_EQ(0, wmv2_decode_macroblock(p.c.s, p.c.s->blocks));
        EXPECT_EQ(1, p.c.s->mv[0][0][0]);
        EXPECT_EQ(-1, p.c.s->mv[0][0][1]);
        EXPECT_EQ(quarter, w->hshift);
        EXPECT_EQ(9 + quarter, bitreader_bits_read(&p.c.s->gb));
    }
}

TEST(Wmv2Motion, QuarterSampleCasesOnFlatAndRampSources) {
    alignas(16) uint8_t src[32 * 32], dst[32 * 32];
    for (int i = 0; i < 32 * 32; i++) src[i] = 77;
    for (int d = 0; d < 8; d++) {
        wmv2_mspel_8x8(dst + 8 * 32 + 8, src + 8 * 32 + 8, 32, d);
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++) ASSERT_EQ(77, dst[(8 + y) * 32 + 8 + x]) << d;
    }
    // A horizontal ramp of 8 per sample: the half position is exact, the
    // quarter ones average with the samples beside it.
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++) src[y * 32 + x] = uint8_t(8 * x);
    struct Case {
        int d, expected;
    };
    const Case cases[] = {{0, 80}, {1, 82}, {2, 84}, {3, 86}, {4, 80}, {6, 84}};
    for (const Case& k : cases) {
        wmv2_mspel_8x8(dst + 8 * 32 + 8, src + 8 * 32 + 8, 32, k.d);
        EXPECT_EQ(k.expected, dst[10 * 32 + 10]) << k.d;
    }
}

TEST(Wmv2IntraX8, PictureRefusedWithoutTables) {
    WmvCodec c(2, 32, 32, wmv2_config_bits(100, 0b000100, 0));
    if (intrax8_codes_complete(c.wmv2()->x8.codes)) GTEST_SKIP() << "built with IntraX8 tables";
    BitWriter bw;
    bw.put(0, 1);
    bw.put(0, 7);
    bw.put(8, 5);
    bw.put(1, 1);  // IntraX8 picture
    bw.put(0, 32);
    CapturedLog log;
    int32_t got = 0;
    EXPECT_EQ(-1, c.decode(bw.bytes, &got));
    EXPECT_EQ(0, got);
    EXPECT_EQ(1, log.count("IntraX8 code table is not built in"));
}

namespace {
std::string frame_md5(const WmvCodec& c) {
    qorplay::PictureView pic;
    for (int p = 0; p < 3; p++) {
        pic.plane[p] = c.frame.planes[p];
        pic.pitch[p] = c.frame.line_sizes[p];
    }
    pic.width = c.ctx->width;
    pic.height = c.ctx->height;
    return qorplay::picture_md5(pic);
}

void set_bits(std::vector<uint8_t>* b, int32_t pos, int32_t n, uint32_t value) {
    for (int32_t i = 0; i < n; i++) {
        const int32_t at = pos + i;
        const uint8_t mask = uint8_t(0x80 >> (at & 7));
        const bool bit = (value >> (n - 1 - i)) & 1;
        (*b)[size_t(at >> 3)] = uint8_t(bit ? (*b)[size_t(at >> 3)] | mask : (*b)[size_t(at >> 3)] & ~mask);
    }
}

// What any call may give back: no picture and at most one log line, or a
// whole picture and a byte count inside the packet.
void expect_stated_result(int32_t ret, int32_t got, size_t size, const CapturedLog& log, const std::string& what) {
    if (ret == -1) {
        EXPECT_EQ(0, got) << what;
        EXPECT_LE(log.count("not decoded"), 1) << what;
    } else {
        EXPECT_EQ(1, got) << what;
        EXPECT_TRUE(ret >= 1 && ret <= int32_t(size)) << what << " returned " << ret;
        EXPECT_EQ(0, log.count("not decoded")) << what;
    }
}
}  // namespace

// Cut, damaged and re-quantised key frames of real streams, and WMV2 with a
// short or missing configuration record: the stated result, never a crash,
// and the session still decodes the intact key frame to the same picture.
TEST(WmvRobustness, PrefixesAndDamageOfRealAccessUnits) {
    const std::string dir = std::string(QOR_SHARED_DIR) + "/media/";
    // Every prefix of the cheap ones; an even spread of prefixes elsewhere.
    struct Sample {
        const char* name;
        size_t prefixes;  // 0: all
    };
    const Sample samples[] = {{"wmv1_172x156_ms.wmv", 0},
                              {"wmv1_320x240_b.wmv", 1500},
                              {"wmv2_320x240_wmf11.wmv", 1500},
                              {"wmv2_450x270_sample.wmv", 0},
                              {"wmv2_640x356_1frame.wmv", 500}};
    if (!std::ifstream(dir + samples[0].name).good())
        GTEST_SKIP() << "sample media not found in " << dir << ": robustness over real access units skipped";
    for (const Sample& sample : samples) {
        const char* name = sample.name;
        SCOPED_TRACE(name);
        std::ifstream f(dir + name, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        qorplay::MediaFile media;
        std::string error;
        ASSERT_TRUE(qorplay::open_media(bytes.data(), bytes.size(), {}, &media, &error)) << name;
        const std::vector<uint8_t>& au = media.units.at(0).data;
        const bool wmv2 = media.codec == qorplay::kFourccWMV2;
        WmvCodec c(wmv2 ? 2 : 1, media.width, media.height, media.config);
        ASSERT_EQ(0, c.open_result);
        int32_t got = 0;
        ASSERT_GT(c.decode(au, &got), 0);
        const std::string clean = frame_md5(c);

        const size_t step = sample.prefixes ? std::max<size_t>(1, au.size() / sample.prefixes) : 1;
        // A cut picture is never whole: what the reader supplies past the
        // end is not picture data.
        for (size_t n = 1; n < au.size(); n += step) {
            std::vector<uint8_t> cut(au.begin(), au.begin() + long(n));
            CapturedLog log;
            const int32_t ret = c.decode(cut, &got);
            ASSERT_EQ(-1, ret) << "prefix " << n;
            expect_stated_result(ret, got, n, log, "prefix " + std::to_string(n));
        }
        uint32_t x = 12345;
        for (int i = 0; i < 200; i++) {
            std::vector<uint8_t> bad = au;
            for (int k = 0; k < 4; k++) {
                x = x * 1103515245u + 12345u;
                bad[(x >> 8) % bad.size()] ^= uint8_t(1 + (x >> 24) % 255);
            }
            CapturedLog log;
            const int32_t ret = c.decode(bad, &got);
            expect_stated_result(ret, got, bad.size(), log, "damaged " + std::to_string(i));
        }
        // Quantisers at both ends of the field (and the invalid 0): the
        // levels grow far beyond what the encoder meant.
        const int32_t q_pos = wmv2 ? 8 : 2;
        for (uint32_t q : {0u, 1u, 31u}) {
            std::vector<uint8_t> requant = au;
            set_bits(&requant, q_pos, 5, q);
            CapturedLog log;
            const int32_t ret = c.decode(requant, &got);
            expect_stated_result(ret, got, requant.size(), log, "quantiser " + std::to_string(q));
            if (q == 0) {
                EXPECT_EQ(-1, ret);
            }
        }
        // Still a working session, and no state of the bad calls leaks in.
        ASSERT_GT(c.decode(au, &got), 0);
        ASSERT_EQ(1, got);
        EXPECT_EQ(clean, frame_md5(c));

        if (!wmv2) continue;
        // Configuration records cut short, or none.
        for (size_t len = 0; len < 4; len++) {
            WmvCodec shorter(2, media.width, media.height,
                             std::vector<uint8_t>(media.config.begin(), media.config.begin() + long(len)));
            ASSERT_EQ(0, shorter.open_result) << len;
            CapturedLog log;
            const int32_t ret = shorter.decode(au, &got);
            expect_stated_result(ret, got, au.size(), log, "configuration of " + std::to_string(len) + " bytes");
        }
    }
}

namespace {
// WMV2 I picture of one macroblock row at quantiser 2 (DC scale 8).
std::vector<uint8_t> wmv2_i_picture(const std::vector<int32_t>& block0_dc) {
    BitWriter bw;
    bw.put(0, 1);
    bw.put(0, 7);
    bw.put(2, 5);
    bw.put(0, 3);  // chroma and luma coefficient tables 0, DC table 0
    for (int32_t d : block0_dc) {
        const int32_t dc[6] = {d, 0, 0, 0, 0, 0};
        put_dc_only_macroblock(bw, dc);
    }
    return padded(bw, 16);
}
}  // namespace

// Macroblock 0 skipped by the map, macroblock 1 predicted from the I
// picture with quarter-sample motion: whole, half and shifted positions.
TEST(Wmv2PPicture, SkipMapAndQuarterSampleMotion) {
    struct Case {
        uint32_t dx;
        int shift;  // -1: not sent
        int at15, at0;
    };
    const Case cases[] = {{0, -1, 138, 138}, {1, 0, 128, 138}, {1, 1, 123, 138}};
    for (const Case& k : cases) {
        SyntheticTables syn;
        WmvCodec c(2, 32, 16, wmv2_config_bits(100, 0b101000, 0));  // quarter samples, abt
        c.s->wmv_tables = &syn.tables;
        int32_t got = 0;
        ASSERT_GT(c.decode(wmv2_i_picture({10, -20}), &got), 0);
        ASSERT_EQ(118, c.luma(16, 0));
        BitWriter bw;
        bw.put(1, 1);  // P
        bw.put(2, 5);
        bw.put(1, 2);  // skip map, one bit per macroblock
        bw.put(1, 1);
        bw.put(0, 1);
        bw.put(0, 1);  // inter table choice
        bw.put(1, 1);  // quarter samples on
        bw.put(1, 1);  // abt type for the picture follows
        bw.put(0, 1);
        bw.put(0, 3);  // coefficient, DC and motion tables
        bw.put(0x40, 7);
        bw.put(3, 2);  // escaped vector
        bw.put(k.dx, 6);
        bw.put(32, 6);
        if (k.shift >= 0) bw.put(uint32_t(k.shift), 1);
        ASSERT_GT(c.decode(padded(bw, 12), &got), 0);
        ASSERT_EQ(1, got);
        EXPECT_EQ(138, c.luma(5, 5));
        EXPECT_EQ(k.at0, c.luma(16, 3)) << k.dx << " " << k.shift;
        EXPECT_EQ(k.at15, c.luma(31, 3)) << k.dx << " " << k.shift;
    }
}

// The adaptive block transform: one coded block split into two halves,
// each with its own DC, lands in the two halves of the 8x8 area.
TEST(Wmv2PPicture, AdaptiveBlockTransformHalves) {
    struct Case {
        uint32_t abt_code, abt_bits;  // picture abt type (ternary)
        int first, second;            // added to rows 0-3 / columns 0-3, then the other half
        bool rows;
    };
    const Case cases[] = {{0b0, 1, 2, 2, true}, {0b10, 2, 2, 4, true}, {0b11, 2, 2, 4, false}};
    for (const Case& k : cases) {
        SyntheticTables syn;
        WmvCodec c(2, 32, 16, wmv2_config_bits(100, 0b001000, 0));
        c.s->wmv_tables = &syn.tables;
        int32_t got = 0;
        ASSERT_GT(c.decode(wmv2_i_picture({0, 0}), &got), 0);
        ASSERT_EQ(128, c.luma(3, 3));
        const Vc1CodeList& rl = vc1_code_lists[VC1_CODE_AC_LOW_MOTION_INTER];
        BitWriter bw;
        bw.put(1, 1);
        bw.put(2, 5);
        bw.put(0, 2);  // no skips
        bw.put(0, 1);  // inter table
        bw.put(1, 1);  // abt type for the whole picture
        bw.put(k.abt_code, k.abt_bits);
        bw.put(0, 3);
        bw.put(0x60, 7);  // inter, block 0 coded
        bw.put(0, 2);     // zero vector
        auto put_dc = [&](uint32_t level, bool first_escape) {
            bw.put(rl.codes[rl.count - 1], rl.lengths[rl.count - 1]);
            bw.put(0b00, 2);
            bw.put(1, 1);  // last
            if (first_escape) {
                bw.put(3, 3);     // level length 3
                bw.put(0b00, 2);  // run length 3
            }
            bw.put(0, 3);  // run 0
            bw.put(0, 1);
            bw.put(level, 3);
        };
        if (k.abt_code) bw.put(0b10, 2);  // both halves
        put_dc(3, true);
        if (k.abt_code) put_dc(6, false);
        bw.put(0x40, 7);  // macroblock 1: inter, nothing coded
        bw.put(0, 2);
        ASSERT_GT(c.decode(padded(bw, 12), &got), 0);
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++) {
                const bool in_first = k.rows ? y < 4 : x < 4;
                ASSERT_EQ(128 + (in_first ? k.first : k.second), c.luma(x, y)) << k.abt_code << " " << x << "," << y;
            }
        EXPECT_EQ(128, c.luma(8, 0));
        EXPECT_EQ(128, c.luma(0, 8));
        EXPECT_EQ(128, c.luma(20, 3));
    }
}

// A slice whose first macroblock fails without reading a bit (a code the
// table does not hold) ends the picture instead of being retried for ever;
// the picture is then not handed out, and the next one decodes.
TEST(Wmv2PPicture, SliceFailingInPlaceEndsThePicture) {
    SyntheticTables syn;
    // Inter types with one code, '1': any 0 bit is a code the table lacks.
    VlcTable one{};
    const uint32_t code = 1;
    const uint8_t length = 1;
    const int16_t symbol = 0x40;
    ASSERT_EQ(0, vlc_table_build(&one, 9, 1, &length, 1, 1, &code, 4, 4, &symbol, 2, 2, 0));
    for (auto& t : syn.tables.inter_mb) t = one.entries;
    WmvCodec c(2, 16, 32, wmv2_config_bits(100, 0, 2));  // slices of one macroblock row
    c.s->wmv_tables = &syn.tables;
    ASSERT_EQ(1, c.s->slice_height);
    int32_t got = 0;
    ASSERT_GT(c.decode(wmv2_i_picture({0}), &got), 0);
    BitWriter bw;
    bw.put(1, 1);
    bw.put(2, 5);
    bw.put(0, 2);  // no skips
    bw.put(0, 4);  // tables
    bw.put(1, 1);  // row 0: inter, nothing coded
    bw.put(0, 2);
    bw.put(0, 16);  // row 1 starts with a 0 bit
    {
        CapturedLog log;
        EXPECT_EQ(-1, c.decode(bw.bytes, &got));
        EXPECT_EQ(0, got);
        EXPECT_EQ(1, c.s->mb_y);
        EXPECT_EQ(1, log.count("WMV2 P picture not decoded: macroblock 0,1 cannot be read"));
        EXPECT_EQ(1, log.count("not decoded"));
    }
    EXPECT_GT(c.decode(wmv2_i_picture({0}), &got), 0);
    EXPECT_EQ(1, got);
    vlc_table_free(&one);
}
