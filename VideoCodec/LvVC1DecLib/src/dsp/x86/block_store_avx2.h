// AVX2 forms of the saturating block stores and the block clear (x86 builds).
#pragma once

#include <cstdint>

void store_clamped_avx2(const int16_t* block, uint8_t* dst, int stride);
void store_signed_clamped_avx2(const int16_t* block, uint8_t* dst, int stride);
void clear_block_avx2(int16_t* block);
