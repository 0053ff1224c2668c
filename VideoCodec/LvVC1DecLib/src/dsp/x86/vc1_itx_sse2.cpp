// SSE2 forms of the VC-1 inverse transforms. Both passes run with one block
// line per lane: the block is transposed so that a vector holds one input
// of eight lines, the products and sums are 32-bit (pmaddwd on interleaved
// input pairs), so every 16-bit input gives the plain form's result. The
// 16-bit intermediate wraps as the plain form's does; the final sums
// saturate only on the way into the 8-bit store.
#if defined(__SSE2__)

#include "dsp/x86/vc1_itx_sse2.h"

#include <emmintrin.h>

#include "dsp/x86/int16x8_sse2.h"

namespace {

using int16x8::Wide;
using int16x8::add;
using int16x8::madd2;
using int16x8::pair;
using int16x8::sub;
using int16x8::transpose8;

// The 8-point transform of eight lanes; s[k] holds input k of every lane.
// kLow: inputs 4..7 are zero and not read.
template <bool kLow = false>
inline __attribute__((always_inline)) void t8(const __m128i s[8], Wide out[8]) {
    Wide a0, a1, a2, a3, b0, b1, b2, b3;
    if (kLow) {
        a0 = madd2(s[0], s[2], pair(12, 16));
        a1 = madd2(s[0], s[2], pair(12, 6));
        a2 = madd2(s[0], s[2], pair(12, -6));
        a3 = madd2(s[0], s[2], pair(12, -16));
        b0 = madd2(s[1], s[3], pair(16, 15));
        b1 = madd2(s[1], s[3], pair(15, -4));
        b2 = madd2(s[1], s[3], pair(9, -16));
        b3 = madd2(s[1], s[3], pair(4, -9));
    } else {
        const Wide t1 = madd2(s[0], s[4], pair(12, 12)), t2 = madd2(s[0], s[4], pair(12, -12));
        const Wide t3 = madd2(s[2], s[6], pair(16, 6)), t4 = madd2(s[2], s[6], pair(6, -16));
        a0 = add(t1, t3), a1 = add(t2, t4), a2 = sub(t2, t4), a3 = sub(t1, t3);
        b0 = add(madd2(s[1], s[3], pair(16, 15)), madd2(s[5], s[7], pair(9, 4)));
        b1 = add(madd2(s[1], s[3], pair(15, -4)), madd2(s[5], s[7], pair(-16, -9)));
        b2 = add(madd2(s[1], s[3], pair(9, -16)), madd2(s[5], s[7], pair(4, 15)));
        b3 = add(madd2(s[1], s[3], pair(4, -9)), madd2(s[5], s[7], pair(15, -16)));
    }
    out[0] = add(a0, b0);
    out[1] = add(a1, b1);
    out[2] = add(a2, b2);
    out[3] = add(a3, b3);
    out[4] = sub(a3, b3);
    out[5] = sub(a2, b2);
    out[6] = sub(a1, b1);
    out[7] = sub(a0, b0);
}

inline __attribute__((always_inline)) void t4(const __m128i s[4], Wide out[4]) {
    const Wide t1 = madd2(s[0], s[2], pair(17, 17)), t2 = madd2(s[0], s[2], pair(17, -17));
    const Wide t3 = madd2(s[1], s[3], pair(22, 10)), t4v = madd2(s[1], s[3], pair(-10, 22));
    out[0] = add(t1, t3);
    out[1] = sub(t2, t4v);
    out[2] = add(t2, t4v);
    out[3] = sub(t1, t3);
}

template <int shift>
inline __m128i round_shift(__m128i v, int bias) {
    return _mm_srai_epi32(_mm_add_epi32(v, _mm_set1_epi32(bias)), shift);
}

using int16x8::wrap16;

// Loads `rows` lines of `width` coefficients (stride 8) and returns the
// intermediate of the first pass as its rows: v[y] lane x. Unused lines and
// columns are zero.
template <int width, int rows>
inline __attribute__((always_inline)) void first_pass(const int16_t* block, __m128i v[8]) {
    const __m128i zero = _mm_setzero_si128();
    for (int y = 0; y < 8; y++) {
        if (y >= rows)
            v[y] = zero;
        else if (width == 8)
            v[y] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 8 * y));
        else
            v[y] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(block + 8 * y));
    }
    transpose8(v);  // v[k]: input k of every line
    Wide out[8];
    if (width == 8) {
        t8(v, out);
    } else {
        t4(v, out);
        for (int k = 4; k < 8; k++) out[k] = {zero, zero};
    }
    for (int k = 0; k < 8; k++) {
        out[k].lo = round_shift<3>(out[k].lo, 4);
        out[k].hi = round_shift<3>(out[k].hi, 4);
        v[k] = k < width ? wrap16(out[k]) : zero;
    }
    transpose8(v);  // v[y]: line y, lane x
}

// Second pass over the columns: out[y] for the `height` output lines.
template <int height>
inline __attribute__((always_inline)) void second_pass(const __m128i v[8], Wide out[8]) {
    if (height == 8) {
        t8(v, out);
        for (int y = 0; y < 8; y++) {
            const int bias = y < 4 ? 64 : 65;
            out[y].lo = round_shift<7>(out[y].lo, bias);
            out[y].hi = round_shift<7>(out[y].hi, bias);
        }
    } else {
        t4(v, out);
        for (int y = 0; y < 4; y++) {
            out[y].lo = round_shift<7>(out[y].lo, 64);
            out[y].hi = round_shift<7>(out[y].hi, 64);
        }
    }
}

// Adds eight 16-bit residuals to eight samples, saturating.
inline void add_row8(uint8_t* dst, __m128i res) {
    const __m128i d = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(dst)), _mm_setzero_si128());
    const __m128i s = _mm_adds_epi16(d, res);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), _mm_packus_epi16(s, s));
}

// The 8x8 transform of the loaded block (v[y]: row y); emit(y, row y of the
// result: the column pass reads 16-bit values, so its results fit in 16
// bits). Most blocks are sparse: kLowRows says rows
// 4..7 are zero (so are the rows of the intermediate, and the column pass
// does not read them), kLowCols that columns 4..7 are.
template <bool kLowRows, bool kLowCols, typename Emit>
inline __attribute__((always_inline)) void transform_8x8(__m128i v[8], Emit emit) {
    const __m128i zero = _mm_setzero_si128();
    transpose8(v);
    Wide out[8];
    t8<kLowCols>(v, out);
    for (int k = 0; k < 8; k++)
        v[k] = wrap16(round_shift<3>(out[k].lo, 4), kLowRows ? zero : round_shift<3>(out[k].hi, 4));
    transpose8(v);
    t8<kLowRows>(v, out);
    for (int y = 0; y < 8; y++) {
        const int bias = y < 4 ? 64 : 65;
        emit(y, _mm_packs_epi32(round_shift<7>(out[y].lo, bias), round_shift<7>(out[y].hi, bias)));
    }
}

// The form for the block's sparsity.
template <typename Emit>
inline __attribute__((always_inline)) void transform_8x8_sparse(__m128i v[8], Emit emit) {
    const __m128i lower = _mm_or_si128(_mm_or_si128(v[4], v[5]), _mm_or_si128(v[6], v[7]));
    const __m128i any = _mm_or_si128(_mm_or_si128(_mm_or_si128(v[0], v[1]), _mm_or_si128(v[2], v[3])), lower);
    const bool low_rows = int16x8::all_zero(lower);
    const bool low_cols = int16x8::all_zero(_mm_unpackhi_epi64(any, any));
    if (low_rows && low_cols)
        transform_8x8<true, true>(v, emit);
    else if (low_rows)
        transform_8x8<true, false>(v, emit);
    else if (low_cols)
        transform_8x8<false, true>(v, emit);
    else
        transform_8x8<false, false>(v, emit);
}

template <int width, int height>
void transform_add(uint8_t* dst, int stride, const int16_t* block) {
    __m128i v[8];
    first_pass<width, height>(block, v);
    Wide out[8];
    second_pass<height>(v, out);
    const __m128i zero = _mm_setzero_si128();
    for (int y = 0; y < height; y++, dst += stride) {
        const __m128i res = _mm_packs_epi32(out[y].lo, out[y].hi);
        if (width == 8) {
            add_row8(dst, res);
        } else {
            int32_t word;
            __builtin_memcpy(&word, dst, 4);
            const __m128i d = _mm_unpacklo_epi8(_mm_cvtsi32_si128(word), zero);
            const __m128i s = _mm_adds_epi16(d, res);
            word = _mm_cvtsi128_si32(_mm_packus_epi16(s, s));
            __builtin_memcpy(dst, &word, 4);
        }
    }
}

void dc_add(uint8_t* dst, int stride, int width, int height, int v) {
    const int m = v < 0 ? (v < -255 ? 255 : -v) : (v > 255 ? 255 : v);
    const __m128i k = _mm_set1_epi8(static_cast<char>(m));
    for (int y = 0; y < height; y++, dst += stride) {
        if (width == 8) {
            const __m128i d = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(dst));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), v < 0 ? _mm_subs_epu8(d, k) : _mm_adds_epu8(d, k));
        } else {
            int32_t word;
            __builtin_memcpy(&word, dst, 4);
            const __m128i d = _mm_cvtsi32_si128(word);
            word = _mm_cvtsi128_si32(v < 0 ? _mm_subs_epu8(d, k) : _mm_adds_epu8(d, k));
            __builtin_memcpy(dst, &word, 4);
        }
    }
}

}  // namespace

void vc1_inv_transform_8x8_sse2(int16_t* block) {
    __m128i v[8];
    for (int y = 0; y < 8; y++) v[y] = int16x8::load_row(block + 8 * y);
    if (int16x8::dc_only(v)) {
        const int mid = static_cast<int16_t>((12 * block[0] + 4) >> 3);
        const __m128i top = _mm_set1_epi16(static_cast<int16_t>((12 * mid + 64) >> 7));
        const __m128i bottom = _mm_set1_epi16(static_cast<int16_t>((12 * mid + 65) >> 7));
        for (int y = 0; y < 8; y++) int16x8::store_row(block + 8 * y, y < 4 ? top : bottom);
        return;
    }
    transform_8x8_sparse(v, [block](int y, __m128i row) { int16x8::store_row(block + 8 * y, row); });
}

// The in-place result added to the picture: a lone DC is rare here (the
// caller takes the DC-only slot for it).
void vc1_inv_transform_8x8_add_sse2(uint8_t* dst, int stride, int16_t* block) {
    __m128i v[8];
    for (int y = 0; y < 8; y++) v[y] = int16x8::load_row(block + 8 * y);
    transform_8x8_sparse(v, [dst, stride](int y, __m128i row) { add_row8(dst + y * stride, row); });
}

// The in-place result plus 128, saturated into the picture (intra blocks).
void vc1_inv_transform_8x8_store_signed_sse2(uint8_t* dst, int stride, int16_t* block) {
    __m128i v[8];
    for (int y = 0; y < 8; y++) v[y] = int16x8::load_row(block + 8 * y);
    // A lone DC is common: AC prediction that brought nothing.
    if (int16x8::dc_only(v)) {
        int16x8::store_signed_dc(dst, stride, block[0]);
        return;
    }
    const __m128i offset = _mm_set1_epi16(128);
    transform_8x8_sparse(v, [dst, stride, offset](int y, __m128i row) {
        // At most 23040 + 128: no wrap.
        const __m128i w = _mm_add_epi16(row, offset);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + y * stride), _mm_packus_epi16(w, w));
    });
}

void vc1_inv_transform_8x4_add_sse2(uint8_t* dst, int stride, int16_t* block) { transform_add<8, 4>(dst, stride, block); }
void vc1_inv_transform_4x8_add_sse2(uint8_t* dst, int stride, int16_t* block) { transform_add<4, 8>(dst, stride, block); }
void vc1_inv_transform_4x4_add_sse2(uint8_t* dst, int stride, int16_t* block) { transform_add<4, 4>(dst, stride, block); }

void vc1_inv_transform_8x8_dc_add_sse2(uint8_t* dst, int stride, int16_t* block) {
    const int x = (3 * block[0] + 1) >> 1;
    dc_add(dst, stride, 8, 8, (3 * x + 16) >> 5);
}
void vc1_inv_transform_8x4_dc_add_sse2(uint8_t* dst, int stride, int16_t* block) {
    const int x = (3 * block[0] + 1) >> 1;
    dc_add(dst, stride, 8, 4, (17 * x + 64) >> 7);
}
void vc1_inv_transform_4x8_dc_add_sse2(uint8_t* dst, int stride, int16_t* block) {
    const int x = (17 * block[0] + 4) >> 3;
    dc_add(dst, stride, 4, 8, (12 * x + 64) >> 7);
}
void vc1_inv_transform_4x4_dc_add_sse2(uint8_t* dst, int stride, int16_t* block) {
    const int x = (17 * block[0] + 4) >> 3;
    dc_add(dst, stride, 4, 4, (17 * x + 64) >> 7);
}

#endif
