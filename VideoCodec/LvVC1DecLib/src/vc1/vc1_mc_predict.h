// VC-1 motion-compensated prediction of the current macroblock.
#pragma once

#include <cstdint>

#include "vc1/vc1_state.h"

// Motion-compensated prediction into the current macroblock's destinations.
// dir 0 predicts from the previous reference with the forward vector of
// block 0, dir 1 from the next reference with the backward one.
void predict_one_vector(Vc1DecoderState* v, int32_t dir);
void predict_four_vector_luma(Vc1DecoderState* v, int32_t n);
void predict_four_vector_chroma(Vc1DecoderState* v);
// Backward prediction of an interpolated or direct macroblock, averaged
// into the forward prediction already at the destinations.
void predict_second_and_average(Vc1DecoderState* v);

// Source position clamps of a macroblock prediction (luma or chroma).
void vc1_clamp_mc_position(const Vc1DecoderState* v, int32_t chroma, int32_t* x, int32_t* y);
