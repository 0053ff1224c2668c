// VC-1 B macroblocks and the B picture loop (the B vectors themselves:
// vc1_direct_mv.h).
#pragma once

#include <cstdint>

#include "vc1/vc1_state.h"

// One B macroblock at the current position, and the B picture loop.
void decode_b_macroblock(Vc1DecoderState* v);
void decode_b_picture(Vc1DecoderState* v);
