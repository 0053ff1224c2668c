// AVX2 form of the 16x16 half-sample prediction. The two-way averages take
// two rows per vector; the four-way one widens a whole row to sixteen
// 16-bit lanes and keeps each row's horizontal pair sums for the next row,
// so every source row is read and added once.
#if defined(__x86_64__) || defined(__i386__)

#include "dsp/x86/mc_halfpel_avx2.h"

#include <immintrin.h>

#include <cstddef>

namespace {

inline __m128i loadu(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void storeu(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// Rows p and p + stride in one vector.
inline __m256i load2(const uint8_t* p, ptrdiff_t stride) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(loadu(p)), loadu(p + stride), 1);
}
inline void store2(uint8_t* p, ptrdiff_t stride, __m256i v) {
    storeu(p, _mm256_castsi256_si128(v));
    storeu(p + stride, _mm256_extracti128_si256(v, 1));
}

// pavgb rounds up; the round-down form is the complement's.
inline __m256i avg_down(__m256i a, __m256i b) {
    const __m256i ones = _mm256_set1_epi8(-1);
    return _mm256_xor_si256(_mm256_avg_epu8(_mm256_xor_si256(a, ones), _mm256_xor_si256(b, ones)), ones);
}

// Samples x and x + 1 of a row, added, as sixteen 16-bit lanes.
inline __m256i pair_sums(const uint8_t* p) {
    return _mm256_add_epi16(_mm256_cvtepu8_epi16(loadu(p)), _mm256_cvtepu8_epi16(loadu(p + 1)));
}

}  // namespace

void mc_put_halfpel_16x16_avx2(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int mode, int rnd) {
    const ptrdiff_t ss = src_stride, ds = dst_stride;
    switch (mode & 3) {
        case 0:
            for (int y = 0; y < 16; y++, src += ss, dst += ds) {
                _mm_prefetch(reinterpret_cast<const char*>(src + 64), _MM_HINT_T0);
                storeu(dst, loadu(src));
            }
            break;
        case 1:
        case 2: {
            const ptrdiff_t step = (mode & 3) == 1 ? 1 : ss;
            for (int y = 0; y < 16; y += 2, src += 2 * ss, dst += 2 * ds) {
                const __m256i a = load2(src, ss), b = load2(src + step, ss);
                store2(dst, ds, rnd ? avg_down(a, b) : _mm256_avg_epu8(a, b));
            }
            break;
        }
        default: {
            const __m256i r = _mm256_set1_epi16(static_cast<int16_t>(2 - rnd));
            __m256i above = pair_sums(src);
            for (int y = 0; y < 16; y++, dst += ds) {
                src += ss;
                const __m256i below = pair_sums(src);
                const __m256i v = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(above, below), r), 2);
                storeu(dst, _mm_packus_epi16(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1)));
                above = below;
            }
            break;
        }
    }
}

#endif
