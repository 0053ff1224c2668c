// SSE2 forms of the VC-1 in-loop deblocking of one edge and of the overlap
// smoothing of intra block edges.
#if defined(__SSE2__)

#include "dsp/x86/vc1_loopfilter_sse2.h"

#include "dsp/x86/vc1_loopfilter_x86.h"

void vc1_loop_filter_horz_sse2(uint8_t* src, int stride, int len, int pquant) {
    vc1_lf_x86::loop_filter_horz(src, stride, len, pquant);
}
void vc1_loop_filter_vert_sse2(uint8_t* src, int stride, int len, int pquant) {
    vc1_lf_x86::loop_filter_vert(src, stride, len, pquant);
}
void vc1_overlap_horz_sse2(uint8_t* src, int stride) { vc1_lf_x86::overlap_horz(src, stride); }
void vc1_overlap_vert_sse2(uint8_t* src, int stride) { vc1_lf_x86::overlap_vert(src, stride); }

#endif
