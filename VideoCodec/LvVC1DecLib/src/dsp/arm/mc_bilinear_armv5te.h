// ARMv5TE form of the bilinear quarter-sample kernels (ARMv5 build).
#pragma once

#include <cstdint>

template <int dx, int dy>
void mc_bilinear_qpel_8x8_armv5te(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int rnd);
