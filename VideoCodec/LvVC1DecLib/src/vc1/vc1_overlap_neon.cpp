// NEON form of the overlap smoothing (ARMv7 build): the eight lines across
// an edge in eight lanes, with the alternating rounding as a lane constant.
#if defined(__ARM_NEON)

#include <arm_neon.h>

#include "core/kernel_contract.h"
#include "vc1/vc1_transform.h"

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

void overlap_edge_horz(uint8_t* src, int stride) {
    KERNEL_EXPECTS(src);
    uint8x8x4_t v;
    for (int k = 0; k < 4; k++) v.val[k] = vld1_u8(src + (k - 2) * stride);
    smooth(v);
    for (int k = 0; k < 4; k++) vst1_u8(src + (k - 2) * stride, v.val[k]);
}

void overlap_edge_vert(uint8_t* src, int stride) {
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
