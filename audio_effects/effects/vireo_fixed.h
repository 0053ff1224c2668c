// Fixed-point helpers shared by the front and the surround effects.
// Sums and products are formed in 64 bits and cut back to 32 bits before
// every right shift and store: the same bits a 32-bit ALU keeps, without
// signed overflow in the C++ sense.
#ifndef QOR_VIREO_FIXED_H
#define QOR_VIREO_FIXED_H

#include <stdint.h>

namespace vireo_fx {

using i64 = int64_t;

// Low 32 bits of a wider intermediate, as two's complement.
inline int32_t w32(i64 v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

// Arithmetic right shift of the 32-bit value.
inline int32_t sr(i64 v, int k) { return w32(v) >> k; }

// acc >> k, plus 1 when acc is negative (not round-to-nearest).
inline int32_t rnd(i64 acc, int k) {
    const int32_t a = w32(acc);
    return (a >> k) + (a < 0 ? 1 : 0);
}

inline int32_t clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline int16_t sat16(int32_t v) { return static_cast<int16_t>(clamp(v, -32768, 32767)); }
// Several outputs stop at -32767 so that negation never overflows.
inline int16_t sat16sym(int32_t v) { return static_cast<int16_t>(clamp(v, -32767, 32767)); }

// Bass shelf: first-order all-pass a, then x + gain * (a + x).
inline int32_t shelf(int32_t x, int32_t coeff, int32_t gain, int32_t &sub, int32_t &last) {
    const int32_t a = w32(static_cast<i64>(sr(static_cast<i64>(coeff) * (static_cast<i64>(x) - sub), 14)) + last);
    last = x;
    sub = a;
    return w32(static_cast<i64>(sr((static_cast<i64>(a) + x) * gain, 14)) + x);
}

// Elevation notch: second-order section whose output keeps 14 fraction bits
// (y1/y2 integer parts, f1/f2 fractions). Returns the new integer output.
inline int32_t elevation(int32_t x, int32_t e0, int32_t e1, int32_t e2, int32_t e3, int32_t &x1,
                         int32_t &x2, int32_t &y1, int32_t &y2, int32_t &f1, int32_t &f2) {
    const int32_t f = sr(static_cast<i64>(e3) * f2 + static_cast<i64>(e2) * f1 + static_cast<i64>(e1) * x1 + 8192, 14);
    const int32_t t = w32(static_cast<i64>(f) + static_cast<i64>(e0) * x1 + (static_cast<i64>(x2) + x) * 16384 +
                          static_cast<i64>(e2) * y1 + static_cast<i64>(e3) * y2);
    x2 = x1;
    x1 = x;
    y2 = y1;
    f2 = f1;
    y1 = t >> 14;
    f1 = t & 0x3FFF;
    return y1;
}

// First-order head-shadow section: g0*in + g1*previous in + g2*previous out.
inline int32_t section(int32_t in, int32_t g0, int32_t g1, int32_t g2, int32_t &prevIn, int32_t &prevOut, int k) {
    const int32_t y = rnd(static_cast<i64>(g0) * in + static_cast<i64>(g1) * prevIn + static_cast<i64>(g2) * prevOut, k);
    prevIn = in;
    prevOut = y;
    return y;
}

// The sampling-rate index as the effects read it, kept inside their tables.
inline int fs_index(int16_t fs) { return fs < 0 ? 0 : (fs > 7 ? 7 : fs); }

}  // namespace vireo_fx

#endif
