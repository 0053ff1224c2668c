// VC-1 motion-compensation helpers.
#include "vc1/vc1_mc_kernels.h"

#include "dsp/sample_math.h"

namespace {

inline int32_t median3(int32_t a, int32_t b, int32_t c) {
    const int32_t lo = a < b ? a : b, hi = a < b ? b : a;
    return c < lo ? lo : (c > hi ? hi : c);
}

// Sum of the two middle values of four, halved toward zero.
inline int32_t middle_pair_mean(int32_t a, int32_t b, int32_t c, int32_t d) {
    const int32_t lo1 = a < b ? a : b, hi1 = a < b ? b : a;
    const int32_t lo2 = c < d ? c : d, hi2 = c < d ? d : c;
    // The larger of the pair minima and the smaller of the pair maxima are the two middle values,
    // in either order: 1, 2, 8, 9 gives 8 and 2, mean 5.
    const int32_t second_lowest = lo1 > lo2 ? lo1 : lo2;
    const int32_t second_highest = hi1 < hi2 ? hi1 : hi2;
    return (second_lowest + second_highest) / 2;
}

}  // namespace

int32_t vc1_four_vector_chroma_source(const int16_t mv[4][2], const uint8_t intra[4], int16_t out[2]) {
    int32_t inter[4], count = 0;
    for (int32_t i = 0; i < 4; i++)
        if (!intra[i]) inter[count++] = i;
    // out stays unwritten here, so a caller that stores the vector regardless must preset it.
    if (count < 2) return -1;
    for (int32_t k = 0; k < 2; k++) {
        int32_t v;
        if (count == 4)
            v = middle_pair_mean(mv[0][k], mv[1][k], mv[2][k], mv[3][k]);
        else if (count == 3)
            v = median3(mv[inter[0]][k], mv[inter[1]][k], mv[inter[2]][k]);
        else
            v = (mv[inter[0]][k] + mv[inter[1]][k]) / 2;
        out[k] = static_cast<int16_t>(v);
    }
    return 0;
}

void vc1_intensity_tables(int32_t s, int32_t t, uint8_t luty[256], uint8_t lutuv[256]) {
    int32_t scale, shift;
    if (s == 0) {
        // Inverts luma: t = 0 maps i to 255 - i. A t above 31 counts as t - 64, hence the extra
        // 128: t = 63 gives 257 - i, clamped below.
        scale = -64;
        shift = (255 - 2 * t) * 64;
        if (t > 31) shift += 128 * 64;
    } else {
        scale = s + 32;
        shift = t > 31 ? (t - 64) * 64 : t * 64;
    }
    for (int32_t i = 0; i < 256; i++) {
        // Scale and shift are in 1/64 units and 32 rounds; s = 32, t = 0 leaves samples unchanged.
        const int32_t y = (scale * i + shift + 32) >> 6;
        // Chroma scales about its neutral 128 and ignores the luma shift.
        const int32_t c = (scale * (i - 128) + 128 * 64 + 32) >> 6;
        luty[i] = static_cast<uint8_t>(y < 0 ? 0 : (y > 255 ? 255 : y));
        lutuv[i] = static_cast<uint8_t>(c < 0 ? 0 : (c > 255 ? 255 : c));
    }
}

void vc1_range_reduce_area(uint8_t* p, int stride, int w, int h) {
    KERNEL_EXPECTS(p && w >= 0 && h >= 0);
    // Halves the distance from 128: 0 becomes 64, 255 becomes 191.
    for (int y = 0; y < h; y++, p += stride)
        for (int x = 0; x < w; x++) p[x] = static_cast<uint8_t>(((p[x] - 128) >> 1) + 128);
}

// Prediction runs this after any range reduction, so lut is indexed by reduced samples.
void vc1_lut_area(uint8_t* p, int stride, int w, int h, const uint8_t lut[256]) {
    KERNEL_EXPECTS(p && lut && w >= 0 && h >= 0);
    for (int y = 0; y < h; y++, p += stride)
        for (int x = 0; x < w; x++) p[x] = lut[p[x]];
}
