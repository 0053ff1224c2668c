// SSE2 forms of the WMV inverse DCT. Both passes run with one line per lane
// on the transposed block; products are pmaddwd of interleaved input pairs
// and every sum is 32-bit, wrapping like the plain form's; the 181 butterfly
// is shifts and adds (the same product modulo 2^32). The row-pass
// intermediate is left in the block as the plain form leaves it.
#if defined(__SSE2__)

#include "dsp/x86/wmv_idct_sse2.h"

#include <emmintrin.h>

namespace {

struct Wide {
    __m128i lo, hi;
};

inline __m128i pair(int a, int b) { return _mm_set1_epi32(static_cast<int32_t>((b * 65536) + (a & 0xFFFF))); }
inline Wide madd2(__m128i x, __m128i y, __m128i k) {
    return {_mm_madd_epi16(_mm_unpacklo_epi16(x, y), k), _mm_madd_epi16(_mm_unpackhi_epi16(x, y), k)};
}

inline __m128i mul181(__m128i x) {
    const __m128i x4 = _mm_slli_epi32(x, 2), x16 = _mm_slli_epi32(x, 4);
    const __m128i x32 = _mm_slli_epi32(x, 5), x128 = _mm_slli_epi32(x, 7);
    return _mm_add_epi32(_mm_add_epi32(_mm_add_epi32(x128, x32), _mm_add_epi32(x16, x4)), x);
}

inline void transpose8(__m128i r[8]) {
    const __m128i a0 = _mm_unpacklo_epi16(r[0], r[1]), a1 = _mm_unpackhi_epi16(r[0], r[1]);
    const __m128i a2 = _mm_unpacklo_epi16(r[2], r[3]), a3 = _mm_unpackhi_epi16(r[2], r[3]);
    const __m128i a4 = _mm_unpacklo_epi16(r[4], r[5]), a5 = _mm_unpackhi_epi16(r[4], r[5]);
    const __m128i a6 = _mm_unpacklo_epi16(r[6], r[7]), a7 = _mm_unpackhi_epi16(r[6], r[7]);
    const __m128i b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
    const __m128i b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
    const __m128i b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
    const __m128i b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
    r[0] = _mm_unpacklo_epi64(b0, b4);
    r[1] = _mm_unpackhi_epi64(b0, b4);
    r[2] = _mm_unpacklo_epi64(b1, b5);
    r[3] = _mm_unpackhi_epi64(b1, b5);
    r[4] = _mm_unpacklo_epi64(b2, b6);
    r[5] = _mm_unpackhi_epi64(b2, b6);
    r[6] = _mm_unpacklo_epi64(b3, b7);
    r[7] = _mm_unpackhi_epi64(b3, b7);
}

// One half (four lanes) of a pass; a[k] are the products of input pairs.
// Column passes scale the products down by 8 first (rounded, except a0, a4).
void butterfly(__m128i a0, __m128i a1, __m128i a2, __m128i a3, __m128i a4, __m128i a5, __m128i a6, __m128i a7,
               bool column, __m128i out[8]) {
    if (column) {
        const __m128i four = _mm_set1_epi32(4);
        a1 = _mm_srai_epi32(_mm_add_epi32(a1, four), 3);
        a7 = _mm_srai_epi32(_mm_add_epi32(a7, four), 3);
        a5 = _mm_srai_epi32(_mm_add_epi32(a5, four), 3);
        a3 = _mm_srai_epi32(_mm_add_epi32(a3, four), 3);
        a2 = _mm_srai_epi32(_mm_add_epi32(a2, four), 3);
        a6 = _mm_srai_epi32(_mm_add_epi32(a6, four), 3);
        a0 = _mm_srai_epi32(a0, 3);
        a4 = _mm_srai_epi32(a4, 3);
    }
    const __m128i r128 = _mm_set1_epi32(128);
    const __m128i d15 = _mm_sub_epi32(a1, a5), d73 = _mm_sub_epi32(a7, a3);
    const __m128i s1 = _mm_srai_epi32(_mm_add_epi32(mul181(_mm_add_epi32(d15, d73)), r128), 8);
    const __m128i s2 = _mm_srai_epi32(_mm_add_epi32(mul181(_mm_sub_epi32(d15, d73)), r128), 8);
    const __m128i bias = column ? _mm_set1_epi32(8192) : r128;
    const __m128i e0 = _mm_add_epi32(_mm_add_epi32(a0, a2), bias), e3 = _mm_add_epi32(_mm_sub_epi32(a0, a2), bias);
    const __m128i e1 = _mm_add_epi32(_mm_add_epi32(a4, a6), bias), e2 = _mm_add_epi32(_mm_sub_epi32(a4, a6), bias);
    const __m128i o0 = _mm_add_epi32(a1, a5), o3 = _mm_add_epi32(a7, a3);
    const int shift = column ? 14 : 8;
    const __m128i sh = _mm_cvtsi32_si128(shift);
    out[0] = _mm_sra_epi32(_mm_add_epi32(e0, o0), sh);
    out[1] = _mm_sra_epi32(_mm_add_epi32(e1, s1), sh);
    out[2] = _mm_sra_epi32(_mm_add_epi32(e2, s2), sh);
    out[3] = _mm_sra_epi32(_mm_add_epi32(e3, o3), sh);
    out[4] = _mm_sra_epi32(_mm_sub_epi32(e3, o3), sh);
    out[5] = _mm_sra_epi32(_mm_sub_epi32(e2, s2), sh);
    out[6] = _mm_sra_epi32(_mm_sub_epi32(e1, s1), sh);
    out[7] = _mm_sra_epi32(_mm_sub_epi32(e0, o0), sh);
}

inline __m128i wrap16(__m128i lo, __m128i hi) {
    return _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(lo, 16), 16), _mm_srai_epi32(_mm_slli_epi32(hi, 16), 16));
}

// v[k] = input k of every lane; replaced by output k of every lane (wrapped
// to 16 bits for the row pass, saturated for the column pass).
void pass(__m128i v[8], bool column) {
    const Wide a1 = madd2(v[1], v[7], pair(2841, 565)), a7 = madd2(v[1], v[7], pair(565, -2841));
    const Wide a5 = madd2(v[5], v[3], pair(1609, 2408)), a3 = madd2(v[5], v[3], pair(2408, -1609));
    const Wide a2 = madd2(v[2], v[6], pair(2676, 1108)), a6 = madd2(v[2], v[6], pair(1108, -2676));
    const Wide a0 = madd2(v[0], v[4], pair(2048, 2048)), a4 = madd2(v[0], v[4], pair(2048, -2048));
    __m128i lo[8], hi[8];
    butterfly(a0.lo, a1.lo, a2.lo, a3.lo, a4.lo, a5.lo, a6.lo, a7.lo, column, lo);
    butterfly(a0.hi, a1.hi, a2.hi, a3.hi, a4.hi, a5.hi, a6.hi, a7.hi, column, hi);
    for (int k = 0; k < 8; k++) v[k] = column ? _mm_packs_epi32(lo[k], hi[k]) : wrap16(lo[k], hi[k]);
}

void idct(int16_t* block, __m128i v[8]) {
    for (int i = 0; i < 8; i++) v[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 8 * i));
    transpose8(v);
    pass(v, false);
    transpose8(v);
    for (int i = 0; i < 8; i++) _mm_storeu_si128(reinterpret_cast<__m128i*>(block + 8 * i), v[i]);
    pass(v, true);
}

}  // namespace

void wmv_idct_put_sse2(uint8_t* dst, int stride, int16_t* block) {
    __m128i v[8];
    idct(block, v);
    for (int y = 0; y < 8; y++, dst += stride)
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), _mm_packus_epi16(v[y], v[y]));
}

void wmv_idct_add_sse2(uint8_t* dst, int stride, int16_t* block) {
    __m128i v[8];
    idct(block, v);
    const __m128i zero = _mm_setzero_si128();
    for (int y = 0; y < 8; y++, dst += stride) {
        const __m128i d = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(dst)), zero);
        const __m128i s = _mm_adds_epi16(v[y], d);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), _mm_packus_epi16(s, s));
    }
}

#endif
