// NEON forms of the picture-edge kernels (ARMv7 build).
#pragma once

#include <cstdint>

void fill_borders_neon(uint8_t* luma, uint8_t* cb, uint8_t* cr, int luma_stride, int width, int height);
