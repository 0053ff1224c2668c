#include <gtest/gtest.h>

#include <vector>

#include "dsp_kernels.h"

namespace {

using AddFn = void (*)(uint8_t*, int, int16_t*);
constexpr int kStride = 16;
constexpr uint8_t kGuard = 0xC3;

// An 8x8 area at (2, 2) of a guarded buffer; kernels must stay inside the
// w x h corner they own.
struct Area {
    std::vector<uint8_t> px = std::vector<uint8_t>(static_cast<size_t>(kStride) * 12, kGuard);
    explicit Area(int fill) {
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++) at(x, y) = static_cast<uint8_t>(fill);
    }
    uint8_t& at(int x, int y) { return px[(y + 2) * kStride + x + 2]; }
    uint8_t* origin() { return &at(0, 0); }
    bool guard_intact() {
        for (int y = -2; y < 10; y++)
            for (int x = -2; x < 14; x++)
                if ((x < 0 || y < 0 || x >= 8 || y >= 8) && px[(y + 2) * kStride + x + 2] != kGuard) return false;
        return true;
    }
};

struct Shape {
    const char* name;
    AddFn full, dc;
    int w, h;
};
const Shape kShapes[] = {
    {"8x8", nullptr, pixel_ops().inv_transform_8x8_dc_add, 8, 8},
    {"8x4", pixel_ops().inv_transform_8x4_add, pixel_ops().inv_transform_8x4_dc_add, 8, 4},
    {"4x8", pixel_ops().inv_transform_4x8_add, pixel_ops().inv_transform_4x8_dc_add, 4, 8},
    {"4x4", pixel_ops().inv_transform_4x4_add, pixel_ops().inv_transform_4x4_dc_add, 4, 4},
};

// DC-only kernels add one value, worked out from the two rounding steps,
// to exactly their own w x h samples; large values saturate.
TEST(Vc1Transform, DcOnlyAddsOneRoundedValue) {
    struct Case {
        int shape, dst, dc, expect;
    } cases[] = {
        {0, 128, 1, 128},     {0, 128, 100, 142},  {0, 128, -100, 114}, {0, 200, 2134, 255}, {0, 50, -2134, 0},
        {1, 128, 100, 148},   {1, 128, -1, 128},   {2, 128, 100, 148},  {2, 128, -100, 108}, {3, 128, 100, 156},
        {3, 128, -32768, 0},  {3, 0, 32767, 255},
    };
    for (const Case& c : cases) {
        const Shape& s = kShapes[c.shape];
        SCOPED_TRACE(testing::Message() << s.name << " dc " << c.dc);
        Area a(c.dst);
        alignas(16) int16_t b[64] = {};
        b[0] = static_cast<int16_t>(c.dc);
        s.dc(a.origin(), kStride, b);
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++)
                ASSERT_EQ(a.at(x, y), x < s.w && y < s.h ? c.expect : c.dst) << x << "," << y;
        EXPECT_TRUE(a.guard_intact());
    }
}

// For a block holding only its DC the full transform and the DC-only form
// agree (the lower-half rounding never shows on an even column sum).
TEST(Vc1Transform, DcOnlyBlockMatchesFullTransform) {
    for (int dc = -4096; dc <= 4096; dc += 37) {
        alignas(16) int16_t b[64] = {};
        b[0] = static_cast<int16_t>(dc);
        pixel_ops().inv_transform_8x8(b);
        const int x = (3 * dc + 1) >> 1;
        const int v = (3 * x + 16) >> 5;
        for (int i = 0; i < 64; i++) ASSERT_EQ(b[i], v) << "dc " << dc << " at " << i;
    }
}

// A single coefficient in row 1 (value 31, first pass 47 in every column):
// the column pass gives 16, 15, 9, 4, -4, -9, -15, -16 times 47, rounded
// with +64 in the upper half and +65 in the lower one. Row 6 (-705) is where
// +64 would give -6 instead of -5.
TEST(Vc1Transform, LowerHalfOfEightPointColumnsRoundsUp) {
    const int expect[8] = {6, 6, 3, 1, -1, -3, -5, -6};
    alignas(16) int16_t b[64] = {};
    b[8] = 31;
    pixel_ops().inv_transform_8x8(b);
    for (int i = 0; i < 64; i++) EXPECT_EQ(b[i], expect[i / 8]) << i;
    // The 4-wide, 8-tall shape has the same columns (first pass 17 * 31 -> 66).
    const int expect48[8] = {8, 8, 5, 2, -2, -5, -8, -8};
    alignas(16) int16_t c[64] = {};
    c[8] = 31;
    Area a(128);
    pixel_ops().inv_transform_4x8_add(a.origin(), kStride, c);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 4; x++) EXPECT_EQ(a.at(x, y), 128 + expect48[y]) << x << "," << y;
    EXPECT_TRUE(a.guard_intact());
}

// Sub-blocks read their own 4 rows or columns with row stride 8 at every
// position of the coefficient block; everything around them is ignored.
TEST(Vc1Transform, SubBlocksUseTheirOwnCoefficients) {
    struct Case {
        int shape, offset;
    } cases[] = {{1, 0}, {1, 32}, {2, 0}, {2, 4}, {3, 0}, {3, 4}, {3, 32}, {3, 36}};
    for (const Case& c : cases) {
        const Shape& s = kShapes[c.shape];
        SCOPED_TRACE(testing::Message() << s.name << " at " << c.offset);
        alignas(16) int16_t b[64];
        for (auto& v : b) v = 999;
        for (int y = 0; y < s.h; y++)
            for (int x = 0; x < s.w; x++) b[c.offset + 8 * y + x] = 0;
        b[c.offset] = 100;  // DC only inside the sub-block: a flat result
        Area full(128), dc(128);
        s.full(full.origin(), kStride, b + c.offset);
        alignas(16) int16_t d[64] = {};
        d[0] = 100;
        s.dc(dc.origin(), kStride, d);
        EXPECT_EQ(full.px, dc.px);
        EXPECT_NE(full.at(0, 0), 128);
    }
}

// Lines a b | c d across the edge; rounding alternates 1, 0, 1, ... per line.
TEST(Vc1Overlap, SmoothsEachLine) {
    struct Case {
        const char* name;
        int in[4];
        int out_r1[4];  // lines 0, 2, 4, 6
        int out_r0[4];  // lines 1, 3, 5, 7
    } cases[] = {
        {"flat", {77, 77, 77, 77}, {77, 77, 77, 77}, {77, 77, 77, 77}},
        {"step up", {0, 0, 255, 255}, {32, 64, 191, 223}, {32, 64, 191, 223}},
        {"rounding", {100, 100, 96, 96}, {99, 99, 97, 97}, {100, 99, 97, 96}},
        {"inner pair saturates high", {0, 250, 255, 255}, {32, 255, 222, 223}, {32, 255, 223, 223}},
        {"inner pair saturates low", {255, 5, 0, 0}, {223, 0, 32, 32}, {223, 0, 33, 32}},
    };
    for (const Case& c : cases) {
        for (int vert = 0; vert < 2; vert++) {
            SCOPED_TRACE(testing::Message() << c.name << (vert ? " vertical edge" : " horizontal edge"));
            std::vector<uint8_t> px(static_cast<size_t>(kStride) * 12, kGuard);
            uint8_t* src = px.data() + 4 * kStride + 4;
            auto sample = [&](int line, int j) -> uint8_t& {
                return vert ? src[line * kStride + j - 2] : src[(j - 2) * kStride + line];
            };
            for (int line = 0; line < 8; line++)
                for (int j = 0; j < 4; j++) sample(line, j) = static_cast<uint8_t>(c.in[j]);
            (vert ? dsp().vc1_lf.overlap_vert : dsp().vc1_lf.overlap_horz)(src, kStride);
            for (int line = 0; line < 8; line++)
                for (int j = 0; j < 4; j++)
                    ASSERT_EQ(sample(line, j), (line % 2 ? c.out_r0 : c.out_r1)[j]) << "line " << line << " j " << j;
            int guards = 0;
            for (uint8_t v : px) guards += v == kGuard;
            EXPECT_EQ(guards, kStride * 12 - 32);
        }
    }
}

}  // namespace
