// ARMv5TE forms of the copy and half-sample prediction kernels (ARMv5 build).
#pragma once

#include <cstdint>

void mc_put_halfpel_16x16_armv5te(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int mode, int rnd);
void mc_put_halfpel_8x8_armv5te(const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride, int mx, int my,
                                int rnd);
void mc_copy_8x8_armv5te(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int rnd);
