// ARMv6 media-instruction forms of the saturating block stores.
#pragma once

#include <cstdint>

void store_clamped_armv6(const int16_t* block, uint8_t* dst, int stride);
void store_signed_clamped_armv6(const int16_t* block, uint8_t* dst, int stride);
void add_clamped_armv6(const int16_t* block, uint8_t* dst, int stride);
