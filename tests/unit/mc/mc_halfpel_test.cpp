// Half-sample bilinear prediction and the bidirectional average.
#include <gtest/gtest.h>

#include "dsp/mc_qpel.h"
#include "dsp_kernels.h"
#include "mc_fixture.h"

using mctest::block_equals;
using mctest::GuardedDest;
using mctest::SampleFn;
using mctest::SourcePlane;

namespace {

// In mode, bit 0 selects the horizontal half position and bit 1 the vertical one. The expected
// values follow (A + B + 1 - rnd) >> 1 for two samples and (A + B + C + D + 2 - rnd) >> 2 for
// four.
struct HalfpelCase {
    const char* name;
    SampleFn src;
    int mode;
    int rnd;
    SampleFn expected;
};

// Patterns where A, B, C, D of every output position are known: a 2x2
// checkerboard of 0/1, a single 1 at odd (x, y), and its complement.
int ramp(int x, int y) { return (7 * x + 13 * y + 100) & 255; }
// Both steps are even, so a midpoint is a whole number and rounding cannot alter it. The samples
// read for a 16x16 block peak at 2 * 16 + 10 * 16 + 60 = 252 and so fit a byte.
int even_ramp(int x, int y) { return 2 * x + 10 * y + 60; }
int checker01(int x, int y) { return (x + y) & 1; }
// Any 2x2 window holds exactly one odd-odd position, so every four-sample sum is 1, and 3 for the
// complement.
int lone_d(int x, int y) { return (x & 1) & (y & 1); }
int lone_d_complement(int x, int y) { return 1 - lone_d(x, y); }

const HalfpelCase kHalfpelCases[] = {
    {"copy rnd 0", ramp, 0, 0, ramp},
    {"copy rnd 1", ramp, 0, 1, ramp},
    // A + B = 1 everywhere: rounding control decides.
    {"horizontal sum 1 rnd 0", checker01, 1, 0, [](int, int) { return 1; }},
    {"horizontal sum 1 rnd 1", checker01, 1, 1, [](int, int) { return 0; }},
    {"vertical sum 1 rnd 0", checker01, 2, 0, [](int, int) { return 1; }},
    {"vertical sum 1 rnd 1", checker01, 2, 1, [](int, int) { return 0; }},
    // Four-sample sums of 1, 3 and 2.
    {"both sum 1 rnd 0", lone_d, 3, 0, [](int, int) { return 0; }},
    {"both sum 1 rnd 1", lone_d, 3, 1, [](int, int) { return 0; }},
    {"both sum 3 rnd 0", lone_d_complement, 3, 0, [](int, int) { return 1; }},
    {"both sum 3 rnd 1", lone_d_complement, 3, 1, [](int, int) { return 1; }},
    {"both sum 2 rnd 0", checker01, 3, 0, [](int, int) { return 1; }},
    {"both sum 2 rnd 1", checker01, 3, 1, [](int, int) { return 0; }},
    // On an even-step ramp the half positions are exact midpoints.
    {"horizontal ramp", even_ramp, 1, 1, [](int x, int y) { return 2 * x + 10 * y + 61; }},
    {"vertical ramp", even_ramp, 2, 0, [](int x, int y) { return 2 * x + 10 * y + 65; }},
    {"both ramp", even_ramp, 3, 1, [](int x, int y) { return 2 * x + 10 * y + 66; }},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// HalfpelCase; otherwise failures would show the struct as raw bytes.
void PrintTo(const HalfpelCase& c, std::ostream* os) { *os << c.name; }

class HalfpelTest : public ::testing::TestWithParam<HalfpelCase> {};

TEST_P(HalfpelTest, Block16x16) {
    const HalfpelCase& c = GetParam();
    SourcePlane src;
    src.fill(c.src);
    GuardedDest dst;
    dsp().halfpel.put_16x16(dst.block(), src.at(0, 0), SourcePlane::kStride, GuardedDest::kStride, c.mode, c.rnd);
    // Also fails if a guard byte around the block was changed.
    EXPECT_TRUE(block_equals(dst, 16, c.expected));
}

TEST_P(HalfpelTest, Block8x8FromFlags) {
    const HalfpelCase& c = GetParam();
    SourcePlane src;
    src.fill(c.src);
    GuardedDest dst;
    // The mode becomes two components of 0 or 1: mode 2 turns into (0, 1), vertical only.
    dsp().halfpel.put_8x8(src.at(0, 0), SourcePlane::kStride, dst.block(), GuardedDest::kStride, c.mode & 1, c.mode >> 1,
                       c.rnd);
    EXPECT_TRUE(block_equals(dst, 8, c.expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, HalfpelTest, ::testing::ValuesIn(kHalfpelCases),
                         [](const ::testing::TestParamInfo<HalfpelCase>& info) {
                             std::string n = info.param.name;
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names and requires them to be unique, so case names should use
                             // nothing else but spaces.
                             for (char& ch : n)
                                 if (ch == ' ') ch = '_';
                             return n;
                         });

// The 8x8 form takes whole vectors and uses only their low bits.
TEST(Halfpel8x8, ModeFromLowBitsOfVectors) {
    // Negative components count by their low bit as well: -3 & 1 is 1 and -6 & 1 is 0, so (-3, 8)
    // is mode 1.
    struct {
        int mx, my, mode;
    } const cases[] = {{0, 0, 0}, {4, -6, 0}, {1, 0, 1}, {-3, 8, 1}, {0, 1, 2}, {-2, -5, 2}, {7, 3, 3}, {-1, -1, 3}};
    SourcePlane src;
    // The unequal steps of 7 and 13 tell the modes apart: with rnd 0 the first sample is 100, 104,
    // 107 or 110 for modes 0 to 3.
    src.fill(ramp);
    for (const auto& c : cases) {
        for (int rnd = 0; rnd < 2; rnd++) {
            GuardedDest got, want;
            dsp().halfpel.put_8x8(src.at(0, 0), SourcePlane::kStride, got.block(), GuardedDest::kStride, c.mx, c.my, rnd);
            dsp().halfpel.put_8x8(src.at(0, 0), SourcePlane::kStride, want.block(), GuardedDest::kStride, c.mode & 1,
                               c.mode >> 1, rnd);
            // Compares the whole buffers, guard bytes included.
            EXPECT_EQ(0, std::memcmp(got.data, want.data, sizeof(got.data))) << c.mx << ", " << c.my << " rnd " << rnd;
        }
    }
}

// Averages round up regardless of rounding control, byte by byte: alternate
// columns swap the two values so that a carry into a neighbour would show.
TEST(Average, RoundsUpPerSample) {
    struct {
        int a, b;
    } const cases[] = {{0, 1}, {1, 0}, {0, 0}, {255, 255}, {254, 255}, {0, 255}, {10, 13}, {128, 127}};
    for (int size : {8, 16}) {
        for (const auto& c : cases) {
            GuardedDest dst;
            uint8_t tmp[16 * 16];
            for (int y = 0; y < size; y++)
                for (int x = 0; x < size; x++) {
                    // The average is symmetric, so swapping the inputs leaves the expected value
                    // the same in every column while neighbouring input bytes differ.
                    const bool swap = x & 1;
                    dst.block()[y * GuardedDest::kStride + x] = static_cast<uint8_t>(swap ? c.b : c.a);
                    // Packed by the current size, so the 8x8 pass uses just the first 64 bytes.
                    tmp[y * size + x] = static_cast<uint8_t>(swap ? c.a : c.b);
                }
            if (size == 16)
                dsp().halfpel.average_16x16(dst.block(), tmp, GuardedDest::kStride);
            else
                dsp().halfpel.average_8x8(dst.block(), tmp, GuardedDest::kStride);
            // For 10 and 13 this is 24 >> 1 = 12, where truncation would give 11.
            const int want = (c.a + c.b + 1) >> 1;
            for (int y = 0; y < size; y++)
                for (int x = 0; x < size; x++)
                    ASSERT_EQ(want, dst.at(x, y)) << size << "x" << size << " " << c.a << "+" << c.b << " at " << x;
            EXPECT_TRUE(dst.guard_intact(size));
        }
    }
}

// The scratch block is packed (stride = block width) while dst is not.
TEST(Average, ScratchIsPacked) {
    GuardedDest dst;
    uint8_t tmp[16 * 16];
    // Source and destination hold the same value at each position, and averaging equal values
    // changes nothing. Stepping the scratch by the destination stride would pair 16 with 40 at the
    // start of row 1 and give 28.
    for (int i = 0; i < 256; i++) tmp[i] = static_cast<uint8_t>(i);
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++) dst.block()[y * GuardedDest::kStride + x] = static_cast<uint8_t>(y * 16 + x);
    dsp().halfpel.average_16x16(dst.block(), tmp, GuardedDest::kStride);
    EXPECT_TRUE(block_equals(dst, 16, [](int x, int y) { return y * 16 + x; }));
}

}  // namespace
