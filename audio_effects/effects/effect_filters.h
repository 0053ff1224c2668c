// Filter sections that several effects share, written once on the
// fixed-point vocabulary. Each takes its state by reference, so an effect
// keeps its state where it wants (named process-wide words or records).
#pragma once

#include <cstdint>

#include "fixed_arch.h"

namespace qor_effects {

using namespace qor_fixed;

// First-order all-pass, coefficient c in Q14: a = ((c (x - sub)) >> 14) + last;
// then sub = a, last = x. The bass shelves and the low cut are built on it.
inline int32_t allpass1(int32_t x, int32_t c, int32_t &sub, int32_t &last)
{
    const int32_t a = ADD32(MULT16_32_Q14(c, SUB32(x, sub)), last);
    sub = a;
    last = x;
    return a;
}

// Bass shelf: x + ((a + x) gain) >> 14 with a the all-pass output.
inline int32_t shelf(int32_t x, int32_t c, int32_t gain, int32_t &sub, int32_t &last)
{
    const int32_t a = allpass1(x, c, sub, last);
    return ADD32(MULT16_32_Q14(gain, ADD32(a, x)), x);
}

// State of an elevation section: previous inputs, the integer parts of the
// previous outputs and their 14-bit fractions.
struct ElevationRefs {
    int32_t &x1, &x2, &y1, &y2, &f1, &f2;
};

// Elevation notch: a second-order section with numerator 1, (E0 + E1/16384)/16384,
// 1 and feedback E2/16384, E3/16384, whose output keeps 14 fraction bits.
// Returns the new integer output.
inline int32_t elevation(int32_t x, int32_t e0, int32_t e1, int32_t e2, int32_t e3, ElevationRefs s)
{
    constexpr int32_t kHalfQ14 = 1 << (Q14 - 1);
    constexpr int32_t kFractionMask = (1 << Q14) - 1;
    const int32_t f = SHR32(MAC16_32_32(MAC16_32_32(MAC16_32_32(kHalfQ14, e3, s.f2), e2, s.f1), e1, s.x1), Q14);
    int32_t t = ADD32(f, MULT16_32_32(e0, s.x1));
    t = ADD32(t, SHL32(ADD32(s.x2, x), Q14));
    t = MAC16_32_32(MAC16_32_32(t, e2, s.y1), e3, s.y2);
    s.x2 = s.x1;
    s.x1 = x;
    s.y2 = s.y1;
    s.f2 = s.f1;
    s.y1 = t >> Q14;
    s.f1 = t & kFractionMask;
    return s.y1;
}

// First-order head-shadow section: g0 in + g1 previous in + g2 previous out,
// shifted by k with the filters' rounding.
inline int32_t shadow(int32_t in, int32_t g0, int32_t g1, int32_t g2, int32_t &prevIn, int32_t &prevOut, int k)
{
    const int32_t y = SHR32_NEG1(MAC16_32_32(MAC16_32_32(MULT16_32_32(g0, in), g1, prevIn), g2, prevOut), k);
    prevIn = in;
    prevOut = y;
    return y;
}

// A setting read from the front, limited to a table's index range.
inline int32_t table_index(int32_t v, int32_t last) { return v < 0 ? 0 : (v > last ? last : v); }

// The sampling-rate index as the effects read it.
constexpr int32_t kLastRateIndex = 7;
inline int32_t rate_index(int16_t fs) { return table_index(fs, kLastRateIndex); }

}  // namespace qor_effects
