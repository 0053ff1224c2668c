// VC-1 integer inverse transforms (8x8 in place, added and stored signed,
// 8x4, 4x8, 4x4 and their DC-only forms): the transform slots of PixelOps.
#pragma once

#include "dsp/pixel_ops.h"

struct SimpleIdctDSPContext;

void vc1_itx_dsp_init(PixelOps* c);
// Replaces the slots that the CPU flags allow (dsp/arm or dsp/x86).
void vc1_itx_dsp_init_arch(PixelOps* c, unsigned cpu_flags);

// For streams that do not use the fast transform: the slots take the simple
// inverse DCT, the DC-only slots then run the full transforms, and the
// signed store is null (callers take the in-place form and a store).
void vc1_itx_use_idct(PixelOps* c, const SimpleIdctDSPContext* idct);
