// Plain per-sample forms of the prediction kernels, for the checker.
#pragma once

#include <cstdint>

// Half-sample bilinear, size x size, mode bit 0 horizontal, bit 1 vertical.
void ref_mc_halfpel(uint8_t* dst, int dst_stride, const uint8_t* src, int src_stride, int size, int mode, int rnd);
// (dst + tmp + 1) >> 1, tmp packed with stride size.
void ref_mc_average(uint8_t* dst, int dst_stride, const uint8_t* tmp, int size);
// 8x8 bilinear at quarter position (dx, dy).
void ref_mc_bilinear(uint8_t* dst, int dst_stride, const uint8_t* src, int src_stride, int dx, int dy, int rnd);
// 8x8 four-tap at quarter position (dx, dy).
void ref_mc_bicubic(uint8_t* dst, int dst_stride, const uint8_t* src, int src_stride, int dx, int dy, int rnd);
// The int16 intermediate of the two-pass form: 8 rows x 11 columns, column c
// holds source column c - 1.
void ref_cubic_intermediate(int16_t tmp[8][11], const uint8_t* src, int src_stride, int dx, int dy, int rnd);
// The horizontal pass of the two-pass form over a given intermediate.
void ref_cubic_horizontal16(uint8_t* dst, int dst_stride, const int16_t tmp[8][11], int dx, int rnd);
