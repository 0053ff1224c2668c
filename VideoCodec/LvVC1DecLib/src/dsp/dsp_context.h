// The kernel families that decoders call outside PixelOps, one context
// record per family, filled together when a decoder core opens.
#pragma once

#include "dsp/block_store.h"
#include "dsp/h263_deblock.h"
#include "dsp/mc_halfpel.h"
#include "dsp/picture_edges.h"
#include "dsp/simple_idct.h"
#include "dsp/vc1_loopfilter.h"
#include "dsp/wmv_idct.h"

struct DspContext {
    BlockStoreDSPContext store;
    SimpleIdctDSPContext simple_idct;
    WmvIdctDSPContext wmv_idct;
    McHalfpelDSPContext halfpel;
    PictureEdgesDSPContext edges;
    H263DeblockDSPContext h263;
    Vc1LoopFilterDSPContext vc1_lf;
};

void dsp_context_init(DspContext* c);
