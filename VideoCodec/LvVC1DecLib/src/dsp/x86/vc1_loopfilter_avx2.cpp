// The SSE2 loop filter and overlap smoothing compiled for AVX2: the
// three-operand encoding drops most register copies, pabsw replaces the
// three-step absolute value (compiled with -mavx2, chosen at run time).
#if defined(__x86_64__) || defined(__i386__)

#include "dsp/x86/vc1_loopfilter_avx2.h"

#include "dsp/x86/vc1_loopfilter_x86.h"

void vc1_loop_filter_horz_avx2(uint8_t* src, int stride, int len, int pquant) {
    vc1_lf_x86::loop_filter_horz(src, stride, len, pquant);
}
void vc1_loop_filter_vert_avx2(uint8_t* src, int stride, int len, int pquant) {
    vc1_lf_x86::loop_filter_vert(src, stride, len, pquant);
}
void vc1_overlap_horz_avx2(uint8_t* src, int stride) { vc1_lf_x86::overlap_horz(src, stride); }
void vc1_overlap_vert_avx2(uint8_t* src, int stride) { vc1_lf_x86::overlap_vert(src, stride); }

#endif
