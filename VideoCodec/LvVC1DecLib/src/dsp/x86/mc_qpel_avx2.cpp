// AVX2 forms of the VC-1 four-tap and bilinear prediction of 8x8 blocks.
// The one-pass four-tap and the bilinear forms take two output rows per
// vector (pmaddubsw on interleaved sample pairs). In the two-pass four-tap
// form the vertical pass holds a row's columns -1..6 and 2..9 in the two
// halves of one vector and the horizontal pass over the 16-bit
// intermediate takes two rows per vector (pmaddwd, 32-bit sums). Same
// intermediate, same results as the plain forms; loads never reach past
// what they read.
#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include <cstddef>

#include "dsp/mc_cubic_taps.h"
#include "dsp/mc_qpel.h"
#include "dsp/x86/mc_qpel_sse2.h"
#include "dsp/x86/mc_qpel_two_pass.h"

namespace {

using mc_qpel_x86::loadl;
inline __m128i loadu(const int16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline __m256i loadu256(const int16_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

// a in the low half, b in the high half.
inline __m256i halves(__m128i a, __m128i b) { return _mm256_inserti128_si256(_mm256_castsi128_si256(a), b, 1); }

template <int mode>
inline __m256i taps01() {
    return _mm256_set1_epi16(mc_qpel_x86::TapPairs<mode>::bytes01);
}
template <int mode>
inline __m256i taps23() {
    return _mm256_set1_epi16(mc_qpel_x86::TapPairs<mode>::bytes23);
}

// Bytes 0..7 of the two halves to rows dst and dst + stride.
inline void store2x8(uint8_t* dst, int stride, __m256i v) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), _mm256_castsi256_si128(v));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + stride), _mm256_extracti128_si256(v, 1));
}

// Horizontal pass, clipped: rows y and y + 1 in the two halves, each as its
// samples -1..6 and 2..9 (nothing read right of 9), shuffled into the
// sample pairs of the taps.
template <int mode>
inline __attribute__((always_inline)) void hor_clip(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride,
                                                    int rnd) {
    constexpr int s = cubic::Taps<mode>::shift;
    const __m256i r = _mm256_set1_epi16(static_cast<int16_t>((1 << (s - 1)) - rnd));
    const __m256i pa = _mm256_broadcastsi128_si256(_mm_setr_epi8(0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 13));
    const __m256i pb =
        _mm256_broadcastsi128_si256(_mm_setr_epi8(2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 13, 13, 14, 14, 15));
    for (int y = 0; y < 8; y += 2, src += 2 * src_stride, dst += 2 * dst_stride) {
        const uint8_t* next = src + src_stride;
        const __m256i v = halves(_mm_unpacklo_epi64(loadl(src - 1), loadl(src + 2)),
                                 _mm_unpacklo_epi64(loadl(next - 1), loadl(next + 2)));
        const __m256i sum = _mm256_add_epi16(_mm256_maddubs_epi16(_mm256_shuffle_epi8(v, pa), taps01<mode>()),
                                             _mm256_maddubs_epi16(_mm256_shuffle_epi8(v, pb), taps23<mode>()));
        const __m256i out = _mm256_srai_epi16(_mm256_add_epi16(sum, r), s);
        store2x8(dst, dst_stride, _mm256_packus_epi16(out, out));
    }
}

// Vertical pass, clipped: pair[y] holds rows y - 1 and y in its halves, so
// that interleaving pair[y] with pair[y + 1] gives rows (y - 1, y) and
// (y, y + 1), the first taps of output rows y and y + 1.
template <int mode>
inline __attribute__((always_inline)) void ver_clip(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride,
                                                    int rnd) {
    constexpr int s = cubic::Taps<mode>::shift;
    const __m256i r = _mm256_set1_epi16(static_cast<int16_t>((1 << (s - 1)) - 1 + rnd));
    __m128i rows[11];
    for (int y = 0; y < 11; y++) rows[y] = loadl(src + (y - 1) * src_stride);
    __m256i pair[10];
    for (int y = 0; y < 10; y++) pair[y] = halves(rows[y], rows[y + 1]);
    for (int y = 0; y < 8; y += 2, dst += 2 * dst_stride) {
        const __m256i ab = _mm256_unpacklo_epi8(pair[y], pair[y + 1]);
        const __m256i cd = _mm256_unpacklo_epi8(pair[y + 2], pair[y + 3]);
        const __m256i v =
            _mm256_add_epi16(_mm256_maddubs_epi16(ab, taps01<mode>()), _mm256_maddubs_epi16(cd, taps23<mode>()));
        const __m256i out = _mm256_srai_epi16(_mm256_add_epi16(v, r), s);
        store2x8(dst, dst_stride, _mm256_packus_epi16(out, out));
    }
}

// Intermediate rows are 16 lanes apart; lanes 0..10 are columns -1..9.
template <int mode>
inline __attribute__((always_inline)) void ver_8to16(int16_t* tmp, const uint8_t* src, int src_stride, int shift,
                                                     int rnd) {
    const __m256i r = _mm256_set1_epi16(static_cast<int16_t>((1 << (shift - 1)) + rnd - 1));
    const __m128i sh = _mm_cvtsi32_si128(shift);
    const __m256i k01 = taps01<mode>(), k23 = taps23<mode>();
    __m256i rows[11];  // columns -1..6 | 2..9 of rows -1..9
    const uint8_t* p = src - src_stride;
    for (int y = 0; y < 11; y++, p += src_stride) rows[y] = halves(loadl(p - 1), loadl(p + 2));
    for (int y = 0; y < 8; y++, tmp += 16) {
        const __m256i v = _mm256_add_epi16(_mm256_maddubs_epi16(_mm256_unpacklo_epi8(rows[y], rows[y + 1]), k01),
                                           _mm256_maddubs_epi16(_mm256_unpacklo_epi8(rows[y + 2], rows[y + 3]), k23));
        const __m256i out = _mm256_sra_epi16(_mm256_add_epi16(v, r), sh);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(tmp + 3), _mm256_extracti128_si256(out, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(tmp), _mm256_castsi256_si128(out));
    }
}

template <int mode>
inline __attribute__((always_inline)) void hor_16to8(uint8_t* dst, const int16_t* tmp, int dst_stride, int rnd) {
    const __m256i k01 = _mm256_set1_epi32(mc_qpel_x86::TapPairs<mode>::words01);
    const __m256i k23 = _mm256_set1_epi32(mc_qpel_x86::TapPairs<mode>::words23);
    const __m256i r = _mm256_set1_epi32(64 - rnd);
    for (int y = 0; y < 8; y += 2, tmp += 32, dst += 2 * dst_stride) {
        // Lanes x..x + 7 of rows y and y + 1.
        const __m256i v0 = halves(loadu(tmp), loadu(tmp + 16)), v1 = halves(loadu(tmp + 1), loadu(tmp + 17));
        const __m256i v2 = halves(loadu(tmp + 2), loadu(tmp + 18)), v3 = halves(loadu(tmp + 3), loadu(tmp + 19));
        __m256i lo = _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(v0, v1), k01),
                                      _mm256_madd_epi16(_mm256_unpacklo_epi16(v2, v3), k23));
        __m256i hi = _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(v0, v1), k01),
                                      _mm256_madd_epi16(_mm256_unpackhi_epi16(v2, v3), k23));
        lo = _mm256_srai_epi32(_mm256_add_epi32(lo, r), 7);
        hi = _mm256_srai_epi32(_mm256_add_epi32(hi, r), 7);
        const __m256i words = _mm256_packs_epi32(lo, hi);
        const __m256i bytes = _mm256_packus_epi16(words, words);
        store2x8(dst, dst_stride, bytes);
    }
}

// The 16x16 forms: one output row of sixteen 16-bit lanes per vector,
// columns 0..7 in the low half and 8..15 in the high half. Every source
// row is asked for 64 bytes ahead as it is read: the macroblocks to the
// right read those lines next, and otherwise every fourth one waits on
// memory.

inline __m128i load16(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

inline void prefetch_ahead(const uint8_t* row) { _mm_prefetch(reinterpret_cast<const char*>(row + 64), _MM_HINT_T0); }

// Output rows a and b (sixteen 16-bit lanes each) saturated to dst and dst + stride.
inline void store_rows16(uint8_t* dst, ptrdiff_t stride, __m256i a, __m256i b) {
    // packus works per half: a 0..7, b 0..7 | a 8..15, b 8..15.
    const __m256i v = _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm256_castsi256_si128(v));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + stride), _mm256_extracti128_si256(v, 1));
}

// Sixteen samples from p, bytes 0..7 in the low half's low quadword and
// 8..15 in the high half's: interleaving two such rows pairs each column.
inline __m256i spread_row(const uint8_t* p) {
    prefetch_ahead(p);
    return _mm256_permute4x64_epi64(_mm256_castsi128_si256(load16(p)), 0x50);
}

// Horizontal pass, clipped: the low half reads columns -1..14 for outputs
// 0..7, the high half columns 2..17 for outputs 8..15.
template <int mode>
inline __attribute__((always_inline)) void hor_clip16(uint8_t* dst, const uint8_t* src, ptrdiff_t ss, ptrdiff_t ds,
                                                      int rnd) {
    constexpr int s = cubic::Taps<mode>::shift;
    const __m256i r = _mm256_set1_epi16(static_cast<int16_t>((1 << (s - 1)) - rnd));
    const __m256i pa = _mm256_setr_epi8(0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8,  //
                                        5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13);
    const __m256i pb = _mm256_setr_epi8(2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10,  //
                                        7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14, 15);
    const __m256i k01 = taps01<mode>(), k23 = taps23<mode>();
    auto row = [&](const uint8_t* p) {
        prefetch_ahead(p);
        const __m256i v = halves(load16(p - 1), load16(p + 2));
        const __m256i sum = _mm256_add_epi16(_mm256_maddubs_epi16(_mm256_shuffle_epi8(v, pa), k01),
                                             _mm256_maddubs_epi16(_mm256_shuffle_epi8(v, pb), k23));
        return _mm256_srai_epi16(_mm256_add_epi16(sum, r), s);
    };
    for (int y = 0; y < 16; y += 2, src += 2 * ss, dst += 2 * ds) store_rows16(dst, ds, row(src), row(src + ss));
}

// Vertical taps over the interleaved row pairs (y - 1, y) and (y + 1, y + 2)
// of one output row, rounded and shifted.
template <int mode>
inline __m256i ver_taps_sum(__m256i upper, __m256i lower) {
    return _mm256_add_epi16(_mm256_maddubs_epi16(upper, taps01<mode>()), _mm256_maddubs_epi16(lower, taps23<mode>()));
}

template <int mode, int shift>
inline __m256i ver_taps16(__m256i upper, __m256i lower, __m256i r) {
    return _mm256_srai_epi16(_mm256_add_epi16(ver_taps_sum<mode>(upper, lower), r), shift);
}

// Vertical pass over sixteen columns from src, two output rows per step; out
// takes each pair of rows.
template <int mode, int shift, typename Out>
inline __attribute__((always_inline)) void ver16(const uint8_t* src, ptrdiff_t ss, __m256i r, Out out) {
    __m256i below = spread_row(src + ss);                                      // row y + 1
    __m256i pa = _mm256_unpacklo_epi8(spread_row(src - ss), spread_row(src));  // rows y - 1, y
    __m256i pb = _mm256_unpacklo_epi8(spread_row(src), below);                 // rows y, y + 1
    for (int y = 0; y < 16; y += 2) {
        const __m256i r2 = spread_row(src + (y + 2) * ss), r3 = spread_row(src + (y + 3) * ss);
        const __m256i pc = _mm256_unpacklo_epi8(below, r2), pd = _mm256_unpacklo_epi8(r2, r3);
        out(y, ver_taps16<mode, shift>(pa, pc, r), ver_taps16<mode, shift>(pb, pd, r));
        pa = pc;
        pb = pd;
        below = r3;
    }
}

template <int mode>
inline __attribute__((always_inline)) void ver_clip16(uint8_t* dst, const uint8_t* src, ptrdiff_t ss, ptrdiff_t ds,
                                                      int rnd) {
    constexpr int s = cubic::Taps<mode>::shift;
    const __m256i r = _mm256_set1_epi16(static_cast<int16_t>((1 << (s - 1)) - 1 + rnd));
    ver16<mode, s>(src, ss, r, [&](int y, __m256i a, __m256i b) { store_rows16(dst + y * ds, ds, a, b); });
}

// Intermediate of the 16x16 two-pass form: rows 32 lanes apart, lanes
// 0..18 columns -1..17. Columns -1..14 take the sixteen-column pass,
// columns 10..17 an eight-column one whose first five it repeats.
inline constexpr int kTmp16Stride = 32;

template <int mode, int shift>
inline __attribute__((always_inline)) void ver_8to16_16(int16_t* tmp, const uint8_t* src, ptrdiff_t ss, int rnd) {
    const __m256i r = _mm256_set1_epi16(static_cast<int16_t>((1 << (shift - 1)) + rnd - 1));
    ver16<mode, shift>(src - 1, ss, r, [&](int y, __m256i a, __m256i b) {
        _mm256_store_si256(reinterpret_cast<__m256i*>(tmp + y * kTmp16Stride), a);
        _mm256_store_si256(reinterpret_cast<__m256i*>(tmp + (y + 1) * kTmp16Stride), b);
    });
    // Columns 10..17, two output rows a vector: pairs[y] interleaves rows
    // y - 1 and y, and output rows y, y + 1 take the pairs y, y + 1 (first
    // taps) and y + 2, y + 3 (last taps); the last taps of one step are the
    // first of the next.
    const uint8_t* p = src + 10;
    __m128i cur = loadl(p);
    const __m128i first = _mm_unpacklo_epi8(loadl(p - ss), cur);
    auto next_pair = [&](int y) {  // rows y - 1, y from the row y just read
        const __m128i row = loadl(p + y * ss);
        const __m128i pair = _mm_unpacklo_epi8(cur, row);
        cur = row;
        return pair;
    };
    __m256i upper = halves(first, next_pair(1));
    for (int y = 0; y < 16; y += 2) {
        const __m128i p2 = next_pair(y + 2);
        const __m256i lower = halves(p2, next_pair(y + 3));
        const __m256i v = _mm256_srai_epi16(_mm256_add_epi16(ver_taps_sum<mode>(upper, lower), r), shift);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(tmp + y * kTmp16Stride + 11), _mm256_castsi256_si128(v));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(tmp + (y + 1) * kTmp16Stride + 11), _mm256_extracti128_si256(v, 1));
        upper = lower;
    }
}

// Horizontal pass over the intermediate in 16-bit lanes. The sums reach
// -9117..41884 over every reachable intermediate: wider than int16 but
// within 2^16, so they are formed modulo 2^16 around a bias of 128 * 128
// that keeps them non-negative; a logical shift and the bias's removal
// give the arithmetic result.
template <int mode>
inline __attribute__((always_inline)) void hor_16to8_16(uint8_t* dst, const int16_t* tmp, ptrdiff_t ds, int rnd) {
    using T = cubic::Taps<mode>;
    const __m256i r = _mm256_set1_epi16(static_cast<int16_t>(128 * 128 + 64 - rnd));
    const __m256i bias = _mm256_set1_epi16(128);
    // The multipliers hidden from the compiler, which would otherwise split
    // each product into two or three shifts and adds.
    __m256i m0 = _mm256_set1_epi16(T::t0), m1 = _mm256_set1_epi16(T::t1);
    __m256i m2 = _mm256_set1_epi16(T::t2), m3 = _mm256_set1_epi16(T::t3);
    __asm__("" : "+x"(m0), "+x"(m1), "+x"(m2), "+x"(m3));
    auto row = [&](const int16_t* t) {
        const __m256i a = loadu256(t), b = loadu256(t + 1), c = loadu256(t + 2), d = loadu256(t + 3);
        __m256i v;
        if constexpr (mode == 2) {  // 9 * (b + c) - (a + d)
            const __m256i bc = _mm256_add_epi16(b, c);
            v = _mm256_sub_epi16(_mm256_add_epi16(_mm256_slli_epi16(bc, 3), bc), _mm256_add_epi16(a, d));
        } else {
            v = _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(a, m0), _mm256_mullo_epi16(b, m1)),
                                 _mm256_add_epi16(_mm256_mullo_epi16(c, m2), _mm256_mullo_epi16(d, m3)));
        }
        return _mm256_sub_epi16(_mm256_srli_epi16(_mm256_add_epi16(v, r), 7), bias);
    };
    for (int y = 0; y < 16; y += 2, tmp += 2 * kTmp16Stride, dst += 2 * ds)
        store_rows16(dst, ds, row(tmp), row(tmp + kTmp16Stride));
}

}  // namespace

template <int dx, int dy>
void mc_bicubic_qpel_16x16_avx2(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int rnd) {
    const ptrdiff_t ss = src_stride, ds = dst_stride;
    if constexpr (dy == 0) {
        hor_clip16<dx>(dst, src, ss, ds, rnd);
    } else if constexpr (dx == 0) {
        ver_clip16<dy>(dst, src, ss, ds, rnd);
    } else {
        alignas(32) int16_t tmp[16 * kTmp16Stride];
        ver_8to16_16<dy, cubic::two_pass_shift(dx, dy)>(tmp, src, ss, rnd);
        hor_16to8_16<dx>(dst, tmp, ds, rnd);
    }
}

template <int dx, int dy>
void mc_bicubic_qpel_8x8_avx2(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int rnd) {
    if constexpr (dy == 0) {
        hor_clip<dx>(dst, src, src_stride, dst_stride, rnd);
    } else if constexpr (dx == 0) {
        ver_clip<dy>(dst, src, src_stride, dst_stride, rnd);
    } else {
        alignas(32) int16_t tmp[8 * 16 + 8];
        ver_8to16<dy>(tmp, src, src_stride, cubic::two_pass_shift(dx, dy), rnd);
        hor_16to8<dx>(dst, tmp, dst_stride, rnd);
    }
}

namespace {

// Rows a and b in the two quadwords of one vector.
inline __m128i two_rows(__m128i a, __m128i b) { return _mm_unpacklo_epi64(a, b); }

inline void store_two_rows(uint8_t* dst, int stride, __m128i v) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), v);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + stride), _mm_unpackhi_epi64(v, v));
}

// The bilinear half positions (2, 0) and (0, 2): weights 8 and 8, so the
// result is the two samples' average rounded up (rnd 0) or down (rnd 1:
// pavgb less the odd sums' carry). Two rows per vector.
template <bool down>
inline __m128i average(__m128i a, __m128i b) {
    const __m128i v = _mm_avg_epu8(a, b);
    if constexpr (!down) return v;
    return _mm_sub_epi8(v, _mm_and_si128(_mm_xor_si128(a, b), _mm_set1_epi8(1)));
}

template <int dx, bool down>
inline __attribute__((always_inline)) void bilinear_half(uint8_t* dst, const uint8_t* src, int src_stride,
                                                         int dst_stride) {
    auto row = [&](int y) { return loadl(src + y * src_stride); };
    if constexpr (dx) {
        auto right = [&](int y) { return loadl(src + y * src_stride + 1); };
        for (int y = 0; y < 8; y += 2, dst += 2 * dst_stride)
            store_two_rows(dst, dst_stride,
                           average<down>(two_rows(row(y), row(y + 1)), two_rows(right(y), right(y + 1))));
    } else {
        __m128i a = row(0);
        for (int y = 0; y < 8; y += 2, dst += 2 * dst_stride) {
            const __m128i b = row(y + 1), c = row(y + 2);
            store_two_rows(dst, dst_stride, average<down>(two_rows(a, b), two_rows(b, c)));
            a = c;
        }
    }
}

}  // namespace

template <int dx, int dy>
void mc_bilinear_qpel_8x8_avx2(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int rnd) {
    if constexpr ((dx == 2 && dy == 0) || (dx == 0 && dy == 2)) {
        if (rnd) return bilinear_half<dx, true>(dst, src, src_stride, dst_stride);
        return bilinear_half<dx, false>(dst, src, src_stride, dst_stride);
    }
    constexpr int wa = (4 - dx) * (4 - dy), wb = dx * (4 - dy), wc = (4 - dx) * dy, wd = dx * dy;
    // Weights of samples x and x + 1 as pmaddubsw byte pairs; at most 16.
    const __m256i upper = _mm256_set1_epi16(static_cast<int16_t>(wb * 256 + wa));
    const __m256i lower = _mm256_set1_epi16(static_cast<int16_t>(wd * 256 + wc));
    const __m256i r = _mm256_set1_epi16(static_cast<int16_t>(8 - rnd));
    // Samples x and x + 1 of each row interleaved; neither the column right
    // of the block nor the row below is read where its weight is zero.
    __m128i rows[9];
    for (int y = 0; y < (dy ? 9 : 8); y++) {
        const uint8_t* p = src + y * src_stride;
        rows[y] = _mm_unpacklo_epi8(loadl(p), dx ? loadl(p + 1) : _mm_setzero_si128());
    }
    for (int y = 0; y < 8; y += 2, dst += 2 * dst_stride) {
        __m256i v = _mm256_add_epi16(_mm256_maddubs_epi16(halves(rows[y], rows[y + 1]), upper), r);
        if constexpr (dy != 0) v = _mm256_add_epi16(v, _mm256_maddubs_epi16(halves(rows[y + 1], rows[y + 2]), lower));
        v = _mm256_srli_epi16(v, 4);
        store2x8(dst, dst_stride, _mm256_packus_epi16(v, v));
    }
}

namespace {

// Cb rows y and y + 1 in the low half, Cr's in the high half, to their
// destinations.
inline void store_pair_rows(uint8_t* dst_cb, uint8_t* dst_cr, ptrdiff_t stride, __m256i v) {
    const __m128i cb = _mm256_castsi256_si128(v), cr = _mm256_extracti128_si256(v, 1);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst_cb), cb);
    _mm_storeh_pi(reinterpret_cast<__m64*>(dst_cb + stride), _mm_castsi128_ps(cb));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst_cr), cr);
    _mm_storeh_pi(reinterpret_cast<__m64*>(dst_cr + stride), _mm_castsi128_ps(cr));
}

template <bool down>
inline __m256i average256(__m256i a, __m256i b) {
    const __m256i v = _mm256_avg_epu8(a, b);
    if constexpr (!down) return v;
    return _mm256_sub_epi8(v, _mm256_and_si256(_mm256_xor_si256(a, b), _mm256_set1_epi8(1)));
}

// The half positions (2, 0) and (0, 2) of both planes: rows y and y + 1 of
// a plane in one half, the sample to the right or below in the other operand.
template <int dx, bool down>
inline __attribute__((always_inline)) void bilinear_half_pair(uint8_t* dst_cb, uint8_t* dst_cr, const uint8_t* src_cb,
                                                              const uint8_t* src_cr, ptrdiff_t ss, ptrdiff_t ds) {
    const ptrdiff_t step = dx ? 1 : ss;
    auto rows = [&](ptrdiff_t o) {
        return halves(two_rows(loadl(src_cb + o), loadl(src_cb + o + ss)),
                      two_rows(loadl(src_cr + o), loadl(src_cr + o + ss)));
    };
    for (int y = 0; y < 8; y += 2, dst_cb += 2 * ds, dst_cr += 2 * ds) {
        const ptrdiff_t o = y * ss;
        store_pair_rows(dst_cb, dst_cr, ds, average256<down>(rows(o), rows(o + step)));
    }
}

}  // namespace

// Both chroma planes of one vector, Cb in the low half of each vector and
// Cr in the high half: the same work per row as the 8x8 form's two rows,
// one call and one set of weights for both blocks.
template <int dx, int dy>
void mc_bilinear_qpel_8x8_pair_avx2(uint8_t* dst_cb, uint8_t* dst_cr, const uint8_t* src_cb, const uint8_t* src_cr,
                                    int src_stride, int dst_stride, int rnd) {
    const ptrdiff_t ss = src_stride, ds = dst_stride;
    if constexpr ((dx == 2 && dy == 0) || (dx == 0 && dy == 2)) {
        if (rnd) return bilinear_half_pair<dx, true>(dst_cb, dst_cr, src_cb, src_cr, ss, ds);
        return bilinear_half_pair<dx, false>(dst_cb, dst_cr, src_cb, src_cr, ss, ds);
    }
    constexpr int wa = (4 - dx) * (4 - dy), wb = dx * (4 - dy), wc = (4 - dx) * dy, wd = dx * dy;
    const __m256i upper = _mm256_set1_epi16(static_cast<int16_t>(wb * 256 + wa));
    const __m256i lower = _mm256_set1_epi16(static_cast<int16_t>(wd * 256 + wc));
    const __m256i r = _mm256_set1_epi16(static_cast<int16_t>(8 - rnd));
    // Samples x and x + 1 of row y of both planes interleaved; neither the
    // column right of the block nor the row below is read where its weight
    // is zero.
    auto pairs = [&](int y) {
        const uint8_t* b = src_cb + y * ss;
        const uint8_t* c = src_cr + y * ss;
        if constexpr (dx == 0)
            return halves(_mm_unpacklo_epi8(loadl(b), _mm_setzero_si128()),
                          _mm_unpacklo_epi8(loadl(c), _mm_setzero_si128()));
        return halves(_mm_unpacklo_epi8(loadl(b), loadl(b + 1)), _mm_unpacklo_epi8(loadl(c), loadl(c + 1)));
    };
    __m256i above = pairs(0);
    for (int y = 0; y < 8; y += 2, dst_cb += 2 * ds, dst_cr += 2 * ds) {
        const __m256i next = pairs(y + 1);
        __m256i v0 = _mm256_add_epi16(_mm256_maddubs_epi16(above, upper), r);
        __m256i v1 = _mm256_add_epi16(_mm256_maddubs_epi16(next, upper), r);
        if constexpr (dy != 0) {
            above = pairs(y + 2);
            v0 = _mm256_add_epi16(v0, _mm256_maddubs_epi16(next, lower));
            v1 = _mm256_add_epi16(v1, _mm256_maddubs_epi16(above, lower));
        } else if (y < 6) {
            above = pairs(y + 2);
        }
        store_pair_rows(dst_cb, dst_cr, ds,
                        _mm256_packus_epi16(_mm256_srli_epi16(v0, 4), _mm256_srli_epi16(v1, 4)));
    }
}

#define MC_QPEL_AVX2_INSTANCE(dx, dy)                                                               \
    template void mc_bicubic_qpel_8x8_avx2<dx, dy>(uint8_t*, const uint8_t*, int, int, int); \
    template void mc_bicubic_qpel_16x16_avx2<dx, dy>(uint8_t*, const uint8_t*, int, int, int); \
    template void mc_bilinear_qpel_8x8_avx2<dx, dy>(uint8_t*, const uint8_t*, int, int, int); \
    template void mc_bilinear_qpel_8x8_pair_avx2<dx, dy>(uint8_t*, uint8_t*, const uint8_t*, const uint8_t*, int, int, int);
MC_QPEL_POSITIONS(MC_QPEL_AVX2_INSTANCE)
#undef MC_QPEL_AVX2_INSTANCE

#endif
