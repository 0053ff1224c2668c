// VC-1 B macroblocks and the B picture loop (the B vectors themselves:
// vc1_direct_mv.h).
#pragma once

#include <cstdint>

#include "vc1/vc1_state.h"

// The B picture loop over the rows of the current slice: 0, or -1 when the
// bits ran out.
int32_t decode_b_picture(Vc1DecoderState* v);
