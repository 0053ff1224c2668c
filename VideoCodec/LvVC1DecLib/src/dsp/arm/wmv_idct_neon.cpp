// NEON forms of the WMV inverse DCT (ARMv7 build).
#include "dsp/arm/wmv_idct_neon.h"

#if defined(__ARM_NEON)
#include <arm_neon.h>

#include "dsp/arm/neon_transpose.h"

namespace {

// Eight lanes at once: the row pass runs on the transposed block (lane = row),
// the column pass on the block transposed back (lane = column). Lane
// arithmetic is 32-bit and wraps exactly like the scalar sums.
struct Half {
    int32x4_t v[8];
};

inline int32x4_t sar8_round(int32x4_t x) { return vshrq_n_s32(vaddq_s32(x, vdupq_n_s32(128)), 8); }

// Butterfly shared by both passes; the products are already in a[].
inline __attribute__((always_inline)) void butterfly(const int32x4_t a[8], int32_t bias, int shift_is_14, int32x4_t out[8]) {
    const int32x4_t a0 = a[0], a1 = a[1], a2 = a[2], a3 = a[3], a4 = a[4], a5 = a[5], a6 = a[6], a7 = a[7];
    const int32x4_t s1 = sar8_round(vmulq_n_s32(vaddq_s32(vsubq_s32(a1, a5), vsubq_s32(a7, a3)), 181));
    const int32x4_t s2 = sar8_round(vmulq_n_s32(vsubq_s32(vsubq_s32(a1, a5), vsubq_s32(a7, a3)), 181));
    const int32x4_t r = vdupq_n_s32(bias);
    const int32x4_t e0 = vaddq_s32(vaddq_s32(a0, a2), r), e3 = vaddq_s32(vsubq_s32(a0, a2), r);
    const int32x4_t e1 = vaddq_s32(vaddq_s32(a4, a6), r), e2 = vaddq_s32(vsubq_s32(a4, a6), r);
    const int32x4_t o0 = vaddq_s32(a1, a5), o3 = vaddq_s32(a7, a3);
    int32x4_t t[8] = {vaddq_s32(e0, o0), vaddq_s32(e1, s1), vaddq_s32(e2, s2), vaddq_s32(e3, o3),
                      vsubq_s32(e3, o3), vsubq_s32(e2, s2), vsubq_s32(e1, s1), vsubq_s32(e0, o0)};
#pragma GCC unroll 8
    for (int i = 0; i < 8; i++) out[i] = shift_is_14 ? vshrq_n_s32(t[i], 14) : vshrq_n_s32(t[i], 8);
}

// Products of one pass for four lanes; b[k] holds coefficient k of each lane.
inline __attribute__((always_inline)) void products(const int16x4_t b[8], int column, int32x4_t a[8]) {
    a[1] = vmlal_n_s16(vmull_n_s16(b[1], 2841), b[7], 565);
    a[7] = vmlsl_n_s16(vmull_n_s16(b[1], 565), b[7], 2841);
    a[5] = vmlal_n_s16(vmull_n_s16(b[5], 1609), b[3], 2408);
    a[3] = vmlsl_n_s16(vmull_n_s16(b[5], 2408), b[3], 1609);
    a[2] = vmlal_n_s16(vmull_n_s16(b[2], 2676), b[6], 1108);
    a[6] = vmlsl_n_s16(vmull_n_s16(b[2], 1108), b[6], 2676);
    a[0] = vmlal_n_s16(vmull_n_s16(b[0], 2048), b[4], 2048);
    a[4] = vmlsl_n_s16(vmull_n_s16(b[0], 2048), b[4], 2048);
    if (column) {
        const int32x4_t four = vdupq_n_s32(4);
#pragma GCC unroll 8
        for (int k = 1; k < 8; k++)
            if (k != 4) a[k] = vshrq_n_s32(vaddq_s32(a[k], four), 3);
        a[0] = vshrq_n_s32(a[0], 3);
        a[4] = vshrq_n_s32(a[4], 3);
    }
}

// One pass over eight lanes: v[k] = coefficient k of each lane, replaced by
// output k of each lane (16-bit truncated for the row pass, saturated to
// 16 bits for the column pass, which only feeds the 8-bit store).
inline __attribute__((always_inline)) void pass(int16x8_t v[8], int column) {
    int32x4_t out_lo[8], out_hi[8];
#pragma GCC unroll 8
    for (int half = 0; half < 2; half++) {
        int16x4_t b[8];
#pragma GCC unroll 8
        for (int k = 0; k < 8; k++) b[k] = half ? vget_high_s16(v[k]) : vget_low_s16(v[k]);
        int32x4_t a[8];
        products(b, column, a);
        butterfly(a, column ? 8192 : 128, column, half ? out_hi : out_lo);
    }
#pragma GCC unroll 8
    for (int k = 0; k < 8; k++)
        v[k] = column ? vcombine_s16(vqmovn_s32(out_lo[k]), vqmovn_s32(out_hi[k]))
                      : vcombine_s16(vmovn_s32(out_lo[k]), vmovn_s32(out_hi[k]));
}

inline __attribute__((always_inline)) void wmv_idct_neon(int16_t* block, int16x8_t v[8]) {
#pragma GCC unroll 8
    for (int i = 0; i < 8; i++) v[i] = vld1q_s16(block + 8 * i);
    transpose_8x8_s16(v);
    pass(v, 0);            // v[k] = output k of every row
    transpose_8x8_s16(v);  // v[k] = intermediate row k: lane = column
    // Leave the same row-pass intermediate in the block as the scalar code.
#pragma GCC unroll 8
    for (int i = 0; i < 8; i++) vst1q_s16(block + 8 * i, v[i]);
}

}  // namespace

void wmv_idct_put_neon(uint8_t* dst, int stride, int16_t* block) {
    int16x8_t v[8];
    wmv_idct_neon(block, v);
    pass(v, 1);
    for (int y = 0; y < 8; y++, dst += stride) vst1_u8(dst, vqmovun_s16(v[y]));
}

void wmv_idct_add_neon(uint8_t* dst, int stride, int16_t* block) {
    int16x8_t v[8];
    wmv_idct_neon(block, v);
    pass(v, 1);
    for (int y = 0; y < 8; y++, dst += stride)
        vst1_u8(dst, vqmovun_s16(vqaddq_s16(v[y], vreinterpretq_s16_u16(vmovl_u8(vld1_u8(dst))))));
}

#endif
