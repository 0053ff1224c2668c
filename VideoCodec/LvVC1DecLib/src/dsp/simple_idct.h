// Simple inverse DCT (14-bit constants): the full 8x8 transform and the
// reduced 8x4, 4x8 and 4x4 forms. VC-1 streams without the fast transform
// and the WMV2 sub-block transforms use it.
#pragma once

#include <cstdint>

#include "dsp/pixel_ops.h"

struct SimpleIdctDSPContext {
    InvTransformInPlaceFn idct;      // 8x8 in place
    InvTransformAddFn idct_add;      // 8x8, added with saturation
    InvTransformAddFn idct_8x4_add;  // 8 wide, 4 tall
    InvTransformAddFn idct_4x8_add;  // 4 wide, 8 tall
    InvTransformAddFn idct_4x4_add;
};

void simple_idct_dsp_init(SimpleIdctDSPContext* c);
// Replaces the slots that the CPU flags allow (dsp/arm or dsp/x86).
void simple_idct_dsp_init_arch(SimpleIdctDSPContext* c, unsigned cpu_flags);

// Cosine constants and pass shifts, shared by the plain and the SIMD forms.
namespace simple_idct_constants {
inline constexpr uint32_t W1 = 22725;
inline constexpr uint32_t W2 = 21407;
inline constexpr uint32_t W3 = 19266;
inline constexpr uint32_t W4 = 16383;
inline constexpr uint32_t W5 = 12873;
inline constexpr uint32_t W6 = 8867;
inline constexpr uint32_t W7 = 4520;
inline constexpr int kRowShift = 11;
inline constexpr int kColShift = 20;
}  // namespace simple_idct_constants
