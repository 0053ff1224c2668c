// One VC-1 P macroblock at the current position.
#pragma once

#include <cstdint>

#include "vc1/vc1_state.h"

void decode_p_macroblock(Vc1DecoderState* v);
