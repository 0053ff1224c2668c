// AVX2 forms of the VC-1 inverse transforms (8x8 in place, added to the
// picture, and stored with +128; 8x4, 4x8 and 4x4 added to the picture).
// No transposition: the row pass takes two rows per vector and forms each
// row's input pairs in place (pshufd of interleaved words), pmaddwd giving
// its even and odd sums; the 8x8 and 4x4 forms pair the rows that the column
// pass multiplies together (0/4, 2/6, 1/3, 5/7 for eight points, 0/2, 1/3 for
// four), so that its vectors interleave into those products directly (8x4
// and 4x8 say their own order where they are). Products and sums are 32-bit, so every 16-bit
// input gives the plain form's result; the intermediate wraps to 16 bits as
// stores into int16_t do, the column results fit in 16 bits (packssdw is
// exact) and saturate on their way into the 8-bit store.
#if defined(__x86_64__) || defined(__i386__)

#include "dsp/x86/vc1_itx_avx2.h"

#include <immintrin.h>

#include "dsp/x86/int16x8_sse2.h"

namespace {

// Vector constants, read from memory through a pointer the compiler cannot
// see through: it otherwise builds each one in two or three instructions a
// call.
struct alignas(32) Constants {
    // Eight-point row pass: the pairs of row_pass8, both halves.
    int16_t r8_04[16], r8_26[16], r8_15[16], r8_37[16];
    // Four-point row pass of a broadcast row: outputs 0, 1 | 2, 3.
    int16_t r4[16];
    // Four-point column pass of (m0, m2) and (m1, m3) pairs.
    int16_t c4_t1[16], c4_t2[16], c4_t3[16], c4_t4[16];
    // Eight-point column pass of two columns of (m0, m4), (m2, m6) pairs and
    // of (m1, m3), (m5, m7) pairs.
    int16_t c8_t13[16], c8_t24[16], c8_b0[16], c8_b1[16], c8_b2[16], c8_b3[16];
    // Eight-point column pass of interleaved row pairs: (ak, bk) in every
    // 32-bit lane.
    int16_t p8_t1[16], p8_t2[16], p8_t3[16], p8_t4[16];
    int16_t p8_b0[16], p8_b0_57[16], p8_b1[16], p8_b1_57[16], p8_b2[16], p8_b2_57[16], p8_b3[16], p8_b3_57[16];
    // Four-point row pass of (x0, x2), (x1, x3) pairs.
    int16_t r4_02[16], r4_13[16];
    int32_t round4[8], round64[8], one[8], low16[8];
    int16_t w128[16];
    int32_t row_order[8];
};

#define QOR_X2(...) __VA_ARGS__, __VA_ARGS__
#define QOR_X4(...) QOR_X2(QOR_X2(__VA_ARGS__))
#define QOR_X8(...) QOR_X2(QOR_X4(__VA_ARGS__))
constexpr Constants kConstants = {
    {QOR_X2(12, 12, 12, -12, 12, -12, 12, 12)},
    {QOR_X2(16, 6, 6, -16, -6, 16, -16, -6)},
    {QOR_X2(16, 9, 15, -16, 9, 4, 4, 15)},
    {QOR_X2(15, 4, -4, -9, -16, 15, -9, -16)},
    {17, 22, 17, 10, 17, 10, -17, -22, 17, -10, -17, 22, 17, -22, 17, -10},
    {QOR_X8(17, 17)},
    {QOR_X8(17, -17)},
    {QOR_X8(22, 10)},
    {QOR_X8(-10, 22)},
    {QOR_X2(12, 12, 12, 12, 16, 6, 16, 6)},
    {QOR_X2(12, -12, 12, -12, 6, -16, 6, -16)},
    {QOR_X2(16, 15, 16, 15, 9, 4, 9, 4)},
    {QOR_X2(15, -4, 15, -4, -16, -9, -16, -9)},
    {QOR_X2(9, -16, 9, -16, 4, 15, 4, 15)},
    {QOR_X2(4, -9, 4, -9, 15, -16, 15, -16)},
    {QOR_X8(12, 12)},
    {QOR_X8(12, -12)},
    {QOR_X8(16, 6)},
    {QOR_X8(6, -16)},
    {QOR_X8(16, 15)},
    {QOR_X8(9, 4)},
    {QOR_X8(15, -4)},
    {QOR_X8(-16, -9)},
    {QOR_X8(9, -16)},
    {QOR_X8(4, 15)},
    {QOR_X8(4, -9)},
    {QOR_X8(15, -16)},
    {QOR_X2(17, 17, 17, -17, 17, -17, 17, 17)},
    {QOR_X2(22, 10, 10, -22, -10, 22, -22, -10)},
    {QOR_X8(4)},
    {QOR_X8(64)},
    {QOR_X8(1)},
    {QOR_X8(0xFFFF)},
    {QOR_X8(128, 128)},
    {0, 4, 1, 5, 2, 6, 3, 7},
};
#undef QOR_X8
#undef QOR_X4
#undef QOR_X2

inline const Constants* constants() {
    const Constants* k = &kConstants;
    asm("" : "+r"(k));
    return k;
}
template <typename T>
inline __m256i ld(const T (&v)[32 / sizeof(T)]) {
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(v));
}

// Eight-point row pass of the rows in v's halves, before the shift: outputs
// 0..3 and 4..7 as 32-bit lanes, rounding included.
struct RowPass8 {
    __m256i lo, hi;
};
inline __attribute__((always_inline)) RowPass8 row_pass8_halves(__m256i v, const Constants* k) {
    const __m256i u = _mm256_unpacklo_epi16(v, _mm256_srli_si256(v, 8));
    const __m256i p04 = _mm256_shuffle_epi32(u, 0x00), p15 = _mm256_shuffle_epi32(u, 0x55);
    const __m256i p26 = _mm256_shuffle_epi32(u, 0xAA), p37 = _mm256_shuffle_epi32(u, 0xFF);
    const __m256i a = _mm256_add_epi32(
        _mm256_add_epi32(_mm256_madd_epi16(p04, ld(k->r8_04)), _mm256_madd_epi16(p26, ld(k->r8_26))), ld(k->round4));
    const __m256i b = _mm256_add_epi32(_mm256_madd_epi16(p15, ld(k->r8_15)), _mm256_madd_epi16(p37, ld(k->r8_37)));
    return {_mm256_add_epi32(a, b), _mm256_shuffle_epi32(_mm256_sub_epi32(a, b), 0x1B)};
}

// Row-pass sums (rounding included) of lanes a and b, as the 16-bit pairs
// (a >> 3, b >> 3) the column pass multiplies: each keeps the low 16 bits,
// as the plain form's store into int16_t does.
inline __m256i pair_words(__m256i a, __m256i b) {
    return _mm256_blend_epi16(_mm256_srli_epi32(a, 3), _mm256_slli_epi32(b, 13), 0xAA);
}

// The low 16 bits of the 32-bit lanes of lo and hi, as words 0..3 and 4..7
// of each half.
inline __m256i wrap16(__m256i lo, __m256i hi, const Constants* k) {
    return _mm256_packus_epi32(_mm256_and_si256(lo, ld(k->low16)), _mm256_and_si256(hi, ld(k->low16)));
}

// Eight-point row pass of the two rows in v's halves: (sum + 4) >> 3 as
// 16-bit words.
inline __attribute__((always_inline)) __m256i row_pass8(__m256i v, const Constants* k) {
    const RowPass8 r = row_pass8_halves(v, k);
    return wrap16(_mm256_srai_epi32(r.lo, 3), _mm256_srai_epi32(r.hi, 3), k);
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
inline void add_residual2(uint8_t* dst, ptrdiff_t stride, __m256i res) {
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
inline void add_rows2(uint8_t* dst, ptrdiff_t stride, __m256i u, __m256i v) {
    add_residual2(dst, stride, narrow_rows2(u, v));
}

inline __m256i madd(__m256i v, __m256i k) { return _mm256_madd_epi16(v, k); }
inline __m256i add(__m256i a, __m256i b) { return _mm256_add_epi32(a, b); }
inline __m256i sub(__m256i a, __m256i b) { return _mm256_sub_epi32(a, b); }

// The eight-point column pass of the row pairs 0/4, 2/6, 1/3 and 5/7
// (interleaved): emit(y, row y, row y + 1) with eight 32-bit lanes a row,
// columns 0..3 in the low half. kRows57: rows 5 and 7 may be nonzero (else
// q57 is not read).
template <bool kRows57 = true, typename Emit>
inline __attribute__((always_inline)) void columns8(__m256i q04, __m256i q26, __m256i q13, __m256i q57,
                                                    const Constants* k, Emit emit) {
    // The lower half of the outputs rounds up by one: t1 and t2 carry the
    // upper half's rounding.
    const __m256i t1 = add(madd(q04, ld(k->p8_t1)), ld(k->round64));
    const __m256i t2 = add(madd(q04, ld(k->p8_t2)), ld(k->round64));
    const __m256i t3 = madd(q26, ld(k->p8_t3)), t4 = madd(q26, ld(k->p8_t4));
    const __m256i a0 = add(t1, t3), a1 = add(t2, t4), a2 = sub(t2, t4), a3 = sub(t1, t3);
    auto odd = [&](const int16_t(&u)[16], const int16_t(&v)[16]) {
        const __m256i r = madd(q13, ld(u));
        return kRows57 ? add(r, madd(q57, ld(v))) : r;
    };
    const __m256i b0 = odd(k->p8_b0, k->p8_b0_57), b1 = odd(k->p8_b1, k->p8_b1_57);
    const __m256i b2 = odd(k->p8_b2, k->p8_b2_57), b3 = odd(k->p8_b3, k->p8_b3_57);
    const __m256i one = ld(k->one);
    auto out = [](__m256i v) { return _mm256_srai_epi32(v, 7); };
    auto low = [&](__m256i a, __m256i b) { return out(add(sub(a, b), one)); };
    emit(0, out(add(a0, b0)), out(add(a1, b1)));
    emit(2, out(add(a2, b2)), out(add(a3, b3)));
    emit(4, low(a3, b3), low(a2, b2));
    emit(6, low(a1, b1), low(a0, b0));
}

// The four-point column pass of the row pairs 0/2 and 1/3 (interleaved).
template <typename Emit>
inline __attribute__((always_inline)) void columns4(__m256i q02, __m256i q13, const Constants* k, Emit emit) {
    const __m256i t1 = add(madd(q02, ld(k->c4_t1)), ld(k->round64)), t2 = add(madd(q02, ld(k->c4_t2)), ld(k->round64));
    const __m256i t3 = madd(q13, ld(k->c4_t3)), t4 = madd(q13, ld(k->c4_t4));
    auto out = [](__m256i v) { return _mm256_srai_epi32(v, 7); };
    emit(0, out(add(t1, t3)), out(sub(t2, t4)));
    emit(2, out(add(t2, t4)), out(sub(t1, t3)));
}

// Four rows of four bytes as the dwords of one vector, and back.
inline __m128i load_rows4(const uint8_t* a, const uint8_t* b, const uint8_t* c, const uint8_t* d) {
    int32_t w[4];
    __builtin_memcpy(&w[0], a, 4);
    __builtin_memcpy(&w[1], b, 4);
    __builtin_memcpy(&w[2], c, 4);
    __builtin_memcpy(&w[3], d, 4);
    __m128i v = _mm_cvtsi32_si128(w[0]);
    v = _mm_insert_epi32(v, w[1], 1);
    v = _mm_insert_epi32(v, w[2], 2);
    return _mm_insert_epi32(v, w[3], 3);
}
inline void store_rows4(uint8_t* a, uint8_t* b, uint8_t* c, uint8_t* d, __m128i v) {
    const int32_t w[4] = {_mm_cvtsi128_si32(v), _mm_extract_epi32(v, 1), _mm_extract_epi32(v, 2),
                          _mm_extract_epi32(v, 3)};
    __builtin_memcpy(a, &w[0], 4);
    __builtin_memcpy(b, &w[1], 4);
    __builtin_memcpy(c, &w[2], 4);
    __builtin_memcpy(d, &w[3], 4);
}

// Rows a and b of four coefficients in the two halves.
inline __m256i load2x4(const int16_t* a, const int16_t* b) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a))),
                                   _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b)), 1);
}

// Four-point row pass of the two rows in v's halves (four coefficients
// each): words 0..3 of each half, words 4..7 zero.
inline __attribute__((always_inline)) __m256i row_pass4(__m256i v, const Constants* k) {
    // (x0, x2), (x1, x3) as 32-bit lanes 0 and 1.
    const __m256i u = _mm256_unpacklo_epi16(v, _mm256_srli_si256(v, 4));
    const __m256i p02 = _mm256_shuffle_epi32(u, 0x00), p13 = _mm256_shuffle_epi32(u, 0x55);
    const __m256i sums = _mm256_add_epi32(_mm256_madd_epi16(p02, ld(k->r4_02)), _mm256_madd_epi16(p13, ld(k->r4_13)));
    return wrap16(_mm256_srai_epi32(_mm256_add_epi32(sums, ld(k->round4)), 3), _mm256_setzero_si256(), k);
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
    const Constants* k = constants();
    const __m256i q04 = interleave(row_pass8(r04, k)), q26 = interleave(row_pass8(r26, k));
    const __m256i q13 = interleave(row_pass8(r13, k));
    // Most blocks end within their first rows: rows 5 and 7 and their
    // intermediate are zero.
    if (_mm256_testz_si256(r57, r57))
        columns8<false>(q04, q26, q13, r57, k, emit);
    else
        columns8(q04, q26, q13, interleave(row_pass8(r57, k)), k, emit);
}

// Only the DC of the row pairs 0/4, 2/6, 1/3, 5/7 is nonzero: every output
// of a pass is the same.
inline bool lone_dc(__m256i r04, __m256i r26, __m256i r13, __m256i r57) {
    const __m256i ac = _mm256_or_si256(_mm256_or_si256(r26, r13), _mm256_or_si256(r57, _mm256_srli_si256(r04, 2)));
    const __m256i rest = _mm256_or_si256(ac, _mm256_permute2x128_si256(r04, r04, 0x81));
    return _mm256_testz_si256(rest, rest);
}

}  // namespace

void vc1_inv_transform_8x8_avx2(int16_t* block) {
    const __m256i r04 = load2(block, block + 32), r26 = load2(block + 16, block + 48);
    const __m256i r13 = load2(block + 8, block + 24), r57 = load2(block + 40, block + 56);
    if (lone_dc(r04, r26, r13, r57)) {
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
    // 64-bit row offsets: the compiler otherwise widens each product.
    const ptrdiff_t s = stride;
    transform_8x8(r04, r26, r13, r57, [&](int y, __m256i u, __m256i v) { add_rows2(dst + y * s, s, u, v); });
}

// The in-place result plus 128, saturated into the picture (intra blocks;
// a lone DC is common: AC prediction that brought nothing).
void vc1_inv_transform_8x8_store_signed_avx2(uint8_t* dst, int stride, int16_t* block) {
    const __m256i r04 = load2(block, block + 32), r26 = load2(block + 16, block + 48);
    const __m256i r13 = load2(block + 8, block + 24), r57 = load2(block + 40, block + 56);
    const ptrdiff_t s = stride;
    if (lone_dc(r04, r26, r13, r57)) {
        int16x8::store_signed_dc(dst, stride, block[0]);
        return;
    }
    const __m256i offset = ld(constants()->w128);
    transform_8x8(r04, r26, r13, r57, [&](int y, __m256i u, __m256i v) {
        // At most 23040 + 128: no wrap.
        const __m256i w = _mm256_add_epi16(narrow_rows2(u, v), offset);
        const __m256i bytes = _mm256_packus_epi16(w, w);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + y * s), _mm256_castsi256_si128(bytes));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + y * s + s), _mm256_extracti128_si256(bytes, 1));
    });
}

void vc1_inv_transform_8x4_add_avx2(uint8_t* dst, int stride, int16_t* block) {
    const Constants* k = constants();
    // Row by row: a 32-byte load over two rows stalls where the rows were
    // just stored apart.
    const RowPass8 r01 = row_pass8_halves(load2(block, block + 8), k);
    const RowPass8 r23 = row_pass8_halves(load2(block + 16, block + 24), k);
    // (m0, m2) and (m1, m3) pairs of columns 0..3, then of 4..7.
    const __m256i lo = pair_words(r01.lo, r23.lo), hi = pair_words(r01.hi, r23.hi);
    const __m256i q02 = _mm256_permute2x128_si256(lo, hi, 0x20), q13 = _mm256_permute2x128_si256(lo, hi, 0x31);
    const __m256i t1 = add(madd(q02, ld(k->c4_t1)), ld(k->round64)), t2 = add(madd(q02, ld(k->c4_t2)), ld(k->round64));
    const __m256i t3 = madd(q13, ld(k->c4_t3)), t4 = madd(q13, ld(k->c4_t4));
    auto out = [](__m256i v) { return _mm256_srai_epi32(v, 7); };
    add_rows2(dst, stride, out(add(t1, t3)), out(sub(t2, t4)));
    add_rows2(dst + 2 * stride, stride, out(add(t2, t4)), out(sub(t1, t3)));
}

// 4x8: rows are broadcast, so that one pmaddwd gives a row's eight products
// and phaddd its four sums; the column pass keeps two columns of two rows
// in each half, which fills every lane.
void vc1_inv_transform_4x8_add_avx2(uint8_t* dst, int stride, int16_t* block) {
    const Constants* k = constants();
    auto row = [&](int y) {
        const __m256i v = _mm256_broadcastq_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(block + 8 * y)));
        return madd(v, ld(k->r4));
    };
    // Outputs 0, 1 of rows a and b in the low half, 2, 3 in the high half.
    auto rows = [&](int a, int b) { return add(_mm256_hadd_epi32(row(a), row(b)), ld(k->round4)); };
    // (m0, m4) and (m2, m6) pairs, (m1, m3) and (m5, m7) pairs.
    const __m256i e = pair_words(rows(0, 2), rows(4, 6)), o = pair_words(rows(1, 5), rows(3, 7));
    const __m256i x1 = madd(e, ld(k->c8_t13)), x2 = madd(e, ld(k->c8_t24));
    // t1, t2 rounded (for outputs 0/1 and 3/2), then t3, t4.
    const __m256i t12 = add(_mm256_unpacklo_epi64(x1, x2), ld(k->round64)), t34 = _mm256_unpackhi_epi64(x1, x2);
    const __m256i a01 = add(t12, t34), a32 = sub(t12, t34);
    auto odd = [&](const int16_t(&u)[16], const int16_t(&v)[16]) {
        const __m256i y0 = madd(o, ld(u)), y1 = madd(o, ld(v));
        return add(_mm256_unpacklo_epi64(y0, y1), _mm256_unpackhi_epi64(y0, y1));
    };
    const __m256i b01 = odd(k->c8_b0, k->c8_b1), b32 = odd(k->c8_b3, k->c8_b2);
    // The lower half of the outputs rounds up by one more.
    const __m256i one = ld(k->one);
    auto out = [](__m256i v) { return _mm256_srai_epi32(v, 7); };
    const __m256i order = ld(k->row_order);
    // Rows 0, 1 | 3, 2 and rows 7, 6 | 4, 5, four words a row.
    const __m256i top = _mm256_permutevar8x32_epi32(_mm256_packs_epi32(out(add(a01, b01)), out(add(a32, b32))), order);
    const __m256i bottom = _mm256_permutevar8x32_epi32(
        _mm256_packs_epi32(out(sub(add(a01, one), b01)), out(sub(add(a32, one), b32))), order);
    const ptrdiff_t s = stride;
    uint8_t* const d4 = dst + 4 * s;
    const __m256i p0 = _mm256_cvtepu8_epi16(load_rows4(dst, dst + s, dst + 3 * s, dst + 2 * s));
    const __m256i p1 = _mm256_cvtepu8_epi16(load_rows4(d4 + 3 * s, d4 + 2 * s, d4, d4 + s));
    const __m256i bytes = _mm256_packus_epi16(_mm256_adds_epi16(p0, top), _mm256_adds_epi16(p1, bottom));
    store_rows4(dst, dst + s, d4 + 3 * s, d4 + 2 * s, _mm256_castsi256_si128(bytes));
    store_rows4(dst + 3 * s, dst + 2 * s, d4, d4 + s, _mm256_extracti128_si256(bytes, 1));
}

void vc1_inv_transform_4x4_add_avx2(uint8_t* dst, int stride, int16_t* block) {
    const Constants* k = constants();
    columns4(interleave(row_pass4(load2x4(block, block + 16), k)), interleave(row_pass4(load2x4(block + 8, block + 24), k)),
             k, [&](int y, __m256i u, __m256i v) { add_rows2x4(dst + y * stride, stride, u, v); });
}

#endif
