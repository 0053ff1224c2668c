// AVX2 form of the border fill (x86 builds).
#pragma once

#include <cstdint>

void fill_borders_avx2(uint8_t* luma, uint8_t* cb, uint8_t* cr, int luma_stride, int width, int height);
