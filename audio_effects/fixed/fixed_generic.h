// Plain forms of the fixed-point vocabulary (see fixed_arch.h). They behave
// as a 32-bit ALU does: sums and products keep their low 32 bits in two's
// complement and right shifts are arithmetic. They are formed in unsigned
// 32-bit arithmetic, which gives those bits without signed overflow.
#pragma once

#include <climits>
#include <cstdint>

namespace qor_fixed {

// Q formats: the number of fraction bits a gain or coefficient carries.
enum : int { Q4 = 4, Q11 = 11, Q12 = 12, Q13 = 13, Q14 = 14, Q15 = 15, Q16 = 16 };

// 1.0 in Q14 (gains) and the Q15 window ceiling (rising + falling window).
constexpr int32_t kOneQ14 = 1 << Q14;
constexpr int32_t kWindowQ15 = 32767;

namespace generic {

inline int32_t EXTEND32(int16_t a) { return a; }
// Low 16 bits, as a halfword store keeps them.
inline int16_t EXTRACT16(int32_t a) { return static_cast<int16_t>(a); }

inline int32_t ADD32(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t SUB32(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t SHR32(int32_t a, int k) { return a >> k; }
inline int32_t SHL32(int32_t a, int k) { return static_cast<int32_t>(static_cast<uint32_t>(a) << k); }

// a >> k, plus 1 when a is negative: the filters' own rounding (not to
// nearest: -16384 >> 14 gives 0).
inline int32_t SHR32_NEG1(int32_t a, int k) { return (a >> k) + (a < 0 ? 1 : 0); }

// Products of a 16-bit coefficient (or sample) and a 32-bit value, low 32 bits.
inline int32_t MULT16_32_32(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
inline int32_t MAC16_32_32(int32_t c, int32_t a, int32_t b) { return ADD32(c, MULT16_32_32(a, b)); }

// The product shifted down by its coefficient's fraction bits.
inline int32_t MULT16_32_Q(int32_t a, int32_t b, int q) { return SHR32(MULT16_32_32(a, b), q); }
inline int32_t MULT16_32_Q11(int32_t a, int32_t b) { return MULT16_32_Q(a, b, Q11); }
inline int32_t MULT16_32_Q12(int32_t a, int32_t b) { return MULT16_32_Q(a, b, Q12); }
inline int32_t MULT16_32_Q13(int32_t a, int32_t b) { return MULT16_32_Q(a, b, Q13); }
inline int32_t MULT16_32_Q14(int32_t a, int32_t b) { return MULT16_32_Q(a, b, Q14); }
inline int32_t MULT16_32_Q15(int32_t a, int32_t b) { return MULT16_32_Q(a, b, Q15); }
inline int32_t MAC16_32_Q14(int32_t c, int32_t a, int32_t b) { return ADD32(c, MULT16_32_Q14(a, b)); }
inline int32_t MAC16_32_Q15(int32_t c, int32_t a, int32_t b) { return ADD32(c, MULT16_32_Q15(a, b)); }

// Two 16-bit values: the product always fits 32 bits.
inline int32_t MULT16_16(int16_t a, int16_t b) { return static_cast<int32_t>(a) * b; }
inline int32_t MAC16_16(int32_t c, int16_t a, int16_t b) { return ADD32(c, MULT16_16(a, b)); }
inline int32_t MULT16_16_Q15(int16_t a, int16_t b) { return MULT16_16(a, b) >> Q15; }

// Full-precision forms: (a b) >> 16 of the exact product, which always fits
// 32 bits.
inline int32_t MULT16_32_Q16(int16_t a, int32_t b) { return static_cast<int32_t>((static_cast<int64_t>(a) * b) >> Q16); }
inline int32_t MAC16_32_Q16(int32_t c, int16_t a, int32_t b) { return ADD32(c, MULT16_32_Q16(a, b)); }

// b below 2^16 in magnitude (a sample, or the sum of two half-level
// samples): the product never wraps, so the Q14 product is exact.
inline int32_t MULT16_17_Q14(int16_t a, int32_t b) { return MULT16_32_Q14(a, b); }
inline int32_t MAC16_17_Q14(int32_t c, int16_t a, int32_t b) { return ADD32(c, MULT16_17_Q14(a, b)); }

// Saturating 32-bit add.
inline int32_t QADD32(int32_t a, int32_t b)
{
    const int64_t s = static_cast<int64_t>(a) + b;
    return static_cast<int32_t>(s > INT32_MAX ? INT32_MAX : (s < INT32_MIN ? INT32_MIN : s));
}

inline int32_t LIMIT32(int32_t a, int32_t lo, int32_t hi) { return a < lo ? lo : (a > hi ? hi : a); }
inline int16_t SATURATE16(int32_t a) { return static_cast<int16_t>(LIMIT32(a, -32768, 32767)); }
// Several outputs stop at -32767 so that negating them never overflows.
inline int16_t SATURATE16_SYM(int32_t a) { return static_cast<int16_t>(LIMIT32(a, -32767, 32767)); }

// The sum of two 16-bit values, saturated to 16 bits.
inline int16_t ADD16_SAT(int16_t a, int16_t b) { return SATURATE16(static_cast<int32_t>(a) + b); }

}  // namespace generic
}  // namespace qor_fixed
