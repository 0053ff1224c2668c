// VC-1 inter blocks: the macroblock pattern and transform type, and the
// residual with the variable-size transform and the in-loop filter steps.
#pragma once

#include <cstdint>

#include "bitstream/vc1_code_tables_generated.h"
#include "vc1/vc1_state.h"

// Transform-type table of the picture's quantiser range; a damaged index
// reads as the middle one.
inline int32_t vc1_tt_table(const Vc1DecoderState* v) {
    return v->tt_index < 0 || v->tt_index > 2 ? 1 : v->tt_index;
}

// Coded-block pattern of an inter-capable macroblock (table by CBPTAB).
// Inline, like the macroblock reads around it: one code each.
inline int32_t read_p_cbpcy(Vc1DecoderState* v) {
    return bitreader_get_vlc(&v->s.gb, vc1_cbpcy_p_vlc[v->cbptab & 3], VC1_CBPCY_VLC_BITS, VC1_CBPCY_VLC_DEPTH);
}
// Macroblock transform type (TTMB symbol: type in bits 0..2, bit 3 set when
// it applies to every coded block).
inline int32_t read_ttmb(Vc1DecoderState* v) {
    return bitreader_get_vlc(&v->s.gb, vc1_ttmb_vlc[vc1_tt_table(v)], VC1_TTMB_VLC_BITS, VC1_TTMB_VLC_DEPTH);
}

// Residual of inter block n on top of the prediction at dst; ttmb is the
// macroblock's current transform type or -1, filter/pl/pu the loop-filter
// inputs (0, 0, 0 without filtering). Returns the sub-block pattern.
int32_t decode_inter_block(Vc1DecoderState* v, int16_t block[64], int32_t n, int32_t mquant, int32_t ttmb,
                           int32_t first_block, uint8_t* dst, int32_t stride, int32_t filter, uint32_t pl,
                           uint32_t pu);
