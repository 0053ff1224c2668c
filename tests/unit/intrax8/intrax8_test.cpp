// IntraX8 with synthetic code tables (test data only): flat first blocks
// and their DC levels, orientation-free propagation, and the edge filter.
#include <gtest/gtest.h>

#include <cstring>

#include "captured_log.h"
#include "wmv_fixture.h"
#include "wmv/intrax8.h"

namespace {
// Every table a fixed-length code: DC 6 bits, AC 7 bits, orientation 4 bits.
struct SyntheticX8 {
    FixedCodes dc{34, 6, 9};
    FixedCodes ac{77, 7, 9};
    FixedCodes orient{12, 4, 7};
    IntraX8Codes codes{};
    SyntheticX8() {
        for (auto& q : codes.ac)
            for (auto& m : q)
                for (auto& t : m) t = ac.table.entries;
        for (auto& q : codes.dc)
            for (auto& t : q) t = dc.table.entries;
        for (auto& t : codes.orient) t = orient.table.entries;
    }
};

std::vector<uint8_t> x8_config() { return wmv2_config_bits(100, 0b000100, 0); }  // IntraX8 allowed, no loop filter

// The header of an IntraX8 I picture at quantiser 8.
void put_x8_picture_header(BitWriter* bw) {
    bw->put(0, 1);  // I
    bw->put(0, 7);
    bw->put(8, 5);
    bw->put(1, 1);  // IntraX8
    bw->put(0, 1);  // no quant matrix
}

// A 32x16 IntraX8 picture at quantiser 8 whose first luma block has the
// given DC symbol (and extra bits); every other block is a final DC of 0.
std::vector<uint8_t> x8_picture(uint32_t first_symbol, int extra_bits, uint32_t extra) {
    BitWriter bw;
    put_x8_picture_header(&bw);
    const uint32_t final0 = 17;
    // Row 0: block 0 (DC mode 1, table chosen), blocks 1..3 (mode 0, chosen once).
    bw.put(0, 3);
    bw.put(first_symbol, 6);
    bw.put(extra, extra_bits);
    bw.put(0, 3);
    for (int i = 0; i < 3; i++) bw.put(final0, 6);
    // Row 1: blocks 0, 1, then the chroma of macroblock 0 (mode 2, chosen).
    bw.put(final0, 6);
    bw.put(final0, 6);
    bw.put(0, 3);
    bw.put(final0, 6);
    bw.put(final0, 6);
    bw.put(final0, 6);
    bw.put(final0, 6);
    bw.put(final0, 6);
    bw.put(final0, 6);
    bw.put(0, 32);
    return bw.bytes;
}
}  // namespace

TEST(IntraX8Picture, FirstBlockLevelSpreadsOverFlatPicture) {
    struct Case {
        uint32_t symbol;
        int extra_bits;
        uint32_t extra;
        int luma;
    };
    const Case cases[] = {
        {17, 0, 0, 128},  // final, level 0: the flat prediction alone
        {18, 1, 0, 129},  // level +1 joins the flat fill
        {18, 1, 1, 127},  // level -1
        {19, 1, 0, 130},  // level 2: DC 16 through the inverse transform
        {19, 1, 1, 126},
    };
    for (const Case& k : cases) {
        SyntheticX8 syn;
        WmvCodec c(2, 32, 16, x8_config());
        ASSERT_EQ(0, c.open_result);
        c.wmv2()->x8.codes = &syn.codes;
        int32_t got = 0;
        ASSERT_GT(c.decode(x8_picture(k.symbol, k.extra_bits, k.extra), &got), 0);
        ASSERT_EQ(1, got);
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 32; x++) ASSERT_EQ(k.luma, c.luma(x, y)) << k.symbol << " at " << x << "," << y;
        EXPECT_EQ(128, c.chroma(1, 3, 3));
        EXPECT_EQ(128, c.chroma(2, 12, 5));
    }
}

// A block that cannot be read leaves the rest of the picture stale: the
// picture is refused with one log line, and the next one decodes.
TEST(IntraX8Picture, DamagedBlockLeavesThePictureUndecoded) {
    SyntheticX8 syn;
    WmvCodec c(2, 32, 16, x8_config());
    c.wmv2()->x8.codes = &syn.codes;
    BitWriter bw;
    put_x8_picture_header(&bw);
    bw.put(0, 3);
    bw.put(17, 6);  // block 0: final DC of 0
    bw.put(0, 3);
    bw.put(40, 6);  // block 1: no DC code 40 in the table
    bw.put(0, 16);
    int32_t got = 0;
    {
        CapturedLog log;
        EXPECT_EQ(-1, c.decode(bw.bytes, &got));
        EXPECT_EQ(0, got);
        EXPECT_EQ(1, log.count("WMV2 IntraX8 picture not decoded: macroblock 0,0 cannot be read"));
        EXPECT_EQ(1, log.count("not decoded"));
    }
    EXPECT_GT(c.decode(x8_picture(17, 0, 0), &got), 0);
    EXPECT_EQ(1, got);
}

TEST(IntraX8Filter, EdgeCases) {
    struct Case {
        int quant;
        uint8_t in[10], out[10];  // samples -5..4 across the edge
    };
    const Case cases[] = {
        // Smooth area with a small step: the strong smoothing.
        {8, {10, 10, 10, 10, 10, 20, 20, 20, 20, 20}, {10, 10, 10, 11, 13, 18, 19, 20, 20, 20}},
        // A real edge is left alone.
        {8, {10, 10, 10, 10, 10, 60, 60, 60, 60, 60}, {10, 10, 10, 10, 10, 60, 60, 60, 60, 60}},
        // Texture: the two samples beside the edge move towards each other.
        {8, {10, 14, 10, 14, 10, 20, 16, 20, 16, 20}, {10, 14, 10, 14, 11, 19, 16, 20, 16, 20}},
        // The same at quantiser 1: nothing changes.
        {1, {10, 14, 10, 14, 10, 20, 16, 20, 16, 20}, {10, 14, 10, 14, 10, 20, 16, 20, 16, 20}},
    };
    for (const Case& k : cases) {
        for (bool vertical : {false, true}) {
            uint8_t buf[16 * 16];
            std::memset(buf, 0, sizeof buf);
            const int across = vertical ? 16 : 1, along = vertical ? 1 : 16;
            uint8_t* edge = buf + 5 * across + 4 * along;
            for (int l = 0; l < 8; l++)
                for (int i = 0; i < 10; i++) edge[l * along + (i - 5) * across] = k.in[i];
            intrax8_deblock_edge(edge, across, along, k.quant);
            for (int l = 0; l < 8; l++)
                for (int i = 0; i < 10; i++)
                    ASSERT_EQ(k.out[i], edge[l * along + (i - 5) * across]) << k.quant << " " << vertical << " " << i;
        }
    }
}

TEST(IntraX8Kernels, FlatEdgesPredictFlatBlocks) {
    PixelOps ops;
    pixel_ops_setup(&ops, nullptr);
    uint8_t e[41];
    std::memset(e, 90, sizeof e);
    for (int o = 0; o < 12; o++) {
        uint8_t dst[8 * 8] = {};
        ASSERT_NE(nullptr, ops.intrax8_ops[o]);
        ops.intrax8_ops[o](e, dst, 8);
        for (int i = 0; i < 64; i++) ASSERT_NEAR(90, dst[i], o == 0 ? 1 : 0) << "orientation " << o;
    }
}

// One AC coefficient after a DC of 2 in the first block: orientation 0 uses
// the inter scan, whose position 1 is the first vertical frequency, so the
// rows differ and each row is flat.
TEST(IntraX8Picture, AcCoefficientFollowsTheOrientationScan) {
    for (uint32_t sign : {0u, 1u}) {
        SyntheticX8 syn;
        WmvCodec c(2, 16, 16, x8_config());
        c.wmv2()->x8.codes = &syn.codes;
        BitWriter bw;
        put_x8_picture_header(&bw);
        bw.put(0, 3);
        bw.put(19 - 17, 6);  // not final: level 2, AC follows
        bw.put(0, 1);
        bw.put(0, 3);   // AC table of mode 2
        bw.put(23, 7);  // final, run 0, level 1
        bw.put(sign, 1);
        // The other luma blocks and the chroma: final DCs of 0, with the DC
        // tables of modes 0 and 2 chosen where first used.
        bw.put(17, 6);
        bw.put(17, 6);
        bw.put(0, 3);
        bw.put(17, 6);
        bw.put(0, 3);
        bw.put(17, 6);
        bw.put(17, 6);
        bw.put(0, 32);
        int32_t got = 0;
        ASSERT_GT(c.decode(bw.bytes, &got), 0);
        ASSERT_EQ(1, got);
        int sum = 0;
        for (int y = 0; y < 8; y++) {
            for (int x = 1; x < 8; x++) ASSERT_EQ(c.luma(0, y), c.luma(x, y)) << y;
            sum += c.luma(0, y);
        }
        EXPECT_NEAR(130 * 8, sum, 8);
        if (sign) {
            EXPECT_LT(c.luma(0, 0), c.luma(0, 7));
        } else {
            EXPECT_GT(c.luma(0, 0), c.luma(0, 7));
        }
    }
}
