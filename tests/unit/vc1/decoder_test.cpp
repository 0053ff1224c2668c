// The frame driver through the library API: display order, slices, size
// changes, refused pictures and the intra-picture steps of the loops, on
// hand-built flat pictures.
#include <gtest/gtest.h>

#include <string>

#include "LvVC1DecAPI.h"
#include "vc1_streams.h"

namespace {

using vc1s::Bytes;

struct Decoder {
    LvVC1DecHandle* h = nullptr;
    Decoder(int32_t w, int32_t hgt, int32_t kind, const Bytes& config) {
        h = LvVC1DecInit(w, hgt, kind);
        open = h && LvVC1DecConfig(h, config.empty() ? nullptr : config.data(), static_cast<int32_t>(config.size())) == 0;
    }
    ~Decoder() { LvVC1DecClose(h); }
    int32_t decode(const Bytes& unit) { return LvVC1DecDecode(h, unit.data(), static_cast<int32_t>(unit.size())); }
    const uint8_t* plane(int32_t i) const {
        uint8_t* p[3] = {nullptr, nullptr, nullptr};
        LvVC1DecGetFrame(h, &p[0], &p[1], &p[2]);
        return p[i];
    }
    // The luma sample at (x, y) of the current output, -1 without one.
    int32_t luma(int32_t x, int32_t y) const {
        const uint8_t* y0 = plane(0);
        return y0 ? y0[y * h->pitch + x] : -1;
    }
    bool open = false;
};

// Sample of a DC-only block of coefficient c0 at block row y % 8: the lower
// four rows of the column pass round with 65.
int32_t dc_block_value(int32_t c0, int32_t y) {
    const int32_t row = (12 * c0 + 4) >> 3;
    return (12 * row + (y % 8 >= 4 ? 65 : 64)) >> 7;
}

// Flat luma value of an Advanced picture whose DC differential is d (PQINDEX 8: step 10).
int32_t adv_flat_value(int32_t d, int32_t y = 0) { return 128 + dc_block_value(10 * d, y); }

TEST(Vc1Driver, AdvancedPicturesLeaveOneCallLate) {
    Decoder dec(64, 48, LV_CODEC_WVC1, vc1s::adv_config(64, 48));
    ASSERT_TRUE(dec.open);
    const Bytes first = vc1s::adv_i_frame(64, 48, 10), second = vc1s::adv_i_frame(64, 48, -20);
    EXPECT_EQ(dec.decode(first), static_cast<int32_t>(first.size()));
    EXPECT_EQ(dec.plane(0), nullptr) << "no picture after the first call";
    EXPECT_EQ(dec.decode(second), static_cast<int32_t>(second.size()));
    EXPECT_EQ(dec.luma(0, 0), adv_flat_value(10));
    EXPECT_EQ(dec.luma(63, 47), adv_flat_value(10, 47));
    EXPECT_EQ(dec.decode(first), static_cast<int32_t>(first.size()));
    EXPECT_EQ(dec.luma(20, 20), adv_flat_value(-20, 20));
    EXPECT_EQ(dec.plane(1)[0], 128);
}

TEST(Vc1Driver, FrameWithoutStartCodeIsUnescapedToo) {
    // ASF frames of WVC1 carry the frame payload alone.
    Decoder dec(64, 48, LV_CODEC_WVC1, vc1s::adv_config(64, 48));
    ASSERT_TRUE(dec.open);
    Bytes frame = vc1s::adv_i_frame(64, 48, 7);
    Bytes bare(frame.begin() + 4, frame.end());
    EXPECT_EQ(dec.decode(bare), static_cast<int32_t>(bare.size()));
    EXPECT_EQ(dec.decode(bare), static_cast<int32_t>(bare.size()));
    EXPECT_EQ(dec.luma(5, 5), adv_flat_value(7));
}

TEST(Vc1Driver, SlicesDecodeTheirOwnRows) {
    // 30 macroblock rows: the frame unit carries rows 0-9, slices at rows 10 and 20.
    const int32_t w = 32, h = 480, mb_w = 2, mb_h = 30;
    BitWriter frame;
    vc1s::put_adv_i_header(frame, mb_h);
    vc1s::put_adv_rows(frame, mb_w, 0, 10, 4);
    frame.put(1, 1);
    auto slice = [&](uint32_t addr, int32_t d) {
        BitWriter s;
        s.put(addr, 9);
        s.put(0, 1);  // no picture header
        vc1s::put_adv_rows(s, mb_w, static_cast<int32_t>(addr), addr == 10 ? 20 : 30, d);
        s.put(1, 1);
        return vc1s::unit(0x0B, s.bytes);
    };
    Bytes au = vc1s::unit(0x0D, frame.bytes);
    vc1s::append(au, vc1s::unit(0x1F, {0x55, 0x66}));  // user data between is passed over
    vc1s::append(au, slice(10, -8));
    vc1s::append(au, slice(20, 15));
    Decoder dec(w, h, LV_CODEC_WVC1, vc1s::adv_config(w, h));
    ASSERT_TRUE(dec.open);
    ASSERT_EQ(dec.decode(au), static_cast<int32_t>(au.size()));
    ASSERT_EQ(dec.decode(vc1s::adv_i_frame(w, h, 0)), static_cast<int32_t>(vc1s::adv_i_frame(w, h, 0).size()));
    for (int32_t y = 0; y < h; y += 8) {
        const int32_t d = y < 160 ? 4 : (y < 320 ? -8 : 15);
        EXPECT_EQ(dec.luma(0, y), adv_flat_value(d)) << "row " << y;
        EXPECT_EQ(dec.luma(31, y + 7), adv_flat_value(d, y + 7)) << "row " << y + 7;
    }
}

TEST(Vc1Driver, LowDelayMainProfileHandsOutEachPicture) {
    Decoder dec(48, 32, LV_CODEC_WMV3, vc1s::main_sequence());
    ASSERT_TRUE(dec.open);
    for (int32_t d : {0, 5, -5}) {
        Bytes pic = vc1s::main_i_picture(48, 32, d);
        ASSERT_EQ(dec.decode(pic), static_cast<int32_t>(pic.size()));
        ASSERT_NE(dec.plane(0), nullptr);
        // Default predictor 102 at DC step 10; no +128 offset without overlap smoothing.
        EXPECT_EQ(dec.luma(0, 0), dc_block_value(10 * (102 + d), 0)) << d;
        EXPECT_EQ(dec.luma(47, 31), dc_block_value(10 * (102 + d), 31)) << d;
    }
}

TEST(Vc1Driver, OffsetSmoothingAndRangeReduction) {
    struct Case {
        const char* what;
        uint32_t overlap, pqindex, rangered, rangeredfrm;
        int32_t d;
    } cases[] = {
        {"PQUANT 8 with OVERLAP: no offset", 1, 8, 0, 0, 0},
        {"PQUANT 9 with OVERLAP: offset", 1, 12, 0, 0, -80},
        {"PQUANT 6 with OVERLAP: no offset", 1, 9, 0, 0, -80},
        {"range reduced", 0, 8, 1, 1, 0},
        {"range reduced, dark", 0, 8, 1, 1, -60},
        {"range reduction off in this picture", 0, 8, 1, 0, 0},
    };
    for (const Case& c : cases) {
        Decoder dec(32, 32, LV_CODEC_WMV3, vc1s::main_sequence(0, c.rangered, c.overlap));
        ASSERT_TRUE(dec.open) << c.what;
        Bytes pic = vc1s::main_i_picture(32, 32, c.d, c.pqindex, c.rangered != 0, c.rangeredfrm);
        ASSERT_EQ(dec.decode(pic), static_cast<int32_t>(pic.size())) << c.what;
        // Implicit quantiser: PQINDEX 8, 9, 12 give PQUANT 8, 6, 9 (DC steps 10, 9, 10).
        // The default predictor is 0 with smoothing on, else (1024 + s/2) / s.
        const bool smooth = c.overlap && c.pqindex >= 12;
        const int32_t step = c.pqindex == 9 ? 9 : 10;
        const int32_t pred = smooth ? 0 : (1024 + step / 2) / step;
        for (int32_t y : {0, 31}) {
            int32_t v = dc_block_value(step * (pred + c.d), y);
            if (smooth) v += 128;
            if (c.rangeredfrm) v = 2 * v - 128;
            v = v < 0 ? 0 : (v > 255 ? 255 : v);
            EXPECT_EQ(dec.luma(y, y), v) << c.what << " row " << y;
        }
    }
}

TEST(Vc1Driver, BiNeedsAForwardReference) {
    // Main profile with B frames: PTYPE 00, BFRACTION 1111111 makes a BI picture.
    auto bi_picture = [](int32_t d) {
        BitWriter w;
        w.put(0, 2);
        w.put(0, 2);
        w.put(0x7F, 7);
        w.put(0, 7);  // BF
        w.put(8, 5);
        w.put(0, 1);
        w.put(0, 3);
        for (int32_t i = 0; i < 4; i++) vc1s::put_flat_macroblock(w, i == 0 ? d : 0, true);
        w.put(0, 8);
        return w.bytes;
    };
    Decoder dec(32, 32, LV_CODEC_WMV3, vc1s::main_sequence(1));
    ASSERT_TRUE(dec.open);
    EXPECT_EQ(dec.decode(bi_picture(3)), -1) << "nothing to predict from yet";
    // Two references: the first I picture becomes the forward reference.
    Bytes i_pic = vc1s::main_i_picture(32, 32, 0, 8, false, 0, 1);
    EXPECT_EQ(dec.decode(i_pic), static_cast<int32_t>(i_pic.size()));
    EXPECT_EQ(dec.plane(0), nullptr) << "not low delay";
    EXPECT_EQ(dec.decode(i_pic), static_cast<int32_t>(i_pic.size()));
    Bytes bi = bi_picture(3);
    EXPECT_EQ(dec.decode(bi), static_cast<int32_t>(bi.size()));
    EXPECT_EQ(dec.luma(0, 0), dc_block_value(10 * (102 + 3), 0)) << "the BI picture comes out at once";
}

TEST(Vc1Driver, RefusedPicturesFailCleanly) {
    Decoder dec(32, 32, LV_CODEC_WVC1, vc1s::adv_config(32, 32));
    ASSERT_TRUE(dec.open);
    struct Case {
        const char* what;
        Bytes au;
    } cases[] = {
        // B picture (BFRACTION 1/2, raw flag planes) before any reference.
        {"B picture without references", vc1s::unit(0x0D, {0x81, 0x08, 0x00, 0x04})},
        // B picture (PTYPE 10, BFRACTION 128, PQINDEX 4) before any reference.
        {"B picture without a reference", vc1s::unit(0x0D, {0xA0, 0x80, 0x00, 0x00, 0x00})},
        // B picture with BFRACTION 1111110: no such fraction.
        {"fraction without an entry", vc1s::unit(0x0D, {0xBF, 0xA0, 0x00})},
        {"PQINDEX 0", vc1s::unit(0x0D, {0xC0, 0x00, 0x00})},
        {"no frame unit", vc1s::unit(0x1F, {0x01, 0x02})},
    };
    for (const Case& c : cases) EXPECT_EQ(dec.decode(c.au), -1) << c.what;
    // The session goes on: the next I picture decodes.
    Bytes frame = vc1s::adv_i_frame(32, 32, 2);
    EXPECT_EQ(dec.decode(frame), static_cast<int32_t>(frame.size()));
    EXPECT_EQ(dec.decode(frame), static_cast<int32_t>(frame.size()));
    EXPECT_EQ(dec.luma(0, 0), adv_flat_value(2));
}

TEST(Vc1Driver, FieldPicturesOfInterlacedStreamsFail) {
    Bytes seq = vc1s::adv_sequence(32, 32);
    seq[5] |= 0x40;  // INTERLACE
    Bytes config = {0x25};
    vc1s::append(config, vc1s::unit(0x0F, seq));
    vc1s::append(config, vc1s::unit(0x0E, vc1s::entry_point()));
    Decoder dec(32, 32, LV_CODEC_WVC1, config);
    ASSERT_TRUE(dec.open);
    // Without a start code, a first byte of 0xC0 or more is a field pair.
    EXPECT_EQ(dec.decode({0xC5, 0x00, 0x11, 0x22, 0x00, 0x00, 0x01, 0x0C, 0x33}), -1);
    // FCM 10: an interlaced frame.
    EXPECT_EQ(dec.decode(vc1s::unit(0x0D, {0x80, 0x00, 0x00})), -1);
    // FCM 0, then a skipped picture: decoded.
    EXPECT_GT(dec.decode(vc1s::unit(0x0D, {0x78})), 0);
}

TEST(Vc1Driver, SkippedPictureCopiesTheReference) {
    Decoder dec(32, 32, LV_CODEC_WVC1, vc1s::adv_config(32, 32));
    ASSERT_TRUE(dec.open);
    Bytes frame = vc1s::adv_i_frame(32, 32, 9);
    ASSERT_GT(dec.decode(frame), 0);
    const Bytes skipped = vc1s::unit(0x0D, {0xF0});  // PTYPE 1111
    ASSERT_EQ(dec.decode(skipped), static_cast<int32_t>(skipped.size()));
    EXPECT_EQ(dec.luma(3, 3), adv_flat_value(9)) << "the I picture is handed out";
    ASSERT_EQ(dec.decode(frame), static_cast<int32_t>(frame.size()));
    EXPECT_EQ(dec.luma(3, 3), adv_flat_value(9)) << "the skipped picture equals it";
    // Borders included: the copy runs over whole lines.
    EXPECT_EQ(dec.plane(0)[-1], adv_flat_value(9));
}

TEST(Vc1Driver, SizeChangeInsideAnAccessUnit) {
    Decoder dec(64, 48, LV_CODEC_WVC1, vc1s::adv_config(64, 48));
    ASSERT_TRUE(dec.open);
    // A sequence header of 128 x 96 and an entry point without a size, then a picture of that size.
    Bytes au = vc1s::unit(0x0F, vc1s::adv_sequence(128, 96));
    vc1s::append(au, vc1s::unit(0x0E, vc1s::entry_point()));
    vc1s::append(au, vc1s::adv_i_frame(128, 96, 6));
    EXPECT_EQ(dec.decode(au), static_cast<int32_t>(vc1s::adv_i_frame(128, 96, 6).size()));
    EXPECT_EQ(dec.h->width, 128);
    EXPECT_EQ(dec.h->height, 96);
    EXPECT_EQ(dec.h->pitch, 192);
    Bytes next = vc1s::adv_i_frame(128, 96, -3);
    EXPECT_EQ(dec.decode(next), static_cast<int32_t>(next.size()));
    EXPECT_EQ(dec.luma(127, 95), adv_flat_value(6));
    // The entry point alone, with the size it already has, changes nothing.
    Bytes same = vc1s::unit(0x0E, vc1s::entry_point(128, 96));
    vc1s::append(same, next);
    EXPECT_EQ(dec.decode(same), static_cast<int32_t>(same.size()));
    EXPECT_EQ(dec.h->width, 128);
    EXPECT_EQ(dec.luma(0, 0), adv_flat_value(-3));
}

}  // namespace
