// The Advanced I-picture loop on two-macroblock pictures: which macroblock
// edges the conditional overlap smooths, and the MQUANT that a damaged
// MQDIFF leaves.
#include <gtest/gtest.h>

#include <string>

#include "LvVC1DecAPI.h"
#include "vc1_streams.h"

namespace {

using vc1s::Bytes;

int32_t dc_block_value(int32_t c0, int32_t y) {
    const int32_t row = (12 * c0 + 4) >> 3;
    return (12 * row + (y % 8 >= 4 ? 65 : 64)) >> 7;
}

int32_t clamp255(int32_t v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

struct MacroblockBits {
    int32_t dc;          // luma DC differential of block 0
    int32_t overflag;    // raw OVERFLAGS bit, -1 when not sent
    uint32_t mq = 0;     // MQUANT bits, mq_len of them (0: none)
    int32_t mq_len = 0;
};

// A 32 x 16 Advanced I picture of two DC-only macroblocks; condover -1 when
// the stream sends none (OVERLAP off or PQUANT 9 and up).
Bytes two_macroblock_picture(uint32_t pqindex, int32_t condover, bool dquant, const MacroblockBits (&mbs)[2]) {
    BitWriter w;
    w.put(0b110, 3);
    w.put(0, 1);
    w.put(pqindex, 5);
    if (pqindex < 9) w.put(0, 1);
    w.put(0, 1);  // ACPRED: row skip, one empty row
    put_code(w, VC1_CODE_BITPLANE_IMODE, 5);
    w.put(0, 1);
    if (condover == 0) w.put(0, 1);
    if (condover == 1) w.put(0b10, 2);
    if (condover == 2) {
        w.put(0b11, 2);
        w.put(0, 1);  // OVERFLAGS raw
        put_code(w, VC1_CODE_BITPLANE_IMODE, 0);
    }
    w.put(0, 3);  // TRANSACFRM, TRANSACFRM2, TRANSDCTAB
    if (dquant) {
        w.put(1, 1);     // DQUANTFRM
        w.put(3, 2);     // all macroblocks
        w.put(0, 1);     // DQBILEVEL 0: MQDIFF per macroblock
    }
    for (const MacroblockBits& mb : mbs) {
        put_code(w, VC1_CODE_CBPCY_I, 0);
        if (mb.overflag >= 0) w.put(static_cast<uint32_t>(mb.overflag), 1);
        if (mb.mq_len) w.put(mb.mq, mb.mq_len);
        for (int32_t k = 0; k < 6; k++) {
            const int32_t d = k == 0 ? mb.dc : 0;
            put_code(w, k < 4 ? VC1_CODE_DC_LOW_MOTION_LUMA : VC1_CODE_DC_LOW_MOTION_CHROMA, d < 0 ? -d : d);
            if (d) w.put(d < 0, 1);
        }
    }
    w.put(1, 1);
    return vc1s::unit(0x0D, w.bytes);
}

// Decodes the picture and returns its luma plane (32 x 16, pitch 96).
std::vector<uint8_t> decode_luma(const Bytes& config, const Bytes& picture) {
    LvVC1DecHandle* h = LvVC1DecInit(32, 16, LV_CODEC_WVC1);
    std::vector<uint8_t> out;
    if (LvVC1DecConfig(h, config.data(), static_cast<int32_t>(config.size())) == 0 &&
        LvVC1DecDecode(h, picture.data(), static_cast<int32_t>(picture.size())) > 0 &&
        LvVC1DecDecode(h, picture.data(), static_cast<int32_t>(picture.size())) > 0) {
        uint8_t *y = nullptr, *u = nullptr, *v = nullptr;
        LvVC1DecGetFrame(h, &y, &u, &v);
        if (y)
            for (int32_t r = 0; r < 16; r++) out.insert(out.end(), y + r * h->pitch, y + r * h->pitch + 32);
    }
    LvVC1DecClose(h);
    return out;
}

TEST(Vc1IntraLoop, ConditionalOverlapSmoothsTheLeftEdgeOfFlaggedMacroblocks) {
    struct Case {
        const char* what;
        int32_t condover;
        int32_t flag0, flag1;
        bool smoothed;
    } cases[] = {
        {"CONDOVER 0", 0, -1, -1, false},
        {"CONDOVER 1", 1, -1, -1, true},
        {"flags 0 1: the right macroblock smooths its left edge", 2, 0, 1, true},
        {"flags 1 0: the left one never reaches its right edge", 2, 1, 0, false},
    };
    const int32_t d0 = -10, d1 = 25;
    for (const Case& c : cases) {
        const MacroblockBits mbs[2] = {{d0, c.flag0}, {d1, c.flag1}};
        const std::vector<uint8_t> y = decode_luma(vc1s::adv_config(32, 16, 1), two_macroblock_picture(8, c.condover, false, mbs));
        ASSERT_EQ(y.size(), 32u * 16) << c.what;
        // Rows 6..9 also take the smoothing across the inner horizontal edge.
        for (int32_t r : {0, 1, 2, 3, 4, 5, 10, 11, 12, 13, 14, 15}) {
            const int32_t left = 128 + dc_block_value(10 * d0, r), right = 128 + dc_block_value(10 * (d0 + d1), r);
            int32_t a = left, b = left, cc = right, d = right;
            if (c.smoothed) {
                const int32_t rnd = 1 - (r & 1);
                const int32_t d1v = (a - d + 3 + rnd) >> 3, d2v = (a - d + b - cc + 4 - rnd) >> 3;
                a = (a - d1v) & 255;
                d = (d + d1v) & 255;
                b = clamp255(b - d2v);
                cc = clamp255(cc + d2v);
            }
            EXPECT_EQ(y[r * 32 + 14], a) << c.what << " row " << r;
            EXPECT_EQ(y[r * 32 + 15], b) << c.what << " row " << r;
            EXPECT_EQ(y[r * 32 + 16], cc) << c.what << " row " << r;
            EXPECT_EQ(y[r * 32 + 17], d) << c.what << " row " << r;
            EXPECT_EQ(y[r * 32 + 0], left) << c.what << " row " << r;
            EXPECT_EQ(y[r * 32 + 31], right) << c.what << " row " << r;
        }
    }
}

TEST(Vc1IntraLoop, MquantAboveTheTablesIsClamped) {
    // PQUANT 31 and per-macroblock MQDIFF: 6 gives 37, which the loop keeps at
    // 31, so both macroblocks share a quantiser and the DC predicts unscaled.
    const Bytes config = vc1s::adv_config(32, 16, 0, 1);
    const MacroblockBits same[2] = {{5, -1, 0, 3}, {0, -1, 0, 3}};          // MQDIFF 0 twice
    const MacroblockBits absolute[2] = {{5, -1, 0, 3}, {0, -1, 0xFF, 8}};   // escape, ABSMQ 31
    const MacroblockBits too_high[2] = {{5, -1, 0, 3}, {0, -1, 6, 3}};      // MQDIFF 6: 37
    const std::vector<uint8_t> a = decode_luma(config, two_macroblock_picture(31, -1, true, same));
    const std::vector<uint8_t> b = decode_luma(config, two_macroblock_picture(31, -1, true, absolute));
    const std::vector<uint8_t> c = decode_luma(config, two_macroblock_picture(31, -1, true, too_high));
    ASSERT_EQ(a.size(), 32u * 16);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, c);
    // Flat: both macroblocks at level 5 with DC step 21.
    EXPECT_EQ(a[0], 128 + dc_block_value(21 * 5, 0));
    EXPECT_EQ(a[31], a[0]);
    // ABSMQ 0 would give a DC step of 0; it is kept at 1 like ABSMQ 1.
    const MacroblockBits zero[2] = {{5, -1, 0xF8, 8}, {3, -1, 0xF8, 8}};  // ABSMQ 0 twice
    const MacroblockBits one[2] = {{5, -1, 0xF9, 8}, {3, -1, 0xF9, 8}};   // ABSMQ 1 twice
    const std::vector<uint8_t> z = decode_luma(config, two_macroblock_picture(31, -1, true, zero));
    ASSERT_EQ(z.size(), 32u * 16);
    EXPECT_EQ(z, decode_luma(config, two_macroblock_picture(31, -1, true, one)));
    // A real quantiser change does rescale: MQDIFF 0 then ABSMQ 16.
    const MacroblockBits lower[2] = {{5, -1, 0, 3}, {0, -1, 0xF0, 8}};
    const std::vector<uint8_t> d = decode_luma(config, two_macroblock_picture(31, -1, true, lower));
    ASSERT_EQ(d.size(), 32u * 16);
    EXPECT_NE(d[31], a[31]);
}

}  // namespace
