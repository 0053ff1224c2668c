// Four-lane forms of the vocabulary, for effects that run several
// independent chains in step (one chain per lane). Each lane gives exactly
// the bits of the scalar form in fixed_generic.h. They are written on the
// compiler's vector extension, which maps them onto the machine's vector
// unit; fixed_arch.h says whether the target has one (QOR_FIXED_VECTORS).
#pragma once

#include <cstdint>

namespace qor_fixed {

typedef int32_t v4i32 __attribute__((vector_size(16)));
typedef uint32_t v4u32 __attribute__((vector_size(16)));

// Wrapping arithmetic goes through the unsigned lanes.
inline v4i32 VADD32(v4i32 a, v4i32 b) { return (v4i32)((v4u32)a + (v4u32)b); }
inline v4i32 VSUB32(v4i32 a, v4i32 b) { return (v4i32)((v4u32)a - (v4u32)b); }
inline v4i32 VMULT16_32_32(v4i32 a, v4i32 b) { return (v4i32)((v4u32)a * (v4u32)b); }
inline v4i32 VMAC16_32_32(v4i32 c, v4i32 a, v4i32 b) { return VADD32(c, VMULT16_32_32(a, b)); }
inline v4i32 VSHR32(v4i32 a, int k) { return a >> k; }
inline v4i32 VSHL32(v4i32 a, int k) { return (v4i32)((v4u32)a << k); }
inline v4i32 VMULT16_32_Q(v4i32 a, v4i32 b, int q) { return VSHR32(VMULT16_32_32(a, b), q); }
// a >> k, plus 1 when a is negative (a >> 31 is -1 then).
inline v4i32 VSHR32_NEG1(v4i32 a, int k) { return VSUB32(a >> k, a >> 31); }
inline v4i32 VSPLAT(int32_t a) { return (v4i32){a, a, a, a}; }
inline v4i32 VLIMIT32(v4i32 a, int32_t lo, int32_t hi)
{
    const v4i32 vlo = VSPLAT(lo), vhi = VSPLAT(hi);
    a = a < vlo ? vlo : a;
    return a > vhi ? vhi : a;
}

}  // namespace qor_fixed
