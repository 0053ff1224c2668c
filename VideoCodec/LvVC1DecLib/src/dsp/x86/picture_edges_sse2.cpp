// SSE2 form of the border fill: the side borders of each row are one or two
// stores of the broadcast edge sample instead of two short memsets.
#if defined(__SSE2__)

#include "dsp/x86/picture_edges_sse2.h"

#include <emmintrin.h>

#include "dsp/picture_borders_walk.h"

namespace {

template <int edge>
void fill_side(uint8_t* p, uint8_t value) {
    const __m128i v = _mm_set1_epi8(static_cast<char>(value));
    for (int i = 0; i < edge; i += 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), v);
}

}  // namespace

void fill_borders_sse2(uint8_t* luma, uint8_t* cb, uint8_t* cr, int luma_stride, int width, int height) {
    fill_picture_borders<fill_side<32>, fill_side<16>>(luma, cb, cr, luma_stride, width, height);
}

#endif
