// Temporary stand-in so this branch links on its own; the real
// interpolation setup replaces this file at merge.
#include "core/motion_comp.h"

void mc_qpel_setup(PixelOps* ops) {
    for (auto& fn : ops->mc_bilinear_qpel) fn = nullptr;
    for (auto& fn : ops->mc_bicubic_qpel) fn = nullptr;
}
