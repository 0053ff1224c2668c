// NEON forms of the simple inverse DCT (ARMv7 build).
#include "dsp/arm/simple_idct_neon.h"

#if defined(__ARM_NEON)
#include <arm_neon.h>

#include "dsp/arm/neon_transpose.h"

namespace {

using namespace simple_idct_constants;

// Eight lanes at once (lane = row for the row pass, column for the column
// pass). 32-bit lane sums wrap like the scalar ones; the conditional terms of
// the scalar code only skip zero products, so they are always summed here.
// Returns outputs 0..7 shifted by 11 (row) or 20 (column), truncated to 16 bits.
template <int Shift>
inline __attribute__((always_inline)) void pass_8(int16x8_t v[8], int32_t bias) {
    int32x4_t res[2][8];
#pragma GCC unroll 8
    for (int half = 0; half < 2; half++) {
        int16x4_t r[8];
#pragma GCC unroll 8
        for (int k = 0; k < 8; k++) r[k] = half ? vget_high_s16(v[k]) : vget_low_s16(v[k]);
        const int32x4_t base = vmlal_n_s16(vdupq_n_s32(bias), r[0], static_cast<int16_t>(W4));
        int32x4_t a0 = vmlal_n_s16(base, r[2], static_cast<int16_t>(W2));
        int32x4_t a1 = vmlal_n_s16(base, r[2], static_cast<int16_t>(W6));
        int32x4_t a2 = vmlsl_n_s16(base, r[2], static_cast<int16_t>(W6));
        int32x4_t a3 = vmlsl_n_s16(base, r[2], static_cast<int16_t>(W2));
        a0 = vmlal_n_s16(vmlal_n_s16(a0, r[4], static_cast<int16_t>(W4)), r[6], static_cast<int16_t>(W6));
        a1 = vmlsl_n_s16(vmlsl_n_s16(a1, r[4], static_cast<int16_t>(W4)), r[6], static_cast<int16_t>(W2));
        a2 = vmlal_n_s16(vmlsl_n_s16(a2, r[4], static_cast<int16_t>(W4)), r[6], static_cast<int16_t>(W2));
        a3 = vmlsl_n_s16(vmlal_n_s16(a3, r[4], static_cast<int16_t>(W4)), r[6], static_cast<int16_t>(W6));
        int32x4_t b0 = vmlal_n_s16(vmull_n_s16(r[1], static_cast<int16_t>(W1)), r[3], static_cast<int16_t>(W3));
        int32x4_t b1 = vmlsl_n_s16(vmull_n_s16(r[1], static_cast<int16_t>(W3)), r[3], static_cast<int16_t>(W7));
        int32x4_t b2 = vmlsl_n_s16(vmull_n_s16(r[1], static_cast<int16_t>(W5)), r[3], static_cast<int16_t>(W1));
        int32x4_t b3 = vmlsl_n_s16(vmull_n_s16(r[1], static_cast<int16_t>(W7)), r[3], static_cast<int16_t>(W5));
        b0 = vmlal_n_s16(vmlal_n_s16(b0, r[5], static_cast<int16_t>(W5)), r[7], static_cast<int16_t>(W7));
        b1 = vmlsl_n_s16(vmlsl_n_s16(b1, r[5], static_cast<int16_t>(W1)), r[7], static_cast<int16_t>(W5));
        b2 = vmlal_n_s16(vmlal_n_s16(b2, r[5], static_cast<int16_t>(W7)), r[7], static_cast<int16_t>(W3));
        b3 = vmlsl_n_s16(vmlal_n_s16(b3, r[5], static_cast<int16_t>(W3)), r[7], static_cast<int16_t>(W1));
        int32x4_t* o = res[half];
        o[0] = vshrq_n_s32(vaddq_s32(a0, b0), Shift);
        o[1] = vshrq_n_s32(vaddq_s32(a1, b1), Shift);
        o[2] = vshrq_n_s32(vaddq_s32(a2, b2), Shift);
        o[3] = vshrq_n_s32(vaddq_s32(a3, b3), Shift);
        o[4] = vshrq_n_s32(vsubq_s32(a3, b3), Shift);
        o[5] = vshrq_n_s32(vsubq_s32(a2, b2), Shift);
        o[6] = vshrq_n_s32(vsubq_s32(a1, b1), Shift);
        o[7] = vshrq_n_s32(vsubq_s32(a0, b0), Shift);
    }
#pragma GCC unroll 8
    for (int k = 0; k < 8; k++) v[k] = vcombine_s16(vmovn_s32(res[0][k]), vmovn_s32(res[1][k]));
}

// Row pass of the whole block; afterwards v[k] is intermediate row k
// (lane = column), and the block holds the same values as after the scalar code.
inline __attribute__((always_inline)) void rows_neon(int16_t* block, int16x8_t v[8]) {
#pragma GCC unroll 8
    for (int i = 0; i < 8; i++) v[i] = vld1q_s16(block + 8 * i);
    transpose_8x8_s16(v);  // v[k] = coefficient k of every row
    const int16x8_t dc = vshlq_n_s16(v[0], 3);
    const int16x8_t ac = vorrq_s16(vorrq_s16(vorrq_s16(v[1], v[2]), vorrq_s16(v[3], v[4])),
                                   vorrq_s16(vorrq_s16(v[5], v[6]), v[7]));
    const uint16x8_t dc_only = vceqq_s16(ac, vdupq_n_s16(0));
    pass_8<kRowShift>(v, 1024);
    // DC-only rows take 8 * DC, which differs from the full sums.
#pragma GCC unroll 8
    for (int k = 0; k < 8; k++) v[k] = vbslq_s16(dc_only, dc, v[k]);
    transpose_8x8_s16(v);
#pragma GCC unroll 8
    for (int i = 0; i < 8; i++) vst1q_s16(block + 8 * i, v[i]);
}

}  // namespace

void simple_idct_neon(int16_t* block) {
    int16x8_t v[8];
    rows_neon(block, v);
    pass_8<kColShift>(v, static_cast<int32_t>(W4 * 32));
#pragma GCC unroll 8
    for (int i = 0; i < 8; i++) vst1q_s16(block + 8 * i, v[i]);
}

void simple_idct_add_neon(uint8_t* dst, int stride, int16_t* block) {
    int16x8_t v[8];
    rows_neon(block, v);
    pass_8<kColShift>(v, static_cast<int32_t>(W4 * 32));
    // Column results lie within +-2048, so the 16-bit add cannot overflow.
    for (int y = 0; y < 8; y++, dst += stride)
        vst1_u8(dst, vqmovun_s16(vaddq_s16(v[y], vreinterpretq_s16_u16(vmovl_u8(vld1_u8(dst))))));
}

#endif
