// Sequence, entry-point and picture headers: refused syntax, the fields
// each table maps, and where the parsers stop reading.
#include <gtest/gtest.h>

#include <string>

#include "common/codec_context.h"
#include "vc1_fixture.h"

namespace {

// Simple/Main sequence header fields in bit order.
struct SimpleSeq {
    // The defaults make a header that the parser accepts as main profile, so a test changes only
    // the fields it is about. A refusal can then be traced to that change.
    uint32_t profile = 1, y411 = 0, sprite = 0, frmrtq = 0, bitrtq = 0, loopfilter = 0, x8 = 0, multires = 0,
             fasttx = 1, fastuvmc = 1, extended_mv = 0, dquant = 0, vstransform = 0, transtab = 0, overlap = 0,
             syncmarker = 0, rangered = 0, maxb = 0, quantizer = 0, finterp = 0, rtm = 1;
    // The order and widths of these writes are the header layout, so neither may change on its
    // own. The widths add up to 32 bits, which fills four whole bytes with no padding at the end.
    std::vector<uint8_t> bytes() const {
        BitWriter w;
        w.put(profile, 2);
        w.put(y411, 1);
        w.put(sprite, 1);
        w.put(frmrtq, 3);
        w.put(bitrtq, 5);
        w.put(loopfilter, 1);
        w.put(x8, 1);
        w.put(multires, 1);
        w.put(fasttx, 1);
        w.put(fastuvmc, 1);
        w.put(extended_mv, 1);
        w.put(dquant, 2);
        w.put(vstransform, 1);
        w.put(transtab, 1);
        w.put(overlap, 1);
        w.put(syncmarker, 1);
        w.put(rangered, 1);
        w.put(maxb, 3);
        w.put(quantizer, 2);
        w.put(finterp, 1);
        w.put(rtm, 1);
        return w.bytes;
    }
};

// The size fields hold half the size minus one: 319 stands for (319 + 1) * 2 = 640 and 239 for
// 480, the size ContextFixture opens with. Each optional block is switched on, so the parser has
// to step over all of them to reach the HRD flag.
struct AdvSeq {
    uint32_t colordiff = 1, max_w = 319, max_h = 239, interlace = 0, psf = 0, hrd = 0, buckets = 0;
    // Returns the writer rather than its bytes, so a caller can add a marker directly after the
    // last header bit. Without HRD data the header is 136 bits, exactly 17 bytes.
    BitWriter bits() const {
        BitWriter w;
        w.put(3, 2);
        w.put(2, 3);  // LEVEL
        w.put(colordiff, 2);
        w.put(0, 3 + 5 + 1);
        w.put(max_w, 12);
        w.put(max_h, 12);
        w.put(0, 1);  // PULLDOWN
        w.put(interlace, 1);
        w.put(0, 1 + 1);
        w.put(1, 1);  // reserved
        w.put(psf, 1);
        w.put(1, 1);  // DISPLAY_EXT
        w.put(0x1234567, 28);
        w.put(1, 1);  // ASPECT_RATIO_FLAG
        // The value 15 is the one that announces an explicit aspect ratio, so the 16 bits below
        // belong to the header only because of it.
        w.put(15, 4);
        w.put(0xABCD, 16);
        w.put(1, 1);  // FRAMERATE_FLAG
        // A 0 here selects the frame rate form with a 12-bit code, written on the next line. A 1
        // would call for a 16-bit value instead.
        w.put(0, 1);
        w.put(0xFFF, 12);
        w.put(1, 1);  // COLOR_FORMAT_FLAG
        // Three 8-bit colour values, 1, 2 and 3. They differ so that a mix-up shows: the test
        // expects matrix_coef to be 3, the last of them.
        w.put(0x010203, 24);
        w.put(hrd, 1);
        // The bucket count exists in the stream only when the flag is set. Each bucket adds 32 one
        // bits, so two buckets make 5 + 8 + 64 = 77 extra bits. A parser that skips too few lands
        // in ones and misses the marker.
        if (hrd) {
            w.put(buckets, 5);
            w.put(0xFF, 8);
            for (uint32_t i = 0; i < buckets; i++) w.put(0xFFFFFFFFu, 32);
        }
        return w;
    }
};

// hrd_bytes must equal the leaky bucket count in the decoder state, because the entry point
// carries one byte per bucket but not the count itself. Without size or HRD bytes the result is 20
// bits long.
BitWriter entry_point(uint32_t hrd_bytes, bool coded_size, uint32_t cw = 0, uint32_t ch = 0) {
    BitWriter w;
    w.put(0b0110, 4);  // BROKEN_LINK .. REFDIST_FLAG
    w.put(1, 1);       // LOOPFILTER
    w.put(0, 1);
    w.put(1, 1);  // EXTENDED_MV
    w.put(2, 2);  // DQUANT
    w.put(1, 1);
    w.put(1, 1);  // OVERLAP
    w.put(3, 2);  // QUANTIZER
    for (uint32_t i = 0; i < hrd_bytes; i++) w.put(0xFF, 8);
    w.put(coded_size, 1);
    if (coded_size) {
        w.put(cw, 12);
        w.put(ch, 12);
    }
    // This bit is present only because EXTENDED_MV was written as 1 above. Writing 0 there means
    // dropping this line too, or every later field shifts by one bit.
    w.put(1, 1);  // EXTENDED_DMV
    // The flag for the 3-bit luma range value that follows. The chroma flag after it is 0, so no
    // chroma value is written.
    w.put(1, 1);
    w.put(5, 3);  // RANGE_MAPY
    w.put(0, 1);
    return w;
}

// A context already open at 640 x 480 together with the decoder state the parsers fill. Tests
// build a new one for each case, so that fields set by one header cannot satisfy the checks of the
// next.
struct ContextFixture {
    CodecContext ctx{};
    Vc1Fixture fx;
    ContextFixture() {
        ctx.width = ctx.coded_width = 640;
        ctx.height = ctx.coded_height = 480;
        ctx.codec_id = 3;
    }
    // The reader points into the local copy and ends with this call, so a caller can check the
    // result, ctx and fx.v but not the read position. Tests that check where parsing stops set up
    // their own reader.
    int32_t sequence(const std::vector<uint8_t>& bytes) {
        std::vector<uint8_t> copy = bytes;
        BitReader gb;
        bitreader_init(&gb, copy.data(), static_cast<int32_t>(copy.size()) * 8);
        return vc1_parse_sequence_header(&ctx, fx.v.get(), &gb);
    }
};

// FASTUVMC 0 and EXTENDED_MV 1 each appear under both profiles, because they are refused for
// simple and accepted for main. The reserved fields are tried on main, where nothing else in the
// header is a reason to refuse.
TEST(Vc1SequenceHeader, SimpleMainRefusals) {
    struct Case {
        const char* what;
        SimpleSeq seq;
        int32_t result;
    } cases[] = {
        {"main profile opens", [] { return SimpleSeq{}; }(), 0},
        {"simple with FASTUVMC 0", [] { SimpleSeq s; s.profile = 0; s.fastuvmc = 0; return s; }(), -1},
        {"main with FASTUVMC 0", [] { SimpleSeq s; s.fastuvmc = 0; return s; }(), 0},
        {"simple with EXTENDED_MV", [] { SimpleSeq s; s.profile = 0; s.extended_mv = 1; return s; }(), -1},
        {"main with EXTENDED_MV", [] { SimpleSeq s; s.extended_mv = 1; return s; }(), 0},
        {"RES_Y411", [] { SimpleSeq s; s.y411 = 1; return s; }(), -1},
        {"RES_SPRITE", [] { SimpleSeq s; s.sprite = 1; return s; }(), -1},
        {"RES_TRANSTAB", [] { SimpleSeq s; s.transtab = 1; return s; }(), -1},
        {"profile 2 as main", [] { SimpleSeq s; s.profile = 2; s.fastuvmc = 0; return s; }(), 0},
    };
    for (const Case& c : cases) {
        ContextFixture cf;
        EXPECT_EQ(cf.sequence(c.seq.bytes()), c.result) << c.what;
    }
}

TEST(Vc1SequenceHeader, SimpleMainFields) {
    SimpleSeq s;
    s.loopfilter = 1;
    s.multires = 1;
    s.dquant = 2;
    s.vstransform = 1;
    s.overlap = 1;
    s.rangered = 1;
    s.maxb = 5;
    s.quantizer = 2;
    s.finterp = 1;
    ContextFixture cf;
    ASSERT_EQ(cf.sequence(s.bytes()), 0);
    const Vc1DecoderState& v = *cf.fx.v;
    EXPECT_EQ(v.profile, 1);
    EXPECT_EQ(v.s.loop_filter, 1);
    EXPECT_EQ(v.multires, 1);
    EXPECT_EQ(v.dquant, 2);
    EXPECT_EQ(v.vstransform, 1);
    EXPECT_EQ(v.overlap, 1);
    EXPECT_EQ(v.rangered, 1);
    EXPECT_EQ(v.max_b_frames, 5);
    // MAXB lands in two places, the decoder state and the caller's context, and both must agree.
    EXPECT_EQ(cf.ctx.b_frame_count, 5);
    EXPECT_EQ(v.quantizer_mode, 2);
    EXPECT_EQ(v.finterpflag, 1);
    // Compares table addresses, not contents: simple and main headers must select a different pair
    // of scans from the advanced header, which the next test checks for zz_8x4.
    EXPECT_EQ(v.zz_8x4, kVc1Simple8x4Scan);
    EXPECT_EQ(v.zz_4x8, kVc1Simple4x8Scan);
}

TEST(Vc1SequenceHeader, AdvancedRefusalsAndHrd) {
    struct Case {
        const char* what;
        AdvSeq seq;
        int32_t result;
    } cases[] = {
        {"plain", AdvSeq{}, 0},
        {"interlace accepted", [] { AdvSeq s; s.interlace = 1; return s; }(), 0},
        {"PSF refused", [] { AdvSeq s; s.psf = 1; return s; }(), -1},
        {"4:2:2 refused", [] { AdvSeq s; s.colordiff = 2; return s; }(), -1},
        {"two leaky buckets", [] { AdvSeq s; s.hrd = 1; s.buckets = 2; return s; }(), 0},
    };
    for (const Case& c : cases) {
        ContextFixture cf;
        BitWriter w = c.seq.bits();
        // The marker is 101010, so a parser that stops one bit early or late reads a different
        // six-bit value and the check below fails.
        w.put(0x2A, 6);  // marker right after the header
        std::vector<uint8_t> bytes = w.bytes;
        BitReader gb;
        bitreader_init(&gb, bytes.data(), static_cast<int32_t>(bytes.size()) * 8);
        ASSERT_EQ(vc1_parse_sequence_header(&cf.ctx, cf.fx.v.get(), &gb), c.result) << c.what;
        // A refused header leaves the reader somewhere in the middle, so neither the marker nor
        // the fields mean anything for these rows.
        if (c.result < 0) continue;
        EXPECT_EQ(bitreader_read(&gb, 6), 0x2Au) << c.what;
        // The advanced header written here has no MAXB or RTM field. The 7 and the 1 below must
        // therefore be set by the parser itself.
        EXPECT_EQ(cf.fx.v->max_b_frames, 7);
        EXPECT_EQ(cf.fx.v->res_rtm_flag, 1);
        EXPECT_EQ(cf.fx.v->hrd_num_leaky_buckets, static_cast<int32_t>(c.seq.buckets));
        EXPECT_EQ(cf.fx.v->matrix_coef, 3);
        EXPECT_EQ(cf.fx.v->zz_8x4, kVc1Adv8x4Scan);
    }
}

// The results tell three outcomes apart: 0 with the fields filled in, and -2 when the coded size
// differs from the open one. A coded size equal to the open one is not a change and must give 0.
TEST(Vc1EntryPoint, FieldsHrdBytesAndCodedSize) {
    struct Case {
        const char* what;
        uint32_t buckets;
        bool coded;
        uint32_t cw, ch;
        int32_t result;
    } cases[] = {
        {"no size", 0, false, 0, 0, 0},
        {"same size", 0, true, 319, 239, 0},
        {"two HRD bytes before the size", 2, true, 319, 239, 0},
        {"new size", 0, true, 639, 359, -2},
    };
    for (const Case& c : cases) {
        ContextFixture cf;
        cf.fx.v->profile = 3;
        // Stands in for a sequence header parsed earlier: the entry point parser learns from this
        // state how many HRD bytes to skip. With two buckets, missing them would make it read 0xFF
        // bytes as the size flag and size.
        cf.fx.v->hrd_param_flag = c.buckets != 0;
        cf.fx.v->hrd_num_leaky_buckets = static_cast<int32_t>(c.buckets);
        BitWriter w = entry_point(c.buckets, c.coded, c.cw, c.ch);
        w.put(0x2A, 6);
        std::vector<uint8_t> bytes = w.bytes;
        BitReader gb;
        bitreader_init(&gb, bytes.data(), static_cast<int32_t>(bytes.size()) * 8);
        ASSERT_EQ(vc1_parse_entry_point(&cf.ctx, cf.fx.v.get(), &gb), c.result) << c.what;
        // The new size is already stored in the context when -2 comes back: (639 + 1) * 2 = 1280
        // and (359 + 1) * 2 = 720. The remaining fields are not checked in this case.
        if (c.result == -2) {
            EXPECT_EQ(cf.ctx.coded_width, 1280);
            EXPECT_EQ(cf.ctx.coded_height, 720);
            continue;
        }
        const Vc1DecoderState& v = *cf.fx.v;
        EXPECT_EQ(v.panscan_flag, 1) << c.what;
        EXPECT_EQ(v.closed_entry, 1);
        EXPECT_EQ(v.refdist_flag, 0);
        EXPECT_EQ(v.s.loop_filter, 1);
        EXPECT_EQ(v.extended_mv, 1);
        EXPECT_EQ(v.dquant, 2);
        EXPECT_EQ(v.overlap, 1);
        EXPECT_EQ(v.quantizer_mode, 3);
        EXPECT_EQ(v.extended_dmv, 1);
        EXPECT_EQ(v.range_mapy_flag, 1);
        EXPECT_EQ(v.range_mapy, 5);
        EXPECT_EQ(v.range_mapuv_flag, 0);
        EXPECT_EQ(bitreader_read(&gb, 6), 0x2Au) << c.what;
    }
}

// Advanced-profile configuration bytes: a leading byte, then the units.
std::vector<uint8_t> adv_config(const AdvSeq& seq, const BitWriter& ep, bool with_seq = true, bool with_ep = true) {
    std::vector<uint8_t> b = {0x25};
    // Puts the start code 00 00 01 and the suffix in front of the payload. Suffix 0x0F marks the
    // sequence header and 0x0E the entry point.
    auto unit = [&](uint8_t suffix, const std::vector<uint8_t>& payload) {
        b.insert(b.end(), {0, 0, 1, suffix});
        b.insert(b.end(), payload.begin(), payload.end());
    };
    if (with_seq) unit(0x0F, seq.bits().bytes);
    if (with_ep) unit(0x0E, ep.bytes);
    return b;
}

// An entry point at another size gives -1 here, although the entry point parser alone reports -2
// for it. Within a configuration, a size that contradicts its own sequence header is an error, not
// a change of size.
TEST(Vc1Config, AdvancedConfigurationBytes) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int32_t result;
    } cases[] = {
        {"sequence and entry point", adv_config(AdvSeq{}, entry_point(0, false)), 0},
        {"entry point at the open size", adv_config(AdvSeq{}, entry_point(0, true, 319, 239)), 0},
        {"entry point at another size", adv_config(AdvSeq{}, entry_point(0, true, 639, 359)), -1},
        {"no entry point", adv_config(AdvSeq{}, entry_point(0, false), true, false), -1},
        {"no sequence header", [] {
             std::vector<uint8_t> b = adv_config(AdvSeq{}, entry_point(0, false), false, true);
             // The entry point alone makes 8 bytes. Filling up to 20 with 0xFF adds no start code
             // and keeps this row longer than the 15-byte one below, which tests the length.
             b.resize(20, 0xFF);
             return b;
         }(), -1},
        {"short", [] {
             std::vector<uint8_t> b = adv_config(AdvSeq{}, entry_point(0, false));
             // The full configuration is 29 bytes. Cutting it to 15 leaves the leading byte, the
             // start code and only 10 of the 17 sequence header bytes.
             b.resize(15);
             return b;
         }(), -1},
        {"no start code", std::vector<uint8_t>(40, 0x55), -1},
        {"refused sequence", [] {
             AdvSeq s;
             s.psf = 1;
             return adv_config(s, entry_point(0, false));
         }(), -1},
    };
    for (const Case& c : cases) {
        ContextFixture cf;
        // Replaces the 3 set by the fixture, since these bytes use the advanced layout with start
        // codes.
        cf.ctx.codec_id = 4;
        std::vector<uint8_t> exact = c.bytes;  // exact size, so ASan sees over-reads
        // The context holds only a pointer and a length, so exact has to stay alive until the
        // parse returns.
        cf.ctx.config = exact.data();
        cf.ctx.config_len = static_cast<int32_t>(exact.size());
        EXPECT_EQ(vc1_parse_config(&cf.ctx, cf.fx.v.get()), c.result) << c.what;
    }
}

TEST(Vc1PictureHeader, SimpleMainTypesAndQuantiser) {
    struct Case {
        const char* what;
        int32_t maxb, quantizer;
        std::vector<std::pair<uint32_t, int32_t>> bits;  // FRMCNT onwards
        int32_t result, type, bi, pquant, pquantizer, halfqp, bfraction;
    } cases[] = {
        {"I with MAXB 0", 0, 0, {{0, 2}, {0, 1}, {0, 7}, {12, 5}, {0, 3}}, 0, 1, 0, 9, 0, 0, 0},
        {"explicit quantiser", 0, 3, {{0, 2}, {0, 1}, {0, 7}, {12, 5}, {0, 3}}, 0, 1, 0, 12, 1, 0, 0},
        {"non-uniform", 0, 2, {{0, 2}, {0, 1}, {0, 7}, {20, 5}, {0, 3}}, 0, 1, 0, 20, 0, 0, 0},
        {"PQUANTIZER bit", 0, 1, {{0, 2}, {0, 1}, {0, 7}, {20, 5}, {1, 1}, {0, 3}}, 0, 1, 0, 20, 1, 0, 0},
        {"implicit top", 0, 0, {{0, 2}, {0, 1}, {0, 7}, {31, 5}, {0, 3}}, 0, 1, 0, 31, 0, 0, 0},
        {"HALFQP below PQINDEX 9", 2, 0, {{0, 2}, {1, 2}, {0, 7}, {3, 5}, {1, 1}, {0, 3}}, 0, 1, 0, 3, 1, 1, 0},
        {"PQINDEX 0", 0, 0, {{0, 2}, {0, 1}, {0, 7}, {0, 5}}, -1, 0, 0, 0, 0, 0, 0},
        // B: MVMODE, DIRECTMB and SKIPMB raw, MVTAB, CBPTAB, TRANSACFRM, TRANSDCTAB.
        {"B with MAXB 2", 2, 0, {{0, 2}, {0, 2}, {0b1110010, 7}, {10, 5}, {0, 1}, {0, 5}, {0, 5}, {0, 4}, {0, 2}},
         0, 3, 0, 7, 0, 0, 43},
        {"BI with MAXB 2", 2, 0, {{0, 2}, {0, 2}, {0x7F, 7}, {0, 7}, {10, 5}, {0, 3}}, 0, 3, 1, 7, 0, 0, 0},
        {"BFRACTION without an entry", 2, 0, {{0, 2}, {0, 2}, {0x7E, 7}, {10, 5}}, -1, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Vc1Fixture fx(3, 2);
        Vc1DecoderState& v = *fx.v;
        v.max_b_frames = c.maxb;
        v.quantizer_mode = c.quantizer;
        BitWriter w;
        for (auto& piece : c.bits) w.put(piece.first, piece.second);
        w.put(0x2A, 6);
        BitReader* gb = fx.read(w);
        ASSERT_EQ(vc1_parse_frame_header(&v, gb), c.result) << c.what;
        if (c.result < 0) continue;
        EXPECT_EQ(v.s.pict_type, c.type) << c.what;
        EXPECT_EQ(v.bi_type, c.bi) << c.what;
        EXPECT_EQ(v.pquant, c.pquant) << c.what;
        EXPECT_EQ(v.pquantizer, c.pquantizer) << c.what;
        EXPECT_EQ(v.halfpq, c.halfqp) << c.what;
        // The BI row also has type 3, but its table entry for bfraction is only a filler, so it is
        // left out here.
        if (c.type == 3 && !c.bi) {
            EXPECT_EQ(v.bfraction, c.bfraction) << c.what;
        }
        if (c.type != 3) {
            EXPECT_EQ(v.rnd, 1) << c.what;
        }
        EXPECT_EQ(bitreader_read(gb, 6), 0x2Au) << c.what;
    }
}

// A Simple/Main P picture: PQINDEX then the MVMODE code, bitplanes in raw mode.
TEST(Vc1PictureHeader, MotionModesByRate) {
    // The same MVMODE code means different modes at different rates: a single 1 is VC1_MV_1MV at
    // quantiser 10 but the bilinear half-pel mode at 14, and 0000 is bilinear at 10 but mixed at
    // 14.
    struct Case {
        uint32_t pqindex;
        uint32_t mvmode_code;
        int32_t len;
        int32_t mode, quarter, bicubic;
        bool mvtype_plane;
    } cases[] = {
        {10, 0b01, 2, VC1_MV_MIXED, 1, 1, true},
        {14, 0b01, 2, VC1_MV_1MV, 1, 1, false},
        {14, 0b1, 1, VC1_MV_1MV_HPEL_BILIN, 0, 0, false},
        {10, 0b1, 1, VC1_MV_1MV, 1, 1, false},
        {10, 0b001, 3, VC1_MV_1MV_HPEL, 0, 1, false},
        {10, 0b0000, 4, VC1_MV_1MV_HPEL_BILIN, 0, 0, false},
        {14, 0b0000, 4, VC1_MV_MIXED, 1, 1, true},
    };
    for (const Case& c : cases) {
        Vc1Fixture fx(3, 2);
        Vc1DecoderState& v = *fx.v;
        // Mode 3 makes the quantiser equal to PQINDEX, so 10 and 14 fall on either side of the
        // switch between code tables. It also means no PQUANTIZER bit is in the stream.
        v.quantizer_mode = 3;
        v.rnd = 1;
        BitWriter w;
        w.put(0, 2);  // FRMCNT
        w.put(1, 1);  // P
        w.put(c.pqindex, 5);
        w.put(c.mvmode_code, c.len);
        // Only the mixed mode carries this plane. The five zero bits are the invert bit and the
        // four-bit code for raw mode, after which the flags come with each macroblock.
        if (c.mvtype_plane) w.put(0b00000, 5);  // MVTYPEMB raw
        w.put(0b00000, 5);                      // SKIPMB raw
        w.put(0, 2 + 2);                        // MVTAB, CBPTAB
        w.put(0, 1 + 1);                        // TRANSACFRM, TRANSDCTAB
        w.put(0x2A, 6);
        BitReader* gb = fx.read(w);
        ASSERT_EQ(vc1_parse_frame_header(&v, gb), 0);
        EXPECT_EQ(v.mv_mode, c.mode) << c.pqindex << " code len " << c.len;
        EXPECT_EQ(v.quarter_sample, c.quarter);
        EXPECT_EQ(v.bicubic, c.bicubic);
        EXPECT_EQ(v.mv_type_is_raw, c.mvtype_plane ? 1 : 0);
        EXPECT_EQ(v.skip_is_raw, 1);
        EXPECT_EQ(v.rnd, 0) << "P toggles RNDCTRL";
        EXPECT_EQ(bitreader_read(gb, 6), 0x2Au);
        if (!c.mvtype_plane) {
            // Without a plane in the stream the old flags must not survive into this picture. The
            // eight entries are one column more than the fixture's three macroblocks, in each of
            // its two rows.
            for (int32_t i = 0; i < 4 * 2; i++) EXPECT_EQ(fx.planes[0][i], 0) << "MVTYPEMB plane cleared";
        }
    }
}

TEST(Vc1PictureHeader, IntensityCompensationTables) {
    // The expected values can be worked out by hand. For scale 16 and shift 40 the factor is (16 +
    // 32) / 64 and the shift wraps to 40 - 64 = -24, so luma 128 gives 96 - 24 = 72 and luma 0 is
    // clipped to 0. Chroma is scaled around 128 without the shift. Scale 0 inverts instead: luma
    // becomes 255 - i.
    struct Case {
        uint8_t scale, shift;
        int32_t luma[3], chroma[3];  // at 0, 128, 255
    } cases[] = {
        {32, 0, {0, 128, 255}, {0, 128, 255}},
        {0, 0, {255, 127, 0}, {255, 128, 1}},
        {16, 40, {0, 72, 167}, {32, 128, 223}},
        {48, 10, {10, 170, 255}, {0, 128, 255}},
    };
    for (const Case& c : cases) {
        Vc1Fixture fx;
        fx.v->lumscale = c.scale;
        fx.v->lumshift = c.shift;
        vc1_build_intensity_tables(fx.v.get());
        const int32_t at[3] = {0, 128, 255};
        for (int32_t i = 0; i < 3; i++) {
            // The casts print the codes as numbers; a uint8_t would go into the message as a
            // character.
            EXPECT_EQ(fx.v->luty[at[i]], c.luma[i]) << int(c.scale) << "/" << int(c.shift) << " at " << at[i];
            EXPECT_EQ(fx.v->lutuv[at[i]], c.chroma[i]) << int(c.scale) << "/" << int(c.shift) << " at " << at[i];
        }
    }
    Vc1Fixture fx;
    fx.v->lumscale = 32;
    fx.v->lumshift = 0;
    vc1_build_intensity_tables(fx.v.get());
    // Scale 32 with shift 0 is a factor of one, so every entry must map to itself, not just the
    // three sampled above.
    for (int32_t i = 0; i < 256; i++) {
        EXPECT_EQ(fx.v->luty[i], i);
        EXPECT_EQ(fx.v->lutuv[i], i);
    }
}

TEST(Vc1PictureHeader, AdvancedTypesSkipAndInterlace) {
    struct Case {
        const char* what;
        int32_t interlace;
        std::vector<std::pair<uint32_t, int32_t>> bits;
        int32_t result, type, bi, skipped, consumed;
    } cases[] = {
        {"skipped P reads nothing more", 0, {{0b1111, 4}}, 0, 2, 0, 1, 4},
        {"interlaced frame fails", 1, {{0b10, 2}}, -1, 0, 0, 0, 0},
        {"progressive FCM in an interlaced stream", 1, {{0, 1}, {0b1111, 4}}, 0, 2, 0, 1, 5},
        {"I with raw ACPRED", 0, {{0b110, 3}, {1, 1}, {10, 5}, {0, 5}, {0, 2}, {1, 1}}, 0, 1, 0, 0, 17},
        {"BI", 0, {{0b1110, 4}, {1, 1}, {10, 5}, {0, 5}, {0, 2}, {1, 1}}, 0, 3, 1, 0, 18},
        {"B with BI fraction", 0, {{0b10, 2}, {1, 1}, {0x7F, 7}, {10, 5}, {0, 5}, {0, 2}, {1, 1}}, 0, 3, 1, 0, 23},
        {"B with the fraction that has no entry", 0, {{0b10, 2}, {1, 1}, {0x7E, 7}, {10, 5}}, -1, 0, 0, 0, 0},
        {"PQINDEX 0", 0, {{0b110, 3}, {1, 1}, {0, 5}}, -1, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Vc1Fixture fx(3, 2);
        Vc1DecoderState& v = *fx.v;
        v.profile = 3;
        v.interlace = c.interlace;
        v.quantizer_mode = 3;
        BitWriter w;
        for (auto& piece : c.bits) w.put(piece.first, piece.second);
        w.put(0x2A, 6);
        BitReader* gb = fx.read(w);
        ASSERT_EQ(vc1_parse_frame_header_adv(&v, gb), c.result) << c.what;
        if (c.result < 0) continue;
        EXPECT_EQ(v.s.pict_type, c.type) << c.what;
        EXPECT_EQ(v.bi_type, c.bi) << c.what;
        EXPECT_EQ(v.p_frame_skipped, c.skipped) << c.what;
        // Has to come before the marker is read, since that read moves the position by six bits.
        EXPECT_EQ(fx.bits_read(), c.consumed) << c.what;
        EXPECT_EQ(bitreader_read(gb, 6), 0x2Au) << c.what;
    }
}

TEST(Vc1PictureHeader, AdvancedOverlapCondition) {
    // The condition is coded only when overlap is on and the quantiser is at most 8. The rows with
    // 9 and with overlap off therefore have no bits for it and must still end up as NONE.
    struct Case {
        int32_t overlap;
        uint32_t pqindex;
        std::vector<std::pair<uint32_t, int32_t>> condover;
        int32_t expect;
    } cases[] = {
        {1, 8, {{0, 1}}, VC1_CONDOVER_NONE},
        {1, 8, {{0b10, 2}}, VC1_CONDOVER_ALL},
        {1, 8, {{0b11, 2}, {0, 5}}, VC1_CONDOVER_SELECT},  // OVERFLAGS raw
        {1, 9, {}, VC1_CONDOVER_NONE},
        {0, 8, {}, VC1_CONDOVER_NONE},
    };
    for (const Case& c : cases) {
        Vc1Fixture fx(3, 2);
        Vc1DecoderState& v = *fx.v;
        v.profile = 3;
        v.overlap = c.overlap;
        v.quantizer_mode = 3;
        // A leftover value from an earlier picture. The parser has to overwrite it even when the
        // stream carries no condition.
        v.condover = 9;
        BitWriter w;
        w.put(0b110, 3);  // I
        w.put(0, 1);      // RNDCTRL
        w.put(c.pqindex, 5);
        // HALFQP is in the stream only for PQINDEX up to 8, so the rows with 8 carry one bit more
        // than the row with 9.
        if (c.pqindex < 9) w.put(0, 1);  // HALFQP
        w.put(0, 5);                     // ACPRED raw
        for (auto& piece : c.condover) w.put(piece.first, piece.second);
        w.put(0, 1 + 1 + 1);  // TRANSACFRM, TRANSACFRM2, TRANSDCTAB
        w.put(0x2A, 6);
        BitReader* gb = fx.read(w);
        ASSERT_EQ(vc1_parse_frame_header_adv(&v, gb), 0);
        EXPECT_EQ(v.condover, c.expect) << c.overlap << " " << c.pqindex;
        EXPECT_EQ(v.overflg_is_raw, c.expect == VC1_CONDOVER_SELECT ? 1 : 0);
        EXPECT_EQ(bitreader_read(gb, 6), 0x2Au);
    }
}

TEST(Vc1PictureHeader, VopdquantAndMquant) {
    // With pquant 10 the three-bit difference gives 10 + diff + 1, so 3 gives 14 and 0 gives 11.
    // The value 7 is an escape: the next five bits are the quantiser itself, here 25. The
    // per-macroblock row has no difference and must clear halfpq.
    struct Case {
        const char* what;
        int32_t dquant;
        std::vector<std::pair<uint32_t, int32_t>> bits;
        int32_t dquantfrm, dqprofile, edge, bilevel, altpquant, halfqp;
    } cases[] = {
        {"DQUANT 2", 2, {{3, 3}}, 0, 0, 0, 0, 14, 1},
        {"frame not quantised", 1, {{0, 1}}, 0, 0, 0, 0, 0, 1},
        {"four edges", 1, {{1, 1}, {0, 2}, {2, 3}}, 1, 0, 0, 0, 13, 1},
        {"double edges", 1, {{1, 1}, {1, 2}, {3, 2}, {0, 3}}, 1, 1, 3, 0, 11, 1},
        {"single edge, absolute", 1, {{1, 1}, {2, 2}, {1, 2}, {7, 3}, {25, 5}}, 1, 2, 1, 0, 25, 1},
        {"all, bilevel", 1, {{1, 1}, {3, 2}, {1, 1}, {1, 3}}, 1, 3, 0, 1, 12, 1},
        {"all, per macroblock", 1, {{1, 1}, {3, 2}, {0, 1}}, 1, 3, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Vc1Fixture fx;
        Vc1DecoderState& v = *fx.v;
        v.dquant = c.dquant;
        v.pquant = 10;
        v.halfpq = 1;
        BitWriter w;
        for (auto& piece : c.bits) w.put(piece.first, piece.second);
        w.put(0x2A, 6);
        // The parser gets no reader argument, so this call must come first: it connects the bits
        // to v.
        BitReader* gb = fx.read(w);
        EXPECT_EQ(vc1_parse_vopdquant(&v), 0);
        EXPECT_EQ(v.dquantfrm, c.dquantfrm) << c.what;
        EXPECT_EQ(v.dqprofile, c.dqprofile) << c.what;
        EXPECT_EQ(v.dqsbedge, c.edge) << c.what;
        EXPECT_EQ(v.dqbilevel, c.bilevel) << c.what;
        EXPECT_EQ(v.altpquant, c.altpquant) << c.what;
        EXPECT_EQ(v.halfpq, c.halfqp) << c.what;
        EXPECT_EQ(bitreader_read(gb, 6), 0x2Au) << c.what;
    }

    // Edge profiles read no bits: which macroblocks of a 4 x 3 picture take ALTPQUANT.
    struct EdgeCase {
        // The mask bits are left 1, top 2, right 4 and bottom 8. The double edge profile picks two
        // neighbouring sides and the single edge profile one, so edge 2 there is mask 4, the right
        // side.
        int32_t profile, edge;
        const char* map;  // rows of 4, 'A' for ALTPQUANT
    } edges[] = {
        {0, 0, "AAAA" "A..A" "AAAA"},
        {1, 3, "A..." "A..." "AAAA"},  // mask 9: left and bottom
        {1, 0, "AAAA" "A..." "A..."},  // mask 3: left and top
        {2, 2, "...A" "...A" "...A"},  // right
    };
    for (const EdgeCase& e : edges) {
        Vc1Fixture fx(4, 3);
        Vc1DecoderState& v = *fx.v;
        v.dquantfrm = 1;
        v.dqprofile = static_cast<uint8_t>(e.profile);
        v.dqsbedge = static_cast<uint8_t>(e.edge);
        v.pquant = 5;
        v.altpquant = 20;
        BitWriter w;
        // These bits are never meant to be used. They give the reader something to consume, so
        // that a stray read shows up in the bits_read check after the loops.
        w.put(0, 8);
        fx.read(w);
        for (int32_t y = 0; y < 3; y++)
            for (int32_t x = 0; x < 4; x++) {
                v.s.mb_x = x;
                v.s.mb_y = y;
                EXPECT_EQ(read_mquant(&v), e.map[y * 4 + x] == 'A' ? 20 : 5)
                    << "profile " << e.profile << " edge " << e.edge << " at " << x << "," << y;
            }
        EXPECT_EQ(fx.bits_read(), 0);
    }

    // All macroblocks: MQDIFF, its escape and the bilevel bit.
    struct DiffCase {
        int32_t bilevel;
        std::pair<uint32_t, int32_t> bits;
        int32_t mquant;
    } diffs[] = {{0, {3, 3}, 8}, {0, {0x7 << 5 | 17, 8}, 17}, {1, {1, 1}, 20}, {1, {0, 1}, 5}, {0, {0x7 << 5, 8}, 0}};
    for (const DiffCase& d : diffs) {
        Vc1Fixture fx;
        Vc1DecoderState& v = *fx.v;
        v.dquantfrm = 1;
        v.dqprofile = 3;
        v.dqbilevel = static_cast<uint8_t>(d.bilevel);
        v.pquant = 5;
        v.altpquant = 20;
        BitWriter w;
        w.put(d.bits.first, d.bits.second);
        fx.read(w);
        EXPECT_EQ(read_mquant(&v), d.mquant);
        EXPECT_EQ(fx.bits_read(), d.bits.second);
    }
}

}  // namespace
