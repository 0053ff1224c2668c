// AVX2 forms of the VC-1 inverse transforms (8x8 in place, 8x4, 4x8 and
// 4x4 added to the picture). No transposition: the row pass takes two rows
// per vector and forms each row's input pairs in place (pshufd of
// interleaved words), pmaddwd giving its even and odd sums; it pairs the
// rows that the column pass multiplies together (0/4, 2/6, 1/3, 5/7 for
// eight points, 0/2, 1/3 for four), so that its vectors interleave into
// those products directly. Products and sums are 32-bit, so every 16-bit
// input gives the plain form's result; the intermediate wraps to 16 bits as
// stores into int16_t do, the column results fit in 16 bits (packssdw is
// exact) and saturate on their way into the 8-bit store.
#if defined(__x86_64__) || defined(__i386__)

#include "dsp/x86/vc1_itx_avx2.h"

#include <immintrin.h>

namespace {

// The constant pair (ak, bk) in 32-bit lane k of each half, for pmaddwd of
// one input pair of a row against its four outputs.
inline __m256i pairs4(int a0, int b0, int a1, int b1, int a2, int b2, int a3, int b3) {
    const __m128i v = _mm_setr_epi16(static_cast<int16_t>(a0), static_cast<int16_t>(b0), static_cast<int16_t>(a1),
                                     static_cast<int16_t>(b1), static_cast<int16_t>(a2), static_cast<int16_t>(b2),
                                     static_cast<int16_t>(a3), static_cast<int16_t>(b3));
    return _mm256_broadcastsi128_si256(v);
}

inline __m256i pair(int a, int b) { return _mm256_set1_epi32(static_cast<int32_t>((b * 65536) + (a & 0xFFFF))); }

// The low 16 bits of the 32-bit lanes of lo and hi, as words 0..3 and 4..7
// of each half.
inline __m256i wrap16(__m256i lo, __m256i hi) {
    const __m256i low = _mm256_set1_epi32(0xFFFF);
    return _mm256_packus_epi32(_mm256_and_si256(lo, low), _mm256_and_si256(hi, low));
}

// Eight-point row pass of the two rows in v's halves: (sum + 4) >> 3 as
// 16-bit words.
inline __attribute__((always_inline)) __m256i row_pass8(__m256i v) {
    // (x0, x4), (x1, x5), (x2, x6), (x3, x7) as 32-bit lanes.
    const __m256i u = _mm256_unpacklo_epi16(v, _mm256_srli_si256(v, 8));
    const __m256i p04 = _mm256_shuffle_epi32(u, 0x00), p15 = _mm256_shuffle_epi32(u, 0x55);
    const __m256i p26 = _mm256_shuffle_epi32(u, 0xAA), p37 = _mm256_shuffle_epi32(u, 0xFF);
    // a0..a3 (with the rounding of both outputs they make) and b0..b3.
    const __m256i a = _mm256_add_epi32(_mm256_add_epi32(_mm256_madd_epi16(p04, pairs4(12, 12, 12, -12, 12, -12, 12, 12)),
                                                        _mm256_madd_epi16(p26, pairs4(16, 6, 6, -16, -6, 16, -16, -6))),
                                       _mm256_set1_epi32(4));
    const __m256i b = _mm256_add_epi32(_mm256_madd_epi16(p15, pairs4(16, 9, 15, -16, 9, 4, 4, 15)),
                                       _mm256_madd_epi16(p37, pairs4(15, 4, -4, -9, -16, 15, -9, -16)));
    const __m256i lo = _mm256_srai_epi32(_mm256_add_epi32(a, b), 3);
    // a3 - b3 .. a0 - b0: outputs 4..7.
    const __m256i hi = _mm256_srai_epi32(_mm256_shuffle_epi32(_mm256_sub_epi32(a, b), 0x1B), 3);
    return wrap16(lo, hi);
}

// The words of the rows in v's halves interleaved: (r, s) pairs of the
// columns 0..3 in the low half, 4..7 in the high half.
inline __m256i interleave(__m256i v) {
    const __m256i mix = _mm256_setr_epi8(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15,  //
                                         0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15);
    return _mm256_shuffle_epi8(_mm256_permute4x64_epi64(v, 0xD8), mix);
}

inline __m256i load2(const int16_t* a, const int16_t* b) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a))),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(b)), 1);
}

// Rows a and b of eight bytes as the two halves of sixteen 16-bit lanes.
inline __m256i load_pixels2(const uint8_t* a, const uint8_t* b) {
    const __m128 lo = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a)));
    return _mm256_cvtepu8_epi16(_mm_castps_si128(_mm_loadh_pi(lo, reinterpret_cast<const __m64*>(b))));
}

// Adds the 16-bit residual rows in res's halves to rows dst and
// dst + stride, saturating.
inline void add_residual2(uint8_t* dst, int stride, __m256i res) {
    const __m256i sum = _mm256_adds_epi16(load_pixels2(dst, dst + stride), res);
    const __m256i bytes = _mm256_packus_epi16(sum, sum);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), _mm256_castsi256_si128(bytes));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + stride), _mm256_extracti128_si256(bytes, 1));
}

// Rows u and v of a result (eight 32-bit lanes each, columns 0..3 in the
// low half) as the two halves of sixteen 16-bit lanes.
inline __m256i narrow_rows2(__m256i u, __m256i v) { return _mm256_permute4x64_epi64(_mm256_packs_epi32(u, v), 0xD8); }

// Adds the residual rows u and v to rows dst and dst + stride, saturating as
// the plain form's clip does.
inline void add_rows2(uint8_t* dst, int stride, __m256i u, __m256i v) { add_residual2(dst, stride, narrow_rows2(u, v)); }

inline __m256i madd(__m256i v, __m256i k) { return _mm256_madd_epi16(v, k); }
inline __m256i add(__m256i a, __m256i b) { return _mm256_add_epi32(a, b); }
inline __m256i sub(__m256i a, __m256i b) { return _mm256_sub_epi32(a, b); }

// The eight-point column pass of the row pairs 0/4, 2/6, 1/3 and 5/7
// (interleaved): emit(y, row y, row y + 1) with eight 32-bit lanes a row,
// columns 0..3 in the low half. kRows57: rows 5 and 7 may be nonzero (else
// q57 is not read).
template <bool kRows57 = true, typename Emit>
inline __attribute__((always_inline)) void columns8(__m256i q04, __m256i q26, __m256i q13, __m256i q57, Emit emit) {
    const __m256i t1 = madd(q04, pair(12, 12)), t2 = madd(q04, pair(12, -12));
    const __m256i t3 = madd(q26, pair(16, 6)), t4 = madd(q26, pair(6, -16));
    const __m256i a0 = add(t1, t3), a1 = add(t2, t4), a2 = sub(t2, t4), a3 = sub(t1, t3);
    auto odd = [&](int a, int b, int c, int d) {
        const __m256i v = madd(q13, pair(a, b));
        return kRows57 ? add(v, madd(q57, pair(c, d))) : v;
    };
    const __m256i b0 = odd(16, 15, 9, 4), b1 = odd(15, -4, -16, -9), b2 = odd(9, -16, 4, 15), b3 = odd(4, -9, 15, -16);
    // The lower half of the outputs rounds up by one.
    const __m256i top = _mm256_set1_epi32(64), bottom = _mm256_set1_epi32(65);
    auto out = [](__m256i v, __m256i bias) { return _mm256_srai_epi32(add(v, bias), 7); };
    emit(0, out(add(a0, b0), top), out(add(a1, b1), top));
    emit(2, out(add(a2, b2), top), out(add(a3, b3), top));
    emit(4, out(sub(a3, b3), bottom), out(sub(a2, b2), bottom));
    emit(6, out(sub(a1, b1), bottom), out(sub(a0, b0), bottom));
}

// The four-point column pass of the row pairs 0/2 and 1/3 (interleaved).
template <typename Emit>
inline __attribute__((always_inline)) void columns4(__m256i q02, __m256i q13, Emit emit) {
    const __m256i t1 = madd(q02, pair(17, 17)), t2 = madd(q02, pair(17, -17));
    const __m256i t3 = madd(q13, pair(22, 10)), t4 = madd(q13, pair(-10, 22));
    const __m256i bias = _mm256_set1_epi32(64);
    auto out = [&](__m256i v) { return _mm256_srai_epi32(add(v, bias), 7); };
    emit(0, out(add(t1, t3)), out(sub(t2, t4)));
    emit(2, out(add(t2, t4)), out(sub(t1, t3)));
}

// Rows a and b of four coefficients in the two halves.
inline __m256i load2x4(const int16_t* a, const int16_t* b) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a))),
                                   _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b)), 1);
}

// Four-point row pass of the two rows in v's halves (four coefficients
// each): words 0..3 of each half, words 4..7 zero.
inline __attribute__((always_inline)) __m256i row_pass4(__m256i v) {
    // (x0, x2), (x1, x3) as 32-bit lanes 0 and 1.
    const __m256i u = _mm256_unpacklo_epi16(v, _mm256_srli_si256(v, 4));
    const __m256i p02 = _mm256_shuffle_epi32(u, 0x00), p13 = _mm256_shuffle_epi32(u, 0x55);
    const __m256i sums = _mm256_add_epi32(_mm256_madd_epi16(p02, pairs4(17, 17, 17, -17, 17, -17, 17, 17)),
                                          _mm256_madd_epi16(p13, pairs4(22, 10, 10, -22, -10, 22, -22, -10)));
    return wrap16(_mm256_srai_epi32(_mm256_add_epi32(sums, _mm256_set1_epi32(4)), 3), _mm256_setzero_si256());
}

// Rows a and b of four bytes as eight 16-bit lanes.
inline __m128i load_pixels2x4(const uint8_t* a, const uint8_t* b) {
    int32_t wa, wb;
    __builtin_memcpy(&wa, a, 4);
    __builtin_memcpy(&wb, b, 4);
    return _mm_cvtepu8_epi16(_mm_unpacklo_epi32(_mm_cvtsi32_si128(wa), _mm_cvtsi32_si128(wb)));
}

// Adds columns 0..3 of the residual rows u and v to rows dst and dst + stride.
inline void add_rows2x4(uint8_t* dst, int stride, __m256i u, __m256i v) {
    const __m128i res = _mm256_castsi256_si128(_mm256_packs_epi32(u, v));
    const __m128i sum = _mm_adds_epi16(load_pixels2x4(dst, dst + stride), res);
    const __m128i bytes = _mm_packus_epi16(sum, sum);
    const int32_t a = _mm_cvtsi128_si32(bytes), b = _mm_extract_epi32(bytes, 1);
    __builtin_memcpy(dst, &a, 4);
    __builtin_memcpy(dst + stride, &b, 4);
}

// Both passes of the 8x8 transform of the row pairs 0/4, 2/6, 1/3, 5/7;
// emit as for columns8.
template <typename Emit>
inline __attribute__((always_inline)) void transform_8x8(__m256i r04, __m256i r26, __m256i r13, __m256i r57,
                                                         Emit emit) {
    const __m256i q04 = interleave(row_pass8(r04)), q26 = interleave(row_pass8(r26));
    const __m256i q13 = interleave(row_pass8(r13));
    // Most blocks end within their first rows: rows 5 and 7 and their
    // intermediate are zero.
    if (_mm256_testz_si256(r57, r57))
        columns8<false>(q04, q26, q13, r57, emit);
    else
        columns8(q04, q26, q13, interleave(row_pass8(r57)), emit);
}

}  // namespace

void vc1_inv_transform_8x8_avx2(int16_t* block) {
    const __m256i r04 = load2(block, block + 32), r26 = load2(block + 16, block + 48);
    const __m256i r13 = load2(block + 8, block + 24), r57 = load2(block + 40, block + 56);
    // A lone DC: every output of a pass is the same.
    const __m256i ac = _mm256_or_si256(_mm256_or_si256(r26, r13), _mm256_or_si256(r57, _mm256_srli_si256(r04, 2)));
    const __m256i rest = _mm256_or_si256(ac, _mm256_permute2x128_si256(r04, r04, 0x81));
    if (_mm256_testz_si256(rest, rest)) {
        const int mid = static_cast<int16_t>((12 * block[0] + 4) >> 3);
        const __m256i top = _mm256_set1_epi16(static_cast<int16_t>((12 * mid + 64) >> 7));
        const __m256i bottom = _mm256_set1_epi16(static_cast<int16_t>((12 * mid + 65) >> 7));
        for (int y = 0; y < 64; y += 16)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(block + y), y < 32 ? top : bottom);
        return;
    }
    transform_8x8(r04, r26, r13, r57, [block](int y, __m256i u, __m256i v) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(block + 8 * y), narrow_rows2(u, v));
    });
}

// A lone DC is rare here (the caller takes the DC-only slot for it).
void vc1_inv_transform_8x8_add_avx2(uint8_t* dst, int stride, int16_t* block) {
    const __m256i r04 = load2(block, block + 32), r26 = load2(block + 16, block + 48);
    const __m256i r13 = load2(block + 8, block + 24), r57 = load2(block + 40, block + 56);
    transform_8x8(r04, r26, r13, r57,
                  [&](int y, __m256i u, __m256i v) { add_rows2(dst + y * stride, stride, u, v); });
}

void vc1_inv_transform_8x4_add_avx2(uint8_t* dst, int stride, int16_t* block) {
    columns4(interleave(row_pass8(load2(block, block + 16))), interleave(row_pass8(load2(block + 8, block + 24))),
             [&](int y, __m256i u, __m256i v) { add_rows2(dst + y * stride, stride, u, v); });
}

void vc1_inv_transform_4x8_add_avx2(uint8_t* dst, int stride, int16_t* block) {
    auto rows = [block](int a, int b) { return interleave(row_pass4(load2x4(block + 8 * a, block + 8 * b))); };
    columns8(rows(0, 4), rows(2, 6), rows(1, 3), rows(5, 7),
             [&](int y, __m256i u, __m256i v) { add_rows2x4(dst + y * stride, stride, u, v); });
}

void vc1_inv_transform_4x4_add_avx2(uint8_t* dst, int stride, int16_t* block) {
    columns4(interleave(row_pass4(load2x4(block, block + 16))), interleave(row_pass4(load2x4(block + 8, block + 24))),
             [&](int y, __m256i u, __m256i v) { add_rows2x4(dst + y * stride, stride, u, v); });
}

#endif
