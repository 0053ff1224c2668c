// Motion-compensated prediction kernels.
#pragma once

#include <cstdint>

#include "core/pixel_ops.h"

void mc_put_halfpel_16x16(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int mode, int rnd);
void mc_put_halfpel_8x8(const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride, int mx, int my, int rnd);
void mc_average_16x16(uint8_t* dst, const uint8_t* tmp, int dst_stride);
void mc_average_8x8(uint8_t* dst, const uint8_t* tmp, int dst_stride);
void mc_copy_8x8(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int rnd);

// Four-tap passes over an 8x8 block; mode is the fractional position 1..3
// along the pass. The single passes saturate, the two-pass form goes through
// an 8-row by 11-column int16 intermediate whose column 0 is source column -1.
inline constexpr int kCubicTmpStride = 11;
void cubic_horfilter_clip(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int mode, int rnd);
void cubic_verfilter_clip(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int mode, int rnd);
void cubic_verfilter_8to16(int16_t* tmp, const uint8_t* src, int src_stride, int mode, int shift, int rnd);
void cubic_horfilter_16to8(uint8_t* dst, const int16_t* tmp, int dst_stride, int mode, int rnd);

// The slot kernels, one per nonzero fractional position (dx, dy); slot 0 of
// both arrays is mc_copy_8x8. Instantiated in mc_bicubic.cpp / mc_bilinear.cpp.
template <int dx, int dy>
void mc_bicubic_qpel_8x8(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int rnd);
template <int dx, int dy>
void mc_bilinear_qpel_8x8(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int rnd);

#if defined(__ARM_NEON)
template <int dx, int dy>
void mc_bicubic_qpel_8x8_neon(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int rnd);
template <int dx, int dy>
void mc_bilinear_qpel_8x8_neon(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int rnd);
#endif

// Fills both quarter-sample interpolation arrays of the table.
void mc_qpel_setup(PixelOps* ops);
