// NEON forms of the quarter-sample kernels (ARMv7 build).
//
// Four-tap: every load reads exactly the samples of the plain form: columns
// -1..9 and rows -1..10 at most, so the caller's margins are the same.
#include "dsp/arm/mc_qpel_neon.h"

#if defined(__ARM_NEON)
#include <arm_neon.h>

#include "dsp/mc_cubic_taps.h"

namespace {

// The four taps over 8 samples. The sum is formed modulo 2^16 and is exact
// once read as int16: it lies within -7 * 255 .. 71 * 255.
template <int mode>
inline int16x8_t taps_u8(uint8x8_t s0, uint8x8_t s1, uint8x8_t s2, uint8x8_t s3) {
    using T = cubic::Taps<mode>;
    uint16x8_t acc = vmull_u8(s1, vdup_n_u8(T::t1));
    acc = vmlal_u8(acc, s2, vdup_n_u8(T::t2));
    // The outer taps are negative, so their magnitudes are subtracted: the unsigned widening
    // multiply cannot take a negative factor.
    acc = vmlsl_u8(acc, s0, vdup_n_u8(-T::t0));
    acc = vmlsl_u8(acc, s3, vdup_n_u8(-T::t3));
    return vreinterpretq_s16_u16(acc);
}

// Second-pass taps over four lanes. The inputs are unclipped first-pass results and may be
// negative, so this form is signed and widens to 32 bits. The sum starts from bias, which leaves
// the caller only the shift.
template <int mode>
inline int32x4_t taps_s16(int16x4_t t0, int16x4_t t1, int16x4_t t2, int16x4_t t3, int32x4_t bias) {
    using T = cubic::Taps<mode>;
    int32x4_t acc = vmlal_n_s16(bias, t0, T::t0);
    acc = vmlal_n_s16(acc, t1, T::t1);
    acc = vmlal_n_s16(acc, t2, T::t2);
    return vmlal_n_s16(acc, t3, T::t3);
}

template <int mode>
void horfilter_clip_neon(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int rnd) {
    constexpr int s = cubic::Taps<mode>::shift;
    // rnd lowers the bias here but raises it in verfilter_clip_neon: for a shift of 4, rnd 0 and 1
    // give 8 and 7 here, 7 and 8 there. The two must not be unified.
    const int16x8_t r = vdupq_n_s16(static_cast<int16_t>((1 << (s - 1)) - rnd));
    for (int y = 0; y < 8; y++, src += src_stride, dst += dst_stride) {
        int16x8_t v = taps_u8<mode>(vld1_u8(src - 1), vld1_u8(src), vld1_u8(src + 1), vld1_u8(src + 2));
        // The negative taps can push a result below 0 or above 255; the unsigned saturating narrow
        // clamps both ends.
        vst1_u8(dst, vqmovun_s16(vshrq_n_s16(vaddq_s16(v, r), s)));
    }
}

template <int mode>
void verfilter_clip_neon(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int rnd) {
    constexpr int s = cubic::Taps<mode>::shift;
    const int16x8_t r = vdupq_n_s16(static_cast<int16_t>((1 << (s - 1)) - 1 + rnd));
    // Three rows are loaded ahead, so each output row needs one new load, the row two below it;
    // the window then slides down by one.
    uint8x8_t r0 = vld1_u8(src - src_stride), r1 = vld1_u8(src), r2 = vld1_u8(src + src_stride);
    src += 2 * src_stride;
    for (int y = 0; y < 8; y++, src += src_stride, dst += dst_stride) {
        const uint8x8_t r3 = vld1_u8(src);
        int16x8_t v = taps_u8<mode>(r0, r1, r2, r3);
        vst1_u8(dst, vqmovun_s16(vshrq_n_s16(vaddq_s16(v, r), s)));
        r0 = r1;
        r1 = r2;
        r2 = r3;
    }
}

// Both passes row by row: the vertical results for columns -1..6 and 2..9
// stay in registers and are realigned for the horizontal taps.
template <int dx, int dy>
void two_pass_neon(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int rnd) {
    // The first-pass shift depends on both dx and dy, while the second pass always shifts by 7.
    constexpr int shift = cubic::two_pass_shift(dx, dy);
    // The two biases move in opposite directions with rnd, as in the one-pass filters: it adds one
    // to the vertical bias and takes one from the horizontal bias of 64.
    const int16x8_t rv = vdupq_n_s16(static_cast<int16_t>((1 << (shift - 1)) + rnd - 1));
    const int32x4_t rh = vdupq_n_s32(64 - rnd);
    const uint8_t* a = src - 1;  // columns -1..6
    const uint8_t* c = src + 2;  // columns 2..9
    // Eight outputs need eleven columns, more than one 8-byte load covers, so two overlapping
    // three-row windows are kept, one from a and one from c.
    uint8x8_t a0 = vld1_u8(a - src_stride), a1 = vld1_u8(a), a2 = vld1_u8(a + src_stride);
    uint8x8_t c0 = vld1_u8(c - src_stride), c1 = vld1_u8(c), c2 = vld1_u8(c + src_stride);
    a += 2 * src_stride;
    c += 2 * src_stride;
    for (int y = 0; y < 8; y++, a += src_stride, c += src_stride, dst += dst_stride) {
        const uint8x8_t a3 = vld1_u8(a), c3 = vld1_u8(c);
        const int16x8_t ta = vshrq_n_s16(vaddq_s16(taps_u8<dy>(a0, a1, a2, a3), rv), shift);
        const int16x8_t tc = vshrq_n_s16(vaddq_s16(taps_u8<dy>(c0, c1, c2, c3), rv), shift);
        // tail = columns 7, 8, 9 first, so that the shifted windows of ta
        // can be completed from it.
        const int16x8_t tail = vextq_s16(tc, tc, 5);
        const int16x8_t t1 = vextq_s16(ta, tail, 1);  // columns 0..7
        const int16x8_t t2 = vextq_s16(ta, tail, 2);  // columns 1..8
        // Lane x of ta, t1, t2 and tc holds columns x - 1, x, x + 1 and x + 2, the four tap inputs
        // of output x. tc already starts at column 2 and needs no realignment.
        const int32x4_t lo = taps_s16<dx>(vget_low_s16(ta), vget_low_s16(t1), vget_low_s16(t2), vget_low_s16(tc), rh);
        const int32x4_t hi =
            taps_s16<dx>(vget_high_s16(ta), vget_high_s16(t1), vget_high_s16(t2), vget_high_s16(tc), rh);
        // Both narrowing steps saturate, so a value beyond 16 bits still ends at 0 or 255 instead
        // of wrapping.
        const int16x8_t out = vcombine_s16(vqshrn_n_s32(lo, 7), vqshrn_n_s32(hi, 7));
        vst1_u8(dst, vqmovun_s16(out));
        a0 = a1;
        a1 = a2;
        a2 = a3;
        c0 = c1;
        c1 = c2;
        c2 = c3;
    }
}

}  // namespace

// The position is resolved at compile time: a zero fraction in one direction leaves a single
// clipped pass, and mode 0 is never handed to a filter. Position (0, 0) is rejected by the
// assertion.
template <int dx, int dy>
void mc_bicubic_qpel_8x8_neon(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int rnd) {
    static_assert(dx >= 0 && dx <= 3 && dy >= 0 && dy <= 3 && dx + dy > 0);
    if constexpr (dy == 0)
        horfilter_clip_neon<dx>(dst, src, src_stride, dst_stride, rnd);
    else if constexpr (dx == 0)
        verfilter_clip_neon<dy>(dst, src, src_stride, dst_stride, rnd);
    else
        two_pass_neon<dx, dy>(dst, src, src_stride, dst_stride, rnd);
}

// The header only declares the template, so the positions used by other source files have to be
// instantiated here or they would not link.
#define MC_BICUBIC_NEON_INSTANCE(dx, dy) \
    template void mc_bicubic_qpel_8x8_neon<dx, dy>(uint8_t*, const uint8_t*, int, int, int);
MC_QPEL_POSITIONS(MC_BICUBIC_NEON_INSTANCE)
#undef MC_BICUBIC_NEON_INSTANCE

// Bilinear.
template <int dx, int dy>
void mc_bilinear_qpel_8x8_neon(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int rnd) {
    static_assert(dx >= 0 && dx <= 3 && dy >= 0 && dy <= 3 && dx + dy > 0);
    // The half positions give the same result as the weighted form below. With weights 8 and 8,
    // (8a + 8b + 8) >> 4 equals (a + b + 1) >> 1, and a bias of 7 gives (a + b) >> 1.
    if constexpr ((dx == 2 && dy == 0) || (dx == 0 && dy == 2)) {
        // Halving adds: rounding for rnd 0, truncating for rnd 1.
        const int step = dx ? 1 : src_stride;
        for (int y = 0; y < 8; y++, src += src_stride, dst += dst_stride) {
            const uint8x8_t a = vld1_u8(src), b = vld1_u8(src + step);
            vst1_u8(dst, rnd ? vhadd_u8(a, b) : vrhadd_u8(a, b));
        }
    } else if constexpr (dx == 2 && dy == 2) {
        const uint16x8_t r = vdupq_n_u16(static_cast<uint16_t>(2 - rnd));
        // The lower row of one output is the upper row of the next, so a and b carry over and src
        // advances before the load inside the loop.
        uint8x8_t a = vld1_u8(src), b = vld1_u8(src + 1);
        for (int y = 0; y < 8; y++, dst += dst_stride) {
            src += src_stride;
            const uint8x8_t c = vld1_u8(src), d = vld1_u8(src + 1);
            const uint16x8_t sum = vaddq_u16(vaddq_u16(vaddl_u8(a, b), vaddl_u8(c, d)), r);
            vst1_u8(dst, vshrn_n_u16(sum, 2));
            a = c;
            b = d;
        }
    } else {
        // The weights always sum to 16, hence the shift by 4. For dx 1 and dy 3 they are 3, 1, 9
        // and 3; for dx 1 and dy 0 they are 12, 4, 0 and 0, which leaves only the current row to
        // read.
        constexpr int wa = (4 - dx) * (4 - dy), wb = dx * (4 - dy), wc = (4 - dx) * dy, wd = dx * dy;
        const uint16x8_t r = vdupq_n_u16(static_cast<uint16_t>(8 - rnd));
        for (int y = 0; y < 8; y++, src += src_stride, dst += dst_stride) {
            // Zero-weight terms are skipped, so no unused row or column is read.
            uint16x8_t acc = vmlal_u8(r, vld1_u8(src), vdup_n_u8(wa));
            if constexpr (wb != 0) acc = vmlal_u8(acc, vld1_u8(src + 1), vdup_n_u8(wb));
            if constexpr (wc != 0) acc = vmlal_u8(acc, vld1_u8(src + src_stride), vdup_n_u8(wc));
            if constexpr (wd != 0) acc = vmlal_u8(acc, vld1_u8(src + src_stride + 1), vdup_n_u8(wd));
            vst1_u8(dst, vshrn_n_u16(acc, 4));  // at most 16 * 255 + 8: no saturation needed
        }
    }
}

#define MC_BILINEAR_NEON_INSTANCE(dx, dy) \
    template void mc_bilinear_qpel_8x8_neon<dx, dy>(uint8_t*, const uint8_t*, int, int, int);
MC_QPEL_POSITIONS(MC_BILINEAR_NEON_INSTANCE)
#undef MC_BILINEAR_NEON_INSTANCE

#endif
