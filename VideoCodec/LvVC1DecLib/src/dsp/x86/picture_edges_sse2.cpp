// SSE2 form of the border fill: the side borders of each row are one or two
// stores of the broadcast edge sample instead of two short memsets; the rows
// above and below are whole-stride copies of the extended first and last
// rows, as in the plain form.
#if defined(__SSE2__)

#include "dsp/x86/picture_edges_sse2.h"

#include <emmintrin.h>

#include <cstddef>
#include <cstring>

namespace {

template <int edge>
inline void fill_side(uint8_t* p, uint8_t value) {
    const __m128i v = _mm_set1_epi8(static_cast<char>(value));
    for (int i = 0; i < edge; i += 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), v);
}

template <int edge>
void fill_plane(uint8_t* plane, int stride, int width, int height) {
    uint8_t* row = plane;
    for (int y = 0; y < height; y++, row += stride) {
        fill_side<edge>(row - edge, row[0]);
        fill_side<edge>(row + width, row[width - 1]);
    }
    const uint8_t* first = plane - edge;
    const uint8_t* last = plane + static_cast<ptrdiff_t>(height - 1) * stride - edge;
    for (int k = 1; k <= edge; k++) {
        std::memcpy(plane - static_cast<ptrdiff_t>(k) * stride - edge, first, static_cast<size_t>(stride));
        std::memcpy(plane + static_cast<ptrdiff_t>(height - 1 + k) * stride - edge, last,
                    static_cast<size_t>(stride));
    }
}

}  // namespace

void fill_borders_sse2(uint8_t* luma, uint8_t* cb, uint8_t* cr, int luma_stride, int width, int height) {
    if (!luma || width <= 0 || height <= 0 || luma_stride < width + 64) return;
    fill_plane<32>(luma, luma_stride, width, height);
    const int cw = width / 2;
    const int ch = height / 2;
    if (cw <= 0 || ch <= 0) return;
    if (cb) fill_plane<16>(cb, luma_stride / 2, cw, ch);
    if (cr) fill_plane<16>(cr, luma_stride / 2, cw, ch);
}

#endif
