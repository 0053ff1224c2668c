/*
 * Checks that the border fill extends a picture's edge samples outwards on all three planes and
 * writes nowhere else. Picture builds one buffer with patterned planes, and everything around the
 * samples is preset to a guard value. The tests run the fill, then compare border positions with
 * the edge samples they must repeat, or look for guard bytes that should have survived. Odd sizes
 * and unusable geometry have tests of their own.
 */
#include <gtest/gtest.h>

#include <vector>

#include "dsp/pixel_ops.h"
#include "dsp_kernels.h"

namespace {

// A picture laid out as the frame pool lays it out: 32 (luma) / 16 (chroma)
// samples of border on every side, chroma stride half the luma stride, and
// guard rows outside that the fill must never touch.
struct Picture {
    static constexpr uint8_t kGuard = 0x5A;
    int width, height, stride;
    std::vector<uint8_t> mem;
    uint8_t *y, *cb, *cr;
    size_t luma_rows, chroma_rows;

    // The stride comes from the width rounded up to 16 plus both borders: 48 gives 112, and 35
    // also gives 48 + 64 = 112. The height is treated likewise. The planes lie back to back in the
    // order luma, cb, cr, between the two guard rows.
    Picture(int w, int h) : width(w), height(h), stride(((w + 15) & ~15) + 64) {
        luma_rows = static_cast<size_t>(((h + 15) & ~15) + 64);
        chroma_rows = luma_rows / 2;
        const size_t luma = luma_rows * stride, chroma = chroma_rows * (stride / 2);
        mem.assign(stride + luma + 2 * chroma + stride, kGuard);  // one guard row each end
        // Skips the guard row, then 32 border rows and 32 border columns, so that y points at
        // picture sample 0,0 and negative coordinates reach the border.
        y = mem.data() + stride + 32 * stride + 32;
        cb = mem.data() + stride + luma + 16 * (stride / 2) + 16;
        cr = cb + chroma;
        // Neighbouring samples differ in both directions, so a border that copied the wrong row or
        // column shows up.
        for (int r = 0; r < h; r++)
            for (int c = 0; c < w; c++) y[r * stride + c] = static_cast<uint8_t>(1 + (r * 7 + c * 3) % 250);
        for (int r = 0; r < h / 2; r++)
            for (int c = 0; c < w / 2; c++) {
                // Chroma covers half the size rounded down: a 35x18 picture has 17x9 chroma
                // samples.
                cb[r * (stride / 2) + c] = static_cast<uint8_t>(1 + (r * 5 + c) % 250);
                cr[r * (stride / 2) + c] = static_cast<uint8_t>(2 + (r + c * 11) % 250);
            }
    }
    uint8_t luma(int x, int r) const { return y[r * stride + x]; }
    uint8_t chroma(const uint8_t* p, int x, int r) const { return p[r * (stride / 2) + x]; }
};

TEST(BorderFill, BordersRepeatTheNearestEdgeSample) {
    Picture pic(48, 32);
    dsp().edges.fill_borders(pic.y, pic.cb, pic.cr, pic.stride, pic.width, pic.height);
    const int w = pic.width, h = pic.height, cw = w / 2, ch = h / 2;

    struct Case {
        const char* where;
        int x, y;    // border position
        int sx, sy;  // picture sample it must repeat
    };
    // Takes the nearest and the farthest border sample on each side, plus the corners, where the
    // fill must extend both ways.
    const Case luma[] = {
        {"top-left corner", -32, -32, 0, 0},         {"left of row 5", -1, 5, 0, 5},
        {"far left of row 5", -32, 5, 0, 5},         {"right of row 5", w, 5, w - 1, 5},
        {"far right of row 5", w + 31, 5, w - 1, 5}, {"above column 10", 10, -1, 10, 0},
        {"far above column 10", 10, -32, 10, 0},     {"below column 10", 10, h, 10, h - 1},
        {"far below column 10", 10, h + 31, 10, h - 1}, {"top-right corner", w + 31, -32, w - 1, 0},
        {"bottom-left corner", -32, h + 31, 0, h - 1}, {"bottom-right corner", w + 31, h + 31, w - 1, h - 1},
    };
    for (const Case& c : luma) {
        SCOPED_TRACE(c.where);
        EXPECT_EQ(pic.luma(c.x, c.y), pic.luma(c.sx, c.sy));
    }
    const Case chroma[] = {
        {"top-left corner", -16, -16, 0, 0},          {"left of row 3", -16, 3, 0, 3},
        {"right of row 3", cw + 15, 3, cw - 1, 3},    {"above column 4", 4, -16, 4, 0},
        {"below column 4", 4, ch + 15, 4, ch - 1},    {"bottom-right corner", cw + 15, ch + 15, cw - 1, ch - 1},
    };
    for (const uint8_t* plane : {pic.cb, pic.cr}) {
        for (const Case& c : chroma) {
            SCOPED_TRACE(c.where);
            EXPECT_EQ(pic.chroma(plane, c.x, c.y), pic.chroma(plane, c.sx, c.sy));
        }
    }
    // Nothing outside the three bordered planes changed.
    for (int i = 0; i < pic.stride; i++) {
        EXPECT_EQ(pic.mem[i], Picture::kGuard);
        // Walks backwards from the end of the buffer, over the guard row behind cr.
        EXPECT_EQ(pic.mem[pic.mem.size() - 1 - i], Picture::kGuard);
    }
}

// A luma row uses 32 + 35 + 32 = 99 of its 112 bytes, so 13 bytes of padding must survive. A
// chroma row uses 16 + 17 + 16 = 49 of 56. The fill has to follow the exact width, not the rounded
// one.
TEST(BorderFill, ExactOddSizeLeavesStridePaddingAlone) {
    // Exact coded size of an advanced-profile stream: not a multiple of 16.
    Picture pic(35, 18);
    const int w = pic.width;
    dsp().edges.fill_borders(pic.y, pic.cb, pic.cr, pic.stride, w, pic.height);
    EXPECT_EQ(pic.luma(w + 31, 4), pic.luma(w - 1, 4));
    EXPECT_EQ(pic.luma(w + 32, 4), Picture::kGuard);  // beyond the 32-sample border
    EXPECT_EQ(pic.chroma(pic.cb, w / 2 + 15, 2), pic.chroma(pic.cb, w / 2 - 1, 2));
    EXPECT_EQ(pic.chroma(pic.cb, w / 2 + 16, 2), Picture::kGuard);
}

TEST(BorderFill, UnusableGeometryWritesNothing) {
    struct Case {
        int width, height, stride_delta;
    } cases[] = {{0, 16, 0}, {16, 0, 0}, {-16, 16, 0}, {16, 16, -1}};
    for (const Case& c : cases) {
        Picture pic(16, 16);
        const std::vector<uint8_t> before = pic.mem;
        // The buffer is always a valid 16x16 picture; only the arguments are bad. The last case
        // passes a stride of 79, one short of the 16 + 64 needed for both borders.
        dsp().edges.fill_borders(pic.y, pic.cb, pic.cr, c.width + 64 + c.stride_delta, c.width, c.height);
        EXPECT_EQ(pic.mem, before) << c.width << "x" << c.height;
    }
}

}  // namespace
