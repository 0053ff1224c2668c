/*
 * Computes motion compensation predictions one sample at a time, as the plain results that faster
 * kernels must equal. Half-sample, averaging and bilinear forms work directly on the samples,
 * while the bicubic form uses four-tap sums in one direction or passes through an int16
 * intermediate when both offsets are set. In all but the averaging form, rnd shifts the rounding
 * by one, with a sign that depends on the direction.
 */
#include "reference/mc_ref.h"

namespace {

int clip255(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// Taps for offsets -1, 0, 1, 2.
int taps(int mode, int k) {
    // The rows for modes 1, 2 and 3 sum to 64, 16 and 64, which fixes the later shifts at 6, 4 and
    // 6. Mode 3 mirrors mode 1. Row 0 is all zero, so callers must handle a zero offset without
    // the taps.
    static const int table[4][4] = {{0, 0, 0, 0}, {-4, 53, 18, -3}, {-1, 9, 9, -1}, {-3, 18, 53, -4}};
    return table[mode][k];
}

int sample(const uint8_t* src, int stride, int x, int y) { return src[y * stride + x]; }

// Four-tap sum at (x, y) in one direction.
int tap_h(const uint8_t* src, int stride, int x, int y, int mode) {
    // The taps read from x - 1 to x + 2, so the source needs one column before the block and two
    // after it.
    int sum = 0;
    for (int k = 0; k < 4; k++) sum += taps(mode, k) * sample(src, stride, x + k - 1, y);
    return sum;
}

int tap_v(const uint8_t* src, int stride, int x, int y, int mode) {
    int sum = 0;
    for (int k = 0; k < 4; k++) sum += taps(mode, k) * sample(src, stride, x, y + k - 1);
    return sum;
}

// Floor division by 2^s, written without relying on the shift of negatives.
int floor_shift(int v, int s) {
    // Plain division rounds towards zero, so negatives are rounded away from it by hand: -5 with s
    // = 1 gives -((5 + 1) / 2) = -3, not -2.
    int d = 1 << s;
    return v >= 0 ? v / d : -((-v + d - 1) / d);
}

}  // namespace

void ref_mc_halfpel(uint8_t* dst, int dst_stride, const uint8_t* src, int src_stride, int size, int mode, int rnd) {
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            // All four neighbours are read in every mode, so the source must hold size + 1 rows
            // and columns. With a = 10 and b = 11, mode 1 gives 11 for rnd 0 and 10 for rnd 1.
            int a = sample(src, src_stride, x, y), b = sample(src, src_stride, x + 1, y);
            int c = sample(src, src_stride, x, y + 1), d = sample(src, src_stride, x + 1, y + 1);
            int v;
            switch (mode) {
                case 0: v = a; break;
                case 1: v = (a + b + 1 - rnd) / 2; break;
                case 2: v = (a + c + 1 - rnd) / 2; break;
                default: v = (a + b + c + d + 2 - rnd) / 4; break;
            }
            dst[y * dst_stride + x] = static_cast<uint8_t>(v);
        }
}

void ref_mc_average(uint8_t* dst, int dst_stride, const uint8_t* tmp, int size) {
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            uint8_t& d = dst[y * dst_stride + x];
            d = static_cast<uint8_t>((d + tmp[y * size + x] + 1) / 2);
        }
}

void ref_mc_bilinear(uint8_t* dst, int dst_stride, const uint8_t* src, int src_stride, int dx, int dy, int rnd) {
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) {
            // The four weights sum to 16; dx = dy = 1 gives 9, 3, 3 and 1. A neighbour with zero
            // weight is not read, so a zero offset needs no extra column or row.
            int v = (4 - dx) * (4 - dy) * sample(src, src_stride, x, y);
            if (dx) v += dx * (4 - dy) * sample(src, src_stride, x + 1, y);
            if (dy) v += (4 - dx) * dy * sample(src, src_stride, x, y + 1);
            if (dx && dy) v += dx * dy * sample(src, src_stride, x + 1, y + 1);
            dst[y * dst_stride + x] = static_cast<uint8_t>(clip255((v + 8 - rnd) / 16));
        }
}

void ref_cubic_intermediate(int16_t tmp[8][11], const uint8_t* src, int src_stride, int dx, int dy, int rnd) {
    static const int sv[4] = {0, 5, 1, 5};
    // This shift and the 7 of the horizontal pass together remove the gain of both filters: 5 + 7
    // = 12 for 64 * 64, 3 + 7 = 10 for 64 * 16, and 1 + 7 = 8 for 16 * 16. Both offsets must be
    // non-zero, or the shift may be 0 and the rounding term below would shift by -1.
    int shift = (sv[dx] + sv[dy]) / 2;
    for (int y = 0; y < 8; y++)
        for (int c = 0; c < 11; c++)
            tmp[y][c] = static_cast<int16_t>(
                floor_shift(tap_v(src, src_stride, c - 1, y, dy) + (1 << (shift - 1)) + rnd - 1, shift));
}

void ref_cubic_horizontal16(uint8_t* dst, int dst_stride, const int16_t tmp[8][11], int dx, int rnd) {
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) {
            int sum = 0;
            // Column 0 of the intermediate is source column -1, so x + k here matches x + k - 1 in
            // the source.
            for (int k = 0; k < 4; k++) sum += taps(dx, k) * tmp[y][x + k];
            dst[y * dst_stride + x] = static_cast<uint8_t>(clip255(floor_shift(sum + 64 - rnd, 7)));
        }
}

void ref_mc_bicubic(uint8_t* dst, int dst_stride, const uint8_t* src, int src_stride, int dx, int dy, int rnd) {
    if (dx && dy) {
        int16_t tmp[8][11];
        ref_cubic_intermediate(tmp, src, src_stride, dx, dy, rnd);
        ref_cubic_horizontal16(dst, dst_stride, tmp, dx, rnd);
        return;
    }
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) {
            int v;
            if (!dx && !dy) {
                v = sample(src, src_stride, x, y);
            } else if (!dy) {
                // The half-sample taps sum to 16 and the others to 64, so a flat area of 100 at dx
                // = 2 gives (1600 + 8) >> 4 = 100.
                int s = dx == 2 ? 4 : 6;
                v = floor_shift(tap_h(src, src_stride, x, y, dx) + (1 << (s - 1)) - rnd, s);
            } else {
                int s = dy == 2 ? 4 : 6;
                // The vertical rounding takes 1 off when rnd is 0, the horizontal one above when
                // rnd is 1. Swapping them would change exact ties.
                v = floor_shift(tap_v(src, src_stride, x, y, dy) + (1 << (s - 1)) - 1 + rnd, s);
            }
            dst[y * dst_stride + x] = static_cast<uint8_t>(clip255(v));
        }
}
