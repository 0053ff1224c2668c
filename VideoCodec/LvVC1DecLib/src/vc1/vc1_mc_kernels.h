// Small pieces of VC-1 motion-compensated prediction: the chroma vector of
// a luma vector, the luma vector that four block vectors give the chroma
// blocks, the intensity compensation tables, and the two transforms of a
// copied reference area.
#pragma once

#include <cstdint>

// Chroma component of a quarter-sample luma component m: halved, rounding
// a fraction of three quarters up; with FASTUVMC an odd result moves one
// step toward zero. Inline: every predicted macroblock runs it twice.
inline int32_t vc1_chroma_mv_component(int32_t m, int32_t fastuvmc) {
    int32_t c = (m & 3) == 3 ? (m + 1) >> 1 : m >> 1;
    if (fastuvmc && (c & 1)) c += c < 0 ? 1 : -1;
    return c;
}

// Luma vector for the chroma blocks of a four-vector macroblock from the
// four block vectors and their intra flags. Returns 0 with the vector in
// out, or -1 when three or four blocks are intra (no chroma prediction).
int32_t vc1_four_vector_chroma_source(const int16_t mv[4][2], const uint8_t intra[4], int16_t out[2]);

// Intensity compensation tables of LUMSCALE s and LUMSHIFT t.
void vc1_intensity_tables(int32_t s, int32_t t, uint8_t luty[256], uint8_t lutuv[256]);

// In place over a w x h area: range reduction, v -> ((v - 128) >> 1) + 128.
void vc1_range_reduce_area(uint8_t* p, int stride, int w, int h);
// In place over a w x h area: v -> lut[v] (intensity compensation).
void vc1_lut_area(uint8_t* p, int stride, int w, int h, const uint8_t lut[256]);
