// VC-1 coefficient decoding and intra blocks: run/level events with the
// three escape modes, DC and AC prediction, dequantisation and the coded-
// flag prediction of intra macroblocks.
#pragma once

#include <cstdint>

#include "vc1/vc1_state.h"

// DC prediction direction.
enum { VC1_DC_FROM_TOP = 0, VC1_DC_FROM_LEFT = 1 };

// 64-entry scans in raster order (index = 8 * row + column).
extern const uint8_t vc1_intra_normal_scan[64];
extern const uint8_t vc1_intra_horizontal_scan[64];  // AC prediction from the top
extern const uint8_t vc1_intra_vertical_scan[64];    // AC prediction from the left
extern const uint8_t vc1_inter_8x8_scan[64];

// DC step size of quantiser q; q outside 0..31 is clamped first, so damaged
// quantisers never index past the table.
int32_t vc1_dc_step(int32_t q);
// Default DC predictor of DC step s (0..31, clamped); 65535 for step 0.
int32_t vc1_default_dc_predictor(int32_t s);
// Rounded 2^18 / i for i = 1..63 (clamped).
int32_t vc1_dq_scale(int32_t i);

// One AC coefficient event of the coding set (0..7). Returns 0, or -1 for an
// empty code, which the block decoders treat as the end of the block.
int32_t read_run_level(Vc1DecoderState* v, int32_t coding_set, int32_t* last, int32_t* run, int32_t* level);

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
