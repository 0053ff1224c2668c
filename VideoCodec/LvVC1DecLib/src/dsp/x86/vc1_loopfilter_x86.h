// The VC-1 loop filter and overlap smoothing in 128-bit vectors, shared by
// the SSE2 form and its AVX2 build (three-operand encoding, pabsw, pextrw
// to memory). Internal to each including file (static): the AVX2 file
// compiles its copy for AVX2, which must not stand in for the SSE2 one.
//
// Eight lines per vector in 16-bit lanes (every intermediate fits), the
// third line of each group of four deciding for its group through a lane
// broadcast. Vertical edges are transposed in and only the two samples
// beside the edge are written back. Where SSSE3 is there (the AVX2 build)
// the lanes hold sample pairs, which pmaddubsw weighs and widens at once.
#pragma once

#if defined(__x86_64__) || defined(__i386__)

#include <emmintrin.h>
#if defined(__SSSE3__)
#include <tmmintrin.h>
#endif

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vc1_lf_x86 {

static inline __m128i abs16(__m128i v) {
#if defined(__SSSE3__)
    return _mm_abs_epi16(v);
#else
    const __m128i s = _mm_srai_epi16(v, 15);
    return _mm_sub_epi16(_mm_xor_si128(v, s), s);
#endif
}

// (2 * (a - d) - 5 * (b - c) + 4) >> 3
static inline __m128i activity(__m128i a, __m128i b, __m128i c, __m128i d) {
    const __m128i ad = _mm_sub_epi16(a, d), bc = _mm_sub_epi16(b, c);
    const __m128i v = _mm_sub_epi16(_mm_add_epi16(ad, ad), _mm_add_epi16(_mm_slli_epi16(bc, 2), bc));
    return _mm_srai_epi16(_mm_add_epi16(v, _mm_set1_epi16(4)), 3);
}

// The filter's vector constants, read from memory through a pointer the
// compiler cannot see through: it otherwise builds each one in three
// instructions a call (an immediate broadcast).
struct alignas(16) Constants {
    int16_t low_bytes[8], five_eighths[8], round_div8[8];
};
static constexpr Constants kConstants = {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
                                         {-24576, -24576, -24576, -24576, -24576, -24576, -24576, -24576},  // 5 * 8192
                                         {4096, 4096, 4096, 4096, 4096, 4096, 4096, 4096}};
static inline const Constants* constants() {
    const Constants* k = &kConstants;
    asm("" : "+r"(k));
    return k;
}
static inline __m128i splat(const int16_t (&v)[8]) { return _mm_load_si128(reinterpret_cast<const __m128i*>(v)); }

// What decides a line: a0 (signed), |a0|, min(|a1|, |a2|), and the two
// samples beside the edge (16-bit, one lane per line).
struct Measures {
    __m128i a0, a0_abs, a12, p3, p4;
};

// The new samples beside the edge, in m.p3 and m.p4. No branch on whether
// any line changes: which edges of a picture do is close to random, and
// the stores of unchanged samples cost less than the mispredictions.
static inline __attribute__((always_inline)) void filter_lines(Measures& m, __m128i pq, const Constants* k) {
    const __m128i diff = _mm_sub_epi16(m.p3, m.p4);
    const __m128i clip = _mm_srai_epi16(abs16(diff), 1);
    // Passes: |a0| < pquant, a1 or a2 below |a0|, clip != 0.
    __m128i pass = _mm_and_si128(_mm_cmpgt_epi16(pq, m.a0_abs), _mm_cmpgt_epi16(m.a0_abs, m.a12));
    pass = _mm_andnot_si128(_mm_cmpeq_epi16(clip, _mm_setzero_si128()), pass);
    // The third line of each group of four decides for the group.
#if defined(__SSSE3__)
    const __m128i group = _mm_shuffle_epi8(pass, _mm_setr_epi8(4, 5, 4, 5, 4, 5, 4, 5, 12, 13, 12, 13, 12, 13, 12, 13));
#else
    const __m128i group = _mm_shufflehi_epi16(_mm_shufflelo_epi16(pass, 0xAA), 0xAA);
#endif
    // A passing line has min(a1, a2) < |a0|, so d = 5 * (min - |a0|) < 0:
    // the correction applies where a0 and diff differ in sign.
    const __m128i apply = _mm_and_si128(_mm_srai_epi16(_mm_xor_si128(m.a0, diff), 15), _mm_and_si128(pass, group));
    // |d| >> 3 = (5 * (|a0| - min)) >> 3, as a high multiply by 5 * 8192.
    __m128i c = _mm_min_epi16(_mm_mulhi_epu16(_mm_sub_epi16(m.a0_abs, m.a12), splat(k->five_eighths)), clip);
#if defined(__SSSE3__)
    c = _mm_sign_epi16(c, diff);
#else
    const __m128i neg = _mm_srai_epi16(diff, 15);
    c = _mm_sub_epi16(_mm_xor_si128(c, neg), neg);
#endif
    c = _mm_and_si128(c, apply);
    // Both stay between the old p3 and p4: no saturation.
    m.p3 = _mm_sub_epi16(m.p3, c);
    m.p4 = _mm_add_epi16(m.p4, c);
}

#if defined(__SSSE3__)

// From the sample pairs (k, k + 1) of each line as the bytes of its 16-bit
// lane (wk for k = 0, 2, 4, 6): pmaddubsw forms 2 * x - 5 * y and
// 5 * x - 2 * y of a pair, two of them an activity; pmulhrsw by 4096 is
// (v + 4) >> 3.
static inline __attribute__((always_inline)) Measures measure(__m128i w01, __m128i w23, __m128i w45, __m128i w67,
                                                               const Constants* k) {
    const __m128i k25 = _mm_set1_epi16(static_cast<int16_t>(0xFB02));  // bytes 2, -5
    const __m128i k52 = _mm_set1_epi16(static_cast<int16_t>(0xFE05));  // bytes 5, -2
    const __m128i round = splat(k->round_div8);
    auto act = [&](__m128i x, __m128i y) {
        return _mm_mulhrs_epi16(_mm_add_epi16(_mm_maddubs_epi16(x, k25), _mm_maddubs_epi16(y, k52)), round);
    };
    Measures m;
    m.a0 = act(w23, w45);
    m.a0_abs = _mm_abs_epi16(m.a0);
    m.a12 = _mm_min_epi16(_mm_abs_epi16(act(w01, w23)), _mm_abs_epi16(act(w45, w67)));
    m.p3 = _mm_srli_epi16(w23, 8);
    m.p4 = _mm_and_si128(w45, splat(k->low_bytes));
    return m;
}

#else

// From p[k], sample k - 4 of each line (16-bit).
static inline Measures measure(const __m128i p[8]) {
    Measures m;
    m.a0 = activity(p[2], p[3], p[4], p[5]);
    m.a0_abs = abs16(m.a0);
    m.a12 = _mm_min_epi16(abs16(activity(p[0], p[1], p[2], p[3])), abs16(activity(p[4], p[5], p[6], p[7])));
    m.p3 = p[3];
    m.p4 = p[4];
    return m;
}

#endif

static inline __m128i load_bytes(const uint8_t* s, int n) {
    if (n == 8) return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s));
    int32_t w;
    std::memcpy(&w, s, 4);
    return _mm_cvtsi32_si128(w);
}

static inline __m128i load_u16(const uint8_t* s, int n) { return _mm_unpacklo_epi8(load_bytes(s, n), _mm_setzero_si128()); }

// n (4 or 8) columns of the edge between row -1 and row 0.
template <int n>
static inline __attribute__((always_inline)) void horz(uint8_t* src, ptrdiff_t stride, __m128i pq) {
    uint8_t* above = src - 4 * stride;
    ptrdiff_t stride3 = 3 * stride;
    // Held in registers: every row is then one addressing form away.
    asm("" : "+r"(above), "+r"(stride3));
    const Constants* k = constants();
#if defined(__SSSE3__)
    auto pairs = [](const uint8_t* a, const uint8_t* b) { return _mm_unpacklo_epi8(load_bytes(a, n), load_bytes(b, n)); };
    Measures m = measure(pairs(above, above + stride), pairs(above + 2 * stride, above + stride3),
                         pairs(src, src + stride), pairs(src + 2 * stride, src + stride3), k);
#else
    const __m128i p[8] = {load_u16(above, n),           load_u16(above + stride, n), load_u16(above + 2 * stride, n),
                          load_u16(above + stride3, n), load_u16(src, n),            load_u16(src + stride, n),
                          load_u16(src + 2 * stride, n), load_u16(src + stride3, n)};
    Measures m = measure(p);
#endif
    filter_lines(m, pq, k);
    const __m128i out = _mm_packus_epi16(m.p3, m.p4);
    if (n == 8) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(above + stride3), out);
        _mm_storeh_pi(reinterpret_cast<__m64*>(src), _mm_castsi128_ps(out));
    } else {
        int32_t a = _mm_cvtsi128_si32(out), b = _mm_cvtsi128_si32(_mm_srli_si128(out, 8));
        std::memcpy(src - stride, &a, 4);
        std::memcpy(src, &b, 4);
    }
}

// Row `lane`'s two new samples.
template <int lane>
static inline void store_pair(uint8_t* p, __m128i pairs) {
    const uint16_t v = static_cast<uint16_t>(_mm_extract_epi16(pairs, lane));
    std::memcpy(p, &v, 2);
}

// Columns -4..3 of a row.
static inline __m128i load_across(const uint8_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p - 4)); }

// n (4 or 8) rows of the edge between column -1 and column 0.
template <int n>
static inline __attribute__((always_inline)) void vert(uint8_t* src, ptrdiff_t stride, __m128i pq) {
    const ptrdiff_t stride3 = 3 * stride;
    uint8_t* low = src + 4 * stride;
    const Constants* k = constants();
#if defined(__SSSE3__)
    // Each row's columns -4..3 are its pairs (k, k + 1) already: a 16-bit
    // transposition of the rows' four pairs gives one pair a vector. With
    // four rows lanes 4..7 hold other pairs and are not used.
    auto rows2 = [](const uint8_t* a, const uint8_t* b) {
        const __m128 lo = _mm_castsi128_ps(load_across(a));
        return _mm_castps_si128(_mm_loadh_pi(lo, reinterpret_cast<const __m64*>(b - 4)));
    };
    const __m128i q01 = rows2(src, src + stride), q23 = rows2(src + 2 * stride, src + stride3);
    const __m128i s0 = _mm_unpacklo_epi16(q01, q23), s1 = _mm_unpackhi_epi16(q01, q23);
    const __m128i t0 = _mm_unpacklo_epi16(s0, s1), t1 = _mm_unpackhi_epi16(s0, s1);  // pairs 0, 1 and 2, 3 of rows 0..3
    Measures m;
    if (n == 8) {
        const __m128i q45 = rows2(low, low + stride), q67 = rows2(low + 2 * stride, low + stride3);
        const __m128i s2 = _mm_unpacklo_epi16(q45, q67), s3 = _mm_unpackhi_epi16(q45, q67);
        const __m128i t2 = _mm_unpacklo_epi16(s2, s3), t3 = _mm_unpackhi_epi16(s2, s3);
        m = measure(_mm_unpacklo_epi64(t0, t2), _mm_unpackhi_epi64(t0, t2), _mm_unpacklo_epi64(t1, t3),
                    _mm_unpackhi_epi64(t1, t3), k);
    } else {
        m = measure(t0, _mm_unpackhi_epi64(t0, t0), t1, _mm_unpackhi_epi64(t1, t1), k);
    }
    filter_lines(m, pq, k);
    // Row y's pair is 16-bit lane y.
    const __m128i pairs = _mm_or_si128(m.p3, _mm_slli_epi16(m.p4, 8));
#else
    // Columns -4..3 of each row, transposed so that p[k] is column k - 4.
    const __m128i zero = _mm_setzero_si128();
    const __m128i r0 = load_across(src), r1 = load_across(src + stride);
    const __m128i r2 = load_across(src + 2 * stride), r3 = load_across(src + stride3);
    const __m128i r4 = n == 8 ? load_across(low) : zero, r5 = n == 8 ? load_across(low + stride) : zero;
    const __m128i r6 = n == 8 ? load_across(low + 2 * stride) : zero, r7 = n == 8 ? load_across(low + stride3) : zero;
    const __m128i a0 = _mm_unpacklo_epi8(r0, r1), a1 = _mm_unpacklo_epi8(r2, r3);
    const __m128i a2 = _mm_unpacklo_epi8(r4, r5), a3 = _mm_unpacklo_epi8(r6, r7);
    const __m128i b0 = _mm_unpacklo_epi16(a0, a1), b1 = _mm_unpackhi_epi16(a0, a1);
    const __m128i b2 = _mm_unpacklo_epi16(a2, a3), b3 = _mm_unpackhi_epi16(a2, a3);
    // c0: columns -4, -3 (bytes 0..7 column -4 of rows 0..7), c1: -2, -1, c2: 0, 1, c3: 2, 3
    const __m128i c0 = _mm_unpacklo_epi32(b0, b2), c1 = _mm_unpackhi_epi32(b0, b2);
    const __m128i c2 = _mm_unpacklo_epi32(b1, b3), c3 = _mm_unpackhi_epi32(b1, b3);
    const __m128i p[8] = {_mm_unpacklo_epi8(c0, zero), _mm_unpackhi_epi8(c0, zero), _mm_unpacklo_epi8(c1, zero),
                          _mm_unpackhi_epi8(c1, zero), _mm_unpacklo_epi8(c2, zero), _mm_unpackhi_epi8(c2, zero),
                          _mm_unpacklo_epi8(c3, zero), _mm_unpackhi_epi8(c3, zero)};
    Measures m = measure(p);
    filter_lines(m, pq, k);
    // Interleave the two new columns: row y's pair is 16-bit lane y.
    const __m128i pairs = _mm_unpacklo_epi8(_mm_packus_epi16(m.p3, m.p3), _mm_packus_epi16(m.p4, m.p4));
#endif
    store_pair<0>(src - 1, pairs);
    store_pair<1>(src + stride - 1, pairs);
    store_pair<2>(src + 2 * stride - 1, pairs);
    store_pair<3>(src + stride3 - 1, pairs);
    if (n == 4) return;
    store_pair<4>(low - 1, pairs);
    store_pair<5>(low + stride - 1, pairs);
    store_pair<6>(low + 2 * stride - 1, pairs);
    store_pair<7>(low + stride3 - 1, pairs);
}

// Edges longer than a block, out of line: the block edges that nearly all
// calls filter then need no saved registers.
static __attribute__((noinline)) void horz_edges(uint8_t* src, int stride, int len, __m128i pq) {
    for (; len >= 8; len -= 8, src += 8) horz<8>(src, stride, pq);
    if (len) horz<4>(src, stride, pq);
}

static __attribute__((noinline)) void vert_edges(uint8_t* src, int stride, int len, __m128i pq) {
    const ptrdiff_t s = stride;
    for (; len >= 8; len -= 8, src += 8 * s) vert<8>(src, s, pq);
    if (len) vert<4>(src, s, pq);
}

static inline void loop_filter_horz(uint8_t* src, int stride, int len, int pquant) {
    const __m128i pq = _mm_set1_epi16(static_cast<int16_t>(pquant));
    if (len == 8) return horz<8>(src, stride, pq);
    if (len == 4) return horz<4>(src, stride, pq);
    horz_edges(src, stride, len, pq);
}

static inline void loop_filter_vert(uint8_t* src, int stride, int len, int pquant) {
    const __m128i pq = _mm_set1_epi16(static_cast<int16_t>(pquant));
    if (len == 8) return vert<8>(src, stride, pq);
    if (len == 4) return vert<4>(src, stride, pq);
    vert_edges(src, stride, len, pq);
}

// Overlap smoothing of eight lines across an edge, samples a, b | c, d; the
// rounding alternates 1, 0, 1, 0 along the edge. The outer samples wrap to
// 8 bits as the plain form's do, the inner ones saturate.
static inline void overlap8(__m128i& a, __m128i& b, __m128i& c, __m128i& d) {
    const __m128i r = _mm_set_epi16(0, 1, 0, 1, 0, 1, 0, 1);
    const __m128i ad = _mm_sub_epi16(a, d);
    const __m128i d1 = _mm_srai_epi16(_mm_add_epi16(_mm_add_epi16(ad, _mm_set1_epi16(3)), r), 3);
    const __m128i d2 = _mm_srai_epi16(
        _mm_sub_epi16(_mm_add_epi16(_mm_add_epi16(ad, _mm_sub_epi16(b, c)), _mm_set1_epi16(4)), r), 3);
    const __m128i low = _mm_set1_epi16(0xFF);
    a = _mm_and_si128(_mm_sub_epi16(a, d1), low);
    b = _mm_sub_epi16(b, d2);
    c = _mm_add_epi16(c, d2);
    d = _mm_and_si128(_mm_add_epi16(d, d1), low);
}

static inline void overlap_horz(uint8_t* src, int stride) {
    __m128i a = load_u16(src - 2 * stride, 8), b = load_u16(src - stride, 8);
    __m128i c = load_u16(src, 8), d = load_u16(src + stride, 8);
    overlap8(a, b, c, d);
    const __m128i ab = _mm_packus_epi16(a, b), cd = _mm_packus_epi16(c, d);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(src - 2 * stride), ab);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(src - stride), _mm_srli_si128(ab, 8));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(src), cd);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(src + stride), _mm_srli_si128(cd, 8));
}

static inline void overlap_vert(uint8_t* src, int stride) {
    __m128i r[8];
    for (int y = 0; y < 8; y++) {
        int32_t w;
        std::memcpy(&w, src + y * stride - 2, 4);
        r[y] = _mm_cvtsi32_si128(w);
    }
    const __m128i x01 = _mm_unpacklo_epi8(r[0], r[1]), x23 = _mm_unpacklo_epi8(r[2], r[3]);
    const __m128i x45 = _mm_unpacklo_epi8(r[4], r[5]), x67 = _mm_unpacklo_epi8(r[6], r[7]);
    const __m128i y0 = _mm_unpacklo_epi16(x01, x23), y1 = _mm_unpacklo_epi16(x45, x67);
    const __m128i z0 = _mm_unpacklo_epi32(y0, y1), z1 = _mm_unpackhi_epi32(y0, y1);  // columns 0,1 and 2,3
    const __m128i zero = _mm_setzero_si128();
    __m128i a = _mm_unpacklo_epi8(z0, zero), b = _mm_unpackhi_epi8(z0, zero);
    __m128i c = _mm_unpacklo_epi8(z1, zero), d = _mm_unpackhi_epi8(z1, zero);
    overlap8(a, b, c, d);
    const __m128i p0 = _mm_packus_epi16(a, b), p1 = _mm_packus_epi16(c, d);
    const __m128i u0 = _mm_unpacklo_epi8(p0, p1), u1 = _mm_unpackhi_epi8(p0, p1);
    __m128i rows = _mm_unpacklo_epi8(u0, u1);  // rows 0..3, four bytes each
    for (int y = 0; y < 8; y++) {
        if (y == 4) rows = _mm_unpackhi_epi8(u0, u1);
        const int32_t w = _mm_cvtsi128_si32(rows);
        std::memcpy(src + y * stride - 2, &w, 4);
        rows = _mm_srli_si128(rows, 4);
    }
}

}  // namespace vc1_lf_x86

#endif
