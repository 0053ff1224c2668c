// VC-1 intra blocks: DC and AC prediction, dequantisation and the coded-
// flag prediction of intra macroblocks.
#pragma once

#include <cstdint>

#include "vc1/vc1_state.h"

// DC prediction direction.
enum { VC1_DC_FROM_TOP = 0, VC1_DC_FROM_LEFT = 1 };

// DC predictors of block n (0..3 luma, 4 Cb, 5 Cr) of the current macroblock.
// Each returns the predictor, the direction and the block's DC store slot.
int32_t predict_dc_default(Vc1DecoderState* v, int32_t n, int32_t* direction, int16_t** dc_slot);
int32_t predict_dc_rescaled(Vc1DecoderState* v, int32_t q, int32_t n, int32_t top_available,
                            int32_t left_available, int32_t* direction, int16_t** dc_slot);
// Predicted coded flag of luma block n of an intra macroblock; the caller
// XORs the decoded bit with it and writes the result to the slot.
int32_t predict_coded_flag(Vc1DecoderState* v, int32_t n, uint8_t** coded_slot);

// What the intra block decoders leave. Most intra blocks carry no AC
// coefficient and no AC prediction: those are not cleared, their pixels
// need no transform.
enum {
    VC1_INTRA_EMPTY_DC = -1,     // empty DC code: nothing written, predictor stores untouched
    VC1_INTRA_COEFFICIENTS = 0,  // the whole block holds the dequantised coefficients
    VC1_INTRA_DC_ONLY = 1,       // only block[0] is written: the dequantised DC
};

// The three intra block decoders. Each writes block_last_index[n] and
// coeff_row_hint, and returns one of the values above.
int32_t decode_intra_block_fixed_q(Vc1DecoderState* v, int16_t block[64], int32_t n, int32_t coded,
                                   int32_t coding_set);
int32_t decode_intra_block_adv_i(Vc1DecoderState* v, int16_t block[64], int32_t n, int32_t coded,
                                 int32_t coding_set, int32_t mquant);
int32_t decode_intra_block_in_inter(Vc1DecoderState* v, int16_t block[64], int32_t n, int32_t coded,
                                    int32_t mquant, int32_t coding_set);

// The six blocks of the current macroblock of an I or BI picture, Simple /
// Main or Advanced profile: coded flags from cbp (bit 5 - k for block k, the
// luma ones predicted), coefficients, pixels at the core's place. offset:
// 128, or 0 for pictures whose levels carry it (no overlap smoothing).
void vc1_decode_intra_blocks_fixed_q(Vc1DecoderState* v, int32_t cbp, int32_t offset);
void vc1_decode_intra_blocks_adv(Vc1DecoderState* v, int32_t cbp);

// The value every output of the 8x8 transform takes for a block whose only
// nonzero coefficient is the DC (its first pass wraps to 16 bits).
inline int32_t vc1_dc_only_transform(int32_t dc) {
    const int16_t row = static_cast<int16_t>((3 * dc + 1) >> 1);
    return (3 * row + 16) >> 5;
}

// Pixels of a block a decoder left without coefficients (DC only, or an
// empty DC code, which reads as DC 0): offset (128, or 0 for pictures whose
// levels carry it) and the range-reduction doubling applied as the transform
// path applies them. Returns false, the block then completed for the
// transform, when the picture runs the simple IDCT instead.
bool vc1_store_dc_only_block(Vc1DecoderState* v, int16_t block[64], int32_t result, int32_t offset, uint8_t* dst,
                             int32_t stride);
