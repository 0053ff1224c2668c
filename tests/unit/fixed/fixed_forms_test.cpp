// The fixed-point vocabulary: the forms the build selected (on ARM the DSP
// instructions) give the bits of the plain forms, and the plain forms give
// the bits of a 64-bit reference, on edge values and on random values over
// each form's domain.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "fixed_arch.h"

namespace {

namespace g = qor_fixed::generic;

// The values sit on both sides of each width limit: 16-bit signed, 16-bit unsigned, which is also
// the end of the 17-bit domain, and the 32-bit extremes with their neighbours, where a sum or
// product wraps or saturates.
const std::vector<int32_t> kEdges32 = {0, 1, -1, 2, -2, 32767, -32768, 32768, -32769, 65535, -65535, 65536,
                                       -65536, 0x3FFFFFFF, -0x40000000, INT32_MAX, INT32_MIN, INT32_MAX - 1,
                                       INT32_MIN + 1, 0x12345678, -0x12345678};
const std::vector<int16_t> kEdges16 = {0, 1, -1, 2, -2, 16383, 16384, -16384, -16385, 32767, -32768, -32767, 0x1234, -0x1234};

// Deterministic values, the same on every build.
struct Lcg {
    // The whole state is one 32-bit word, so a test's sequence follows from the seed in its braces
    // alone.
    uint32_t s;
    uint32_t next() { return s = s * 1664525u + 1013904223u; }
    // The upper half is XORed with the lower half and the lower half stays as drawn, so the result
    // covers the full 32-bit range.
    int32_t i32() { return static_cast<int32_t>(next() ^ (next() << 16)); }
    // Taken from the upper half because the low bits of a generator modulo 2^32 repeat quickly;
    // the lowest one simply alternates.
    int16_t i16() { return static_cast<int16_t>(next() >> 16); }
    // Below 2^16 in magnitude: the domain of the 16 x 17 forms.
    int32_t i17() { return static_cast<int32_t>(next() % 131071u) - 65535; }
};

constexpr int kRandom = 200000;

// Keeps the low 32 bits, which is the reference for forms that overflow by wrapping: 2^31 becomes
// INT32_MIN.
int32_t wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

TEST(FixedForms, SixteenBySixteen) {
    Lcg r{7};
    // A failed ASSERT returns from the lambda only, so the loops go on and later operands can
    // report failures too.
    auto check = [](int16_t a, int16_t b, int32_t c) {
        const int64_t p = static_cast<int64_t>(a) * b;
        ASSERT_EQ(g::MULT16_16(a, b), p) << a << " " << b;
        ASSERT_EQ(qor_fixed::MULT16_16(a, b), g::MULT16_16(a, b)) << a << " " << b;
        // Accumulation wraps and does not saturate: INT32_MAX + 1 * 1 must give INT32_MIN.
        ASSERT_EQ(g::MAC16_16(c, a, b), wrap(c + p)) << a << " " << b << " " << c;
        ASSERT_EQ(qor_fixed::MAC16_16(c, a, b), g::MAC16_16(c, a, b)) << a << " " << b << " " << c;
        // No saturation here: -32768 * -32768 = 2^30, and the shift gives 32768, one more than an
        // int16_t holds.
        ASSERT_EQ(qor_fixed::MULT16_16_Q15(a, b), static_cast<int32_t>(p >> 15));
        ASSERT_EQ(g::ADD16_SAT(a, b), std::clamp<int64_t>(static_cast<int64_t>(a) + b, -32768, 32767));
        ASSERT_EQ(qor_fixed::ADD16_SAT(a, b), g::ADD16_SAT(a, b)) << a << " " << b;
    };
    for (int16_t a : kEdges16)
        for (int16_t b : kEdges16)
            for (int32_t c : kEdges32) check(a, b, c);
    for (int i = 0; i < kRandom; ++i) check(r.i16(), r.i16(), r.i32());
}

TEST(FixedForms, SixteenByThirtyTwo) {
    Lcg r{11};
    auto check = [](int16_t a, int32_t b, int32_t c) {
        const int64_t p = static_cast<int64_t>(a) * b;
        ASSERT_EQ(g::MULT16_32_32(a, b), wrap(p));
        // The product wraps to 32 bits before the shift, unlike the Q16 form below. For 2 *
        // INT32_MAX the low word is -2, so Q15 gives -1, while Q16 shifts the full product
        // 4294967294 and gives 65535.
        ASSERT_EQ(g::MULT16_32_Q15(a, b), wrap(p) >> 15);
        ASSERT_EQ(g::MAC16_32_Q14(c, a, b), wrap(static_cast<int64_t>(c) + (wrap(p) >> 14)));
        // The full product needs up to 47 bits with its sign, but after the shift its magnitude is
        // at most 2^30, so the cast loses nothing.
        ASSERT_EQ(g::MULT16_32_Q16(a, b), static_cast<int32_t>(p >> 16)) << a << " " << b;
        ASSERT_EQ(qor_fixed::MULT16_32_Q16(a, b), g::MULT16_32_Q16(a, b)) << a << " " << b;
        ASSERT_EQ(qor_fixed::MAC16_32_Q16(c, a, b), g::MAC16_32_Q16(c, a, b)) << a << " " << b << " " << c;
    };
    for (int16_t a : kEdges16)
        for (int32_t b : kEdges32)
            for (int32_t c : kEdges32) check(a, b, c);
    for (int i = 0; i < kRandom; ++i) check(r.i16(), r.i32(), r.i32());
}

// Inside this domain the largest product is 32768 * 65535 = 2147450880, just below 2^31, so the
// reference never meets a wrapped product.
TEST(FixedForms, SixteenBySeventeenOverTheirDomain) {
    Lcg r{13};
    auto check = [](int16_t a, int32_t b, int32_t c) {
        ASSERT_EQ(g::MULT16_17_Q14(a, b), static_cast<int32_t>((static_cast<int64_t>(a) * b) >> 14)) << a << " " << b;
        ASSERT_EQ(qor_fixed::MULT16_17_Q14(a, b), g::MULT16_17_Q14(a, b)) << a << " " << b;
        ASSERT_EQ(qor_fixed::MAC16_17_Q14(c, a, b), g::MAC16_17_Q14(c, a, b)) << a << " " << b << " " << c;
    };
    // A list of its own, because kEdges32 leaves the domain: -65536 * -32768 is already 2^31.
    const std::vector<int32_t> edges = {0, 1, -1, 32767, -32768, 65535, -65535, 40000, -40000};
    for (int16_t a : kEdges16)
        for (int32_t b : edges)
            for (int32_t c : kEdges32) check(a, b, c);
    for (int i = 0; i < kRandom; ++i) check(r.i16(), r.i17(), r.i32());
}

TEST(FixedForms, SaturationAndShifts) {
    Lcg r{17};
    auto check = [](int32_t a, int32_t b) {
        ASSERT_EQ(g::QADD32(a, b), std::clamp<int64_t>(static_cast<int64_t>(a) + b, INT32_MIN, INT32_MAX));
        ASSERT_EQ(qor_fixed::QADD32(a, b), g::QADD32(a, b)) << a << " " << b;
        ASSERT_EQ(g::SATURATE16(a), std::clamp<int32_t>(a, -32768, 32767));
        ASSERT_EQ(qor_fixed::SATURATE16(a), g::SATURATE16(a)) << a;
        ASSERT_EQ(g::SATURATE16_SYM(a), std::clamp<int32_t>(a, -32767, 32767));
        // The shift floors, then negative inputs get 1 added: -1 gives -1 + 1 = 0 and -16385 gives
        // -2 + 1 = -1.
        ASSERT_EQ(g::SHR32_NEG1(a, 14), (a >> 14) + (a < 0 ? 1 : 0));
    };
    for (int32_t a : kEdges32)
        for (int32_t b : kEdges32) check(a, b);
    for (int i = 0; i < kRandom; ++i) check(r.i32(), r.i32());
    // An exact multiple is moved as well: -16384 >> 14 is -1, and the added 1 makes it 0.
    EXPECT_EQ(g::SHR32_NEG1(-16384, 14), 0);  // not a rounding to nearest
}

#if QOR_FIXED_VECTORS
TEST(FixedForms, FourLaneFormsMatchTheScalarOnes) {
    Lcg r{19};
    // Each pass checks four lanes, so a quarter of the passes covers as many values as the scalar
    // tests draw.
    for (int i = 0; i < kRandom / 4; ++i) {
        qor_fixed::v4i32 a, b, c;
        for (int k = 0; k < 4; ++k) {
            // Lanes are 32 bits wide, but this operand must stay a sign-extended 16-bit value to
            // match the scalar forms' first argument.
            a[k] = r.i16();
            b[k] = r.i32();
            c[k] = r.i32();
        }
        const qor_fixed::v4i32 mac = qor_fixed::VMAC16_32_32(c, a, b);
        const qor_fixed::v4i32 q = qor_fixed::VMULT16_32_Q(a, b, 14);
        const qor_fixed::v4i32 neg = qor_fixed::VSHR32_NEG1(b, 15);
        const qor_fixed::v4i32 lim = qor_fixed::VLIMIT32(b, -32768, 32767);
        const qor_fixed::v4i32 shl = qor_fixed::VSHL32(b, 14);
        for (int k = 0; k < 4; ++k) {
            ASSERT_EQ(mac[k], g::MAC16_32_32(c[k], a[k], b[k]));
            ASSERT_EQ(q[k], g::MULT16_32_Q14(a[k], b[k]));
            ASSERT_EQ(neg[k], g::SHR32_NEG1(b[k], 15));
            ASSERT_EQ(lim[k], g::SATURATE16(b[k]));
            ASSERT_EQ(shl[k], g::SHL32(b[k], 14));
        }
    }
}
#endif

}  // namespace
