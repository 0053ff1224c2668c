// NEON form of the border fill: the side borders of each row are one or two
// stores of the broadcast edge sample; two short memsets per row were library
// calls.
#include "dsp/arm/picture_edges_neon.h"

#if defined(__ARM_NEON)
#include <arm_neon.h>

#include "dsp/picture_borders_walk.h"

namespace {

template <int edge>
void fill_side(uint8_t* p, uint8_t value) {
    const uint8x16_t v = vdupq_n_u8(value);
    for (int i = 0; i < edge; i += 16) vst1q_u8(p + i, v);
}

}  // namespace

void fill_borders_neon(uint8_t* luma, uint8_t* cb, uint8_t* cr, int luma_stride, int width, int height) {
    fill_picture_borders<fill_side<32>, fill_side<16>>(luma, cb, cr, luma_stride, width, height);
}

#endif
