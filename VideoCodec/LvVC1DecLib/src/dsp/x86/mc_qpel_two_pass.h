// What the SSE2, SSSE3 and AVX2 four-tap forms share: the taps as operand
// pairs, the horizontal pass over the 16-bit intermediate of the two-pass
// form (32-bit sums, pmaddwd) and the choice of passes for a (dx, dy) slot.
// Internal to each including file (static): the SSSE3 and AVX2 files
// compile their copies for their instruction sets, which must not stand in
// for the SSE2 one.
#pragma once

#if defined(__x86_64__) || defined(__i386__)

#include <emmintrin.h>

#include <cstdint>

#include "dsp/mc_cubic_taps.h"
#include "dsp/mc_qpel.h"

namespace mc_qpel_x86 {

static inline __m128i loadl(const uint8_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }

static inline void store8(uint8_t* p, __m128i v16) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(v16, v16));
}

// A pass's taps (t0, t1) and (t2, t3) as the operand pairs of pmaddubsw
// (bytes, low first) and of pmaddwd (words).
template <int mode>
struct TapPairs {
    using T = cubic::Taps<mode>;
    static constexpr int16_t bytes01 = static_cast<int16_t>((T::t1 * 256) | (T::t0 & 0xFF));
    static constexpr int16_t bytes23 = static_cast<int16_t>((T::t3 * 256) | (T::t2 & 0xFF));
    static constexpr int32_t words01 = static_cast<int32_t>((T::t1 * 65536) | (T::t0 & 0xFFFF));
    static constexpr int32_t words23 = static_cast<int32_t>((T::t3 * 65536) | (T::t2 & 0xFFFF));
};

// Intermediate rows are 16 lanes apart; lanes 0..10 are columns -1..9.
template <int mode>
static void horfilter_16to8(uint8_t* dst, const int16_t* tmp, int dst_stride, int rnd) {
    const __m128i k01 = _mm_set1_epi32(TapPairs<mode>::words01);
    const __m128i k23 = _mm_set1_epi32(TapPairs<mode>::words23);
    const __m128i r = _mm_set1_epi32(64 - rnd);
    for (int y = 0; y < 8; y++, tmp += 16, dst += dst_stride) {
        const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(tmp));
        const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(tmp + 1));
        const __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(tmp + 2));
        const __m128i v3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(tmp + 3));
        __m128i lo = _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(v0, v1), k01),
                                   _mm_madd_epi16(_mm_unpacklo_epi16(v2, v3), k23));
        __m128i hi = _mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(v0, v1), k01),
                                   _mm_madd_epi16(_mm_unpackhi_epi16(v2, v3), k23));
        lo = _mm_srai_epi32(_mm_add_epi32(lo, r), 7);
        hi = _mm_srai_epi32(_mm_add_epi32(hi, r), 7);
        store8(dst, _mm_packs_epi32(lo, hi));
    }
}

// Slot (dx, dy) from an instruction set's passes: P::hor<mode> and
// P::ver<mode> (one pass, clipped to 8 bits) and P::ver_8to16<mode> (into
// the intermediate).
template <typename P, int dx, int dy>
static inline void cubic_qpel_8x8(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int rnd) {
    if constexpr (dy == 0) {
        P::template hor<dx>(dst, src, src_stride, dst_stride, rnd);
    } else if constexpr (dx == 0) {
        P::template ver<dy>(dst, src, src_stride, dst_stride, rnd);
    } else {
        alignas(16) int16_t tmp[8 * 16 + 8];
        P::template ver_8to16<dy>(tmp, src, src_stride, cubic::two_pass_shift(dx, dy), rnd);
        horfilter_16to8<dx>(dst, tmp, dst_stride, rnd);
    }
}

}  // namespace mc_qpel_x86

#endif
