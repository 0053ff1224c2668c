// SSE2 forms of the WMV inverse DCT. Both passes run with one line per lane
// on the transposed block; products are pmaddwd of interleaved input pairs
// and every sum is 32-bit, wrapping like the plain form's; the 181 butterfly
// is shifts and adds (the same product modulo 2^32). The row-pass
// intermediate is left in the block as the plain form leaves it.
#if defined(__SSE2__)

#include "dsp/x86/wmv_idct_sse2.h"

#include <emmintrin.h>

#include "dsp/x86/int16x8_sse2.h"

namespace {

using int16x8::Wide;
using int16x8::madd2;
using int16x8::pair;

inline __m128i mul181(__m128i x) {
    const __m128i x4 = _mm_slli_epi32(x, 2), x16 = _mm_slli_epi32(x, 4);
    const __m128i x32 = _mm_slli_epi32(x, 5), x128 = _mm_slli_epi32(x, 7);
    return _mm_add_epi32(_mm_add_epi32(_mm_add_epi32(x128, x32), _mm_add_epi32(x16, x4)), x);
}

// One half (four lanes) of a pass; a[k] are the products of input pairs.
// Column passes scale the products down by 8 first (rounded, except a0, a4).
template <bool column>
inline __attribute__((always_inline)) void butterfly(__m128i a0, __m128i a1, __m128i a2, __m128i a3, __m128i a4,
                                                     __m128i a5, __m128i a6, __m128i a7, __m128i out[8]) {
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
    constexpr int shift = column ? 14 : 8;
    out[0] = _mm_srai_epi32(_mm_add_epi32(e0, o0), shift);
    out[1] = _mm_srai_epi32(_mm_add_epi32(e1, s1), shift);
    out[2] = _mm_srai_epi32(_mm_add_epi32(e2, s2), shift);
    out[3] = _mm_srai_epi32(_mm_add_epi32(e3, o3), shift);
    out[4] = _mm_srai_epi32(_mm_sub_epi32(e3, o3), shift);
    out[5] = _mm_srai_epi32(_mm_sub_epi32(e2, s2), shift);
    out[6] = _mm_srai_epi32(_mm_sub_epi32(e1, s1), shift);
    out[7] = _mm_srai_epi32(_mm_sub_epi32(e0, o0), shift);
}

// v[k] = input k of every lane; replaced by output k of every lane (wrapped
// to 16 bits for the row pass, saturated for the column pass).
template <bool column>
inline __attribute__((always_inline)) void pass(__m128i v[8]) {
    const Wide a1 = madd2(v[1], v[7], pair(2841, 565)), a7 = madd2(v[1], v[7], pair(565, -2841));
    const Wide a5 = madd2(v[5], v[3], pair(1609, 2408)), a3 = madd2(v[5], v[3], pair(2408, -1609));
    const Wide a2 = madd2(v[2], v[6], pair(2676, 1108)), a6 = madd2(v[2], v[6], pair(1108, -2676));
    const Wide a0 = madd2(v[0], v[4], pair(2048, 2048)), a4 = madd2(v[0], v[4], pair(2048, -2048));
    __m128i lo[8], hi[8];
    butterfly<column>(a0.lo, a1.lo, a2.lo, a3.lo, a4.lo, a5.lo, a6.lo, a7.lo, lo);
    butterfly<column>(a0.hi, a1.hi, a2.hi, a3.hi, a4.hi, a5.hi, a6.hi, a7.hi, hi);
    for (int k = 0; k < 8; k++) v[k] = column ? _mm_packs_epi32(lo[k], hi[k]) : int16x8::wrap16(lo[k], hi[k]);
}

// Returns false for a block whose only coefficient is its DC: then row 0 of
// the block holds 8 * DC (wrapped) and every output is (8 * DC + 32) >> 6,
// in `*dc`. Otherwise v[y] is output row y before saturation.
inline bool idct(int16_t* block, __m128i v[8], __m128i* dc) {
    for (int i = 0; i < 8; i++) v[i] = int16x8::load_row(block + 8 * i);
    if (int16x8::dc_only(v)) {
        const int16_t row = static_cast<int16_t>(static_cast<uint32_t>(block[0]) << 3);
        int16x8::store_row(block, _mm_set1_epi16(row));
        *dc = _mm_set1_epi16(static_cast<int16_t>((row + 32) >> 6));
        return false;
    }
    int16x8::transpose8(v);
    pass<false>(v);
    int16x8::transpose8(v);
    for (int i = 0; i < 8; i++) int16x8::store_row(block + 8 * i, v[i]);
    pass<true>(v);
    return true;
}

}  // namespace

void wmv_idct_put_sse2(uint8_t* dst, int stride, int16_t* block) {
    __m128i v[8], dc = _mm_setzero_si128();
    if (!idct(block, v, &dc)) {
        const __m128i p = _mm_packus_epi16(dc, dc);
        for (int y = 0; y < 8; y++, dst += stride) _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), p);
        return;
    }
    for (int y = 0; y < 8; y++, dst += stride)
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), _mm_packus_epi16(v[y], v[y]));
}

void wmv_idct_add_sse2(uint8_t* dst, int stride, int16_t* block) {
    __m128i v[8], dc = _mm_setzero_si128();
    const bool full = idct(block, v, &dc);
    const __m128i zero = _mm_setzero_si128();
    for (int y = 0; y < 8; y++, dst += stride) {
        const __m128i d = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(dst)), zero);
        const __m128i s = _mm_adds_epi16(full ? v[y] : dc, d);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), _mm_packus_epi16(s, s));
    }
}

#endif
