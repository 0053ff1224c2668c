// VC-1 bitplane coding.
#pragma once

#include <cstdint>

#include "vc1/vc1_state.h"

// Bitplane into plane (macroblock geometry of the core): mode * 2 + INVERT,
// or -1 on an invalid code. *is_raw says the bits come per macroblock.
int32_t vc1_decode_bitplane(uint8_t* plane, int32_t* is_raw, Vc1DecoderState* v);
void vc1_decode_rowskip(uint8_t* plane, int32_t width, int32_t height, int32_t pitch, BitReader* gb);
void vc1_decode_colskip(uint8_t* plane, int32_t width, int32_t height, int32_t pitch, BitReader* gb);
