// Fills the per-instance kernel table.
#include <cstring>

#include "core/motion_comp.h"
#include "core/pixel_ops.h"
#include "vc1/vc1_transform.h"
#include "wmv/intrax8.h"

void pixel_ops_setup(PixelOps* ops, CodecContext* ctx) {
    (void)ctx;  // handed on to the slot setters only
    // VC-1 transform slots: the VC-1 transforms; the VC-1 sequence header
    // swaps in the inverse DCT when the stream asks for it.
    vc1_transform_setup(ops);
    mc_qpel_setup(ops);
    intrax8_dsp_setup(ops);
    for (int i = 0; i < 64; i++) ops->coeff_permutation[i] = static_cast<uint8_t>(i);
}
