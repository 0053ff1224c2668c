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

// The three intra block decoders. Each leaves the dequantised coefficients
// in block, writes block_last_index[n] and coeff_row_hint. The first two
// expect a cleared block; the in-inter form clears it itself. The others
// return -1 (predictor stores untouched) when the DC code is empty.
void decode_intra_block_fixed_q(Vc1DecoderState* v, int16_t block[64], int32_t n, int32_t coded,
                                int32_t coding_set);
int32_t decode_intra_block_adv_i(Vc1DecoderState* v, int16_t block[64], int32_t n, int32_t coded,
                                 int32_t coding_set, int32_t mquant);
int32_t decode_intra_block_in_inter(Vc1DecoderState* v, int16_t block[64], int32_t n, int32_t coded,
                                    int32_t mquant, int32_t coding_set);
