// ARMv5TE forms of the VC-1 inverse transforms (ARMv5 build). The block must
// be word-aligned, as every caller's is.
#pragma once

#include <cstdint>

void vc1_inv_transform_8x8_armv5te(int16_t* block);
void vc1_inv_transform_8x8_add_armv5te(uint8_t* dst, int stride, int16_t* block);
void vc1_inv_transform_8x8_store_signed_armv5te(uint8_t* dst, int stride, int16_t* block);
void vc1_inv_transform_8x4_add_armv5te(uint8_t* dst, int stride, int16_t* block);
void vc1_inv_transform_4x8_add_armv5te(uint8_t* dst, int stride, int16_t* block);
void vc1_inv_transform_4x4_add_armv5te(uint8_t* dst, int stride, int16_t* block);
