// The 12 IntraX8 spatial prediction kernels, indexed by orientation: the
// intrax8_ops slots of PixelOps.
#pragma once

#include "dsp/pixel_ops.h"

void intrax8_pred_dsp_init(PixelOps* c);
// Replaces the slots that the CPU flags allow (dsp/arm or dsp/x86).
void intrax8_pred_dsp_init_arch(PixelOps* c, unsigned cpu_flags);
