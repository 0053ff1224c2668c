// SSE2 forms of the motion-compensation kernels (x86 builds).
#pragma once

#include <cstdint>

// Declares block-prediction kernels whose position (dx, dy) is fixed at compile time. The template
// bodies sit in source files, so only explicitly instantiated positions link. In the SSSE3 form a
// zero dy or dx leaves one pass; otherwise a vertical pass feeds a horizontal one, reading samples
// -1..9 both ways. There rnd lowers the horizontal rounding term but raises the vertical one.
template <int dx, int dy>
void mc_bicubic_qpel_8x8_sse2(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int rnd);
template <int dx, int dy>
void mc_bilinear_qpel_8x8_sse2(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int rnd);
void mc_copy_8x8_sse2(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int rnd);
// Both planes share one src_stride and one dst_stride.
void mc_copy_8x8_pair_sse2(uint8_t* dst_cb, uint8_t* dst_cr, const uint8_t* src_cb, const uint8_t* src_cr,
                           int src_stride, int dst_stride, int rnd);
void mc_put_halfpel_16x16_sse2(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int mode, int rnd);
// Source comes first here, unlike the neighbouring kernels; swapped non-const pointers would still
// compile.
void mc_put_halfpel_8x8_sse2(const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride, int mx, int my, int rnd);
// tmp has no stride argument, so callers must match the row spacing the kernel assumes.
void mc_average_16x16_sse2(uint8_t* dst, const uint8_t* tmp, int dst_stride);
void mc_average_8x8_sse2(uint8_t* dst, const uint8_t* tmp, int dst_stride);
// SSSE3 form of the four-tap kernels.
template <int dx, int dy>
void mc_bicubic_qpel_8x8_ssse3(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int rnd);
// AVX2 forms of the four-tap and bilinear kernels.
template <int dx, int dy>
void mc_bicubic_qpel_8x8_avx2(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int rnd);
template <int dx, int dy>
void mc_bicubic_qpel_16x16_avx2(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int rnd);
template <int dx, int dy>
void mc_bilinear_qpel_8x8_avx2(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int rnd);
template <int dx, int dy>
void mc_bilinear_qpel_8x8_pair_avx2(uint8_t* dst_cb, uint8_t* dst_cr, const uint8_t* src_cb, const uint8_t* src_cr,
                                    int src_stride, int dst_stride, int rnd);
