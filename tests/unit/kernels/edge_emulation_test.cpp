/*
 * Checks the kernel that copies a block from a picture and, where the block hangs over an edge,
 * repeats the nearest picture sample. Fixture supplies a tiny numbered picture inside a zeroed
 * buffer and a destination preset to a marker value. Each table case gives a block size, a
 * position and the samples expected, so both wrong replication and writes beyond the block are
 * caught. A second test feeds sizes that must leave the destination untouched.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "dsp/pixel_ops.h"
#include "dsp_kernels.h"

namespace {

// 4 x 3 picture in the middle of a large zero-filled buffer: any read outside
// the picture would bring a 0 into the block.
//    1  2  3  4
//    5  6  7  8
//    9 10 11 12
constexpr int kStride = 16;
constexpr int kPicW = 4, kPicH = 3;
constexpr uint8_t kUntouched = 0xEE;

// The picture sits at row 200 of 400, so the source pointer stays inside the buffer even for the
// cases placed 100 rows and 100 columns away. The destination is 16 by 8, larger than the biggest
// block tested, 6x5, which leaves marker samples to check around it.
struct Fixture {
    std::vector<uint8_t> mem = std::vector<uint8_t>(static_cast<size_t>(kStride) * 400, 0);
    uint8_t* origin = mem.data() + 200 * kStride;
    std::vector<uint8_t> dst = std::vector<uint8_t>(static_cast<size_t>(kStride) * 8, kUntouched);
    Fixture() {
        for (int y = 0; y < kPicH; y++)
            for (int x = 0; x < kPicW; x++) origin[y * kStride + x] = static_cast<uint8_t>(1 + y * kPicW + x);
    }
    // The source pointer is already moved to sx, sy, and the same position is passed again so that
    // the kernel can tell how far the block lies outside the picture.
    void run(int bw, int bh, int sx, int sy) {
        dsp().edges.emulate_edges(dst.data(), origin + static_cast<ptrdiff_t>(sy) * kStride + sx, kStride, bw, bh, sx, sy,
                            kPicW, kPicH);
    }
};

struct Case {
    const char* where;
    int bw, bh, sx, sy;
    std::vector<int> expect;  // bh rows of bw samples
};

// A block sample at x, y equals the picture sample at sx + x, sy + y, each clamped into the
// picture. For the bottom-right corner case at 2, 1, the columns 2, 3, 4 clamp to 2, 3, 3 and the
// rows 1, 2, 3 to 1, 2, 2, which gives 7 8 8, 11 12 12, 11 12 12.
TEST(EdgeEmulation, EveryEdgeCornerAndOutside) {
    const Case cases[] = {
        {"inside", 3, 3, 0, 0, {1, 2, 3, 5, 6, 7, 9, 10, 11}},
        {"top-left corner", 3, 3, -1, -1, {1, 1, 2, 1, 1, 2, 5, 5, 6}},
        {"top edge", 3, 3, 1, -2, {2, 3, 4, 2, 3, 4, 2, 3, 4}},
        {"top-right corner", 3, 3, 3, -1, {4, 4, 4, 4, 4, 4, 8, 8, 8}},
        {"right edge", 3, 3, 2, 0, {3, 4, 4, 7, 8, 8, 11, 12, 12}},
        {"bottom-right corner", 3, 3, 2, 1, {7, 8, 8, 11, 12, 12, 11, 12, 12}},
        {"bottom edge", 3, 3, 1, 2, {10, 11, 12, 10, 11, 12, 10, 11, 12}},
        {"bottom-left corner", 3, 3, -2, 2, {9, 9, 9, 9, 9, 9, 9, 9, 9}},
        {"left edge", 3, 3, -1, 0, {1, 1, 2, 5, 5, 6, 9, 9, 10}},
        {"wholly above", 3, 3, 1, -10, {2, 3, 4, 2, 3, 4, 2, 3, 4}},
        {"just above", 3, 3, 0, -3, {1, 2, 3, 1, 2, 3, 1, 2, 3}},
        {"wholly below", 3, 3, 1, 10, {10, 11, 12, 10, 11, 12, 10, 11, 12}},
        {"just below", 3, 3, 0, 3, {9, 10, 11, 9, 10, 11, 9, 10, 11}},
        {"wholly left", 3, 3, -10, 1, {5, 5, 5, 9, 9, 9, 9, 9, 9}},
        {"wholly right", 3, 3, 10, 0, {4, 4, 4, 8, 8, 8, 12, 12, 12}},
        {"far above left", 3, 3, -100, -100, {1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"far above right", 3, 3, 100, -100, {4, 4, 4, 4, 4, 4, 4, 4, 4}},
        {"far below right", 3, 3, 100, 100, {12, 12, 12, 12, 12, 12, 12, 12, 12}},
        {"far below left", 3, 3, -100, 100, {9, 9, 9, 9, 9, 9, 9, 9, 9}},
        {"larger than the picture", 6, 5, -1, -1,
         {1, 1, 2, 3, 4, 4, 1, 1, 2, 3, 4, 4, 5, 5, 6, 7, 8, 8, 9, 9, 10, 11, 12, 12, 9, 9, 10, 11, 12, 12}},
        {"single sample outside", 1, 1, 7, -4, {4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        // A new fixture for each case, so that no samples from an earlier block pass for this
        // one's output.
        Fixture f;
        f.run(c.bw, c.bh, c.sx, c.sy);
        for (int y = 0; y < 8; y++) {
            // Goes over the full stride, not just the block width, to catch writes to the right of
            // the block.
            for (int x = 0; x < kStride; x++) {
                const int got = f.dst[y * kStride + x];
                if (y < c.bh && x < c.bw)
                    EXPECT_EQ(got, c.expect[y * c.bw + x]) << "at " << x << "," << y;
                else
                    EXPECT_EQ(got, kUntouched) << "outside the block at " << x << "," << y;
            }
        }
    }
}

// The position is 0, 0 in each case, so only the sizes can cause the refusal. A block of 17
// samples on a stride of 16 would run into the next destination row.
TEST(EdgeEmulation, DegenerateGeometryWritesNothing) {
    struct Bad {
        const char* what;
        int bw, bh, pic_w, pic_h;
    } cases[] = {
        {"empty block", 0, 3, kPicW, kPicH},
        {"negative block", 3, -1, kPicW, kPicH},
        {"empty picture", 3, 3, 0, kPicH},
        {"negative picture", 3, 3, kPicW, -5},
        {"block wider than the stride", kStride + 1, 2, kPicW, kPicH},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        dsp().edges.emulate_edges(f.dst.data(), f.origin, kStride, c.bw, c.bh, 0, 0, c.pic_w, c.pic_h);
        for (uint8_t v : f.dst) EXPECT_EQ(v, kUntouched);
    }
}

}  // namespace
