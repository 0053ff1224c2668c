// SSE2 forms of the VC-1 quarter-sample prediction of 8x8 blocks. Rows are
// widened to eight 16-bit lanes: a single four-tap pass stays within 16 bits
// (at most 71 * 255), so it is exact in mullo/add; the horizontal pass over
// the 16-bit intermediate of the two-pass form needs 32-bit sums (pmaddwd;
// shared with the SSSE3 forms in mc_qpel_two_pass.h).
// Loads never reach past what the plain forms read.
#if defined(__SSE2__)

#include "dsp/x86/mc_qpel_sse2.h"

#include <emmintrin.h>

#include <cstddef>

#include "dsp/mc_cubic_taps.h"
#include "dsp/x86/mc_qpel_two_pass.h"

namespace {

using mc_qpel_x86::loadl;
using mc_qpel_x86::store8;

// Reads exactly eight bytes. Interleaving with zero gives non-negative 16-bit lanes, so the signed
// products and differences taken later start from the true sample values.
inline __m128i load8_u16(const uint8_t* p) {
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
}

// Four-tap sum t0*a + t1*b + t2*c + t3*d per lane, not yet rounded or shifted. The outer products
// are formed with the negated taps and subtracted, which equals adding them with t0 and t3. For
// mode 2, which is 9 * (b + c) - (a + d), b = c = 255 over a = d = 0 gives 4590, and the reverse
// gives -510, so callers have to treat the result as signed.
template <int mode>
inline __m128i tap4_u16(__m128i a, __m128i b, __m128i c, __m128i d) {
    using T = cubic::Taps<mode>;
    __m128i s = _mm_mullo_epi16(b, _mm_set1_epi16(T::t1));
    s = _mm_add_epi16(s, _mm_mullo_epi16(c, _mm_set1_epi16(T::t2)));
    s = _mm_sub_epi16(s, _mm_mullo_epi16(a, _mm_set1_epi16(-T::t0)));
    return _mm_sub_epi16(s, _mm_mullo_epi16(d, _mm_set1_epi16(-T::t3)));
}

// One-pass horizontal form: the four taps of output x are samples x - 1..x + 2, taken as four
// overlapping loads. Each row therefore reads columns -1..9, and the caller must have those
// readable around the block.
template <int mode>
void horfilter_clip(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int rnd) {
    constexpr int s = cubic::Taps<mode>::shift;
    // Half the divisor, less one when rnd is 1. The vertical pass takes rnd the other way round:
    // with s = 4 this is 8 for rnd 0 and 7 for rnd 1, there 7 and 8. A sum of 24 with rnd 0 thus
    // becomes 2 here and 1 there, so the two constants must not be merged.
    const __m128i r = _mm_set1_epi16(static_cast<int16_t>((1 << (s - 1)) - rnd));
    for (int y = 0; y < 8; y++, src += src_stride, dst += dst_stride) {
        const __m128i v = tap4_u16<mode>(load8_u16(src - 1), load8_u16(src), load8_u16(src + 1), load8_u16(src + 2));
        // The shift has to be arithmetic because the outer taps can pull the sum below zero; a
        // logical shift would turn such a lane into a large positive value.
        store8(dst, _mm_srai_epi16(_mm_add_epi16(v, r), s));
    }
}

// One-pass vertical form: a, b and c hold rows y - 1, y and y + 1, and each step loads only row y
// + 2 before the window slides down. Source rows -1..9 are read, each once.
template <int mode>
void verfilter_clip(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int rnd) {
    constexpr int s = cubic::Taps<mode>::shift;
    const __m128i r = _mm_set1_epi16(static_cast<int16_t>((1 << (s - 1)) - 1 + rnd));
    __m128i a = load8_u16(src - src_stride), b = load8_u16(src), c = load8_u16(src + src_stride);
    // From here src runs two rows ahead of the output row, since the three rows before it are
    // already loaded.
    src += 2 * src_stride;
    for (int y = 0; y < 8; y++, src += src_stride, dst += dst_stride) {
        const __m128i d = load8_u16(src);
        store8(dst, _mm_srai_epi16(_mm_add_epi16(tap4_u16<mode>(a, b, c, d), r), s));
        // The order matters: each row must be handed up before its own variable is overwritten.
        a = b;
        b = c;
        c = d;
    }
}

// Vertical pass into 16-bit rows of 16 lanes: lanes 0..10 are source columns
// -1..9 (two loads of eight columns, at -1 and at 2, overlapping).
template <int mode>
void verfilter_8to16(int16_t* tmp, const uint8_t* src, int src_stride, int shift, int rnd) {
    // Same rounding as the clipped vertical pass, but with the shift passed in by the caller; it
    // must be at least 1, or the shift count below goes negative.
    const __m128i r = _mm_set1_epi16(static_cast<int16_t>((1 << (shift - 1)) + rnd - 1));
    const __m128i sh = _mm_cvtsi32_si128(shift);
    const uint8_t* p = src - src_stride;
    // Suffix 0 is the window over columns -1..6 and suffix 1 the one over 2..9. Together they
    // cover the eleven columns that a four-tap horizontal pass over eight outputs needs, without
    // reading column 10.
    __m128i a0 = load8_u16(p - 1), a1 = load8_u16(p + 2);
    p += src_stride;
    __m128i b0 = load8_u16(p - 1), b1 = load8_u16(p + 2);
    p += src_stride;
    __m128i c0 = load8_u16(p - 1), c1 = load8_u16(p + 2);
    p += src_stride;
    for (int y = 0; y < 8; y++, p += src_stride, tmp += 16) {
        const __m128i d0 = load8_u16(p - 1), d1 = load8_u16(p + 2);
        const __m128i lo = _mm_sra_epi16(_mm_add_epi16(tap4_u16<mode>(a0, b0, c0, d0), r), sh);
        const __m128i hi = _mm_sra_epi16(_mm_add_epi16(tap4_u16<mode>(a1, b1, c1, d1), r), sh);
        // The halves overlap in lanes 3..7, where both hold the same columns and so equal values.
        // Lanes 11..15 of each row are left unwritten. The values stay signed 16-bit and are not
        // clipped to bytes, so the next pass still sees overshoot.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(tmp + 3), hi);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(tmp), lo);
        a0 = b0, a1 = b1, b0 = c0, b1 = c1, c0 = d0, c1 = d1;
    }
}

// Byte averages: pavgb rounds up; the round-down form is the complement's.
inline __m128i avg_down(__m128i a, __m128i b) {
    // Inverting both inputs and the result turns (a + b + 1) >> 1 into (a + b) >> 1. For 3 and 4
    // the inverted bytes are 252 and 251, their rounded average is 252, and inverting that gives
    // 3, where pavgb alone gives 4.
    const __m128i ones = _mm_set1_epi8(-1);
    return _mm_xor_si128(_mm_avg_epu8(_mm_xor_si128(a, ones), _mm_xor_si128(b, ones)), ones);
}

inline __m128i loadu(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// Passed as a type to cubic_qpel_8x8, so the passes are bound at compile time and no object is
// needed. The member names and parameter orders are the interface to that template and must change
// together with it.
struct Sse2Passes {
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
void mc_bicubic_qpel_8x8_sse2(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int rnd) {
    mc_qpel_x86::cubic_qpel_8x8<Sse2Passes, dx, dy>(dst, src, src_stride, dst_stride, rnd);
}

// Each output is the weighted sum of the sample, its right neighbour, the one below and the one
// diagonally below. For dx = 1, dy = 2 the weights are 6, 2, 6 and 2; samples 10, 20, 30 and 40
// sum to 360, which gives 23 with rnd 0 and 22 with rnd 1.
template <int dx, int dy>
void mc_bilinear_qpel_8x8_sse2(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int rnd) {
    constexpr int wa = (4 - dx) * (4 - dy), wb = dx * (4 - dy), wc = (4 - dx) * dy, wd = dx * dy;
    const __m128i r = _mm_set1_epi16(static_cast<int16_t>(8 - rnd));
    // Sum of weights is 16: every term and the sum stay within 16 bits.
    for (int y = 0; y < 8; y++, src += src_stride, dst += dst_stride) {
        __m128i v = _mm_add_epi16(_mm_mullo_epi16(load8_u16(src), _mm_set1_epi16(wa)), r);
        // A zero weight drops the load as well as the product: with dx = 0 the column right of the
        // block is not read, and with dy = 0 neither is the row below.
        if constexpr (wb != 0) v = _mm_add_epi16(v, _mm_mullo_epi16(load8_u16(src + 1), _mm_set1_epi16(wb)));
        if constexpr (wc != 0) v = _mm_add_epi16(v, _mm_mullo_epi16(load8_u16(src + src_stride), _mm_set1_epi16(wc)));
        if constexpr (wd != 0)
            v = _mm_add_epi16(v, _mm_mullo_epi16(load8_u16(src + src_stride + 1), _mm_set1_epi16(wd)));
        store8(dst, _mm_srli_epi16(v, 4));
    }
}

// A whole-sample copy has nothing to round, so rnd is unnamed; it keeps the signature equal to
// that of the interpolating 8x8 functions.
void mc_copy_8x8_sse2(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int /*rnd*/) {
    for (int y = 0; y < 8; y += 2, src += 2 * src_stride, dst += 2 * dst_stride) {
        // A prefetch does not fault, so the address may lie beyond the end of the picture row.
        _mm_prefetch(reinterpret_cast<const char*>(src + 64), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(src + src_stride + 64), _MM_HINT_T0);
        const __m128i a = loadl(src), b = loadl(src + src_stride);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), a);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + dst_stride), b);
    }
}

// Copies one block from each chroma plane in a single loop; both planes have to share the same
// source and destination strides.
void mc_copy_8x8_pair_sse2(uint8_t* dst_cb, uint8_t* dst_cr, const uint8_t* src_cb, const uint8_t* src_cr,
                           int src_stride, int dst_stride, int /*rnd*/) {
    const ptrdiff_t ss = src_stride, ds = dst_stride;
    for (int y = 0; y < 8; y++, src_cb += ss, src_cr += ss, dst_cb += ds, dst_cr += ds) {
        _mm_prefetch(reinterpret_cast<const char*>(src_cb + 64), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(src_cr + 64), _MM_HINT_T0);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst_cb), loadl(src_cb));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst_cr), loadl(src_cr));
    }
}

namespace {

// (a + b + c + d + 2 - rnd) >> 2 per byte from 16-bit sums.
inline __m128i avg4_8(const uint8_t* s, int stride, __m128i r) {
    // The sum is at most 4 * 255 + 2 = 1022, far inside 16 bits. Samples 1, 2, 3 and 4 give 3 with
    // r = 2 and 2 with r = 1.
    const __m128i sum = _mm_add_epi16(_mm_add_epi16(load8_u16(s), load8_u16(s + 1)),
                                      _mm_add_epi16(load8_u16(s + stride), load8_u16(s + stride + 1)));
    return _mm_srli_epi16(_mm_add_epi16(sum, r), 2);
}

// Samples x and x + 1 of a 16-sample row, added, as two vectors of eight
// 16-bit lanes.
inline void pair_sums16(const uint8_t* p, __m128i* lo, __m128i* hi) {
    // The second load starts at p + 1, so seventeen bytes of the row are read. Each lane is at
    // most 510.
    const __m128i zero = _mm_setzero_si128();
    const __m128i a = loadu(p), b = loadu(p + 1);
    *lo = _mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
    *hi = _mm_add_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));
}

// Square block of width 16 or 8. Bit 0 of mode selects the half position to the right and bit 1
// the one below; higher bits are ignored. Modes 1 and 3 read one extra column, modes 2 and 3 one
// extra row.
template <int width>
void put_halfpel(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int mode, int rnd) {
    auto load = [](const uint8_t* p) { return width == 16 ? loadu(p) : loadl(p); };
    auto store = [](uint8_t* p, __m128i v) {
        if (width == 16)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
        else
            _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
    };
    switch (mode & 3) {
        case 0:
            // Whole-block copies stream through the reference (skipped
            // macroblocks): ask for the lines of the blocks to the right early.
            for (int y = 0; y < width; y++, src += src_stride, dst += dst_stride) {
                _mm_prefetch(reinterpret_cast<const char*>(src + 64), _MM_HINT_T0);
                store(dst, load(src));
            }
            break;
        case 1:
        case 2: {
            // Both single-axis modes average a sample with one neighbour, so they differ only in
            // the distance to it.
            const int step = (mode & 3) == 1 ? 1 : src_stride;
            if (rnd)
                for (int y = 0; y < width; y++, src += src_stride, dst += dst_stride)
                    store(dst, avg_down(load(src), load(src + step)));
            else
                for (int y = 0; y < width; y++, src += src_stride, dst += dst_stride)
                    store(dst, _mm_avg_epu8(load(src), load(src + step)));
            break;
        }
        default: {
            const __m128i r = _mm_set1_epi16(static_cast<int16_t>(2 - rnd));
            if (width == 16) {
                // Each row's horizontal pair sums serve the next row too.
                __m128i above_lo, above_hi;
                // Primes the sums for row 0. The loop then moves src on first, so it reads row y +
                // 1 while writing row y, and rows 0..16 are each summed once.
                pair_sums16(src, &above_lo, &above_hi);
                for (int y = 0; y < 16; y++, dst += dst_stride) {
                    src += src_stride;
                    __m128i lo, hi;
                    pair_sums16(src, &lo, &hi);
                    const __m128i out_lo = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(above_lo, lo), r), 2);
                    const __m128i out_hi = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(above_hi, hi), r), 2);
                    store(dst, _mm_packus_epi16(out_lo, out_hi));
                    above_lo = lo, above_hi = hi;
                }
            } else {
                for (int y = 0; y < width; y++, src += src_stride, dst += dst_stride) {
                    const __m128i lo = avg4_8(src, src_stride, r);
                    // The vector is packed with itself because only its low eight bytes are
                    // stored.
                    store(dst, _mm_packus_epi16(lo, lo));
                }
            }
            break;
        }
    }
}

// Blends tmp into the prediction already in dst, so dst must be filled first. Rows of tmp lie
// width bytes apart with no padding. Halves round up whatever the picture's rounding, as there is
// no rnd here: 10 and 13 give 12.
template <int width>
void average(uint8_t* dst, const uint8_t* tmp, int dst_stride) {
    for (int y = 0; y < width; y++, dst += dst_stride, tmp += width) {
        if (width == 16)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_avg_epu8(loadu(dst), loadu(tmp)));
        else
            _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), _mm_avg_epu8(loadl(dst), loadl(tmp)));
    }
}

}  // namespace

void mc_put_halfpel_16x16_sse2(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int mode, int rnd) {
    put_halfpel<16>(dst, src, src_stride, dst_stride, mode, rnd);
}

// Unlike the 16x16 entry, the source comes first in the parameter list. Only the low bits of mx
// and my count: 3 and 2 select mode 1. The whole-sample offset must already be in src.
void mc_put_halfpel_8x8_sse2(const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride, int mx, int my,
                             int rnd) {
    put_halfpel<8>(dst, src, src_stride, dst_stride, (mx & 1) + 2 * (my & 1), rnd);
}

void mc_average_16x16_sse2(uint8_t* dst, const uint8_t* tmp, int dst_stride) { average<16>(dst, tmp, dst_stride); }
void mc_average_8x8_sse2(uint8_t* dst, const uint8_t* tmp, int dst_stride) { average<8>(dst, tmp, dst_stride); }

// The template bodies live in this source file, so other translation units can link only to the
// positions instantiated here; a new position has to be in the list the macro is applied to.
#define MC_QPEL_SSE2_INSTANCE(dx, dy)                                                               \
    template void mc_bicubic_qpel_8x8_sse2<dx, dy>(uint8_t*, const uint8_t*, int, int, int); \
    template void mc_bilinear_qpel_8x8_sse2<dx, dy>(uint8_t*, const uint8_t*, int, int, int);
MC_QPEL_POSITIONS(MC_QPEL_SSE2_INSTANCE)
#undef MC_QPEL_SSE2_INSTANCE

#endif
