// NEON forms of the quarter-sample slots, one per nonzero fractional
// position (dx, dy); slot 0 stays the plain copy.
#pragma once

#include <cstdint>

#include "dsp/mc_qpel.h"

template <int dx, int dy>
void mc_bicubic_qpel_8x8_neon(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int rnd);
template <int dx, int dy>
void mc_bilinear_qpel_8x8_neon(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int rnd);
