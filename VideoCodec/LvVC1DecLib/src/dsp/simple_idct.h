// The two integer inverse DCT families.
#pragma once

#include <cstdint>

// Simple inverse DCT (14-bit constants).
void simple_idct_block(int16_t* block);
void simple_idct_block_add(uint8_t* dst, int stride, int16_t* block);
void simple_idct_8x4_add(uint8_t* dst, int stride, int16_t* block);
void simple_idct_4x8_add(uint8_t* dst, int stride, int16_t* block);
void simple_idct_4x4_add(uint8_t* dst, int stride, int16_t* block);

// WMV inverse DCT (11-bit constants).
void wmv_idct_block_put(uint8_t* dst, int stride, int16_t* block);
void wmv_idct_block_add(uint8_t* dst, int stride, int16_t* block);

// Plain forms of the transforms that have a NEON build; the public names use
// them elsewhere. Exported so the checker can hold both against the reference.
void simple_idct_block_c(int16_t* block);
void simple_idct_block_add_c(uint8_t* dst, int stride, int16_t* block);
void wmv_idct_block_put_c(uint8_t* dst, int stride, int16_t* block);
void wmv_idct_block_add_c(uint8_t* dst, int stride, int16_t* block);
