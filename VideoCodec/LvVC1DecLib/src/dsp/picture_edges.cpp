// Replicated borders of reference pictures, so that motion compensation may
// read up to 32 (luma) or 16 (chroma) samples outside the coded area.
#include <cstddef>
#include <cstring>

#include "core/pixel_ops.h"

namespace {

// One plane: `edge` samples left and right of each row, then `edge` rows
// above and below copied over the whole stride from `edge` samples left of
// column 0 (the corners follow from the already extended first/last rows).
void fill_plane(uint8_t* plane, int stride, int width, int height, int edge) {
    uint8_t* row = plane;
    for (int y = 0; y < height; y++, row += stride) {
        std::memset(row - edge, row[0], static_cast<size_t>(edge));
        std::memset(row + width, row[width - 1], static_cast<size_t>(edge));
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

void fill_picture_borders(uint8_t* luma, uint8_t* cb, uint8_t* cr, int luma_stride, int width, int height) {
    // A row copy spans the whole stride starting `edge` samples left of the
    // origin, so the stride must hold the picture and both side borders.
    if (!luma || width <= 0 || height <= 0 || luma_stride < width + 64) return;
    fill_plane(luma, luma_stride, width, height, 32);
    const int cw = width / 2;
    const int ch = height / 2;
    if (cw <= 0 || ch <= 0) return;
    if (cb) fill_plane(cb, luma_stride / 2, cw, ch, 16);
    if (cr) fill_plane(cr, luma_stride / 2, cw, ch, 16);
}
