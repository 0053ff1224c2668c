// VC-1 motion-compensated prediction of the current macroblock.
#pragma once

#include <cstdint>

#include "dsp/dsp_context.h"
#include "dsp/pixel_ops.h"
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

// What one macroblock's prediction from one reference reads, as plain
// values: the decoder fills it from its state, and whatever else must
// rebuild the decoder's pictures exactly (the stream writer) from its own.
struct Vc1McSource {
    const PixelOps* ops;
    const DspContext* dsp;
    const uint8_t* planes[3];  // the reference picture's Y, Cb, Cr
    int32_t linesize, uvlinesize;
    uint8_t* edge_scratch;     // 19 luma lines, then the two 9 x 9 chroma areas
    int32_t edge_w, edge_h;    // luma area beyond which edge emulation replicates
    int32_t mb_x, mb_y, mb_width, mb_height;
    int32_t advanced;          // Advanced profile clamps to the coded size
    int32_t coded_width, coded_height;
    int32_t bicubic, fastuvmc, rangeredfrm, rnd;
    const uint8_t* luty;       // intensity compensation tables, or null
    const uint8_t* lutuv;
};

// Source position clamps of a macroblock prediction (luma or chroma).
void vc1_mc_clamp_position(const Vc1McSource* c, int32_t chroma, int32_t* x, int32_t* y);
// The 16 x 16 luma prediction of vector (mx, my) into dst.
void vc1_mc_luma_16x16(const Vc1McSource* c, uint8_t* dst, int32_t dst_stride, int32_t mx, int32_t my);
// The 8 x 8 prediction of luma block n (four-tap filter always) into dst.
void vc1_mc_luma_block(const Vc1McSource* c, int32_t n, uint8_t* dst, int32_t dst_stride, int32_t mx, int32_t my);
// Both 8 x 8 chroma predictions for luma vector (mx, my).
void vc1_mc_chroma(const Vc1McSource* c, uint8_t* dst_cb, uint8_t* dst_cr, int32_t dst_stride, int32_t mx,
                   int32_t my);
