// VC-1 P macroblocks, one at a time or a row at a time.
#pragma once

#include <cstdint>

#include "vc1/vc1_state.h"

// The macroblocks of row mb_y from column mb_x (block indices initialised
// for it), the row's DC entries and intra flags cleared first, its pending
// still run copied at the end: 0, or -1 at the first macroblock that needed
// bits beyond the unit.
int32_t decode_p_row(Vc1DecoderState* v);
// One macroblock at the current position, as the row loop decodes it: the
// row start has cleared the row's DC entries and intra flags.
void decode_p_macroblock(Vc1DecoderState* v);
