// Picture edges, plain forms: the replicated borders of reference pictures,
// so that motion compensation may read up to 32 (luma) or 16 (chroma)
// samples outside the coded area, and the emulation of those borders for a
// block copied out of the picture.
#include "dsp/picture_edges.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "dsp/cpu.h"
#include "dsp/picture_borders_walk.h"

namespace {

template <int edge>
void fill_side_c(uint8_t* p, uint8_t value) {
    std::memset(p, value, static_cast<size_t>(edge));
}

void fill_borders_c(uint8_t* luma, uint8_t* cb, uint8_t* cr, int luma_stride, int width, int height) {
    fill_picture_borders<fill_side_c<32>, fill_side_c<16>>(luma, cb, cr, luma_stride, width, height);
}

// Builds a block whose samples outside the picture repeat the nearest
// picture sample, for prediction areas that reach past the borders.
void emulate_edges_c(uint8_t* dst, const uint8_t* src, int stride, int block_w, int block_h, int src_x,
                         int src_y, int pic_w, int pic_h) {
    if (block_w <= 0 || block_h <= 0 || pic_w <= 0 || pic_h <= 0) return;
    // Rows of a wider block would overlap each other in dst.
    if (block_h > 1 && block_w > (stride < 0 ? -static_cast<int64_t>(stride) : stride)) return;
    // Pull a block lying wholly outside back until it overlaps the picture by
    // one row/column; the replication below then gives the same samples and
    // only picture samples are ever read. 64-bit so that far-off positions
    // cannot overflow the distance.
    int64_t sy = src_y;
    int64_t sx = src_x;
    int64_t move = 0;
    if (sy >= pic_h) {
        move += (static_cast<int64_t>(pic_h) - 1 - sy) * stride;
        sy = pic_h - 1;
    } else if (sy <= -block_h) {
        move += (1 - static_cast<int64_t>(block_h) - sy) * stride;
        sy = 1 - block_h;
    }
    if (sx >= pic_w) {
        move += static_cast<int64_t>(pic_w) - 1 - sx;
        sx = pic_w - 1;
    } else if (sx <= -block_w) {
        move += 1 - static_cast<int64_t>(block_w) - sx;
        sx = 1 - block_w;
    }
    src += static_cast<ptrdiff_t>(move);

    // Now -block < s < pic, so each range below is non-empty.
    const int start_y = sy < 0 ? static_cast<int>(-sy) : 0;
    const int start_x = sx < 0 ? static_cast<int>(-sx) : 0;
    const int end_y = pic_h - sy < block_h ? static_cast<int>(pic_h - sy) : block_h;
    const int end_x = pic_w - sx < block_w ? static_cast<int>(pic_w - sx) : block_w;
    const size_t inner = static_cast<size_t>(end_x - start_x);

    for (int y = start_y; y < end_y; y++) {
        const ptrdiff_t off = static_cast<ptrdiff_t>(y) * stride + start_x;
        std::memcpy(dst + off, src + off, inner);
    }
    const uint8_t* top = dst + static_cast<ptrdiff_t>(start_y) * stride + start_x;
    for (int y = 0; y < start_y; y++) std::memcpy(dst + static_cast<ptrdiff_t>(y) * stride + start_x, top, inner);
    const uint8_t* bottom = dst + static_cast<ptrdiff_t>(end_y - 1) * stride + start_x;
    for (int y = end_y; y < block_h; y++)
        std::memcpy(dst + static_cast<ptrdiff_t>(y) * stride + start_x, bottom, inner);

    for (int y = 0; y < block_h; y++) {
        uint8_t* row = dst + static_cast<ptrdiff_t>(y) * stride;
        if (start_x > 0) std::memset(row, row[start_x], static_cast<size_t>(start_x));
        if (end_x < block_w) std::memset(row + end_x, row[end_x - 1], static_cast<size_t>(block_w - end_x));
    }
}

}  // namespace

void picture_edges_dsp_init(PictureEdgesDSPContext* c) {
    c->fill_borders = fill_borders_c;
    c->emulate_edges = emulate_edges_c;
    picture_edges_dsp_init_arch(c, dsp_cpu_flags());
}
