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
#include "dsp/x86/block_store_avx2.h"
#include "dsp/x86/block_store_sse2.h"
#include "dsp/x86/h263_deblock_sse2.h"
#include "dsp/x86/mc_halfpel_avx2.h"
#include "dsp/x86/mc_qpel_sse2.h"
#include "dsp/x86/picture_edges_avx2.h"
#include "dsp/x86/picture_edges_sse2.h"
#include "dsp/x86/vc1_itx_avx2.h"
#include "dsp/x86/vc1_itx_sse2.h"
#include "dsp/x86/vc1_loopfilter_avx2.h"
#include "dsp/x86/vc1_loopfilter_sse2.h"
#include "dsp/x86/wmv_idct_sse2.h"

#if defined(__SSE2__)

// Works in tiers: without SSE2 at run time the plain C slots stay, and the AVX2 assignments are
// reached only past the SSE2 test. Later assignments win, so the AVX2 part must stay last.
// add_clamped has no AVX2 form here and keeps the SSE2 one on every machine that passes the first
// test.
void block_store_dsp_init_arch(BlockStoreDSPContext* c, unsigned cpu_flags) {
    if (!(cpu_flags & DSP_CPU_FLAG_SSE2)) return;
    c->store_clamped = store_clamped_sse2;
    c->store_signed_clamped = store_signed_clamped_sse2;
    c->add_clamped = add_clamped_sse2;
    c->clear = clear_block_sse2;
    if (!(cpu_flags & DSP_CPU_FLAG_AVX2)) return;
    c->store_clamped = store_clamped_avx2;
    c->store_signed_clamped = store_signed_clamped_avx2;
    c->clear = clear_block_avx2;
}

// Both slots change together and need only SSE2; there is no wider tier, so an AVX2 machine runs
// the same two functions.
void wmv_idct_dsp_init_arch(WmvIdctDSPContext* c, unsigned cpu_flags) {
    if (!(cpu_flags & DSP_CPU_FLAG_SSE2)) return;
    c->idct_put = wmv_idct_put_sse2;
    c->idct_add = wmv_idct_add_sse2;
}

// Fills all ten transform slots with SSE2 forms first, then overwrites the six full transforms
// where AVX2 is reported. The four dc_add slots are not assigned again, so they stay on SSE2 even
// there. A new AVX2 form has to go below the second test, or the SSE2 assignment would replace it.
void vc1_itx_dsp_init_arch(PixelOps* c, unsigned cpu_flags) {
    if (!(cpu_flags & DSP_CPU_FLAG_SSE2)) return;
    c->inv_transform_8x8 = vc1_inv_transform_8x8_sse2;
    c->inv_transform_8x8_add = vc1_inv_transform_8x8_add_sse2;
    c->inv_transform_8x8_store_signed = vc1_inv_transform_8x8_store_signed_sse2;
    c->inv_transform_8x4_add = vc1_inv_transform_8x4_add_sse2;
    c->inv_transform_4x8_add = vc1_inv_transform_4x8_add_sse2;
    c->inv_transform_4x4_add = vc1_inv_transform_4x4_add_sse2;
    c->inv_transform_8x8_dc_add = vc1_inv_transform_8x8_dc_add_sse2;
    c->inv_transform_8x4_dc_add = vc1_inv_transform_8x4_dc_add_sse2;
    c->inv_transform_4x8_dc_add = vc1_inv_transform_4x8_dc_add_sse2;
    c->inv_transform_4x4_dc_add = vc1_inv_transform_4x4_dc_add_sse2;
    if (!(cpu_flags & DSP_CPU_FLAG_AVX2)) return;
    c->inv_transform_8x8 = vc1_inv_transform_8x8_avx2;
    c->inv_transform_8x8_add = vc1_inv_transform_8x8_add_avx2;
    c->inv_transform_8x8_store_signed = vc1_inv_transform_8x8_store_signed_avx2;
    c->inv_transform_8x4_add = vc1_inv_transform_8x4_add_avx2;
    c->inv_transform_4x8_add = vc1_inv_transform_4x8_add_avx2;
    c->inv_transform_4x4_add = vc1_inv_transform_4x4_add_avx2;
}

// All four slots have a form in each tier, so the SSE2 set remains in use only on processors
// without AVX2.
void vc1_loopfilter_dsp_init_arch(Vc1LoopFilterDSPContext* c, unsigned cpu_flags) {
    if (!(cpu_flags & DSP_CPU_FLAG_SSE2)) return;
    c->loop_filter_horz = vc1_loop_filter_horz_sse2;
    c->loop_filter_vert = vc1_loop_filter_vert_sse2;
    c->overlap_horz = vc1_overlap_horz_sse2;
    c->overlap_vert = vc1_overlap_vert_sse2;
    if (!(cpu_flags & DSP_CPU_FLAG_AVX2)) return;
    c->loop_filter_horz = vc1_loop_filter_horz_avx2;
    c->loop_filter_vert = vc1_loop_filter_vert_avx2;
    c->overlap_horz = vc1_overlap_horz_avx2;
    c->overlap_vert = vc1_overlap_vert_avx2;
}

namespace {

// 16x16 slots of the forms that have only an 8x8 kernel.
template <int dx, int dy>
constexpr QpelMcFn kBicubic16x16Sse2 = mc_qpel_16x16_of_8x8<mc_bicubic_qpel_8x8_sse2<dx, dy>>;
// Being a variable template, this takes <dx, dy> just as the kernel function templates do, which
// lets the slot macros below expand either of them.
template <int dx, int dy>
constexpr QpelMcFn kBicubic16x16Ssse3 = mc_qpel_16x16_of_8x8<mc_bicubic_qpel_8x8_ssse3<dx, dy>>;
// Same adaptation for the pair slots, whose type is QpelMcPairFn: the 8x8 bilinear kernel is
// wrapped so that it fits that signature. The AVX2 tier has a pair kernel of its own and needs no
// wrapper.
template <int dx, int dy>
constexpr QpelMcPairFn kBilinearPairSse2 = mc_qpel_pair_of_8x8<mc_bilinear_qpel_8x8_sse2<dx, dy>>;

}  // namespace

// Builds one table of 16 functions per kernel and instruction set, then copies them slot by slot.
// The slot number is dx + 4 * dy, with dx and dy the quarter-sample fractions 0 to 3; callers
// index the slots with the same formula, so the table order must not change.
void mc_qpel_dsp_init_arch(PixelOps* c, unsigned cpu_flags) {
    if (!(cpu_flags & DSP_CPU_FLAG_SSE2)) return;
// Gives the entries dx = 1 to 3 of one row. Column 0 is left out because it differs: a plain copy
// when dy is 0, a vertical-only kernel otherwise.
#define MC_ROW(kind, dy) kind<1, dy>, kind<2, dy>, kind<3, dy>
// Lists the 16 entries in slot order. For example, slot 0 is the copy, slot 4 is kind<0, 1> and
// slot 6 is kind<2, 1>, since 2 + 4 * 1 = 6.
#define MC_SLOTS_WITH(copy, kind) \
    {copy, MC_ROW(kind, 0), kind<0, 1>, MC_ROW(kind, 1), kind<0, 2>, MC_ROW(kind, 2), kind<0, 3>, MC_ROW(kind, 3)}
#define MC_SLOTS(kind) MC_SLOTS_WITH(mc_copy_8x8_sse2, kind)
    const QpelMcFn bicubic[16] = MC_SLOTS(mc_bicubic_qpel_8x8_sse2);
    const QpelMcFn bilinear[16] = MC_SLOTS(mc_bilinear_qpel_8x8_sse2);
    // Only nine entries of this table are used below, those with both fractions nonzero; it is
    // still full size so that one index serves every table.
    const QpelMcFn bicubic_ssse3[16] = MC_SLOTS(mc_bicubic_qpel_8x8_ssse3);
    const QpelMcFn bicubic_avx2[16] = MC_SLOTS(mc_bicubic_qpel_8x8_avx2);
    const QpelMcFn bilinear_avx2[16] = MC_SLOTS(mc_bilinear_qpel_8x8_avx2);
    // The whole-sample case for the 16x16 slots, made from the 8x8 copy. All three 16x16 tables
    // share it, so slot 0 is the same function in each.
    constexpr QpelMcFn copy16 = mc_qpel_16x16_of_8x8<mc_copy_8x8_sse2>;
    const QpelMcFn bicubic16[16] = MC_SLOTS_WITH(copy16, kBicubic16x16Sse2);
    const QpelMcFn bicubic16_ssse3[16] = MC_SLOTS_WITH(copy16, kBicubic16x16Ssse3);
    // AVX2 has a true 16x16 kernel, so it goes in directly instead of through the 8x8 wrapper.
    const QpelMcFn bicubic16_avx2[16] = MC_SLOTS_WITH(copy16, mc_bicubic_qpel_16x16_avx2);
    const QpelMcPairFn bilinear_pair[16] = MC_SLOTS_WITH(mc_copy_8x8_pair_sse2, kBilinearPairSse2);
    const QpelMcPairFn bilinear_pair_avx2[16] = MC_SLOTS_WITH(mc_copy_8x8_pair_sse2, mc_bilinear_qpel_8x8_pair_avx2);
#undef MC_SLOTS
#undef MC_SLOTS_WITH
#undef MC_ROW
    // Within a slot the order is SSE2, SSSE3, AVX2, each replacing the one before. Slot 5 (dx 1,
    // dy 1) ends as SSSE3 or, if reported, AVX2; slot 4 (dx 0, dy 1) skips SSSE3 because i & 3 is
    // 0.
    for (int i = 0; i < 16; i++) {
        c->mc_bicubic_qpel[i] = bicubic[i];
        c->mc_bilinear_qpel[i] = bilinear[i];
        c->mc_bicubic_qpel_16x16[i] = bicubic16[i];
        c->mc_bilinear_qpel_pair[i] = bilinear_pair[i];
        // pmaddubsw pays only where both passes run.
        if ((cpu_flags & DSP_CPU_FLAG_SSSE3) && (i & 3) && (i >> 2)) {
            c->mc_bicubic_qpel[i] = bicubic_ssse3[i];
            c->mc_bicubic_qpel_16x16[i] = bicubic16_ssse3[i];
        }
        // Slot 0 is skipped because the AVX2 tables hold the same SSE2 copies there.
        if ((cpu_flags & DSP_CPU_FLAG_AVX2) && i) {
            c->mc_bicubic_qpel[i] = bicubic_avx2[i];
            c->mc_bilinear_qpel[i] = bilinear_avx2[i];
            c->mc_bicubic_qpel_16x16[i] = bicubic16_avx2[i];
            c->mc_bilinear_qpel_pair[i] = bilinear_pair_avx2[i];
        }
    }
}

// Only the 16x16 put has an AVX2 form; the 8x8 put and both averages stay on SSE2.
void mc_halfpel_dsp_init_arch(McHalfpelDSPContext* c, unsigned cpu_flags) {
    if (!(cpu_flags & DSP_CPU_FLAG_SSE2)) return;
    c->put_16x16 = mc_put_halfpel_16x16_sse2;
    c->put_8x8 = mc_put_halfpel_8x8_sse2;
    c->average_16x16 = mc_average_16x16_sse2;
    c->average_8x8 = mc_average_8x8_sse2;
    if (cpu_flags & DSP_CPU_FLAG_AVX2) c->put_16x16 = mc_put_halfpel_16x16_avx2;
}

// With a single slot, the AVX2 form simply replaces the SSE2 one just stored.
void picture_edges_dsp_init_arch(PictureEdgesDSPContext* c, unsigned cpu_flags) {
    if (!(cpu_flags & DSP_CPU_FLAG_SSE2)) return;
    c->fill_borders = fill_borders_sse2;
    if (cpu_flags & DSP_CPU_FLAG_AVX2) c->fill_borders = fill_borders_avx2;
}

// Both edge directions need SSE2 only, with no wider tier.
void h263_deblock_dsp_init_arch(H263DeblockDSPContext* c, unsigned cpu_flags) {
    if (!(cpu_flags & DSP_CPU_FLAG_SSE2)) return;
    c->deblock_horz = h263_deblock_horz_sse2;
    c->deblock_vert = h263_deblock_vert_sse2;
}

#else

// In a build without SSE2 the functions still exist but do nothing, so the family inits can call
// them unconditionally and their plain C slots remain.
void block_store_dsp_init_arch(BlockStoreDSPContext*, unsigned) {}
void wmv_idct_dsp_init_arch(WmvIdctDSPContext*, unsigned) {}
void vc1_itx_dsp_init_arch(PixelOps*, unsigned) {}
void vc1_loopfilter_dsp_init_arch(Vc1LoopFilterDSPContext*, unsigned) {}
void mc_qpel_dsp_init_arch(PixelOps*, unsigned) {}
void mc_halfpel_dsp_init_arch(McHalfpelDSPContext*, unsigned) {}
void picture_edges_dsp_init_arch(PictureEdgesDSPContext*, unsigned) {}
void h263_deblock_dsp_init_arch(H263DeblockDSPContext*, unsigned) {}

#endif

// No x86 forms yet.
void simple_idct_dsp_init_arch(SimpleIdctDSPContext*, unsigned) {}
void intrax8_pred_dsp_init_arch(PixelOps*, unsigned) {}

// x86 features, asked of the processor at run time: one host build serves
// every x86 machine. Other host processors report none.
unsigned dsp_cpu_detect() {
    // Stays 0 on other processors; every init function above then returns at its SSE2 test and
    // leaves the C slots alone.
    unsigned flags = 0;
#if defined(__x86_64__) || defined(__i386__)
    // Each feature sets its own bit and implies no other, which is why the init functions test
    // SSE2 before anything newer.
    if (__builtin_cpu_supports("sse2")) flags |= DSP_CPU_FLAG_SSE2;
    if (__builtin_cpu_supports("ssse3")) flags |= DSP_CPU_FLAG_SSSE3;
    if (__builtin_cpu_supports("sse4.1")) flags |= DSP_CPU_FLAG_SSE41;
    if (__builtin_cpu_supports("avx2")) flags |= DSP_CPU_FLAG_AVX2;
#endif
    return flags;
}
