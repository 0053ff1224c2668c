// The fixed-point vocabulary of the speed control and the sound effects:
// every effect and the speed stage compute with these forms and nothing
// else. fixed_generic.h holds the plain forms; an architecture header may
// give some of them faster bodies that produce the same bits (checked by the
// fixed-point unit test against the plain forms). Only this file and the
// architecture headers under x86/ and arm/ name an architecture.
#pragma once

#include "fixed_generic.h"

// The architecture headers say what the target has: a vector unit that the
// four-lane forms (fixed_vector.h) map onto, and faster bodies for some of
// the plain forms. Elsewhere the effects keep to the plain scalar forms.
#if defined(__x86_64__)
#include "x86/fixed_x86.h"
#elif defined(__arm__)
#include "arm/fixed_arm.h"
#endif

#if QOR_FIXED_VECTORS
#include "fixed_vector.h"
#endif
#ifndef QOR_FIXED_VECTOR_LEVELS
#define QOR_FIXED_VECTOR_LEVELS
#endif

namespace qor_fixed {

#if QOR_FIXED_ARMV5E
using armv5e::MULT16_16;
using armv5e::MAC16_16;
using armv5e::MULT16_32_Q16;
using armv5e::MAC16_32_Q16;
using armv5e::QADD32;
// The 16-bit operand goes in as a Q16 product of b shifted up by 2 (exact
// while |b| < 2^16, which these forms require).
inline int32_t MULT16_17_Q14(int16_t a, int32_t b) { return armv5e::MULT16_32_Q16(a, generic::SHL32(b, 2)); }
inline int32_t MAC16_17_Q14(int32_t c, int16_t a, int32_t b) { return armv5e::MAC16_32_Q16(c, a, generic::SHL32(b, 2)); }
// Both halves shifted to the top: the saturating add saturates the 16-bit sum.
inline int16_t ADD16_SAT(int16_t a, int16_t b)
{
    return static_cast<int16_t>(armv5e::QADD32(generic::SHL32(a, 16), generic::SHL32(b, 16)) >> 16);
}
#else
using generic::MULT16_16;
using generic::MAC16_16;
using generic::MULT16_32_Q16;
using generic::MAC16_32_Q16;
using generic::QADD32;
using generic::MULT16_17_Q14;
using generic::MAC16_17_Q14;
using generic::ADD16_SAT;
#endif
#if QOR_FIXED_ARM_SATURATE16
using armv5e::SATURATE16;
#else
using generic::SATURATE16;
#endif

using generic::EXTEND32;
using generic::EXTRACT16;
using generic::ADD32;
using generic::SUB32;
using generic::SHR32;
using generic::SHL32;
using generic::SHR32_NEG1;
using generic::MULT16_32_32;
using generic::MAC16_32_32;
using generic::MULT16_32_Q;
using generic::MULT16_32_Q11;
using generic::MULT16_32_Q12;
using generic::MULT16_32_Q13;
using generic::MULT16_32_Q14;
using generic::MULT16_32_Q15;
using generic::MAC16_32_Q14;
using generic::MAC16_32_Q15;
// Built on the selected MULT16_16.
inline int32_t MULT16_16_Q15(int16_t a, int16_t b) { return MULT16_16(a, b) >> Q15; }
using generic::LIMIT32;
using generic::SATURATE16_SYM;

}  // namespace qor_fixed
