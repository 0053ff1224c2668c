// VC-1 picture block loops: the macroblock loops of each picture type and
// the intra-picture steps that are not per block.
#pragma once

#include <cstdint>

#include "vc1/vc1_state.h"

// Whether the loops can decode the picture the header described: every
// progressive picture but IntraX8 ones, which are not built yet.
bool vc1_picture_supported(const Vc1DecoderState* v);

// Decodes the picture's macroblocks (rows start_mb_y .. end_mb_y - 1 of the
// core where the loop works per slice). The loops stop at the first
// macroblock that needed bits beyond the unit and answer -1: a valid picture
// lies within its unit, so such a picture is damaged, and decoding the rest
// from zero bits would cost a whole picture's work for nothing.
int32_t decode_picture_blocks(Vc1DecoderState* v);
int32_t decode_i_picture_fixed_q(Vc1DecoderState* v);
int32_t decode_i_picture_adv(Vc1DecoderState* v);
void copy_skipped_picture(Vc1DecoderState* v);
int32_t decode_p_picture(Vc1DecoderState* v);
// Coding sets of P and B pictures: both from TRANSACFRM.
void vc1_set_inter_coding_sets(Vc1DecoderState* v);
// Both smoothing passes of an intra macroblock, across its left and top
// edges and its inner edges.
void overlap_intra_macroblock(Vc1DecoderState* v);
