// VC-1 inter blocks: the macroblock pattern and transform type, and the
// residual with the variable-size transform and the in-loop filter steps.
#pragma once

#include <cstdint>

#include "vc1/vc1_state.h"

// Coded-block pattern of an inter-capable macroblock (table by CBPTAB).
int32_t read_p_cbpcy(Vc1DecoderState* v);
// Macroblock transform type (TTMB symbol: type in bits 0..2, bit 3 set when
// it applies to every coded block).
int32_t read_ttmb(Vc1DecoderState* v);

// Residual of inter block n on top of the prediction at dst; ttmb is the
// macroblock's current transform type or -1, filter/pl/pu the loop-filter
// inputs (0, 0, 0 without filtering). Returns the sub-block pattern.
int32_t decode_inter_block(Vc1DecoderState* v, int16_t block[64], int32_t n, int32_t mquant, int32_t ttmb,
                           int32_t first_block, uint8_t* dst, int32_t stride, int32_t filter, uint32_t pl,
                           uint32_t pu);
