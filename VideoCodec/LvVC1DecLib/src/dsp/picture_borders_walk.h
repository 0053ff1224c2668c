// The border fill's walk over the three planes, for every form: each names
// how it stores `edge` copies of a sample (its side fill). The rows above and
// below are whole-stride copies from `edge` samples left of column 0 of the
// extended first and last rows, so the corners follow from them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

template <int edge, void (*fill_side)(uint8_t*, uint8_t)>
void fill_plane_borders(uint8_t* plane, int stride, int width, int height) {
    uint8_t* row = plane;
    for (int y = 0; y < height; y++, row += stride) {
        fill_side(row - edge, row[0]);
        fill_side(row + width, row[width - 1]);
    }
    const uint8_t* first = plane - edge;
    const uint8_t* last = plane + static_cast<ptrdiff_t>(height - 1) * stride - edge;
    for (int k = 1; k <= edge; k++) {
        std::memcpy(plane - static_cast<ptrdiff_t>(k) * stride - edge, first, static_cast<size_t>(stride));
        std::memcpy(plane + static_cast<ptrdiff_t>(height - 1 + k) * stride - edge, last,
                    static_cast<size_t>(stride));
    }
}

// Luma borders of 32 samples, chroma of 16.
template <void (*luma_side)(uint8_t*, uint8_t), void (*chroma_side)(uint8_t*, uint8_t)>
void fill_picture_borders(uint8_t* luma, uint8_t* cb, uint8_t* cr, int luma_stride, int width, int height) {
    // A row copy spans the whole stride starting `edge` samples left of the
    // origin, so the stride must hold the picture and both side borders.
    if (!luma || width <= 0 || height <= 0 || luma_stride < width + 64) return;
    fill_plane_borders<32, luma_side>(luma, luma_stride, width, height);
    const int cw = width / 2;
    const int ch = height / 2;
    if (cw <= 0 || ch <= 0) return;
    if (cb) fill_plane_borders<16, chroma_side>(cb, luma_stride / 2, cw, ch);
    if (cr) fill_plane_borders<16, chroma_side>(cr, luma_stride / 2, cw, ch);
}
