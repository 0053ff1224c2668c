// SSE2 forms of the H.263 deblocking: the eight lines across an edge are
// eight 16-bit lanes (a vertical edge's 4x8 samples are transposed in and
// out). Every intermediate fits in 16 bits (at most 5 * 255); the plain
// form's divisions truncate toward zero, so the shifts are corrected for
// negative values. The ramp is |d1| = max(0, min(|d|, 2 * strength - |d|))
// with the sign of d, which is the plain form's five cases.
#if defined(__SSE2__)

#include "dsp/x86/h263_deblock_sse2.h"

#include <emmintrin.h>

#include <cstddef>
#include <cstring>

#include "dsp/h263_deblock.h"

namespace {

// x / 2^shift rounded toward zero.
template <int shift>
inline __m128i div_trunc(__m128i x) {
    const __m128i neg = _mm_srai_epi16(x, 15);
    return _mm_srai_epi16(_mm_add_epi16(x, _mm_and_si128(neg, _mm_set1_epi16((1 << shift) - 1))), shift);
}

inline __m128i abs16(__m128i x) { return _mm_max_epi16(x, _mm_sub_epi16(_mm_setzero_si128(), x)); }

// p[0..3]: the four samples of each line (16-bit), filtered in place.
void filter(__m128i p[4], int strength) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i outer = _mm_sub_epi16(p[0], p[3]);
    const __m128i d = div_trunc<3>(_mm_add_epi16(outer, _mm_slli_epi16(_mm_sub_epi16(p[2], p[1]), 2)));
    const __m128i ad = abs16(d);
    const __m128i m = _mm_max_epi16(zero, _mm_min_epi16(ad, _mm_sub_epi16(_mm_set1_epi16(static_cast<int16_t>(2 * strength)), ad)));
    const __m128i sign = _mm_srai_epi16(d, 15);
    const __m128i d1 = _mm_sub_epi16(_mm_xor_si128(m, sign), sign);
    const __m128i half = _mm_srai_epi16(m, 1);
    __m128i d2 = div_trunc<2>(outer);
    d2 = _mm_min_epi16(_mm_max_epi16(d2, _mm_sub_epi16(zero, half)), half);
    p[0] = _mm_sub_epi16(p[0], d2);
    p[1] = _mm_add_epi16(p[1], d1);
    p[2] = _mm_sub_epi16(p[2], d1);
    p[3] = _mm_add_epi16(p[3], d2);
}

inline __m128i load8(const uint8_t* p) {
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
}
inline void store8(uint8_t* p, __m128i v) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(v, v));
}

inline __m128i load4(const uint8_t* p) {
    int32_t w;
    std::memcpy(&w, p, 4);
    return _mm_cvtsi32_si128(w);
}
inline void store4(uint8_t* p, __m128i v) {
    const int32_t w = _mm_cvtsi128_si32(v);
    std::memcpy(p, &w, 4);
}

}  // namespace

void h263_deblock_horz_sse2(uint8_t* src, int stride, int quantiser) {
    __m128i p[4];
    for (int i = 0; i < 4; i++) p[i] = load8(src + static_cast<ptrdiff_t>(i - 2) * stride);
    filter(p, h263_deblock_strength(quantiser));
    for (int i = 0; i < 4; i++) store8(src + static_cast<ptrdiff_t>(i - 2) * stride, p[i]);
}

void h263_deblock_vert_sse2(uint8_t* src, int stride, int quantiser) {
    const __m128i zero = _mm_setzero_si128();
    uint8_t* base = src - 2;
    __m128i r[8];
    for (int y = 0; y < 8; y++) r[y] = load4(base + static_cast<ptrdiff_t>(y) * stride);
    // Columns -2..1 of the eight rows: bytes of column c, rows 0..7.
    const __m128i q0 = _mm_unpacklo_epi16(_mm_unpacklo_epi8(r[0], r[1]), _mm_unpacklo_epi8(r[2], r[3]));
    const __m128i q1 = _mm_unpacklo_epi16(_mm_unpacklo_epi8(r[4], r[5]), _mm_unpacklo_epi8(r[6], r[7]));
    const __m128i c01 = _mm_unpacklo_epi32(q0, q1), c23 = _mm_unpackhi_epi32(q0, q1);
    __m128i p[4] = {_mm_unpacklo_epi8(c01, zero), _mm_unpackhi_epi8(c01, zero), _mm_unpacklo_epi8(c23, zero),
                    _mm_unpackhi_epi8(c23, zero)};
    filter(p, h263_deblock_strength(quantiser));
    const __m128i a = _mm_packus_epi16(p[0], p[1]), b = _mm_packus_epi16(p[2], p[3]);
    const __m128i e01 = _mm_unpacklo_epi8(a, _mm_srli_si128(a, 8));
    const __m128i e23 = _mm_unpacklo_epi8(b, _mm_srli_si128(b, 8));
    __m128i rows03 = _mm_unpacklo_epi16(e01, e23), rows47 = _mm_unpackhi_epi16(e01, e23);
    for (int y = 0; y < 4; y++) {
        store4(base + static_cast<ptrdiff_t>(y) * stride, rows03);
        store4(base + static_cast<ptrdiff_t>(y + 4) * stride, rows47);
        rows03 = _mm_srli_si128(rows03, 4);
        rows47 = _mm_srli_si128(rows47, 4);
    }
}

#endif
