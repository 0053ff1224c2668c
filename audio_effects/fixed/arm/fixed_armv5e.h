// ARM forms of the fixed-point vocabulary: the DSP multiplies of ARMv5TE and
// later (16 x 16 and 16 x 32 multiply and multiply-accumulate, saturating
// add) and, from ARMv6, the 16-bit saturation. Each gives exactly the bits
// of its plain form in fixed_generic.h over that form's whole domain (the
// fixed-point unit test compares them).
#pragma once

#include <cstdint>

namespace qor_fixed::armv5e {

// The halfword operands (b, t suffixes: bottom halves) ignore the upper 16
// bits of their register, so the 16-bit arguments need no extension.
inline int32_t MULT16_16(int16_t a, int16_t b)
{
    int32_t r;
    __asm__("smulbb %0, %1, %2" : "=r"(r) : "r"(a), "r"(b));
    return r;
}

inline int32_t MAC16_16(int32_t c, int16_t a, int16_t b)
{
    int32_t r;
    __asm__("smlabb %0, %1, %2, %3" : "=r"(r) : "r"(a), "r"(b), "r"(c));
    return r;
}

// (b * a) >> 16 of the 48-bit product.
inline int32_t MULT16_32_Q16(int16_t a, int32_t b)
{
    int32_t r;
    __asm__("smulwb %0, %1, %2" : "=r"(r) : "r"(b), "r"(a));
    return r;
}

inline int32_t MAC16_32_Q16(int32_t c, int16_t a, int32_t b)
{
    int32_t r;
    __asm__("smlawb %0, %1, %2, %3" : "=r"(r) : "r"(b), "r"(a), "r"(c));
    return r;
}

inline int32_t QADD32(int32_t a, int32_t b)
{
    int32_t r;
    __asm__("qadd %0, %1, %2" : "=r"(r) : "r"(a), "r"(b));
    return r;
}

#if defined(__ARM_FEATURE_SAT)
inline int16_t SATURATE16(int32_t a)
{
    int32_t r;
    __asm__("ssat %0, #16, %1" : "=r"(r) : "r"(a));
    return static_cast<int16_t>(r);
}
#define QOR_FIXED_ARM_SATURATE16 1
#endif

}  // namespace qor_fixed::armv5e
