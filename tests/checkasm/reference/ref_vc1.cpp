// Reference VC-1 transforms as plain matrix products (the basis matrices
// written out), and the overlap smoothing sample by sample.
#include <algorithm>
#include <cstdlib>

#include "reference.h"

namespace {

// Row k holds basis function k; output n of a 1-D transform is
// sum over k of kT[k][n] * s[k].
const int kT8[8][8] = {
    {12, 12, 12, 12, 12, 12, 12, 12},     {16, 15, 9, 4, -4, -9, -15, -16}, {16, 6, -6, -16, -16, -6, 6, 16},
    {15, -4, -16, -9, 9, 16, 4, -15},     {12, -12, -12, 12, 12, -12, -12, 12},
    {9, -16, 4, 15, -15, -4, 16, -9},     {6, -16, 16, -6, -6, 16, -16, 6},  {4, -9, 15, -16, 16, -15, 9, -4},
};
const int kT4[4][4] = {{17, 17, 17, 17}, {22, 10, -10, -22}, {17, -17, -17, 17}, {10, -22, 22, -10}};

int basis(int size, int k, int n) { return size == 8 ? kT8[k][n] : kT4[k][n]; }

uint8_t sat(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

// Both passes; res[y][x] is the residual before it meets the destination.
void transform(const int16_t* block, int w, int h, int res[8][8]) {
    // Holds the row pass, cut to 16 bits before the column pass reads it. Input rows stay 8
    // coefficients apart even when w is 4.
    int16_t tmp[8][8] = {};
    for (int y = 0; y < h; y++)
        for (int n = 0; n < w; n++) {
            int s = 0;
            for (int k = 0; k < w; k++) s += basis(w, k, n) * block[8 * y + k];
            tmp[y][n] = static_cast<int16_t>((s + 4) >> 3);
        }
    for (int x = 0; x < w; x++)
        for (int n = 0; n < h; n++) {
            int s = 0;
            for (int k = 0; k < h; k++) s += basis(h, k, n) * tmp[k][x];
            // With eight rows, the lower four get one more in the rounding: a sum of 63 gives 0 at
            // n = 3 but 1 at n = 4.
            res[n][x] = (s + 64 + (h == 8 && n >= 4 ? 1 : 0)) >> 7;
        }
}

}  // namespace

// Works in place: the residual is complete in res before the block is overwritten, and it is
// stored signed, without clamping to the sample range.
void ref_vc1_inv_transform_8x8(int16_t* block) {
    int res[8][8];
    transform(block, 8, 8, res);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) block[8 * y + x] = static_cast<int16_t>(res[y][x]);
}

void ref_vc1_inv_transform_add(uint8_t* dst, int stride, const int16_t* block, int w, int h) {
    int res[8][8];
    transform(block, w, h, res);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) dst[y * stride + x] = sat(dst[y * stride + x] + res[y][x]);
}

// Shortcut for a block with only its first coefficient set. It can leave out the extra rounding of
// the lower rows, because 12 * first is even and so 65 instead of 64 never crosses a multiple of
// 128. For 8x8 and a coefficient of -100, first is -150 and v is -14.
void ref_vc1_inv_transform_dc_add(uint8_t* dst, int stride, const int16_t* block, int w, int h) {
    const int first = (basis(w, 0, 0) * block[0] + 4) >> 3;
    const int v = (basis(h, 0, 0) * first + 64) >> 7;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) dst[y * stride + x] = sat(dst[y * stride + x] + v);
}

void ref_overlap_edge(uint8_t* src, int stride, bool horizontal_edge) {
    for (int i = 0; i < 8; i++) {
        // Samples a, b before the edge and c, d after it.
        uint8_t* p[4];
        for (int j = 0; j < 4; j++)
            p[j] = horizontal_edge ? src + (j - 2) * stride + i : src + i * stride + (j - 2);
        const int a = *p[0], b = *p[1], c = *p[2], d = *p[3];
        // The rounding alternates along the edge. With a - d = 4 and b = c, even lines give d1 = 1
        // and d2 = 0, odd lines d1 = 0 and d2 = 1.
        const int r = i % 2 == 0 ? 1 : 0;
        const int d1 = (a - d + 3 + r) >> 3;
        // d2 also carries the outer difference, so b and c can leave 0..255 and need sat: a = 16
        // with b, c and d at 0 would take b to -2.
        const int d2 = (a - d + b - c + 4 - r) >> 3;
        *p[0] = static_cast<uint8_t>((a - d1) & 0xFF);
        *p[1] = sat(b - d2);
        *p[2] = sat(c + d2);
        *p[3] = static_cast<uint8_t>((d + d1) & 0xFF);
    }
}

namespace {

// One line P1..P8 across the edge (between P4 and P5); whether it counts as
// filtered.
bool ref_loop_filter_line(uint8_t* const s[8], int pquant) {
    const int P1 = *s[0], P2 = *s[1], P3 = *s[2], P4 = *s[3], P5 = *s[4], P6 = *s[5], P7 = *s[6], P8 = *s[7];
    const int a0 = (2 * (P3 - P6) - 5 * (P4 - P5) + 4) >> 3;
    if (std::abs(a0) >= pquant) return false;
    const int a1 = std::abs((2 * (P1 - P4) - 5 * (P2 - P3) + 4) >> 3);
    const int a2 = std::abs((2 * (P5 - P8) - 5 * (P6 - P7) + 4) >> 3);
    const int a3 = std::min(a1, a2);
    if (a3 >= std::abs(a0)) return false;
    const int clip = std::abs(P4 - P5) / 2;
    if (clip == 0) return false;
    // Negative here, since a3 < |a0| was checked above. With P1..P4 = 100, P5..P8 = 110 and pquant
    // above 4, a0 is 4, d is -20 and m is -2, so the pair becomes 102 and 108.
    const int d = 5 * (a3 - std::abs(a0));
    const bool neg_d = d < 0, neg_a0 = a0 < 0, neg_step = P4 - P5 < 0;
    if ((neg_d != neg_a0) == neg_step) {
        const int m = std::min(std::abs(d) / 8, clip) * (neg_step ? -1 : 1);
        *s[3] = sat(P4 - m);
        *s[4] = sat(P5 + m);
    }
    // Also reached when the signs disagree and nothing was changed; the caller then still filters
    // the rest of the group.
    return true;
}

}  // namespace

void ref_loop_filter_edge(uint8_t* src, int stride, int len, int pquant, bool horizontal_edge) {
    for (int group = 0; group < len / 4; group++) {
        uint8_t* line[4][8];
        for (int l = 0; l < 4; l++)
            for (int j = 0; j < 8; j++) {
                const int along = 4 * group + l, across = j - 4;
                line[l][j] = horizontal_edge ? src + across * stride + along : src + along * stride + across;
            }
        // The third line of each four decides for the group, so it must run first; if it returns
        // false the other three stay untouched. Lines beyond the last full group of four are not
        // filtered.
        if (!ref_loop_filter_line(line[2], pquant)) continue;
        ref_loop_filter_line(line[0], pquant);
        ref_loop_filter_line(line[1], pquant);
        ref_loop_filter_line(line[3], pquant);
    }
}

// Works in place and maps 0 to 64, 128 to 128 and 255 to 191.
void ref_vc1_range_reduce_area(uint8_t* p, int stride, int w, int h) {
    // Halving the distance from 128: for 8-bit samples this is v / 2 + 64.
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) p[y * stride + x] = static_cast<uint8_t>(p[y * stride + x] / 2 + 64);
}
