// AVX2 form of the 16x16 half-sample prediction (x86 builds).
#pragma once

#include <cstdint>

void mc_put_halfpel_16x16_avx2(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int mode, int rnd);
