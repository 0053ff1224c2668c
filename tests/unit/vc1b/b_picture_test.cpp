// B pictures through the library API on hand-built streams: two flat
// reference pictures, then a B picture whose macroblocks are skipped, so the
// direct/skip flags, the vector type, BFRACTION and the averaging decide
// every sample. Also display order, B pictures without a forward reference,
// B pictures of Main profile streams and the bits each picture consumes.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "../vc1/vc1_streams.h"
#include "LvVC1DecAPI.h"
#include "api/decoder_instance.h"

namespace {

using vc1s::Bytes;

constexpr int32_t kW = 48, kH = 32, kMbW = 3, kMbH = 2;

struct Decoder {
    LvVC1DecHandle* h = nullptr;
    bool open = false;
    Decoder(int32_t kind, const Bytes& config) {
        h = LvVC1DecInit(kW, kH, kind);
        open = h && LvVC1DecConfig(h, config.data(), static_cast<int32_t>(config.size())) == 0;
    }
    ~Decoder() { LvVC1DecClose(h); }
    int32_t decode(const Bytes& unit) { return LvVC1DecDecode(h, unit.data(), static_cast<int32_t>(unit.size())); }
    int32_t handed_out() const { return h->instance->context->frame_count; }
    int32_t sample(int32_t plane, int32_t x, int32_t y) const {
        uint8_t* p[3] = {nullptr, nullptr, nullptr};
        LvVC1DecGetFrame(h, &p[0], &p[1], &p[2]);
        const int32_t pitch = plane ? h->pitch / 2 : h->pitch;
        return p[plane] ? p[plane][y * pitch + x] : -1;
    }
    const Vc1DecoderState* state() const { return static_cast<const Vc1DecoderState*>(h->instance->context->priv); }
};

// Sample of a DC-only block of coefficient c0 at block row y % 8.
int32_t dc_block_value(int32_t c0, int32_t y) {
    const int32_t row = (12 * c0 + 4) >> 3;
    return (12 * row + (y % 8 >= 4 ? 65 : 64)) >> 7;
}
int32_t adv_luma(int32_t d, int32_t y) { return 128 + dc_block_value(10 * d, y); }
int32_t main_luma(int32_t d, int32_t y) { return dc_block_value(10 * (102 + d), y); }

// Every macroblock's flag set: INVERT with row skip and no row coded.
void put_all_ones_plane(BitWriter& w) {
    w.put(1, 1);
    put_code(w, VC1_CODE_BITPLANE_IMODE, 5);
    for (int32_t y = 0; y < kMbH; y++) w.put(0, 1);
}
void put_raw_plane(BitWriter& w) {
    w.put(0, 1);
    put_code(w, VC1_CODE_BITPLANE_IMODE, 0);
}

// What one macroblock of the test B pictures sends.
struct BMb {
    int32_t direct, skipped;
    uint32_t type_code;  // the 0 / 10 / 11 code, sent when not direct
    int32_t type_len;
};

// The B-tool part of the header (from MVMODE on), then the macroblock layer
// that put_mb writes for each macroblock; planes == true sends the flags as
// all-ones bitplanes, else raw.
using MbWriter = std::function<void(BitWriter&, int32_t)>;
void put_b_tools_and_macroblocks(BitWriter& w, bool planes, const MbWriter& put_mb) {
    w.put(1, 1);  // MVMODE: one vector, quarter sample
    if (planes) {
        put_all_ones_plane(w);  // DIRECTMB
        put_all_ones_plane(w);  // SKIPMB
    } else {
        put_raw_plane(w);
        put_raw_plane(w);
    }
    w.put(0, 2);  // MVTAB
    w.put(0, 2);  // CBPTAB
    w.put(0, 1);  // TRANSACFRM
    w.put(0, 1);  // TRANSDCTAB
    for (int32_t i = 0; i < kMbW * kMbH; i++) put_mb(w, i);
}

// Macroblocks that repeat the pattern of mbs, skipped or direct only.
MbWriter skipped_macroblocks(bool planes, const std::vector<BMb>& mbs) {
    return [planes, mbs](BitWriter& w, int32_t i) {
        const BMb& m = mbs[static_cast<size_t>(i) % mbs.size()];
        if (!planes) {
            w.put(static_cast<uint32_t>(m.direct), 1);
            w.put(static_cast<uint32_t>(m.skipped), 1);
        }
        if (!m.direct) w.put(m.type_code, m.type_len);
    };
}

// An Advanced B picture (frame unit); the bit count before the closing 1 in *bits.
Bytes adv_b_frame(uint32_t bfraction_code, int32_t code_len, bool planes, const MbWriter& put_mb,
                  int32_t* bits = nullptr) {
    BitWriter w;
    w.put(0b10, 2);  // PTYPE B
    w.put(0, 1);     // RNDCTRL
    w.put(bfraction_code, code_len);
    w.put(8, 5);  // PQINDEX
    w.put(0, 1);  // HALFQP
    put_b_tools_and_macroblocks(w, planes, put_mb);
    if (bits) *bits = w.bits;
    w.put(1, 1);
    return vc1s::unit(0x0D, w.bytes);
}

// A Main profile B picture of a stream with MAXBFRAMES > 0.
Bytes main_b_picture(uint32_t bfraction_code, int32_t code_len, bool planes, const std::vector<BMb>& mbs) {
    BitWriter w;
    w.put(0, 2);     // FRMCNT
    w.put(0b00, 2);  // PTYPE B
    w.put(bfraction_code, code_len);
    w.put(8, 5);  // PQINDEX
    w.put(0, 1);  // HALFQP
    put_b_tools_and_macroblocks(w, planes, skipped_macroblocks(planes, mbs));
    w.put(0, 8);
    return w.bytes;
}

const BMb kDirectSkipped = {1, 1, 0, 0};
const BMb kSkippedCode0 = {0, 1, 0b0, 1};
const BMb kSkippedCode10 = {0, 1, 0b10, 2};
const BMb kSkippedCode11 = {0, 1, 0b11, 2};

enum Expect { FORWARD, BACKWARD, AVERAGE };

// One B macroblock coded under a BFRACTION code, and which reference its
// prediction must come from.
struct ReferenceCase {
    const char* what;
    uint32_t bfraction;
    int32_t len;
    bool planes;
    BMb mb;
    Expect expect;
};

TEST(Vc1BPicture, FlagsTypeCodesAndFractionChooseTheReference) {
    const ReferenceCase cases[] = {
        {"direct and skipped from bitplanes", 0b000, 3, true, kDirectSkipped, AVERAGE},
        {"direct and skipped, raw bits", 0b000, 3, false, kDirectSkipped, AVERAGE},
        {"code 0, BFRACTION 128: backward", 0b000, 3, false, kSkippedCode0, BACKWARD},
        {"code 0, BFRACTION 85: forward", 0b001, 3, false, kSkippedCode0, FORWARD},
        {"code 0, BFRACTION 43 (7 bits): forward", 0b1110010, 7, false, kSkippedCode0, FORWARD},
        {"code 10, BFRACTION 43: backward", 0b1110010, 7, false, kSkippedCode10, BACKWARD},
        {"code 10, BFRACTION 224 (last 7-bit code): forward", 0b1111101, 7, false, kSkippedCode10, FORWARD},
        {"code 11: interpolated", 0b1110000, 7, false, kSkippedCode11, AVERAGE},
    };
    for (const ReferenceCase& c : cases) {
        Decoder dec(LV_CODEC_WVC1, vc1s::adv_config(kW, kH));
        ASSERT_TRUE(dec.open);
        const Bytes first = vc1s::adv_i_frame(kW, kH, 10), second = vc1s::adv_i_frame(kW, kH, -12);
        ASSERT_GT(dec.decode(first), 0);
        ASSERT_GT(dec.decode(second), 0);
        int32_t bits = 0;
        const Bytes b = adv_b_frame(c.bfraction, c.len, c.planes, skipped_macroblocks(c.planes, {c.mb}), &bits);
        ASSERT_EQ(dec.decode(b), static_cast<int32_t>(b.size())) << c.what;
        EXPECT_EQ(dec.handed_out(), 2) << c.what << ": the B picture leaves at once";
        EXPECT_EQ(bitreader_bits_read(&dec.state()->s.gb), bits) << c.what << ": bits consumed";
        for (int32_t y : {0, 5, 20, 31}) {
            const int32_t f = adv_luma(10, y), r = adv_luma(-12, y);
            const int32_t want = c.expect == FORWARD ? f : (c.expect == BACKWARD ? r : (f + r + 1) >> 1);
            EXPECT_EQ(dec.sample(0, 3, y), want) << c.what << " row " << y;
            EXPECT_EQ(dec.sample(0, 47, y), want) << c.what << " row " << y;
        }
        EXPECT_EQ(dec.sample(1, 7, 7), 128) << c.what;
    }
}

TEST(Vc1BPicture, MacroblocksChooseTheirOwnDirection) {
    // Forward, backward, interpolated, repeating over the 3 x 2 macroblocks.
    Decoder dec(LV_CODEC_WVC1, vc1s::adv_config(kW, kH));
    ASSERT_TRUE(dec.open);
    ASSERT_GT(dec.decode(vc1s::adv_i_frame(kW, kH, 20)), 0);
    ASSERT_GT(dec.decode(vc1s::adv_i_frame(kW, kH, -20)), 0);
    const Bytes b = adv_b_frame(0b001, 3, false, skipped_macroblocks(false, {kSkippedCode0, kSkippedCode10, kDirectSkipped}));
    ASSERT_GT(dec.decode(b), 0);
    for (int32_t mb = 0; mb < kMbW * kMbH; mb++) {
        const int32_t x = 16 * (mb % kMbW) + 8, y = 16 * (mb / kMbW) + 2;
        const int32_t f = adv_luma(20, y), r = adv_luma(-20, y);
        const int32_t want[3] = {f, r, (f + r + 1) >> 1};
        EXPECT_EQ(dec.sample(0, x, y), want[mb % 3]) << "macroblock " << mb;
    }
}

TEST(Vc1BPicture, InterpolatedMacroblockEndsAfterASecondDifferentialWithoutCoefficients) {
    // Not direct, not skipped: a first MVDATA that announces coefficients
    // (zero differential), type 11, then a second MVDATA without them (one
    // quarter sample right): nothing else follows in the macroblock.
    Decoder dec(LV_CODEC_WVC1, vc1s::adv_config(kW, kH));
    ASSERT_TRUE(dec.open);
    ASSERT_GT(dec.decode(vc1s::adv_i_frame(kW, kH, 9)), 0);
    ASSERT_GT(dec.decode(vc1s::adv_i_frame(kW, kH, -3)), 0);
    int32_t bits = 0;
    const Bytes b = adv_b_frame(
        0b000, 3, false,
        [](BitWriter& w, int32_t) {
            w.put(0, 2);                         // neither direct nor skipped
            put_code(w, VC1_CODE_MVDIFF_0, 36);  // index 37: coefficients, zero differential
            w.put(0b11, 2);                      // interpolated
            put_code(w, VC1_CODE_MVDIFF_0, 0);   // index 1: two bits of x, none of y
            w.put(0b10, 2);                      // x = 1 + (2 >> 1) = 2 quarter samples
        },
        &bits);
    ASSERT_EQ(dec.decode(b), static_cast<int32_t>(b.size()));
    EXPECT_EQ(bitreader_bits_read(&dec.state()->s.gb), bits);
    for (int32_t y : {3, 12, 28}) {
        const int32_t want = (adv_luma(9, y) + adv_luma(-3, y) + 1) >> 1;
        EXPECT_EQ(dec.sample(0, 24, y), want) << "row " << y;
    }
}

TEST(Vc1BPicture, DisplayOrderAroundBPictures) {
    // Decode order I0 I1 B I2: I0 leaves with I1, B at once, I1 with I2.
    Decoder dec(LV_CODEC_WVC1, vc1s::adv_config(kW, kH));
    ASSERT_TRUE(dec.open);
    struct Step {
        Bytes unit;
        int32_t handed_out, luma;
    } steps[] = {
        {vc1s::adv_i_frame(kW, kH, 4), 0, -1},
        {vc1s::adv_i_frame(kW, kH, 8), 1, adv_luma(4, 0)},
        {adv_b_frame(0b000, 3, true, skipped_macroblocks(true, {kDirectSkipped})), 2, (adv_luma(4, 0) + adv_luma(8, 0) + 1) >> 1},
        {vc1s::adv_i_frame(kW, kH, 12), 3, adv_luma(8, 0)},
    };
    int32_t i = 0;
    for (const Step& s : steps) {
        ASSERT_EQ(dec.decode(s.unit), static_cast<int32_t>(s.unit.size())) << "unit " << i;
        EXPECT_EQ(dec.handed_out(), s.handed_out) << "unit " << i;
        EXPECT_EQ(dec.sample(0, 0, 0), s.luma) << "unit " << i;
        i++;
    }
}

TEST(Vc1BPicture, BPictureWithoutForwardReferenceFails) {
    Decoder dec(LV_CODEC_WVC1, vc1s::adv_config(kW, kH));
    ASSERT_TRUE(dec.open);
    const Bytes b = adv_b_frame(0b000, 3, true, skipped_macroblocks(true, {kDirectSkipped}));
    EXPECT_EQ(dec.decode(b), -1) << "before any picture";
    ASSERT_GT(dec.decode(vc1s::adv_i_frame(kW, kH, 4)), 0);
    EXPECT_EQ(dec.decode(b), -1) << "after one reference only";
    ASSERT_GT(dec.decode(vc1s::adv_i_frame(kW, kH, 6)), 0);
    EXPECT_EQ(dec.decode(b), static_cast<int32_t>(b.size()));
    EXPECT_EQ(dec.sample(0, 0, 0), (adv_luma(4, 0) + adv_luma(6, 0) + 1) >> 1);
    EXPECT_EQ(dec.handed_out(), 2);
}

TEST(Vc1BPicture, MainProfileWithBFrames) {
    // MAXBFRAMES 2: two-bit I code, not low delay, and a B picture between.
    Decoder dec(LV_CODEC_WMV3, vc1s::main_sequence(2));
    ASSERT_TRUE(dec.open);
    const Bytes i0 = vc1s::main_i_picture(kW, kH, 5, 8, false, 0, 2);
    const Bytes i1 = vc1s::main_i_picture(kW, kH, -7, 8, false, 0, 2);
    ASSERT_EQ(dec.decode(i0), static_cast<int32_t>(i0.size()));
    EXPECT_EQ(dec.handed_out(), 0) << "one-picture delay";
    ASSERT_EQ(dec.decode(i1), static_cast<int32_t>(i1.size()));
    EXPECT_EQ(dec.sample(0, 0, 0), main_luma(5, 0));
    const ReferenceCase cases[] = {
        {"direct and skipped", 0b100, 3, true, kDirectSkipped, AVERAGE},
        {"code 0, BFRACTION 64: forward", 0b011, 3, false, kSkippedCode0, FORWARD},
        {"code 0, BFRACTION 192: backward", 0b100, 3, false, kSkippedCode0, BACKWARD},
    };
    int32_t out = 1;
    for (const ReferenceCase& c : cases) {
        const Bytes b = main_b_picture(c.bfraction, c.len, c.planes, {c.mb});
        ASSERT_EQ(dec.decode(b), static_cast<int32_t>(b.size())) << c.what;
        EXPECT_EQ(dec.handed_out(), ++out) << c.what;
        for (int32_t y : {1, 6, 30}) {
            const int32_t f = main_luma(5, y), r = main_luma(-7, y);
            const int32_t want = c.expect == FORWARD ? f : (c.expect == BACKWARD ? r : (f + r + 1) >> 1);
            EXPECT_EQ(dec.sample(0, 40, y), want) << c.what << " row " << y;
        }
    }
}

}  // namespace
