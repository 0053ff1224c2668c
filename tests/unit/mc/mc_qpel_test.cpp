// The quarter-sample arrays (bilinear and four-tap) through the table that
// the decoders use, and the two-pass intermediate of the four-tap filter.
#include <gtest/gtest.h>

#include "dsp/mc_qpel.h"
#include "dsp_kernels.h"
#include "mc_fixture.h"

using mctest::block_equals;
using mctest::GuardedDest;
using mctest::SampleFn;
using mctest::SourcePlane;

namespace {

struct QpelTables {
    PixelOps ops{};
    QpelTables() { mc_qpel_dsp_init(&ops); }
    QpelMcFn slot(bool bicubic, int index) const {
        return bicubic ? ops.mc_bicubic_qpel[index] : ops.mc_bilinear_qpel[index];
    }
};

const char* kind_name(bool bicubic) { return bicubic ? "bicubic" : "bilinear"; }

void run_slot(bool bicubic, int index, int rnd, SampleFn src_fn, GuardedDest* dst) {
    static const QpelTables tables;
    SourcePlane src;
    src.fill(src_fn);
    tables.slot(bicubic, index)(dst->block(), src.at(0, 0), SourcePlane::kStride, GuardedDest::kStride, rnd);
}

TEST(QpelSetup, FillsEverySlot) {
    QpelTables t;
    for (int i = 0; i < 16; i++) {
        EXPECT_NE(nullptr, t.ops.mc_bilinear_qpel[i]) << i;
        EXPECT_NE(nullptr, t.ops.mc_bicubic_qpel[i]) << i;
    }
    // Index 0 is the one integer-position copy of both arrays.
    EXPECT_EQ(t.ops.mc_bilinear_qpel[0], t.ops.mc_bicubic_qpel[0]);
}

int noise(int x, int y) { return ((x + 20) * 37 + (y + 20) * 101 + ((x * y) & 7) * 29) & 255; }

// Both arrays at index 0 copy, whatever the rounding control.
TEST(Qpel, IndexZeroCopies) {
    for (bool bicubic : {false, true})
        for (int rnd = 0; rnd < 2; rnd++) {
            GuardedDest dst;
            run_slot(bicubic, 0, rnd, noise, &dst);
            EXPECT_TRUE(block_equals(dst, 8, noise)) << kind_name(bicubic) << " rnd " << rnd;
        }
}

// Every filter's weights sum to its normaliser, and on a linear ramp with
// quarter-sample steps every position lands on an integer: the result is
// known exactly at each of the 16 positions of both arrays, for both rnd.
template <int v>
int flat(int, int) {
    return v;
}
int ramp48(int x, int y) { return 20 + 4 * x + 8 * y; }

TEST(Qpel, FlatAndRampAreExactEverywhere) {
    const SampleFn flats[] = {flat<0>, flat<1>, flat<128>, flat<254>, flat<255>};
    for (bool bicubic : {false, true})
        for (int index = 0; index < 16; index++)
            for (int rnd = 0; rnd < 2; rnd++) {
                for (SampleFn f : flats) {
                    GuardedDest dst;
                    run_slot(bicubic, index, rnd, f, &dst);
                    EXPECT_TRUE(block_equals(dst, 8, f))
                        << kind_name(bicubic) << "[" << index << "] rnd " << rnd << " flat " << f(0, 0);
                }
                GuardedDest dst;
                run_slot(bicubic, index, rnd, ramp48, &dst);
                const int dx = index & 3, dy = index >> 2;
                for (int y = 0; y < 8; y++)
                    for (int x = 0; x < 8; x++)
                        ASSERT_EQ(ramp48(x, y) + dx + 2 * dy, dst.at(x, y))
                            << kind_name(bicubic) << "[" << index << "] rnd " << rnd << " at " << x << "," << y;
                EXPECT_TRUE(dst.guard_intact(8));
            }
}

struct QpelCase {
    const char* name;
    bool bicubic;
    int index;
    int rnd;
    SampleFn src;
    SampleFn expected;
};

int checker_0_255(int x, int y) { return ((x + y) & 1) ? 255 : 0; }
int columns_01(int x, int) { return x & 1; }
int rows_01(int, int y) { return y & 1; }
int columns_02(int x, int) { return (x & 1) * 2; }
int bilinear_quarter_src(int x, int y) { return ((x + y) & 1) ? 3 : 0; }
// 0/16 stripes: every quarter-position tap sum is 224 or 800, both 32 modulo
// 64, so the rounding term of a single pass decides the result.
int columns_0_16(int x, int) { return (x & 1) * 16; }
int rows_0_16(int, int y) { return (y & 1) * 16; }
// Columns repeating 0, 255, 255, 0 starting at column -1: column 4k sees
// exactly that sequence under its four taps.
int bump_columns(int x, int) {
    static const int p[4] = {0, 255, 255, 0};
    return p[(x + 1) & 3];
}

const QpelCase kQpelCases[] = {
    // Half positions: the four-tap horizontal-only pass rounds with 8 - rnd,
    // the vertical-only pass with 7 + rnd; on 0/1 stripes the sum is 8.
    {"bicubic h half rnd 0", true, 2, 0, columns_01, [](int, int) { return 1; }},
    {"bicubic h half rnd 1", true, 2, 1, columns_01, [](int, int) { return 0; }},
    {"bicubic v half rnd 0", true, 8, 0, rows_01, [](int, int) { return 0; }},
    {"bicubic v half rnd 1", true, 8, 1, rows_01, [](int, int) { return 1; }},
    // Quarter positions: 32 - rnd horizontally, 31 + rnd vertically.
    {"bicubic h quarter rnd 0", true, 1, 0, columns_0_16, [](int x, int) { return (x & 1) ? 13 : 4; }},
    {"bicubic h quarter rnd 1", true, 1, 1, columns_0_16, [](int x, int) { return (x & 1) ? 12 : 3; }},
    {"bicubic h three quarters rnd 0", true, 3, 0, columns_0_16, [](int x, int) { return (x & 1) ? 4 : 13; }},
    {"bicubic h three quarters rnd 1", true, 3, 1, columns_0_16, [](int x, int) { return (x & 1) ? 3 : 12; }},
    {"bicubic v quarter rnd 0", true, 4, 0, rows_0_16, [](int, int y) { return (y & 1) ? 12 : 3; }},
    {"bicubic v quarter rnd 1", true, 4, 1, rows_0_16, [](int, int y) { return (y & 1) ? 13 : 4; }},
    {"bicubic v three quarters rnd 0", true, 12, 0, rows_0_16, [](int, int y) { return (y & 1) ? 3 : 12; }},
    {"bicubic v three quarters rnd 1", true, 12, 1, rows_0_16, [](int, int y) { return (y & 1) ? 4 : 13; }},
    // 0, 255, 255, 0 under the half taps gives 287, saturated; the other
    // phases give 2040 (128 or 127) and -510 (0).
    {"bicubic h half saturates rnd 0", true, 2, 0, bump_columns,
     [](int x, int) {
         static const int e[4] = {255, 128, 0, 128};
         return e[x & 3];
     }},
    {"bicubic h half saturates rnd 1", true, 2, 1, bump_columns,
     [](int x, int) {
         static const int e[4] = {255, 127, 0, 127};
         return e[x & 3];
     }},
    // Two passes over a 0/255 checkerboard: both halves give an intermediate
    // of 1020 and a sum of 16384 - rnd before the shift by 7.
    {"bicubic hv half checker rnd 0", true, 10, 0, checker_0_255, [](int, int) { return 128; }},
    {"bicubic hv half checker rnd 1", true, 10, 1, checker_0_255, [](int, int) { return 127; }},
    // Quarter positions on the same checkerboard: intermediates 112 / 398.
    {"bicubic hv quarter checker rnd 0", true, 5, 0, checker_0_255,
     [](int x, int y) { return ((x + y) & 1) ? 168 : 87; }},
    {"bicubic hv quarter checker rnd 1", true, 5, 1, checker_0_255,
     [](int x, int y) { return ((x + y) & 1) ? 168 : 87; }},
    // Bilinear general position (1, 1) on a 0/3 checkerboard: the weighted
    // sum is 9 * 3 + 1 * 3 = 30 or 3 * 3 + 3 * 3 = 18, plus 8 - rnd.
    {"bilinear quarter rnd 0", false, 5, 0, bilinear_quarter_src, [](int x, int y) { return ((x + y) & 1) ? 2 : 1; }},
    {"bilinear quarter rnd 1", false, 5, 1, bilinear_quarter_src, [](int x, int y) { return ((x + y) & 1) ? 2 : 1; }},
    // Position (1, 0) on 0/2 stripes: 4 * 2 = 8 or 12 * 2 = 24, plus 8 - rnd.
    {"bilinear quarter h rnd 0", false, 1, 0, columns_02, [](int x, int) { return (x & 1) ? 2 : 1; }},
    {"bilinear quarter h rnd 1", false, 1, 1, columns_02, [](int x, int) { return (x & 1) ? 1 : 0; }},
    // The direct half entries follow the rounding control like the formula.
    {"bilinear h half rnd 0", false, 2, 0, columns_01, [](int, int) { return 1; }},
    {"bilinear h half rnd 1", false, 2, 1, columns_01, [](int, int) { return 0; }},
    {"bilinear v half rnd 0", false, 8, 0, rows_01, [](int, int) { return 1; }},
    {"bilinear v half rnd 1", false, 8, 1, rows_01, [](int, int) { return 0; }},
    {"bilinear hv half rnd 0", false, 10, 0, checker_0_255, [](int, int) { return 128; }},
    {"bilinear hv half rnd 1", false, 10, 1, checker_0_255, [](int, int) { return 127; }},
};

void PrintTo(const QpelCase& c, std::ostream* os) { *os << c.name; }

class QpelCaseTest : public ::testing::TestWithParam<QpelCase> {};

TEST_P(QpelCaseTest, MatchesHandComputed) {
    const QpelCase& c = GetParam();
    GuardedDest dst;
    run_slot(c.bicubic, c.index, c.rnd, c.src, &dst);
    EXPECT_TRUE(block_equals(dst, 8, c.expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, QpelCaseTest, ::testing::ValuesIn(kQpelCases),
                         [](const ::testing::TestParamInfo<QpelCase>& info) {
                             std::string n = info.param.name;
                             for (char& ch : n)
                                 if (ch == ' ') ch = '_';
                             return n;
                         });

// One bright sample at (3, 3) gives negative intermediates (-32, -24) around
// it at position (1, 1); kept as int16, they lift the far corners to 1
// instead of vanishing. The same for both rounding values.
TEST(QpelBicubic, NegativeIntermediateSurvives) {
    static const int want[8][8] = {
        {0, 0, 0, 0, 0, 0, 0, 0},  {0, 1, 0, 0, 1, 0, 0, 0},   {0, 0, 20, 59, 0, 0, 0, 0},
        {0, 0, 59, 175, 0, 0, 0, 0}, {0, 1, 0, 0, 1, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0},
        {0, 0, 0, 0, 0, 0, 0, 0},  {0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (int rnd = 0; rnd < 2; rnd++) {
        GuardedDest dst;
        run_slot(true, 5, rnd, [](int x, int y) { return (x == 3 && y == 3) ? 255 : 0; }, &dst);
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++) EXPECT_EQ(want[y][x], dst.at(x, y)) << "rnd " << rnd << " at " << x << "," << y;
    }
}

struct IntermediateCase {
    int dx, dy;
    int even, odd;  // intermediate where (column + row) of the source is even / odd
};

// The vertical pass over a 0/255 checkerboard at every two-pass position:
// the tap sums are 14 * 255 or 50 * 255 (quarter), 8 * 255 (half), shifted
// by 5, 3 or 1 with rounding (1 << (shift - 1)) + rnd - 1.
TEST(QpelBicubic, IntermediateOfExtremeCheckerboard) {
    const IntermediateCase cases[] = {
        {1, 1, 112, 398}, {3, 1, 112, 398}, {1, 3, 398, 112}, {3, 3, 398, 112}, {2, 1, 446, 1594},
        {2, 3, 1594, 446}, {1, 2, 255, 255}, {3, 2, 255, 255}, {2, 2, 1020, 1020},
    };
    static const int sv[4] = {0, 5, 1, 5};
    SourcePlane src;
    src.fill(checker_0_255);
    for (const auto& c : cases)
        for (int rnd = 0; rnd < 2; rnd++) {
            int16_t tmp[8 * kCubicTmpStride];
            cubic_verfilter_8to16(tmp, src.at(0, 0), SourcePlane::kStride, c.dy, (sv[c.dx] + sv[c.dy]) >> 1, rnd);
            for (int y = 0; y < 8; y++)
                for (int col = 0; col < kCubicTmpStride; col++) {
                    const int source_x = col - 1;
                    const int want = ((source_x + y) & 1) ? c.odd : c.even;
                    ASSERT_EQ(want, tmp[y * kCubicTmpStride + col])
                        << "dx " << c.dx << " dy " << c.dy << " rnd " << rnd << " row " << y << " col " << col;
                }
        }
}

// The vertical pass rounds with (1 << (shift - 1)) + rnd - 1: on rows that
// are v every fourth row and 0 otherwise, the tap sums of rows 0 and 2 (mod 4)
// sit exactly half-way, so rnd moves them and only them.
TEST(QpelBicubic, IntermediateRoundingFollowsRnd) {
    struct {
        int dx, dy, v;
        int want[2][4];  // [rnd][row mod 4]
    } const cases[] = {
        {1, 1, 16, {{26, -2, -2, 9}, {27, -2, -1, 9}}},  // shift 5
        {3, 3, 16, {{9, -2, -2, 26}, {9, -1, -2, 27}}},  // shift 5
        {2, 1, 4, {{26, -2, -2, 9}, {27, -2, -1, 9}}},   // shift 3
        {1, 2, 4, {{4, -1, -1, 4}, {5, 0, 0, 5}}},       // shift 3
        {2, 2, 1, {{4, -1, -1, 4}, {5, 0, 0, 5}}},       // shift 1
    };
    static const int sv[4] = {0, 5, 1, 5};
    for (const auto& c : cases) {
        SourcePlane src;
        for (int y = 0; y < SourcePlane::kRows; y++)
            for (int x = 0; x < SourcePlane::kStride; x++)
                src.data[y * SourcePlane::kStride + x] =
                    static_cast<uint8_t>(((y - SourcePlane::kOrigin) & 3) == 0 ? c.v : 0);
        for (int rnd = 0; rnd < 2; rnd++) {
            int16_t tmp[8 * kCubicTmpStride];
            cubic_verfilter_8to16(tmp, src.at(0, 0), SourcePlane::kStride, c.dy, (sv[c.dx] + sv[c.dy]) >> 1, rnd);
            for (int y = 0; y < 8; y++)
                for (int col = 0; col < kCubicTmpStride; col++)
                    ASSERT_EQ(c.want[rnd][y & 3], tmp[y * kCubicTmpStride + col])
                        << "dx " << c.dx << " dy " << c.dy << " rnd " << rnd << " row " << y;
        }
    }
}

// Intermediates beyond the 8-bit range, positive and negative, only saturate
// at the end of the horizontal pass.
TEST(QpelBicubic, HorizontalPassSaturatesOnlyTheResult) {
    struct {
        int mode, tmp, want;
    } const cases[] = {
        {2, 9000, 255}, {2, -300, 0}, {2, 2040, 255}, {2, 1020, 128}, {1, 2, 1}, {3, -1, 0}, {1, 600, 255},
    };
    for (const auto& c : cases) {
        int16_t tmp[8 * kCubicTmpStride];
        for (auto& v : tmp) v = static_cast<int16_t>(c.tmp);
        GuardedDest dst;
        cubic_horfilter_16to8(dst.block(), tmp, GuardedDest::kStride, c.mode, 0);
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++) ASSERT_EQ(c.want, dst.at(x, y)) << "mode " << c.mode << " tmp " << c.tmp;
        EXPECT_TRUE(dst.guard_intact(8));
    }
}

}  // namespace
