// Bitplanes: every mode against a small encoder that follows the coding
// rules, the tile layouts at awkward sizes, INVERT and the raw mode.
#include <gtest/gtest.h>

#include <string>

#include "vc1_fixture.h"

namespace {

// Encodes known planes bit by bit, decodes them with vc1_decode_bitplane and compares elements,
// return value and bits consumed. The enum values serve both as symbols for the mode code and in
// the expected result, mode * 2 + INVERT. encode writes the INVERT bit, the mode and then the
// payload, going through diff_residual for the differential modes and the two skip writers for
// whole planes or for the edges that tiles leave over. The later tests write their bits by hand,
// so they check layouts without relying on encode. Decoded planes have a stride of width + 1,
// which leaves a spare column.
enum { RAW = 0, NORM2, DIFF2, NORM6, DIFF6, ROWSKIP, COLSKIP };

using Plane = std::vector<std::vector<uint8_t>>;  // [y][x]

Plane pattern(int32_t w, int32_t h, uint32_t seed) {
    Plane p(h, std::vector<uint8_t>(w));
    // The same seed gives the same plane on each run, so a failing case can be repeated from its
    // trace.
    uint32_t x = seed * 2654435761u + 7;
    for (auto& row : p)
        for (auto& e : row) {
            x = x * 1103515245u + 12345u;
            // Bit 20 is used because the low bits of such a generator repeat quickly; bit 0 merely
            // alternates.
            e = (x >> 20) & 1;
        }
    return p;
}

// Bounds are half open. Each row costs one flag bit, and its elements follow only if one of them
// is set: 0000 becomes 0, and 1010 becomes 1 1010.
void put_rowskip(BitWriter& bw, const Plane& r, int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
    for (int32_t y = y0; y < y1; y++) {
        bool any = false;
        for (int32_t x = x0; x < x1; x++) any |= r[y][x] != 0;
        bw.put(any, 1);
        if (any)
            for (int32_t x = x0; x < x1; x++) bw.put(r[y][x], 1);
    }
}

// The same scheme turned on its side: one flag per column, then its elements from top to bottom. A
// column 1, 0, 1 becomes 1 101.
void put_colskip(BitWriter& bw, const Plane& r, int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
    for (int32_t x = x0; x < x1; x++) {
        bool any = false;
        for (int32_t y = y0; y < y1; y++) any |= r[y][x] != 0;
        bw.put(any, 1);
        if (any)
            for (int32_t y = y0; y < y1; y++) bw.put(r[y][x], 1);
    }
}

// The residual that the differential modes send for plane p.
Plane diff_residual(const Plane& p, int32_t invert) {
    const int32_t h = static_cast<int32_t>(p.size()), w = static_cast<int32_t>(p[0].size());
    Plane r = p;
    for (int32_t y = 0; y < h; y++)
        for (int32_t x = 0; x < w; x++) {
            int32_t pred;
            // The predictors read p, not r, because the decoder works from elements it has already
            // rebuilt. Away from the top and left edges, a neighbour above and one to the left
            // that differ give INVERT as the prediction: with above 1, left 0 and INVERT 1, an
            // element of 1 leaves a residual of 0.
            if (y == 0) pred = x == 0 ? invert : p[0][x - 1];
            else if (x == 0) pred = p[y - 1][0];
            else pred = p[y - 1][x] == p[y][x - 1] ? p[y][x - 1] : invert;
            r[y][x] = static_cast<uint8_t>(p[y][x] ^ pred);
        }
    return r;
}

// Encodes plane p in the given mode; INVERT planes are sent inverted.
BitWriter encode(const Plane& p, int32_t mode, int32_t invert) {
    const int32_t h = static_cast<int32_t>(p.size()), w = static_cast<int32_t>(p[0].size());
    BitWriter bw;
    bw.put(invert, 1);
    EXPECT_TRUE(put_code(bw, VC1_CODE_BITPLANE_IMODE, mode));
    Plane r = p;
    // The differential modes use INVERT inside the prediction, so their residual must not be
    // flipped as well; the other modes flip the plane itself.
    if (mode == DIFF2 || mode == DIFF6) {
        r = diff_residual(p, invert);
    } else if (invert) {
        for (auto& row : r)
            for (auto& e : row) e ^= 1;
    }
    if (mode == NORM2 || mode == DIFF2) {
        std::vector<uint8_t> flat;
        for (auto& row : r) flat.insert(flat.end(), row.begin(), row.end());
        size_t i = 0;
        // An odd number of elements sends the first as a plain bit so that the rest pair up: 25
        // elements make one bit and 12 pairs. In a pair the first element weighs 1 and the second
        // 2.
        if (flat.size() & 1) bw.put(flat[i++], 1);
        for (; i < flat.size(); i += 2) EXPECT_TRUE(put_code(bw, VC1_CODE_BITPLANE_NORM2, flat[i] + 2 * flat[i + 1]));
    } else if (mode == NORM6 || mode == DIFF6) {
        // Tiles two wide and three high are used only when the height divides by 3 and the width
        // does not. So 5x3 and 2x9 come here, while 3x3 and 5x5 take the other branch.
        if (h % 3 == 0 && w % 3 != 0) {
            for (int32_t y = 0; y < h; y += 3)
                for (int32_t x = w & 1; x < w; x += 2) {
                    int32_t k = 0;
                    // Bits run row by row through the tile, two to a row: j = 3 is row 1, column
                    // 1, with weight 8.
                    for (int32_t j = 0; j < 6; j++) k |= r[y + j / 2][x + j % 2] << j;
                    EXPECT_TRUE(put_code(bw, VC1_CODE_BITPLANE_NORM6, k));
                }
            if (w & 1) put_colskip(bw, r, 0, 1, 0, h);
        } else {
            const int32_t x0 = w % 3;
            for (int32_t y = h & 1; y < h; y += 2)
                for (int32_t x = x0; x < w; x += 3) {
                    int32_t k = 0;
                    // Here three bits make a row, so j = 3 is row 1, column 0.
                    for (int32_t j = 0; j < 6; j++) k |= r[y + j / 3][x + j % 3] << j;
                    EXPECT_TRUE(put_code(bw, VC1_CODE_BITPLANE_NORM6, k));
                }
            // The order is fixed: tiles, then the left columns at full height, then the top row
            // without those columns. For 5x5 that is columns 0 and 1, then row 0 from column 2. At
            // 1x1 no tile fits, the column carries the element, and the empty row still writes its
            // 0 flag.
            if (x0) put_colskip(bw, r, 0, x0, 0, h);
            if (h & 1) put_rowskip(bw, r, x0, w, 0, 1);
        }
    } else if (mode == ROWSKIP) {
        put_rowskip(bw, r, 0, w, 0, h);
    } else if (mode == COLSKIP) {
        put_colskip(bw, r, 0, w, 0, h);
    }
    bw.put(0x5, 3);  // marker: the decoder must stop right before it
    return bw;
}

TEST(Vc1Bitplane, EveryModeDecodesWhatWasCoded) {
    struct Size {
        int32_t w, h;
    } sizes[] = {{5, 3}, {3, 3}, {4, 2}, {5, 5}, {1, 1}, {6, 4}, {7, 6}, {2, 9}, {11, 9}, {40, 23}, {3, 31}};
    for (const Size& sz : sizes)
        for (int32_t mode : {NORM2, DIFF2, NORM6, DIFF6, ROWSKIP, COLSKIP})
            for (int32_t invert : {0, 1})
                for (uint32_t seed : {1u, 2u}) {
                    SCOPED_TRACE(std::to_string(sz.w) + "x" + std::to_string(sz.h) + " mode " + std::to_string(mode) +
                                 " invert " + std::to_string(invert) + " seed " + std::to_string(seed));
                    Vc1Fixture fx(sz.w, sz.h);
                    const Plane p = pattern(sz.w, sz.h, seed);
                    BitWriter bw = encode(p, mode, invert);
                    BitReader* gb = fx.read(bw);
                    // Starts at a value other than 0 or 1, so the check below proves that the
                    // decoder cleared it.
                    int32_t raw = 5;
                    uint8_t* plane = fx.planes[0].data();
                    EXPECT_EQ(vc1_decode_bitplane(plane, &raw, fx.v.get()), mode * 2 + invert);
                    EXPECT_EQ(raw, 0);
                    // The three marker bits must still be unread; reading them next shows that the
                    // reader stands at the right place, not merely that the count agrees.
                    EXPECT_EQ(fx.bits_read(), bw.bits - 3);
                    EXPECT_EQ(bitreader_read(gb, 3), 5u);
                    const int32_t stride = sz.w + 1;
                    for (int32_t y = 0; y < sz.h; y++)
                        for (int32_t x = 0; x < sz.w; x++)
                            ASSERT_EQ(plane[y * stride + x], p[y][x]) << "at " << x << "," << y;
                }
}

// Where each tile layout puts its first code: which elements a lone
// all-ones tile value (63) sets, the rest coded as skipped.
TEST(Vc1Bitplane, Norm6TileLayouts) {
    struct Case {
        int32_t w, h;
        std::vector<std::string> rows;  // expected, '1' where the first tile lies
    } cases[] = {
        // 2x3 tiles from column 1 (odd width), column 0 by column skip.
        {5, 3, {"01100", "01100", "01100"}},
        // One 3x2 tile in rows 1 and 2; row 0 by row skip.
        {3, 3, {"000", "111", "111"}},
        // 3x2 tile from column 1 (width mod 3 = 1); column 0 by column skip.
        {4, 2, {"0111", "0111"}},
    };
    for (const Case& c : cases) {
        Vc1Fixture fx(c.w, c.h);
        BitWriter bw;
        bw.put(0, 1);
        put_code(bw, VC1_CODE_BITPLANE_IMODE, NORM6);
        put_code(bw, VC1_CODE_BITPLANE_NORM6, 63);
        // 5x3 holds two tiles, at columns 1 and 3, and the second is sent as 0; the other sizes
        // hold just one.
        const int32_t tiles = c.w == 5 ? 2 : 1;
        for (int32_t t = 1; t < tiles; t++) put_code(bw, VC1_CODE_BITPLANE_NORM6, 0);
        bw.put(0, 1);  // the one column or row left over: skipped
        fx.read(bw);
        int32_t raw = 0;
        ASSERT_GE(vc1_decode_bitplane(fx.planes[0].data(), &raw, fx.v.get()), 0);
        // No marker is written here, so the decoder must use up exactly what was coded, the final
        // skip flag included.
        EXPECT_EQ(fx.bits_read(), bw.bits) << c.w << "x" << c.h;
        for (int32_t y = 0; y < c.h; y++)
            for (int32_t x = 0; x < c.w; x++)
                EXPECT_EQ(fx.planes[0][y * (c.w + 1) + x], c.rows[y][x] - '0') << c.w << "x" << c.h << " at " << x << "," << y;
    }
}

TEST(Vc1Bitplane, Norm2PairsWrapAcrossRows) {
    // 5 x 5: one raw bit, then twelve pairs; the fifth pair covers the last
    // element of row 1 and the first of row 2.
    Vc1Fixture fx(5, 5);
    BitWriter bw;
    bw.put(0, 1);
    put_code(bw, VC1_CODE_BITPLANE_IMODE, NORM2);
    bw.put(0, 1);
    // Pair k covers elements 1 + 2k and 2 + 2k, so pair 4 sets elements 9 and 10, which are (4, 1)
    // and (0, 2) at width 5.
    for (int32_t pair = 0; pair < 12; pair++) put_code(bw, VC1_CODE_BITPLANE_NORM2, pair == 4 ? 3 : 0);
    fx.read(bw);
    int32_t raw = 0;
    ASSERT_EQ(vc1_decode_bitplane(fx.planes[0].data(), &raw, fx.v.get()), NORM2 * 2);
    for (int32_t i = 0; i < 25; i++) {
        const int32_t x = i % 5, y = i / 5;
        EXPECT_EQ(fx.planes[0][y * 6 + x], (i == 9 || i == 10) ? 1 : 0) << i;
    }
}

TEST(Vc1Bitplane, InvertAndRawEdges) {
    {
        // DIFF-2 with INVERT over an all-zero residual: all ones.
        Vc1Fixture fx(4, 3);
        BitWriter bw;
        bw.put(1, 1);
        put_code(bw, VC1_CODE_BITPLANE_IMODE, DIFF2);
        // Twelve elements make six pairs. With a zero residual each element equals its prediction:
        // the corner takes INVERT, 1, and the others copy it from their neighbours.
        for (int32_t i = 0; i < 6; i++) put_code(bw, VC1_CODE_BITPLANE_NORM2, 0);
        fx.read(bw);
        int32_t raw = 0;
        EXPECT_EQ(vc1_decode_bitplane(fx.planes[0].data(), &raw, fx.v.get()), DIFF2 * 2 + 1);
        for (int32_t y = 0; y < 3; y++)
            for (int32_t x = 0; x < 4; x++) EXPECT_EQ(fx.planes[0][y * 5 + x], 1);
    }
    {
        // Raw: the plane is untouched, the flag set, INVERT returned.
        Vc1Fixture fx(4, 3);
        BitWriter bw;
        bw.put(1, 1);
        put_code(bw, VC1_CODE_BITPLANE_IMODE, RAW);
        fx.read(bw);
        int32_t raw = 0;
        EXPECT_EQ(vc1_decode_bitplane(fx.planes[0].data(), &raw, fx.v.get()), 1);
        EXPECT_EQ(raw, 1);
        // 7 is what the buffer holds before decoding, so finding it throughout shows that nothing
        // was written.
        for (uint8_t e : fx.planes[0]) EXPECT_EQ(e, 7);
        EXPECT_EQ(fx.bits_read(), 5);
    }
    {
        // ROWSKIP: a 0 bit clears exactly the row's width elements, never the spare column.
        Vc1Fixture fx(4, 3);
        BitWriter bw;
        bw.put(0, 1);
        put_code(bw, VC1_CODE_BITPLANE_IMODE, ROWSKIP);
        // Row 0 is skipped, row 1 has its flag and the bits 1010, and row 2 is skipped.
        bw.put(0, 1);
        bw.put(1, 1);
        bw.put(0xA, 4);
        bw.put(0, 1);
        fx.read(bw);
        int32_t raw = 0;
        EXPECT_EQ(vc1_decode_bitplane(fx.planes[0].data(), &raw, fx.v.get()), ROWSKIP * 2);
        const uint8_t expect[3][5] = {{0, 0, 0, 0, 7}, {1, 0, 1, 0, 7}, {0, 0, 0, 0, 7}};
        for (int32_t y = 0; y < 3; y++)
            for (int32_t x = 0; x < 5; x++) EXPECT_EQ(fx.planes[0][y * 5 + x], expect[y][x]) << x << "," << y;
        // With a stride of 5, index 15 is the first element after the three rows.
        EXPECT_EQ(fx.planes[0][15], 7) << "row below the plane";
    }
}

TEST(Vc1Bitplane, InvalidNorm6CodeFails) {
    // Find a bit pattern that is no NORM-6 code.
    uint32_t invalid = 0;
    bool found = false;
    // Tries the 8192 patterns of 13 bits in turn until the table lookup returns a negative value.
    for (uint32_t bits = 0; bits < (1u << 13) && !found; bits++) {
        BitWriter w;
        w.put(bits, 13);
        BitReader gb;
        bitreader_init(&gb, w.bytes.data(), 16);
        if (bitreader_get_vlc(&gb, vc1_vlc_bitplane_norm6, VC1_NORM6_VLC_BITS, VC1_NORM6_VLC_DEPTH) < 0) {
            invalid = bits;
            found = true;
        }
    }
    ASSERT_TRUE(found);
    // 3x2 reaches the tiles three wide and 5x3 those two wide. Both layouts read a tile code
    // first, so the bad bits are met right after the mode.
    for (auto size : {std::pair<int32_t, int32_t>{3, 2}, {5, 3}}) {
        Vc1Fixture fx(size.first, size.second);
        BitWriter bw;
        bw.put(0, 1);
        put_code(bw, VC1_CODE_BITPLANE_IMODE, DIFF6);
        bw.put(invalid, 13);
        fx.read(bw);
        int32_t raw = 0;
        EXPECT_EQ(vc1_decode_bitplane(fx.planes[0].data(), &raw, fx.v.get()), -1);
    }
}

}  // namespace
