// NEON forms of the VC-1 in-loop smoothing (ARMv7 build).
//
// Loop filter: eight lines at once, one per 16-bit lane. Lines are
// independent, so working them in parallel gives the line-by-line result;
// the third line of each group of four gates the group through a broadcast
// of its lane.
#include "dsp/arm/vc1_loopfilter_neon.h"

#if defined(__ARM_NEON)
#include <arm_neon.h>

#include <cstring>

#include "dsp/sample_math.h"

namespace {

inline __attribute__((always_inline)) void transpose_8x8_u8(uint8x8_t r[8]) {
    const uint8x8x2_t t0 = vtrn_u8(r[0], r[1]), t1 = vtrn_u8(r[2], r[3]);
    const uint8x8x2_t t2 = vtrn_u8(r[4], r[5]), t3 = vtrn_u8(r[6], r[7]);
    const uint16x4x2_t u0 = vtrn_u16(vreinterpret_u16_u8(t0.val[0]), vreinterpret_u16_u8(t1.val[0]));
    const uint16x4x2_t u1 = vtrn_u16(vreinterpret_u16_u8(t0.val[1]), vreinterpret_u16_u8(t1.val[1]));
    const uint16x4x2_t u2 = vtrn_u16(vreinterpret_u16_u8(t2.val[0]), vreinterpret_u16_u8(t3.val[0]));
    const uint16x4x2_t u3 = vtrn_u16(vreinterpret_u16_u8(t2.val[1]), vreinterpret_u16_u8(t3.val[1]));
    const uint32x2x2_t w0 = vtrn_u32(vreinterpret_u32_u16(u0.val[0]), vreinterpret_u32_u16(u2.val[0]));
    const uint32x2x2_t w1 = vtrn_u32(vreinterpret_u32_u16(u1.val[0]), vreinterpret_u32_u16(u3.val[0]));
    const uint32x2x2_t w2 = vtrn_u32(vreinterpret_u32_u16(u0.val[1]), vreinterpret_u32_u16(u2.val[1]));
    const uint32x2x2_t w3 = vtrn_u32(vreinterpret_u32_u16(u1.val[1]), vreinterpret_u32_u16(u3.val[1]));
    r[0] = vreinterpret_u8_u32(w0.val[0]);
    r[4] = vreinterpret_u8_u32(w0.val[1]);
    r[1] = vreinterpret_u8_u32(w1.val[0]);
    r[5] = vreinterpret_u8_u32(w1.val[1]);
    r[2] = vreinterpret_u8_u32(w2.val[0]);
    r[6] = vreinterpret_u8_u32(w2.val[1]);
    r[3] = vreinterpret_u8_u32(w3.val[0]);
    r[7] = vreinterpret_u8_u32(w3.val[1]);
}

inline int16x8_t s16(uint8x8_t v) { return vreinterpretq_s16_u16(vmovl_u8(v)); }

// (2 (x - w) - 5 (y - z) + 4) >> 3 per lane.
inline int16x8_t activity(int16x8_t x, int16x8_t y, int16x8_t z, int16x8_t w) {
    const int16x8_t t = vsubq_s16(vshlq_n_s16(vsubq_s16(x, w), 1), vmulq_n_s16(vsubq_s16(y, z), 5));
    return vshrq_n_s16(vaddq_s16(t, vdupq_n_s16(4)), 3);
}

// p[0..7] = samples -4..3 across the edge of eight lines; p[3] and p[4]
// (the two beside the edge) are replaced.
inline __attribute__((always_inline)) void filter8(uint8x8_t p[8], int pquant) {
    int16x8_t q[8];
#pragma GCC unroll 8
    for (int k = 0; k < 8; k++) q[k] = s16(p[k]);
    const int16x8_t a0 = activity(q[2], q[3], q[4], q[5]);
    const int16x8_t a0_abs = vabsq_s16(a0);
    const int16x8_t a1 = vabsq_s16(activity(q[0], q[1], q[2], q[3]));
    const int16x8_t a2 = vabsq_s16(activity(q[4], q[5], q[6], q[7]));
    const int16x8_t a3 = vminq_s16(a1, a2);
    const int16x8_t diff = vsubq_s16(q[3], q[4]);
    const int16x8_t clip = vshrq_n_s16(vabsq_s16(diff), 1);
    uint16x8_t filtered = vcltq_s16(a0_abs, vdupq_n_s16(static_cast<int16_t>(pquant)));
    filtered = vandq_u16(filtered, vcltq_s16(a3, a0_abs));
    filtered = vandq_u16(filtered, vmvnq_u16(vceqq_s16(clip, vdupq_n_s16(0))));
    const int16x8_t d = vmulq_n_s16(vsubq_s16(a3, a0_abs), 5);
    const int16x8_t zero = vdupq_n_s16(0);
    const uint16x8_t step_negative = vcltq_s16(diff, zero);
    const uint16x8_t toward_edge = vceqq_u16(veorq_u16(vcltq_s16(d, zero), vcltq_s16(a0, zero)), step_negative);
    // Third line of each group decides for its four lanes.
    const uint16x8_t group = vcombine_u16(vdup_n_u16(vgetq_lane_u16(filtered, 2)),
                                          vdup_n_u16(vgetq_lane_u16(filtered, 6)));
    const uint16x8_t apply = vandq_u16(vandq_u16(filtered, toward_edge), group);
    int16x8_t m = vminq_s16(vshrq_n_s16(vabsq_s16(d), 3), clip);
    m = vbslq_s16(step_negative, vnegq_s16(m), m);
    m = vandq_s16(m, vreinterpretq_s16_u16(apply));
    p[3] = vqmovun_s16(vsubq_s16(q[3], m));
    p[4] = vqmovun_s16(vaddq_s16(q[4], m));
}

inline uint8x8_t load4(const uint8_t* p) {
    uint32_t w;
    std::memcpy(&w, p, 4);
    return vreinterpret_u8_u32(vdup_n_u32(w));
}

inline void store4(uint8_t* p, uint8x8_t v) {
    const uint32_t w = vget_lane_u32(vreinterpret_u32_u8(v), 0);
    std::memcpy(p, &w, 4);
}

}  // namespace

void vc1_loop_filter_horz_neon(uint8_t* src, int stride, int len, int pquant) {
    KERNEL_EXPECTS(src && len % 4 == 0);
    for (int x = 0; x < len; x += 8) {
        uint8_t* col = src + x;
        const bool four = len - x == 4;
        uint8x8_t p[8];
#pragma GCC unroll 8
        for (int k = 0; k < 8; k++) p[k] = four ? load4(col + (k - 4) * stride) : vld1_u8(col + (k - 4) * stride);
        filter8(p, pquant);  // with four lines, lanes 4..7 repeat them and are dropped
        if (four) {
            store4(col - stride, p[3]);
            store4(col, p[4]);
        } else {
            vst1_u8(col - stride, p[3]);
            vst1_u8(col, p[4]);
        }
    }
}

void vc1_loop_filter_vert_neon(uint8_t* src, int stride, int len, int pquant) {
    KERNEL_EXPECTS(src && len % 4 == 0);
    for (int y = 0; y < len; y += 8) {
        uint8_t* row = src + y * stride - 4;
        const int lines = len - y == 4 ? 4 : 8;
        uint8x8_t p[8];
        // With four lines the other four lanes repeat them and are dropped.
#pragma GCC unroll 8
        for (int k = 0; k < 8; k++) p[k] = vld1_u8(row + (k & (lines - 1)) * stride);  // lines is 4 or 8: a mask, not a library division
        transpose_8x8_u8(p);  // p[k]: sample k - 4 of every line
        filter8(p, pquant);
        const uint8x8x2_t edge = {{p[3], p[4]}};
        uint8_t* at = row + 3;
        vst2_lane_u8(at, edge, 0);
        vst2_lane_u8(at + stride, edge, 1);
        vst2_lane_u8(at + 2 * stride, edge, 2);
        vst2_lane_u8(at + 3 * stride, edge, 3);
        if (lines == 8) {
            vst2_lane_u8(at + 4 * stride, edge, 4);
            vst2_lane_u8(at + 5 * stride, edge, 5);
            vst2_lane_u8(at + 6 * stride, edge, 6);
            vst2_lane_u8(at + 7 * stride, edge, 7);
        }
    }
}

// Overlap smoothing: the eight lines across an edge in eight lanes, with the
// alternating rounding as a lane constant.

namespace {

// v[0..3] = a, b, c, d of every line (a farthest before the edge).
inline void smooth(uint8x8x4_t& v) {
    static const int16_t kRound[8] = {1, 0, 1, 0, 1, 0, 1, 0};
    const int16x8_t r = vld1q_s16(kRound);
    const int16x8_t a = vreinterpretq_s16_u16(vmovl_u8(v.val[0]));
    const int16x8_t b = vreinterpretq_s16_u16(vmovl_u8(v.val[1]));
    const int16x8_t c = vreinterpretq_s16_u16(vmovl_u8(v.val[2]));
    const int16x8_t d = vreinterpretq_s16_u16(vmovl_u8(v.val[3]));
    const int16x8_t ad = vsubq_s16(a, d);
    const int16x8_t d1 = vshrq_n_s16(vaddq_s16(vaddq_s16(ad, vdupq_n_s16(3)), r), 3);
    const int16x8_t d2 = vshrq_n_s16(vsubq_s16(vaddq_s16(vaddq_s16(ad, vsubq_s16(b, c)), vdupq_n_s16(4)), r), 3);
    v.val[0] = vmovn_u16(vreinterpretq_u16_s16(vsubq_s16(a, d1)));  // low 8 bits, as the plain form
    v.val[1] = vqmovun_s16(vsubq_s16(b, d2));
    v.val[2] = vqmovun_s16(vaddq_s16(c, d2));
    v.val[3] = vmovn_u16(vreinterpretq_u16_s16(vaddq_s16(d, d1)));
}

}  // namespace

void vc1_overlap_horz_neon(uint8_t* src, int stride) {
    KERNEL_EXPECTS(src);
    uint8x8x4_t v;
#pragma GCC unroll 8
    for (int k = 0; k < 4; k++) v.val[k] = vld1_u8(src + (k - 2) * stride);
    smooth(v);
#pragma GCC unroll 8
    for (int k = 0; k < 4; k++) vst1_u8(src + (k - 2) * stride, v.val[k]);
}

void vc1_overlap_vert_neon(uint8_t* src, int stride) {
    KERNEL_EXPECTS(src);
    uint8x8x4_t v = {{vdup_n_u8(0), vdup_n_u8(0), vdup_n_u8(0), vdup_n_u8(0)}};
    uint8_t* p = src - 2;
    // Lane y takes the four samples of row y.
    v = vld4_lane_u8(p, v, 0);
    v = vld4_lane_u8(p + stride, v, 1);
    v = vld4_lane_u8(p + 2 * stride, v, 2);
    v = vld4_lane_u8(p + 3 * stride, v, 3);
    v = vld4_lane_u8(p + 4 * stride, v, 4);
    v = vld4_lane_u8(p + 5 * stride, v, 5);
    v = vld4_lane_u8(p + 6 * stride, v, 6);
    v = vld4_lane_u8(p + 7 * stride, v, 7);
    smooth(v);
    vst4_lane_u8(p, v, 0);
    vst4_lane_u8(p + stride, v, 1);
    vst4_lane_u8(p + 2 * stride, v, 2);
    vst4_lane_u8(p + 3 * stride, v, 3);
    vst4_lane_u8(p + 4 * stride, v, 4);
    vst4_lane_u8(p + 5 * stride, v, 5);
    vst4_lane_u8(p + 6 * stride, v, 6);
    vst4_lane_u8(p + 7 * stride, v, 7);
}

#endif
