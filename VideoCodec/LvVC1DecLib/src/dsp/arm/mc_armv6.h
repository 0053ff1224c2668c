// ARMv6 media-instruction forms of the copy, half-sample, averaging and
// bilinear prediction kernels (ARMv6 build).
#pragma once

#include <cstdint>

void mc_put_halfpel_16x16_armv6(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int mode, int rnd);
void mc_put_halfpel_8x8_armv6(const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride, int mx, int my,
                              int rnd);
void mc_average_16x16_armv6(uint8_t* dst, const uint8_t* tmp, int dst_stride);
void mc_average_8x8_armv6(uint8_t* dst, const uint8_t* tmp, int dst_stride);
template <int dx, int dy>
void mc_bilinear_qpel_8x8_armv6(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int rnd);
