// NEON forms of the copy, half-sample and averaging kernels (ARMv7 build).
#pragma once

#include <cstdint>

void mc_copy_8x8_neon(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int rnd);
void mc_put_halfpel_16x16_neon(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int mode, int rnd);
void mc_put_halfpel_8x8_neon(const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride, int mx, int my, int rnd);
void mc_average_16x16_neon(uint8_t* dst, const uint8_t* tmp, int dst_stride);
void mc_average_8x8_neon(uint8_t* dst, const uint8_t* tmp, int dst_stride);
