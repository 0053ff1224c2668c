// WMV inverse DCT (11-bit constants and a 181/256 butterfly), the transform
// of WMV1, WMV2 and IntraX8 blocks.
#pragma once

#include "dsp/pixel_ops.h"

struct WmvIdctDSPContext {
    InvTransformAddFn idct_put;  // 8x8, stored with saturation
    InvTransformAddFn idct_add;  // 8x8, added with saturation
};

void wmv_idct_dsp_init(WmvIdctDSPContext* c);
// Replaces the slots that the CPU flags allow (dsp/arm or dsp/x86).
void wmv_idct_dsp_init_arch(WmvIdctDSPContext* c, unsigned cpu_flags);
