// x86 forms of every kernel family and the x86 features, chosen at run time
// from the CPU flags (one host build serves every x86 machine). A family's
// init has filled its plain C slots; each function here replaces those that
// the flags allow. A new form goes into dsp/x86/<family>_<isa>.cpp with its
// declaration in the matching header, and one line in its family's function
// below, e.g.
//     if (cpu_flags & DSP_CPU_FLAG_SSE2) c->store_clamped = store_clamped_sse2;
#include "dsp/cpu.h"
#include "dsp/dsp_context.h"
#include "dsp/intrax8_pred.h"
#include "dsp/mc_qpel.h"
#include "dsp/vc1_itx.h"

// No x86 forms yet.
void block_store_dsp_init_arch(BlockStoreDSPContext*, unsigned) {}
void simple_idct_dsp_init_arch(SimpleIdctDSPContext*, unsigned) {}
void wmv_idct_dsp_init_arch(WmvIdctDSPContext*, unsigned) {}
void vc1_itx_dsp_init_arch(PixelOps*, unsigned) {}
void vc1_loopfilter_dsp_init_arch(Vc1LoopFilterDSPContext*, unsigned) {}
void mc_qpel_dsp_init_arch(PixelOps*, unsigned) {}
void mc_halfpel_dsp_init_arch(McHalfpelDSPContext*, unsigned) {}
void intrax8_pred_dsp_init_arch(PixelOps*, unsigned) {}
void picture_edges_dsp_init_arch(PictureEdgesDSPContext*, unsigned) {}
void h263_deblock_dsp_init_arch(H263DeblockDSPContext*, unsigned) {}

// x86 features, asked of the processor at run time: one host build serves
// every x86 machine. Other host processors report none.
unsigned dsp_cpu_detect() {
    unsigned flags = 0;
#if defined(__x86_64__) || defined(__i386__)
    if (__builtin_cpu_supports("sse2")) flags |= DSP_CPU_FLAG_SSE2;
    if (__builtin_cpu_supports("ssse3")) flags |= DSP_CPU_FLAG_SSSE3;
    if (__builtin_cpu_supports("sse4.1")) flags |= DSP_CPU_FLAG_SSE41;
    if (__builtin_cpu_supports("avx2")) flags |= DSP_CPU_FLAG_AVX2;
#endif
    return flags;
}
