// What a picture's motion-compensated prediction from one reference reads,
// as plain values: the decoder fills one per reference at the start of the
// picture's macroblock loop, and whatever else must rebuild the decoder's
// pictures exactly (the stream writer) fills its own the same way.
#pragma once

#include <cstdint>

#include "dsp/dsp_context.h"
#include "dsp/pixel_ops.h"

struct Vc1McSource {
    const PixelOps* ops;
    const DspContext* dsp;
    const uint8_t* planes[3];  // the reference picture's Y, Cb, Cr; no luma: nothing to predict from
    int32_t linesize, uvlinesize;
    uint8_t* edge_scratch;     // 19 luma lines, then the two 9 x 9 chroma areas
    int32_t edge_w, edge_h;    // luma area beyond which edge emulation replicates
    int32_t mb_width, mb_height;
    int32_t advanced;          // Advanced profile clamps to the coded size
    int32_t coded_width, coded_height;
    int32_t bicubic, fastuvmc, rangeredfrm, rnd;
    const uint8_t* luty;       // intensity compensation tables, or null
    const uint8_t* lutuv;

    // Derived by vc1_mc_source_prepare from the fields above.
    int32_t transformed;   // range reduction or intensity compensation: read through the edge scratch
    int32_t bounds[2][4];  // luma, chroma: lowest x, lowest y, highest x, highest y of a source position
    int32_t colocated_in_bounds;  // no clamp moves the co-located area of any macroblock
};

// Derives the clamps and the transform flag once the plain fields are set.
void vc1_mc_source_prepare(Vc1McSource* c);
