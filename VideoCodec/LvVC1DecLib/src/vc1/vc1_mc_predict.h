// VC-1 motion-compensated prediction of the current macroblock.
#pragma once

#include <cstdint>

#include "dsp/dsp_context.h"
#include "dsp/pixel_ops.h"
#include "vc1/vc1_mc_source.h"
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

// Skipped macroblocks with a zero vector and a reference read as it is are
// copied a run at a time. vc1_defer_still_macroblock notes the current P
// macroblock when it is one (its vector store done) and says whether it did;
// vc1_join_still_b_run notes a B macroblock whose vectors are zero and whose
// reference of direction dir copies still (a run from the other reference
// is copied first). vc1_copy_still_run copies the pending run, and must come
// before anything else writes or filters the current picture near it: the
// next macroblock that is not deferred, the end of the row.
bool vc1_defer_still_macroblock(Vc1DecoderState* v);
void vc1_copy_still_run(Vc1DecoderState* v);

// Whether a zero vector copies the co-located area of c as it is.
inline bool vc1_copies_still(const Vc1McSource* c) {
    return !c->transformed && c->colocated_in_bounds && c->planes[0];
}

inline void vc1_join_still_b_run(Vc1DecoderState* v, int32_t dir) {
    if (v->still_count && v->still_backward != dir) vc1_copy_still_run(v);
    if (!v->still_count) {
        v->still_first = v->s.mb_x;
        v->still_backward = dir;
    }
    v->still_count++;
}

// The forward and backward sources of the picture about to be decoded, from
// its references and header; the macroblock loops call it before their first
// macroblock.
void vc1_prepare_motion_sources(Vc1DecoderState* v);

// Source position clamps (luma or chroma).
inline void vc1_mc_clamp_position(const Vc1McSource* c, int32_t chroma, int32_t* x, int32_t* y) {
    const int32_t* b = c->bounds[chroma];
    *x = *x < b[0] ? b[0] : (*x > b[2] ? b[2] : *x);
    *y = *y < b[1] ? b[1] : (*y > b[3] ? b[3] : *y);
}
// The 16 x 16 luma prediction of macroblock (mb_x, mb_y) for vector (mx, my) into dst.
void vc1_mc_luma_16x16(const Vc1McSource* c, int32_t mb_x, int32_t mb_y, uint8_t* dst, int32_t dst_stride,
                       int32_t mx, int32_t my);
// The 8 x 8 prediction of luma block n (four-tap filter always) into dst.
void vc1_mc_luma_block(const Vc1McSource* c, int32_t mb_x, int32_t mb_y, int32_t n, uint8_t* dst,
                       int32_t dst_stride, int32_t mx, int32_t my);
// Both 8 x 8 chroma predictions for luma vector (mx, my).
void vc1_mc_chroma(const Vc1McSource* c, int32_t mb_x, int32_t mb_y, uint8_t* dst_cb, uint8_t* dst_cr,
                   int32_t dst_stride, int32_t mx, int32_t my);
