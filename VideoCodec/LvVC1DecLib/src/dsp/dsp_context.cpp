// Every family of the context, each with its architecture forms.
#include "dsp/dsp_context.h"

void dsp_context_init(DspContext* c) {
    block_store_dsp_init(&c->store);
    simple_idct_dsp_init(&c->simple_idct);
    wmv_idct_dsp_init(&c->wmv_idct);
    mc_halfpel_dsp_init(&c->halfpel);
    picture_edges_dsp_init(&c->edges);
    h263_deblock_dsp_init(&c->h263);
    vc1_loopfilter_dsp_init(&c->vc1_lf);
}
