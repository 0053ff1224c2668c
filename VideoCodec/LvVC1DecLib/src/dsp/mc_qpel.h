// Quarter-sample prediction of 8x8 blocks: the bilinear (VC-1 chroma) and
// four-tap (VC-1 luma) arrays of PixelOps, indexed dx + 4 * dy by the
// quarter-sample fractions of the vector; the four-tap array over 16x16 and
// the bilinear one over both chroma planes.
#pragma once

#include <cstdint>

#include "dsp/pixel_ops.h"

// Every fractional position (dx, dy) but the whole-sample one, for the
// architecture files that instantiate one template per slot.
#define MC_QPEL_POSITIONS(X) \
    X(1, 0) X(2, 0) X(3, 0) X(0, 1) X(1, 1) X(2, 1) X(3, 1) X(0, 2) X(1, 2) X(2, 2) X(3, 2) X(0, 3) X(1, 3) X(2, 3) X(3, 3)

// A 16x16 slot made of four calls of an 8x8 form, for the forms that have
// no 16x16 kernel of their own (the plain ones and most architectures'):
// direct calls, one indirect call per macroblock.
template <QpelMcFn f>
void mc_qpel_16x16_of_8x8(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int rnd) {
    f(dst, src, src_stride, dst_stride, rnd);
    f(dst + 8, src + 8, src_stride, dst_stride, rnd);
    dst += 8 * dst_stride;
    src += 8 * src_stride;
    f(dst, src, src_stride, dst_stride, rnd);
    f(dst + 8, src + 8, src_stride, dst_stride, rnd);
}

// A two-plane slot made of two calls of an 8x8 form, likewise.
template <QpelMcFn f>
void mc_qpel_pair_of_8x8(uint8_t* dst_cb, uint8_t* dst_cr, const uint8_t* src_cb, const uint8_t* src_cr, int src_stride,
                         int dst_stride, int rnd) {
    f(dst_cb, src_cb, src_stride, dst_stride, rnd);
    f(dst_cr, src_cr, src_stride, dst_stride, rnd);
}

void mc_qpel_dsp_init(PixelOps* c);
// Replaces the slots that the CPU flags allow (dsp/arm or dsp/x86).
void mc_qpel_dsp_init_arch(PixelOps* c, unsigned cpu_flags);

// The plain four-tap passes that the slots are made of, each checked on its
// own; mode is the fractional position 1..3 along the pass. The single
// passes saturate, the two-pass form goes through an 8-row by 11-column
// int16 intermediate whose column 0 is source column -1.
inline constexpr int kCubicTmpStride = 11;
void cubic_horfilter_clip(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int mode, int rnd);
void cubic_verfilter_clip(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int mode, int rnd);
void cubic_verfilter_8to16(int16_t* tmp, const uint8_t* src, int src_stride, int mode, int shift, int rnd);
void cubic_horfilter_16to8(uint8_t* dst, const int16_t* tmp, int dst_stride, int mode, int rnd);
