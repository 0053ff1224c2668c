// Motion-compensated prediction kernels.
#pragma once

#include <cstdint>

#include "core/pixel_ops.h"

void mc_put_halfpel_16x16(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int mode, int rnd);
// Source comes first here, unlike in the 16x16 form, and the half-sample position is passed as mx
// and my instead of one mode.
void mc_put_halfpel_8x8(const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride, int mx, int my, int rnd);
// tmp is packed, with rows 16 samples apart, and the average overwrites dst.
void mc_average_16x16(uint8_t* dst, const uint8_t* tmp, int dst_stride);
void mc_average_8x8(uint8_t* dst, const uint8_t* tmp, int dst_stride);
void mc_copy_8x8(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int rnd);

// Fills both quarter-sample interpolation arrays of the table.
void mc_qpel_setup(PixelOps* ops);
