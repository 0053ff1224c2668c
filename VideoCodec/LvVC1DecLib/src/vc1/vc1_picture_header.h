// VC-1 picture headers, the picture quantiser and intensity compensation.
#pragma once

#include <cstdint>

#include "vc1/vc1_state.h"

// BFRACTION values by code: 0..6 from the 3-bit code, 7 + v from the 7-bit one.
extern const int16_t kVc1BfractionTable[21];

// Picture headers, from the core's bit reader.
int32_t vc1_parse_frame_header(Vc1DecoderState* v, BitReader* gb);
int32_t vc1_parse_frame_header_adv(Vc1DecoderState* v, BitReader* gb);
int32_t vc1_parse_vopdquant(Vc1DecoderState* v);
void vc1_build_intensity_tables(Vc1DecoderState* v);

// MQUANT of the current macroblock.
int32_t read_mquant(Vc1DecoderState* v);
