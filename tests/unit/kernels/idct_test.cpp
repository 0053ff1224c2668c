#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "dsp_kernels.h"

namespace {

using AddFn = void (*)(uint8_t*, int, int16_t*);
constexpr int kStride = 16;

struct Dst {
    std::vector<uint8_t> px = std::vector<uint8_t>(static_cast<size_t>(kStride) * 8);
    explicit Dst(int fill) { std::fill(px.begin(), px.end(), static_cast<uint8_t>(fill)); }
    int at(int x, int y) const { return px[y * kStride + x]; }
};

// The row shortcut makes a DC-only row 8 * DC truncated to 16 bits; the
// column pass then gives (16383 * (row value + 32)) >> 20 everywhere.
TEST(SimpleIdct, DcOnlyBlockInPlace) {
    struct Case {
        int dc, expect;
    } cases[] = {{0, 0}, {1, 0}, {77, 10}, {100, 12}, {-56, -7}, {-100, -12}, {1024, 128},
                 {2047, 256}, {4095, 512}, {4096, -512}, {32767, 0},
                 // 8d + 32 a multiple of 64: one less than with a DC weight of 16384.
                 {4, 0}, {124, 15}};
    for (const Case& c : cases) {
        alignas(16) int16_t b[64] = {};
        b[0] = static_cast<int16_t>(c.dc);
        dsp().simple_idct.idct(b);
        for (int i = 0; i < 64; i++) ASSERT_EQ(b[i], c.expect) << "dc " << c.dc << " at " << i;
    }
}

// One coefficient at (row 0, column 1): both families give the same first-
// order basis, -11..11 down each column after rounding.
TEST(Idct, SingleHorizontalAcCoefficient) {
    const int expect[8] = {11, 9, 6, 2, -2, -6, -9, -11};
    struct Case {
        const char* name;
        AddFn fn;
        int base;
    } cases[] = {{"dsp().simple_idct.idct_add", dsp().simple_idct.idct_add, 128},
                 {"dsp().wmv_idct.idct_add", dsp().wmv_idct.idct_add, 128},
                 {"dsp().wmv_idct.idct_put", dsp().wmv_idct.idct_put, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        alignas(16) int16_t b[64] = {};
        b[1] = 64;
        Dst d(128);
        c.fn(d.px.data(), kStride, b);
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++) {
                const int v = c.base + expect[x];
                EXPECT_EQ(d.at(x, y), v < 0 ? 0 : v) << x << "," << y;
            }
    }
    alignas(16) int16_t b[64] = {};
    b[1] = 64;
    dsp().simple_idct.idct(b);
    for (int i = 0; i < 64; i++) EXPECT_EQ(b[i], expect[i % 8]) << i;
}

// One coefficient of 300 at each frequency, first along row 0 then down
// column 0: every form must give the sampled cosine of that frequency, with
// its own scale, across (or down) the block and nothing else. Expected values
// worked from the transform formulas; a swapped constant, sign or output
// order shows at once.
struct Basis {
    int size;
    int v[8][8];  // v[k]: the 1-D output for frequency k (k >= 1)
};

const Basis kSimple8 = {8,
                        {{},
                         {52, 44, 29, 10, -10, -29, -44, -52},
                         {49, 20, -20, -49, -49, -20, 20, 49},
                         {44, -10, -52, -29, 29, 52, 10, -44},
                         {37, -37, -37, 37, 37, -37, -37, 37},
                         {29, -52, 10, 44, -44, -10, 52, -29},
                         {20, -49, 49, -20, -20, 49, -49, 20},
                         {10, -29, 44, -52, 52, -44, 29, -10}}};
// The WMV transform rounds frequency 4 the other way at its peaks.
const Basis kWmv8 = {8,
                     {{},
                      {52, 44, 29, 10, -10, -29, -44, -52},
                      {49, 20, -20, -49, -49, -20, 20, 49},
                      {44, -10, -52, -29, 29, 52, 10, -44},
                      {38, -37, -37, 38, 38, -37, -37, 38},
                      {29, -52, 10, 44, -44, -10, 52, -29},
                      {20, -49, 49, -20, -20, 49, -49, 20},
                      {10, -29, 44, -52, 52, -44, 29, -10}}};
// 8-point direction of the 8x4 and 4x8 forms.
const Basis kReduced8 = {8,
                         {{},
                          {74, 62, 42, 15, -15, -42, -62, -74},
                          {69, 29, -29, -69, -69, -29, 29, 69},
                          {62, -15, -74, -42, 42, 74, 15, -62},
                          {53, -53, -53, 53, 53, -53, -53, 53},
                          {42, -74, 15, 62, -62, -15, 74, -42},
                          {29, -69, 69, -29, -29, 69, -69, 29},
                          {15, -42, 62, -74, 74, -62, 42, -15}}};
// 4-point direction of the 8x4 and 4x8 forms.
const Basis kReduced4 = {4, {{}, {69, 29, -29, -69}, {53, -53, -53, 53}, {29, -69, 69, -29}}};
const Basis k4x4 = {4, {{}, {98, 41, -41, -98}, {75, -75, -75, 75}, {41, -98, 98, -41}}};

TEST(Idct, SingleCoefficientGivesItsBasisVector) {
    struct Case {
        const char* name;
        AddFn fn;
        const Basis* across;  // along a row: the block's width
        const Basis* down;    // down a column: its height
    } cases[] = {
        {"dsp().simple_idct.idct_add", dsp().simple_idct.idct_add, &kSimple8, &kSimple8},
        {"dsp().wmv_idct.idct_add", dsp().wmv_idct.idct_add, &kWmv8, &kWmv8},
        {"dsp().simple_idct.idct_8x4_add", dsp().simple_idct.idct_8x4_add, &kReduced8, &kReduced4},
        {"dsp().simple_idct.idct_4x8_add", dsp().simple_idct.idct_4x8_add, &kReduced4, &kReduced8},
        {"dsp().simple_idct.idct_4x4_add", dsp().simple_idct.idct_4x4_add, &k4x4, &k4x4},
    };
    for (const Case& c : cases) {
        const int w = c.across->size, h = c.down->size;
        for (int vertical = 0; vertical < 2; vertical++) {
            for (int k = 1; k < (vertical ? h : w); k++) {
                SCOPED_TRACE(::testing::Message() << c.name << (vertical ? " down" : " across") << " frequency " << k);
                alignas(16) int16_t b[64] = {};
                b[vertical ? 8 * k : k] = 300;
                Dst d(128);
                c.fn(d.px.data(), kStride, b);
                for (int y = 0; y < 8; y++)
                    for (int x = 0; x < kStride; x++) {
                        const bool inside = x < w && y < h;
                        const int want = inside ? 128 + (vertical ? c.down->v[k][y] : c.across->v[k][x]) : 128;
                        ASSERT_EQ(d.at(x, y), want) << x << "," << y;
                    }
            }
        }
    }
    // The in-place form leaves the same values as 16-bit samples.
    for (int vertical = 0; vertical < 2; vertical++)
        for (int k = 1; k < 8; k++) {
            alignas(16) int16_t b[64] = {};
            b[vertical ? 8 * k : k] = 300;
            dsp().simple_idct.idct(b);
            for (int i = 0; i < 64; i++)
                ASSERT_EQ(b[i], kSimple8.v[k][vertical ? i / 8 : i % 8]) << "frequency " << k << " at " << i;
        }
}

// DC-only blocks of each size: every covered sample moves by the same amount,
// samples outside the block size stay.
TEST(SimpleIdct, DcOnlyReducedForms) {
    struct Case {
        const char* name;
        AddFn fn;
        int w, h, dc, base, delta;
    } cases[] = {
        {"8x8", dsp().simple_idct.idct_add, 8, 8, 100, 100, 12},
        {"8x4", dsp().simple_idct.idct_8x4_add, 8, 4, 100, 100, 18},
        {"4x8", dsp().simple_idct.idct_4x8_add, 4, 8, 100, 100, 18},
        {"4x4", dsp().simple_idct.idct_4x4_add, 4, 4, 100, 100, 25},
        // The DC-only row is 8 * DC (9120); the full row sums would give 9119
        // and the 4-point columns then 201 instead of 202.
        {"8x4 row shortcut", dsp().simple_idct.idct_8x4_add, 8, 4, 1140, 40, 202},
        {"8x4 row shortcut negative", dsp().simple_idct.idct_8x4_add, 8, 4, -1140, 250, -202},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        alignas(16) int16_t b[64] = {};
        b[0] = static_cast<int16_t>(c.dc);
        Dst d(c.base);
        c.fn(d.px.data(), kStride, b);
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < kStride; x++)
                EXPECT_EQ(d.at(x, y), x < c.w && y < c.h ? c.base + c.delta : c.base) << x << "," << y;
    }
}

TEST(SimpleIdct, ReducedFormsIgnoreCoefficientsOutsideTheirArea) {
    struct Case {
        const char* name;
        AddFn fn;
        int w, h;  // coefficient columns and rows the transform reads
        bool outside(int i) const { return i % 8 >= w || i / 8 >= h; }
    } cases[] = {
        {"8x4", dsp().simple_idct.idct_8x4_add, 8, 4},
        {"4x8", dsp().simple_idct.idct_4x8_add, 4, 8},
        {"4x4", dsp().simple_idct.idct_4x4_add, 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        alignas(16) int16_t clean[64], noisy[64];
        for (int i = 0; i < 64; i++) {
            clean[i] = static_cast<int16_t>((i * 37) % 61 - 30);
            noisy[i] = c.outside(i) ? static_cast<int16_t>(i * 101 - 3000) : clean[i];
        }
        Dst a(90), b(90);
        c.fn(a.px.data(), kStride, clean);
        c.fn(b.px.data(), kStride, noisy);
        EXPECT_EQ(a.px, b.px);
    }
}

TEST(Idct, ZeroBlockAddLeavesDestination) {
    const AddFn fns[] = {dsp().simple_idct.idct_add, dsp().simple_idct.idct_8x4_add, dsp().simple_idct.idct_4x8_add, dsp().simple_idct.idct_4x4_add,
                         dsp().wmv_idct.idct_add};
    for (AddFn fn : fns) {
        alignas(16) int16_t b[64] = {};
        Dst d(0);
        for (size_t i = 0; i < d.px.size(); i++) d.px[i] = static_cast<uint8_t>(i * 13);
        const std::vector<uint8_t> before = d.px;
        fn(d.px.data(), kStride, b);
        EXPECT_EQ(d.px, before);
    }
}

TEST(Idct, AddSaturatesPerSample) {
    // DC 77 adds 10, DC -56 adds -7 in the simple transform; in the WMV one a
    // DC of d adds (d + 4) >> 3.
    struct Case {
        const char* name;
        AddFn fn;
        int dc, before, after;
    } cases[] = {
        {"simple +10 at 250", dsp().simple_idct.idct_add, 77, 250, 255},
        {"simple -7 at 3", dsp().simple_idct.idct_add, -56, 3, 0},
        {"simple -7 at 100", dsp().simple_idct.idct_add, -56, 100, 93},
        {"wmv +13 at 250", dsp().wmv_idct.idct_add, 100, 250, 255},
        {"wmv -12 at 5", dsp().wmv_idct.idct_add, -100, 5, 0},
        {"wmv +1 at 0", dsp().wmv_idct.idct_add, 4, 0, 1},
        {"wmv +0 at 0", dsp().wmv_idct.idct_add, 3, 0, 0},
        {"wmv put 13", dsp().wmv_idct.idct_put, 100, 200, 13},
        {"wmv put clamps -12", dsp().wmv_idct.idct_put, -100, 200, 0},
        {"wmv put clamps 512", dsp().wmv_idct.idct_put, 4095, 0, 255},
        // The row pass keeps 16-bit intermediates in the block: 8 * 32767 wraps to -8.
        {"wmv put 16-bit row intermediate", dsp().wmv_idct.idct_put, 32767, 9, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        alignas(16) int16_t b[64] = {};
        b[0] = static_cast<int16_t>(c.dc);
        Dst d(c.before);
        c.fn(d.px.data(), kStride, b);
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < kStride; x++) EXPECT_EQ(d.at(x, y), x < 8 ? c.after : c.before) << x << "," << y;
    }
}

// A full block of extreme coefficients wraps like 32-bit arithmetic: the
// result is fixed, saturated, and nothing outside the block is written.
TEST(Idct, ExtremeFullBlocksStayInTheBlock) {
    const AddFn fns[] = {dsp().simple_idct.idct_add, dsp().simple_idct.idct_8x4_add, dsp().simple_idct.idct_4x8_add, dsp().simple_idct.idct_4x4_add,
                         dsp().wmv_idct.idct_add, dsp().wmv_idct.idct_put};
    for (AddFn fn : fns) {
        for (int16_t v : {int16_t{32767}, int16_t{-32768}}) {
            alignas(16) int16_t b[64];
            for (int i = 0; i < 64; i++) b[i] = (i & 1) ? v : static_cast<int16_t>(-v - 1);
            Dst d(60);
            fn(d.px.data(), kStride, b);
            for (int y = 0; y < 8; y++)
                for (int x = 8; x < kStride; x++) EXPECT_EQ(d.at(x, y), 60);
        }
    }
}

}  // namespace
