// SSSE3 forms of the VC-1 four-tap prediction: pmaddubsw multiplies
// interleaved sample pairs by their pair of taps and adds them in one step.
// Each pair sum lies within -1020..13515, so nothing saturates and the
// results equal the plain form's. The horizontal pass over the 16-bit
// intermediate of the two-pass form stays the SSE2 one (32-bit sums).
#if defined(__x86_64__) || defined(__i386__)

#include <tmmintrin.h>

#include "dsp/mc_cubic_taps.h"
#include "dsp/x86/mc_qpel_sse2.h"
#include "dsp/x86/mc_qpel_two_pass.h"

namespace {

template <int mode>
inline __m128i taps01() {
    return _mm_set1_epi16(mc_qpel_x86::TapPairs<mode>::bytes01);
}
template <int mode>
inline __m128i taps23() {
    return _mm_set1_epi16(mc_qpel_x86::TapPairs<mode>::bytes23);
}

using mc_qpel_x86::loadl;
using mc_qpel_x86::store8;

// Samples -1..9 of a row: bytes 0..7 hold -1..6, bytes 8..15 hold 2..9
// (two loads, nothing read right of 9).
inline __m128i row11(const uint8_t* p) { return _mm_unpacklo_epi64(loadl(p - 1), loadl(p + 2)); }

// Horizontal four-tap sums of eight outputs from row11 (16-bit).
template <int mode>
inline __m128i hsum(__m128i v) {
    const __m128i pa = _mm_setr_epi8(0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 13);
    const __m128i pb = _mm_setr_epi8(2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 13, 13, 14, 14, 15);
    return _mm_add_epi16(_mm_maddubs_epi16(_mm_shuffle_epi8(v, pa), taps01<mode>()),
                         _mm_maddubs_epi16(_mm_shuffle_epi8(v, pb), taps23<mode>()));
}

template <int mode>
void horfilter_clip(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int rnd) {
    constexpr int s = cubic::Taps<mode>::shift;
    const __m128i r = _mm_set1_epi16(static_cast<int16_t>((1 << (s - 1)) - rnd));
    for (int y = 0; y < 8; y++, src += src_stride, dst += dst_stride)
        store8(dst, _mm_srai_epi16(_mm_add_epi16(hsum<mode>(row11(src)), r), s));
}

// Vertical passes over n-column groups of 8: (row y-1, row y) and
// (row y+1, row y+2) interleaved; the second pair is the first of two rows on.
template <int mode>
void verfilter_clip(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int rnd) {
    constexpr int s = cubic::Taps<mode>::shift;
    const __m128i r = _mm_set1_epi16(static_cast<int16_t>((1 << (s - 1)) - 1 + rnd));
    const __m128i k01 = taps01<mode>(), k23 = taps23<mode>();
    __m128i rows[11];
    for (int y = 0; y < 11; y++) rows[y] = loadl(src + (y - 1) * src_stride);
    for (int y = 0; y < 8; y++, dst += dst_stride) {
        const __m128i ab = _mm_unpacklo_epi8(rows[y], rows[y + 1]);
        const __m128i cd = _mm_unpacklo_epi8(rows[y + 2], rows[y + 3]);
        const __m128i v = _mm_add_epi16(_mm_maddubs_epi16(ab, k01), _mm_maddubs_epi16(cd, k23));
        store8(dst, _mm_srai_epi16(_mm_add_epi16(v, r), s));
    }
}

template <int mode>
void verfilter_8to16(int16_t* tmp, const uint8_t* src, int src_stride, int shift, int rnd) {
    const __m128i r = _mm_set1_epi16(static_cast<int16_t>((1 << (shift - 1)) + rnd - 1));
    const __m128i sh = _mm_cvtsi32_si128(shift);
    const __m128i k01 = taps01<mode>(), k23 = taps23<mode>();
    __m128i lo[11], hi[11];  // columns -1..6 and 2..9 of rows -1..9
    for (int y = 0; y < 11; y++) {
        const uint8_t* p = src + (y - 1) * src_stride;
        lo[y] = loadl(p - 1);
        hi[y] = loadl(p + 2);
    }
    for (int y = 0; y < 8; y++, tmp += 16) {
        const __m128i vl = _mm_add_epi16(_mm_maddubs_epi16(_mm_unpacklo_epi8(lo[y], lo[y + 1]), k01),
                                         _mm_maddubs_epi16(_mm_unpacklo_epi8(lo[y + 2], lo[y + 3]), k23));
        const __m128i vh = _mm_add_epi16(_mm_maddubs_epi16(_mm_unpacklo_epi8(hi[y], hi[y + 1]), k01),
                                         _mm_maddubs_epi16(_mm_unpacklo_epi8(hi[y + 2], hi[y + 3]), k23));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(tmp + 3), _mm_sra_epi16(_mm_add_epi16(vh, r), sh));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(tmp), _mm_sra_epi16(_mm_add_epi16(vl, r), sh));
    }
}

struct Ssse3Passes {
    template <int mode>
    static void hor(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int rnd) {
        horfilter_clip<mode>(dst, src, src_stride, dst_stride, rnd);
    }
    template <int mode>
    static void ver(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int rnd) {
        verfilter_clip<mode>(dst, src, src_stride, dst_stride, rnd);
    }
    template <int mode>
    static void ver_8to16(int16_t* tmp, const uint8_t* src, int src_stride, int shift, int rnd) {
        verfilter_8to16<mode>(tmp, src, src_stride, shift, rnd);
    }
};

}  // namespace

template <int dx, int dy>
void mc_bicubic_qpel_8x8_ssse3(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int rnd) {
    mc_qpel_x86::cubic_qpel_8x8<Ssse3Passes, dx, dy>(dst, src, src_stride, dst_stride, rnd);
}

#define MC_QPEL_SSSE3_INSTANCE(dx, dy) \
    template void mc_bicubic_qpel_8x8_ssse3<dx, dy>(uint8_t*, const uint8_t*, int, int, int);
MC_QPEL_POSITIONS(MC_QPEL_SSSE3_INSTANCE)
#undef MC_QPEL_SSSE3_INSTANCE

#endif
