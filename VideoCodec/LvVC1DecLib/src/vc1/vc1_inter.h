// VC-1 inter coding shared by P and B pictures: motion-vector differentials
// and prediction, inter blocks with the variable-size transform and the
// in-loop filter steps, and the motion-compensated prediction of a
// macroblock. The block vectors of the current macroblock live in the
// core's mv[direction][block] (quarter samples).
#pragma once

#include <cstdint>

#include "vc1/vc1_state.h"

// Macroblock type entries of the picture's table.
enum { VC1_MB_TYPE_INTRA = 1, VC1_MB_TYPE_INTER = 8 };

// One motion-vector differential (MVDATA), in the picture's units (half or
// quarter samples), with the coefficient and intra flags it carries.
struct Vc1MvData {
    int32_t dmv_x, dmv_y;
    int32_t has_coeffs;
    int32_t intra;
};
Vc1MvData read_mvdata(Vc1DecoderState* v);

// Predicts the vector of luma block n (0 for a one-vector macroblock) with
// pullback and hybrid prediction, adds the differential and stores it as
// the block vector and in motion field 0 (all four positions for one_mv).
// intra_flags names the per-block intra flags of the picture (luma plane).
void predict_vc1_motion_vector(Vc1DecoderState* v, int32_t n, int32_t dmv_x, int32_t dmv_y, int32_t one_mv,
                               int32_t range_x, int32_t range_y, const uint8_t* intra_flags);

// Pure parts of the prediction, for tests: the candidate median with the
// availability rules, and the pullback of a predictor into the picture.
struct Vc1MvCandidates {
    int32_t u_available, l_available;
    int32_t one_mb_wide;
    int16_t u[2], l[2], d[2];
};
void vc1_mv_median_predictor(const Vc1MvCandidates* c, int32_t p[2]);
void vc1_mv_pullback(int32_t p[2], int32_t mb_x, int32_t mb_y, int32_t mb_width, int32_t mb_height, int32_t n,
                     int32_t one_mv);
// Wraps p + dmv into -range .. range - 1.
int32_t vc1_mv_wrap(int32_t value, int32_t range);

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

// Where block n of the current macroblock lands.
struct Vc1BlockPlace {
    uint8_t* dst;
    int32_t stride;
};
Vc1BlockPlace vc1_block_place(const DecoderCore* s, int32_t n);
// Entry of block n in the picture's per-block intra flags.
uint8_t* vc1_intra_flag(Vc1DecoderState* v, int32_t n);
// Whether the upper / left neighbour of block n exists and is intra (what
// its DC/AC prediction may use).
bool vc1_intra_above(Vc1DecoderState* v, int32_t n);
bool vc1_intra_left(Vc1DecoderState* v, int32_t n);
// An intra block of a P or B macroblock: coefficients with prediction from
// intra neighbours, the transform, the range-reduction doubling and the
// store at its place.
void reconstruct_intra_block_in_inter(Vc1DecoderState* v, int16_t block[64], int32_t n, int32_t coded,
                                      int32_t mquant, const Vc1BlockPlace& place);

// One P macroblock at the current position, and the P picture loop.
void decode_p_macroblock(Vc1DecoderState* v);
int32_t decode_p_picture(Vc1DecoderState* v);  // 0, or -1 when the bits ran out
