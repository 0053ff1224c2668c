// Fills the two quarter-sample arrays of PixelOps, index dx + 4 * dy.
#include "core/motion_comp.h"

namespace {

#if defined(__ARM_NEON)
// The NEON choice is made at compile time; no CPU flag is consulted here.
#define MC_SLOT(kind, dx, dy) kind##_neon<dx, dy>
#else
#define MC_SLOT(kind, dx, dy) kind<dx, dy>
#endif

// Covers dx 1 to 3 only. The dx 0 entry is written out separately because at dy 0 it is the copy,
// not a filter instance.
#define MC_ROW(kind, dy) MC_SLOT(kind, 1, dy), MC_SLOT(kind, 2, dy), MC_SLOT(kind, 3, dy)

// The order must follow dx + 4 * dy: dx 3, dy 2 is entry 11, the last of the row that starts at 8.
const QpelMcFn kBicubic[16] = {
    mc_copy_8x8,                       MC_ROW(mc_bicubic_qpel_8x8, 0),
    MC_SLOT(mc_bicubic_qpel_8x8, 0, 1), MC_ROW(mc_bicubic_qpel_8x8, 1),
    MC_SLOT(mc_bicubic_qpel_8x8, 0, 2), MC_ROW(mc_bicubic_qpel_8x8, 2),
    MC_SLOT(mc_bicubic_qpel_8x8, 0, 3), MC_ROW(mc_bicubic_qpel_8x8, 3),
};

// Index 0 is the general formula at (0, 0), which is a copy.
const QpelMcFn kBilinear[16] = {
    mc_copy_8x8,                        MC_ROW(mc_bilinear_qpel_8x8, 0),
    MC_SLOT(mc_bilinear_qpel_8x8, 0, 1), MC_ROW(mc_bilinear_qpel_8x8, 1),
    MC_SLOT(mc_bilinear_qpel_8x8, 0, 2), MC_ROW(mc_bilinear_qpel_8x8, 2),
    MC_SLOT(mc_bilinear_qpel_8x8, 0, 3), MC_ROW(mc_bilinear_qpel_8x8, 3),
};

#undef MC_ROW
#undef MC_SLOT

}  // namespace

void mc_qpel_setup(PixelOps* ops) {
    for (int i = 0; i < 16; i++) {
        ops->mc_bilinear_qpel[i] = kBilinear[i];
        ops->mc_bicubic_qpel[i] = kBicubic[i];
    }
}
