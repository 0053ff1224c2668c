// ARMv5 form of the saturating block add (ARMv5 build).
#pragma once

#include <cstdint>

void add_clamped_armv5te(const int16_t* block, uint8_t* dst, int stride);
