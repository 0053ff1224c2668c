// Eight 16-bit lanes in SSE2, the vocabulary of the separable inverse
// transforms: 8x8 transposition, pmaddwd of interleaved input pairs into
// 32-bit sums, the narrowing that wraps to 16 bits as a store into int16_t
// does, and the signed store of a lone DC's block.
#pragma once

#if defined(__SSE2__)

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

#include "dsp/sample_math.h"

namespace int16x8 {

// Lanes 0..3 and 4..7 as 32-bit sums.
struct Wide {
    __m128i lo, hi;
};

// The constant pair (a, b) in every 32-bit lane, for pmaddwd of (x, y) pairs.
inline __m128i pair(int a, int b) { return _mm_set1_epi32(static_cast<int32_t>((b * 65536) + (a & 0xFFFF))); }

// a * x + b * y per lane, with pair(a, b).
inline Wide madd2(__m128i x, __m128i y, __m128i k) {
    return {_mm_madd_epi16(_mm_unpacklo_epi16(x, y), k), _mm_madd_epi16(_mm_unpackhi_epi16(x, y), k)};
}
inline Wide add(Wide a, Wide b) { return {_mm_add_epi32(a.lo, b.lo), _mm_add_epi32(a.hi, b.hi)}; }
inline Wide sub(Wide a, Wide b) { return {_mm_sub_epi32(a.lo, b.lo), _mm_sub_epi32(a.hi, b.hi)}; }

// Keeps the low 16 bits of each 32-bit lane.
inline __m128i wrap16(__m128i lo, __m128i hi) {
    return _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(lo, 16), 16), _mm_srai_epi32(_mm_slli_epi32(hi, 16), 16));
}
inline __m128i wrap16(Wide w) { return wrap16(w.lo, w.hi); }

inline __m128i load_row(const int16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void store_row(int16_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// Whether every lane of v is zero.
inline bool all_zero(__m128i v) { return _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())) == 0xFFFF; }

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

// The block's only nonzero coefficient is block[0]: `rows` (the 8 loaded
// rows) are zero but for lane 0 of row 0.
inline bool dc_only(const __m128i rows[8]) {
    const __m128i ac = _mm_or_si128(_mm_or_si128(_mm_or_si128(rows[1], rows[2]), _mm_or_si128(rows[3], rows[4])),
                                    _mm_or_si128(_mm_or_si128(rows[5], rows[6]), rows[7]));
    return all_zero(_mm_or_si128(ac, _mm_srli_si128(rows[0], 2)));
}

// The 8x8 result of a lone DC plus 128, saturated into the picture: every
// output of a pass is the same, the lower rows round up by one. At most
// 23040 + 128: no wrap before the saturation.
inline void store_signed_dc(uint8_t* dst, int stride, int16_t dc) {
    const int mid = static_cast<int16_t>((12 * dc + 4) >> 3);
    const uint64_t top = 0x0101010101010101u * sample_math::clip_u8(((12 * mid + 64) >> 7) + 128);
    const uint64_t bottom = 0x0101010101010101u * sample_math::clip_u8(((12 * mid + 65) >> 7) + 128);
    const ptrdiff_t s = stride;
    for (int y = 0; y < 4; y++) __builtin_memcpy(dst + y * s, &top, 8);
    for (int y = 4; y < 8; y++) __builtin_memcpy(dst + y * s, &bottom, 8);
}

}  // namespace int16x8

#endif
