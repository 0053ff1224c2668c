// ARM forms of every kernel family, and the ARM features. A family's init has filled its plain C
// slots; each function here replaces those that the CPU flags allow. A new
// form (NEON, ARMv6 media instructions on the ARMv6 build, ARMv5TE DSP
// multiplies on the ARMv5 build) goes into
// dsp/arm/<family>_<isa>.cpp with its declaration in the matching header,
// and one line below.
#include "dsp/arm/block_store_armv5te.h"
#include "dsp/arm/block_store_armv6.h"
#include "dsp/arm/block_store_neon.h"
#include "dsp/arm/mc_armv5te.h"
#include "dsp/arm/mc_armv6.h"
#include "dsp/arm/mc_bicubic_armv5te.h"
#include "dsp/arm/mc_bicubic_armv6.h"
#include "dsp/arm/mc_bilinear_armv5te.h"
#include "dsp/arm/mc_halfpel_neon.h"
#include "dsp/arm/mc_qpel_neon.h"
#include "dsp/arm/picture_edges_neon.h"
#include "dsp/arm/simple_idct_neon.h"
#include "dsp/arm/vc1_itx_armv5te.h"
#include "dsp/arm/vc1_itx_armv6.h"
#include "dsp/arm/vc1_itx_neon.h"
#include "dsp/arm/vc1_loopfilter_armv5te.h"
#include "dsp/arm/vc1_loopfilter_armv6.h"
#include "dsp/arm/vc1_loopfilter_neon.h"
#include "dsp/arm/wmv_idct_neon.h"
#include "dsp/cpu.h"
#include "dsp/h263_deblock.h"
#include "dsp/intrax8_pred.h"
#include "dsp/mc_halfpel.h"
#include "dsp/mc_qpel.h"
#include "dsp/picture_edges.h"

// The order of the blocks matters: where ARMv6 and NEON forms are both compiled in, the NEON
// assignments come last and win. A slot that no block assigns keeps the function it had on entry.
void block_store_dsp_init_arch(BlockStoreDSPContext* c, unsigned cpu_flags) {
#if defined(__ARM_FEATURE_DSP) && !defined(__ARM_FEATURE_SIMD32)
    // The add is the only slot of this family with an ARMv5 form, and the preprocessor condition
    // drops it from builds that have the ARMv6 one.
    if (cpu_flags & DSP_CPU_FLAG_ARMV5TE) c->add_clamped = add_clamped_armv5te;
#endif
#if defined(__ARM_FEATURE_SIMD32)
    if (cpu_flags & DSP_CPU_FLAG_ARMV6) {
        c->store_clamped = store_clamped_armv6;
        c->store_signed_clamped = store_signed_clamped_armv6;
        c->add_clamped = add_clamped_armv6;
    }
#endif
#if defined(__ARM_NEON)
    // Returning here leaves any ARMv6 forms set above in place, so a missing NEON flag falls back
    // one step and not all the way to plain C.
    if (!(cpu_flags & DSP_CPU_FLAG_NEON)) return;
    c->store_clamped = store_clamped_neon;
    c->store_signed_clamped = store_signed_clamped_neon;
    c->add_clamped = add_clamped_neon;
    // Clearing has a NEON form only; the ARMv5 and ARMv6 blocks leave that slot alone.
    c->clear = clear_block_neon;
#endif
    (void)c, (void)cpu_flags;
}

void picture_edges_dsp_init_arch(PictureEdgesDSPContext* c, unsigned cpu_flags) {
#if defined(__ARM_NEON)
    if (cpu_flags & DSP_CPU_FLAG_NEON) c->fill_borders = fill_borders_neon;
#else
    (void)c, (void)cpu_flags;
#endif
}

// Both slots change together or not at all. Builds without NEON compile this down to nothing, and
// the plain transforms stay.
void simple_idct_dsp_init_arch(SimpleIdctDSPContext* c, unsigned cpu_flags) {
#if defined(__ARM_NEON)
    if (!(cpu_flags & DSP_CPU_FLAG_NEON)) return;
    c->idct = simple_idct_neon;
    c->idct_add = simple_idct_add_neon;
#else
    (void)c, (void)cpu_flags;
#endif
}

void wmv_idct_dsp_init_arch(WmvIdctDSPContext* c, unsigned cpu_flags) {
#if defined(__ARM_NEON)
    // As in the simple IDCT, there is no ARMv5 or ARMv6 step to fall back on, so without the flag
    // both slots stay as they were.
    if (!(cpu_flags & DSP_CPU_FLAG_NEON)) return;
    c->idct_put = wmv_idct_put_neon;
    c->idct_add = wmv_idct_add_neon;
#else
    (void)c, (void)cpu_flags;
#endif
}

// Works on the shared PixelOps table and touches just its inverse transform slots; the
// interpolation slots of the same table belong to mc_qpel_dsp_init_arch.
void vc1_itx_dsp_init_arch(PixelOps* c, unsigned cpu_flags) {
#if defined(__ARM_FEATURE_DSP) && !defined(__ARM_FEATURE_SIMD32)
    // Only the six full transforms have ARMv5 forms. The four DC-only slots are not assigned here
    // and keep their earlier functions.
    if (cpu_flags & DSP_CPU_FLAG_ARMV5TE) {
        c->inv_transform_8x8 = vc1_inv_transform_8x8_armv5te;
        c->inv_transform_8x8_add = vc1_inv_transform_8x8_add_armv5te;
        c->inv_transform_8x8_store_signed = vc1_inv_transform_8x8_store_signed_armv5te;
        c->inv_transform_8x4_add = vc1_inv_transform_8x4_add_armv5te;
        c->inv_transform_4x8_add = vc1_inv_transform_4x8_add_armv5te;
        c->inv_transform_4x4_add = vc1_inv_transform_4x4_add_armv5te;
    }
#endif
#if defined(__ARM_FEATURE_SIMD32)
    if (cpu_flags & DSP_CPU_FLAG_ARMV6) {
        c->inv_transform_8x8 = vc1_inv_transform_8x8_armv6;
        c->inv_transform_8x8_add = vc1_inv_transform_8x8_add_armv6;
        c->inv_transform_8x8_store_signed = vc1_inv_transform_8x8_store_signed_armv6;
        c->inv_transform_8x4_add = vc1_inv_transform_8x4_add_armv6;
        c->inv_transform_4x8_add = vc1_inv_transform_4x8_add_armv6;
        c->inv_transform_4x4_add = vc1_inv_transform_4x4_add_armv6;
        // From ARMv6 on the DC-only adds are replaced as well, so this block covers all ten slots
        // that the NEON block sets.
        c->inv_transform_8x8_dc_add = vc1_inv_transform_8x8_dc_add_armv6;
        c->inv_transform_8x4_dc_add = vc1_inv_transform_8x4_dc_add_armv6;
        c->inv_transform_4x8_dc_add = vc1_inv_transform_4x8_dc_add_armv6;
        c->inv_transform_4x4_dc_add = vc1_inv_transform_4x4_dc_add_armv6;
    }
#endif
#if defined(__ARM_NEON)
    if (!(cpu_flags & DSP_CPU_FLAG_NEON)) return;
    c->inv_transform_8x8 = vc1_inv_transform_8x8_neon;
    c->inv_transform_8x8_add = vc1_inv_transform_8x8_add_neon;
    c->inv_transform_8x8_store_signed = vc1_inv_transform_8x8_store_signed_neon;
    c->inv_transform_8x4_add = vc1_inv_transform_8x4_add_neon;
    c->inv_transform_4x8_add = vc1_inv_transform_4x8_add_neon;
    c->inv_transform_4x4_add = vc1_inv_transform_4x4_add_neon;
    c->inv_transform_8x8_dc_add = vc1_inv_transform_8x8_dc_add_neon;
    c->inv_transform_8x4_dc_add = vc1_inv_transform_8x4_dc_add_neon;
    c->inv_transform_4x8_dc_add = vc1_inv_transform_4x8_dc_add_neon;
    c->inv_transform_4x4_dc_add = vc1_inv_transform_4x4_dc_add_neon;
#endif
    (void)c, (void)cpu_flags;
}

// The two edge filters have a form for each instruction set, while the two overlap slots are
// replaced by NEON alone.
void vc1_loopfilter_dsp_init_arch(Vc1LoopFilterDSPContext* c, unsigned cpu_flags) {
#if defined(__ARM_FEATURE_DSP) && !defined(__ARM_FEATURE_SIMD32)
    if (cpu_flags & DSP_CPU_FLAG_ARMV5TE) {
        c->loop_filter_horz = vc1_loop_filter_horz_armv5te;
        c->loop_filter_vert = vc1_loop_filter_vert_armv5te;
    }
#endif
#if defined(__ARM_FEATURE_SIMD32)
    if (cpu_flags & DSP_CPU_FLAG_ARMV6) {
        c->loop_filter_horz = vc1_loop_filter_horz_armv6;
        c->loop_filter_vert = vc1_loop_filter_vert_armv6;
    }
#endif
#if defined(__ARM_NEON)
    // Without the flag the function ends here, keeping the edge filters chosen above and the
    // overlap functions from before the call.
    if (!(cpu_flags & DSP_CPU_FLAG_NEON)) return;
    c->loop_filter_horz = vc1_loop_filter_horz_neon;
    c->loop_filter_vert = vc1_loop_filter_vert_neon;
    c->overlap_horz = vc1_overlap_horz_neon;
    c->overlap_vert = vc1_overlap_vert_neon;
#endif
    (void)c, (void)cpu_flags;
}

namespace {

// The 16x16 four-tap slots: four direct calls of each form's 8x8 kernel.
#if defined(__ARM_FEATURE_DSP) && !defined(__ARM_FEATURE_SIMD32)
template <int dx, int dy>
constexpr QpelMcFn kBicubic16x16Armv5te = mc_qpel_16x16_of_8x8<mc_bicubic_qpel_8x8_armv5te<dx, dy>>;
#endif
#if defined(__ARM_FEATURE_SIMD32)
// A variable template gives the wrapped kernel the same name<dx, dy> spelling as a plain kernel
// template, so MC_SLOTS can list either kind.
template <int dx, int dy>
constexpr QpelMcFn kBicubic16x16Armv6 = mc_qpel_16x16_of_8x8<mc_bicubic_qpel_8x8_armv6<dx, dy>>;
#endif
#if defined(__ARM_NEON)
template <int dx, int dy>
constexpr QpelMcFn kBicubic16x16Neon = mc_qpel_16x16_of_8x8<mc_bicubic_qpel_8x8_neon<dx, dy>>;
// The pair form has its own function type, QpelMcPairFn, so its entries cannot share an array with
// the single-block kernels.
template <int dx, int dy>
constexpr QpelMcPairFn kBilinearPairNeon = mc_qpel_pair_of_8x8<mc_bilinear_qpel_8x8_neon<dx, dy>>;
#endif

}  // namespace

// Every table is indexed by dx + 4 * dy. Slot 0 is the whole-sample copy and is set apart from the
// 15 filtered positions, which come from lists built by the macros below.
void mc_qpel_dsp_init_arch(PixelOps* c, unsigned cpu_flags) {
#define MC_ROW(kind, dy) kind<1, dy>, kind<2, dy>, kind<3, dy>
// Lists the positions in slot order with slot 0 left out, so entry i - 1 belongs to slot i: dx 2,
// dy 1 is slot 6 and entry 5. Changing the order here would silently pair vectors with the wrong
// filter.
#define MC_SLOTS(kind) \
    {MC_ROW(kind, 0), kind<0, 1>, MC_ROW(kind, 1), kind<0, 2>, MC_ROW(kind, 2), kind<0, 3>, MC_ROW(kind, 3)}
    // Slot 0, the copy, stays plain on ARMv6.
#if defined(__ARM_FEATURE_DSP) && !defined(__ARM_FEATURE_SIMD32)
    if (cpu_flags & DSP_CPU_FLAG_ARMV5TE) {
        const QpelMcFn bicubic[15] = MC_SLOTS(mc_bicubic_qpel_8x8_armv5te);
        const QpelMcFn bilinear[15] = MC_SLOTS(mc_bilinear_qpel_8x8_armv5te);
        const QpelMcFn bicubic16[15] = MC_SLOTS(kBicubic16x16Armv5te);
        // At a whole-sample position neither filter has anything to do, so the bicubic and
        // bilinear tables share one copy function.
        c->mc_bicubic_qpel[0] = c->mc_bilinear_qpel[0] = mc_copy_8x8_armv5te;
        c->mc_bicubic_qpel_16x16[0] = mc_qpel_16x16_of_8x8<mc_copy_8x8_armv5te>;
        // Starts at 1 to keep the copy just installed and to hold i - 1 within the 15-entry lists.
        for (int i = 1; i < 16; i++) {
            c->mc_bicubic_qpel[i] = bicubic[i - 1];
            c->mc_bilinear_qpel[i] = bilinear[i - 1];
            c->mc_bicubic_qpel_16x16[i] = bicubic16[i - 1];
        }
    }
#endif
#if defined(__ARM_FEATURE_SIMD32)
    if (cpu_flags & DSP_CPU_FLAG_ARMV6) {
        const QpelMcFn bicubic[15] = MC_SLOTS(mc_bicubic_qpel_8x8_armv6);
        const QpelMcFn bilinear[15] = MC_SLOTS(mc_bilinear_qpel_8x8_armv6);
        const QpelMcFn bicubic16[15] = MC_SLOTS(kBicubic16x16Armv6);
        // The 16x16 table also keeps its slot 0, since this loop begins at 1 and nothing before it
        // assigns a copy.
        for (int i = 1; i < 16; i++) {
            c->mc_bicubic_qpel[i] = bicubic[i - 1];
            c->mc_bilinear_qpel[i] = bilinear[i - 1];
            c->mc_bicubic_qpel_16x16[i] = bicubic16[i - 1];
        }
    }
#endif
#if defined(__ARM_NEON)
    // Runs after the ARMv6 block and sets slot 0 too, so with the flag present every entry of the
    // three tables filled above ends up as a NEON form.
    if (cpu_flags & DSP_CPU_FLAG_NEON) {
        const QpelMcFn bicubic[15] = MC_SLOTS(mc_bicubic_qpel_8x8_neon);
        const QpelMcFn bilinear[15] = MC_SLOTS(mc_bilinear_qpel_8x8_neon);
        const QpelMcFn bicubic16[15] = MC_SLOTS(kBicubic16x16Neon);
        c->mc_bicubic_qpel[0] = c->mc_bilinear_qpel[0] = mc_copy_8x8_neon;
        c->mc_bicubic_qpel_16x16[0] = mc_qpel_16x16_of_8x8<mc_copy_8x8_neon>;
        // The two-plane chroma slot, which 64-bit builds call.
        const QpelMcPairFn bilinear_pair[15] = MC_SLOTS(kBilinearPairNeon);
        // Only this block fills the pair table; the ARMv5 and ARMv6 blocks do not touch it.
        c->mc_bilinear_qpel_pair[0] = mc_qpel_pair_of_8x8<mc_copy_8x8_neon>;
        for (int i = 1; i < 16; i++) {
            c->mc_bicubic_qpel[i] = bicubic[i - 1];
            c->mc_bilinear_qpel[i] = bilinear[i - 1];
            c->mc_bicubic_qpel_16x16[i] = bicubic16[i - 1];
            c->mc_bilinear_qpel_pair[i] = bilinear_pair[i - 1];
        }
    }
#endif
#undef MC_SLOTS
#undef MC_ROW
    (void)c, (void)cpu_flags;
}

void mc_halfpel_dsp_init_arch(McHalfpelDSPContext* c, unsigned cpu_flags) {
#if defined(__ARM_FEATURE_DSP) && !defined(__ARM_FEATURE_SIMD32)
    // The two averaging slots have no ARMv5 form and keep the functions they had; the ARMv6 and
    // NEON blocks replace all four.
    if (cpu_flags & DSP_CPU_FLAG_ARMV5TE) {
        c->put_16x16 = mc_put_halfpel_16x16_armv5te;
        c->put_8x8 = mc_put_halfpel_8x8_armv5te;
    }
#endif
#if defined(__ARM_FEATURE_SIMD32)
    if (cpu_flags & DSP_CPU_FLAG_ARMV6) {
        c->put_16x16 = mc_put_halfpel_16x16_armv6;
        c->put_8x8 = mc_put_halfpel_8x8_armv6;
        c->average_16x16 = mc_average_16x16_armv6;
        c->average_8x8 = mc_average_8x8_armv6;
    }
#endif
#if defined(__ARM_NEON)
    // Overrides the same four slots as the ARMv6 block, so a build with both ends up with no
    // mixture of the two.
    if (cpu_flags & DSP_CPU_FLAG_NEON) {
        c->put_16x16 = mc_put_halfpel_16x16_neon;
        c->put_8x8 = mc_put_halfpel_8x8_neon;
        c->average_16x16 = mc_average_16x16_neon;
        c->average_8x8 = mc_average_8x8_neon;
    }
#endif
    (void)c, (void)cpu_flags;
}

// No ARM forms yet.
void intrax8_pred_dsp_init_arch(PixelOps*, unsigned) {}
// The empty body leaves the context exactly as the caller filled it.
void h263_deblock_dsp_init_arch(H263DeblockDSPContext*, unsigned) {}

// ARM features. Each ARM deliverable is built for one processor and presumes
// what it is built for: the ARMv7 build runs only on NEON processors.
unsigned dsp_cpu_detect() {
    // The flags come from compile-time macros alone; the processor is not queried. They
    // accumulate, so a NEON build can carry the older flags as well, and the order of the blocks
    // in the functions above settles which form is used.
    unsigned flags = 0;
#if defined(__ARM_FEATURE_DSP)
    flags |= DSP_CPU_FLAG_ARMV5TE;
#endif
#if defined(__ARM_ARCH) && __ARM_ARCH >= 6
    // This tests the architecture number, whereas the ARMv6 forms above are compiled under
    // __ARM_FEATURE_SIMD32. A 64-bit build therefore sets the flag without having any of those
    // forms to select.
    flags |= DSP_CPU_FLAG_ARMV6;
#endif
#if defined(__ARM_NEON)
    flags |= DSP_CPU_FLAG_NEON;
#endif
    return flags;
}
