// AVX2 forms of the VC-1 inverse transforms (x86 builds).
#pragma once

#include <cstdint>

// Declares inverse transforms on 16-bit coefficient blocks; the first takes no destination, so its
// block is both input and output, while the others also take 8-bit samples and a stride.
void vc1_inv_transform_8x8_avx2(int16_t* block);
void vc1_inv_transform_8x8_add_avx2(uint8_t* dst, int stride, int16_t* block);
void vc1_inv_transform_8x8_store_signed_avx2(uint8_t* dst, int stride, int16_t* block);
void vc1_inv_transform_8x4_add_avx2(uint8_t* dst, int stride, int16_t* block);
void vc1_inv_transform_4x8_add_avx2(uint8_t* dst, int stride, int16_t* block);
void vc1_inv_transform_4x4_add_avx2(uint8_t* dst, int stride, int16_t* block);
