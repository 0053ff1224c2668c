// Half-sample bilinear prediction (WMV1/WMV2 macroblocks and VC-1 bilinear
// luma) and the merge of the second prediction of a bidirectional block.
#pragma once

#include <cstdint>

// 16x16; bit 0 of mode is the horizontal half position, bit 1 the vertical.
#define decl_halfpel_16x16_fn(name) \
    void(name)(uint8_t * dst, const uint8_t* src, int src_stride, int dst_stride, int mode, int rnd)
// 8x8 at the half position of the low bits of the vector (mx, my).
#define decl_halfpel_8x8_fn(name) \
    void(name)(const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride, int mx, int my, int rnd)
// dst = (dst + tmp + 1) >> 1; tmp is packed (stride = block width).
#define decl_mc_average_fn(name) void(name)(uint8_t * dst, const uint8_t* tmp, int dst_stride)
typedef decl_halfpel_16x16_fn(*halfpel_16x16_fn);
typedef decl_halfpel_8x8_fn(*halfpel_8x8_fn);
typedef decl_mc_average_fn(*mc_average_fn);

struct McHalfpelDSPContext {
    halfpel_16x16_fn put_16x16;
    halfpel_8x8_fn put_8x8;
    mc_average_fn average_16x16;
    mc_average_fn average_8x8;
};

void mc_halfpel_dsp_init(McHalfpelDSPContext* c);
// Replaces the slots that the CPU flags allow (dsp/arm or dsp/x86).
void mc_halfpel_dsp_init_arch(McHalfpelDSPContext* c, unsigned cpu_flags);
