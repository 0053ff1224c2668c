// ARMv6 forms of the VC-1 inverse transforms (ARMv6 build).
#pragma once

#include <cstdint>

// Declares kernels that turn coefficients, stored eight to a row even for 4-wide blocks, into a
// residual kept in place or written to dst; all but the DC forms use block as scratch.
void vc1_inv_transform_8x8_armv6(int16_t* block);
void vc1_inv_transform_8x8_add_armv6(uint8_t* dst, int stride, int16_t* block);
void vc1_inv_transform_8x8_store_signed_armv6(uint8_t* dst, int stride, int16_t* block);
void vc1_inv_transform_8x4_add_armv6(uint8_t* dst, int stride, int16_t* block);
void vc1_inv_transform_4x8_add_armv6(uint8_t* dst, int stride, int16_t* block);
void vc1_inv_transform_4x4_add_armv6(uint8_t* dst, int stride, int16_t* block);
// The DC forms only read block[0]: in 8x8, 64 gives x = 96 and adds 9 to each sample.
void vc1_inv_transform_8x8_dc_add_armv6(uint8_t* dst, int stride, int16_t* block);
void vc1_inv_transform_8x4_dc_add_armv6(uint8_t* dst, int stride, int16_t* block);
void vc1_inv_transform_4x8_dc_add_armv6(uint8_t* dst, int stride, int16_t* block);
void vc1_inv_transform_4x4_dc_add_armv6(uint8_t* dst, int stride, int16_t* block);
