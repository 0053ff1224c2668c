// Reference pixel kernels: one sample at a time, straight from the formulas.
#include <algorithm>
#include <cstddef>

#include "reference.h"

namespace {

uint8_t sat(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

// Sample of the extended plane at (x, y) relative to the origin: inside the
// picture's rows and its bordered columns, the nearest coded sample; beyond
// the right border (stride padding) the original byte of the nearest coded row.
void ref_plane(uint8_t* plane, int stride, int w, int h, int edge) {
    const ptrdiff_t s = stride;
    // Rows 0..h-1 first, then the border rows read the finished first/last row.
    for (int y = 0; y < h; y++)
        for (int x = -edge; x < w + edge; x++) plane[y * s + x] = plane[y * s + std::clamp(x, 0, w - 1)];
    for (int y = -edge; y < 0; y++)
        for (int x = -edge; x < stride - edge; x++) plane[y * s + x] = plane[x];
    for (int y = h; y < h + edge; y++)
        for (int x = -edge; x < stride - edge; x++) plane[y * s + x] = plane[(h - 1) * s + x];
}

int trunc_div(int a, int b) {
    // Division rounding toward zero, written without relying on '/'.
    const int q = std::abs(a) / b;
    return a < 0 ? -q : q;
}

void ref_deblock_line(uint8_t* a, uint8_t* b, uint8_t* c, uint8_t* d, int quantiser) {
    static const int strength_table[32] = {0, 1, 1, 2, 2, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7, 7,
                                           7, 8, 8, 8, 9, 9, 9, 10, 10, 10, 11, 11, 11, 12, 12, 12};
    const int s = strength_table[std::clamp(quantiser, 0, 31)];
    const int A = *a, B = *b, C = *c, D = *d;
    const int dd = trunc_div(A - 4 * B + 4 * C - D, 8);
    // Up-down ramp: follows d, folds back above the strength, zero beyond twice it.
    const int mag = std::max(0, std::abs(dd) - std::max(0, 2 * (std::abs(dd) - s)));
    const int d1 = dd < 0 ? -mag : mag;
    *b = sat(B + d1);
    *c = sat(C - d1);
    const int lim = std::abs(d1) / 2;
    const int d2 = std::clamp(trunc_div(A - D, 4), -lim, lim);
    *a = static_cast<uint8_t>(A - d2);
    *d = static_cast<uint8_t>(D + d2);
}

}  // namespace

void ref_fill_picture_borders(uint8_t* luma, uint8_t* cb, uint8_t* cr, int luma_stride, int width, int height) {
    ref_plane(luma, luma_stride, width, height, 32);
    ref_plane(cb, luma_stride / 2, width / 2, height / 2, 16);
    ref_plane(cr, luma_stride / 2, width / 2, height / 2, 16);
}

void ref_emulate_block_edges(uint8_t* dst, const uint8_t* pic, int stride, int block_w, int block_h, int src_x,
                             int src_y, int pic_w, int pic_h) {
    for (int y = 0; y < block_h; y++) {
        for (int x = 0; x < block_w; x++) {
            const int py = std::clamp(src_y + y, 0, pic_h - 1);
            const int px = std::clamp(src_x + x, 0, pic_w - 1);
            dst[static_cast<ptrdiff_t>(y) * stride + x] = pic[static_cast<ptrdiff_t>(py) * stride + px];
        }
    }
}

void ref_store_block_clamped(const int16_t* block, uint8_t* dst, int stride) {
    for (int i = 0; i < 64; i++) dst[(i / 8) * stride + i % 8] = sat(block[i]);
}

void ref_store_signed_block_clamped(const int16_t* block, uint8_t* dst, int stride) {
    for (int i = 0; i < 64; i++) {
        const int v = block[i];
        dst[(i / 8) * stride + i % 8] = v < -128 ? 0 : (v > 127 ? 255 : static_cast<uint8_t>(v + 128));
    }
}

void ref_add_block_clamped(const int16_t* block, uint8_t* dst, int stride) {
    for (int i = 0; i < 64; i++) {
        uint8_t& p = dst[(i / 8) * stride + i % 8];
        p = sat(p + block[i]);
    }
}

void ref_deblock_edge_h263_horz(uint8_t* src, int stride, int quantiser) {
    for (int x = 0; x < 8; x++)
        ref_deblock_line(src + x - 2 * stride, src + x - stride, src + x, src + x + stride, quantiser);
}

void ref_deblock_edge_h263_vert(uint8_t* src, int stride, int quantiser) {
    for (int y = 0; y < 8; y++) {
        uint8_t* p = src + y * stride;
        ref_deblock_line(p - 2, p - 1, p, p + 1, quantiser);
    }
}

void ref_scan_order(const uint8_t* permutation, const uint8_t* source, uint8_t permuted[64],
                    uint8_t running_max[64]) {
    for (int i = 0; i < 64; i++) {
        permuted[i] = permutation[source[i]];
        running_max[i] = *std::max_element(permuted, permuted + i + 1);
    }
}
