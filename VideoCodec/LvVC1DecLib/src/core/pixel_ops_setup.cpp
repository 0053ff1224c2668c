// Fills the per-instance kernel table.
#include <cstring>

#include "core/motion_comp.h"
#include "core/pixel_ops.h"
#include "wmv/intrax8.h"

void pixel_ops_setup(PixelOps* ops, CodecContext* ctx) {
    (void)ctx;  // handed on to the slot setters only
    // VC-1 transform slots: installed by the VC-1 decoder (its own transform,
    // or the inverse DCT when the sequence header asks for it). Until then they
    // stay null so a missing setter faults at once instead of running a
    // transform of the wrong family.
    ops->inv_transform_8x8 = nullptr;
    ops->inv_transform_8x4_add = nullptr;
    ops->inv_transform_4x8_add = nullptr;
    ops->inv_transform_4x4_add = nullptr;
    ops->inv_transform_8x8_dc_add = nullptr;
    ops->inv_transform_8x4_dc_add = nullptr;
    ops->inv_transform_4x8_dc_add = nullptr;
    ops->inv_transform_4x4_dc_add = nullptr;
    mc_qpel_setup(ops);
    intrax8_dsp_setup(ops);
    for (int i = 0; i < 64; i++) ops->coeff_permutation[i] = static_cast<uint8_t>(i);
}
