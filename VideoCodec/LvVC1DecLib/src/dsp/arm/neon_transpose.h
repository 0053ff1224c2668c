// 8x8 transpose of int16 rows for the NEON transforms.
#pragma once

#if defined(__ARM_NEON)
#include <arm_neon.h>

// Transposes the eight rows in place by interleaving 16-bit lanes of neighbouring rows, then
// 32-bit pairs, then joining 64-bit halves. All inputs are consumed before the first write to v,
// so no row is overwritten early, and a second call restores the original layout.
inline void transpose_8x8_s16(int16x8_t v[8]) {
    const int16x8x2_t t0 = vtrnq_s16(v[0], v[1]);
    const int16x8x2_t t1 = vtrnq_s16(v[2], v[3]);
    const int16x8x2_t t2 = vtrnq_s16(v[4], v[5]);
    const int16x8x2_t t3 = vtrnq_s16(v[6], v[7]);
    const int32x4x2_t u0 = vtrnq_s32(vreinterpretq_s32_s16(t0.val[0]), vreinterpretq_s32_s16(t1.val[0]));
    const int32x4x2_t u1 = vtrnq_s32(vreinterpretq_s32_s16(t0.val[1]), vreinterpretq_s32_s16(t1.val[1]));
    const int32x4x2_t u2 = vtrnq_s32(vreinterpretq_s32_s16(t2.val[0]), vreinterpretq_s32_s16(t3.val[0]));
    const int32x4x2_t u3 = vtrnq_s32(vreinterpretq_s32_s16(t2.val[1]), vreinterpretq_s32_s16(t3.val[1]));
    auto join = [](int32x4_t upper_rows, int32x4_t lower_rows, bool high) {
        return vreinterpretq_s16_s32(high ? vcombine_s32(vget_high_s32(upper_rows), vget_high_s32(lower_rows))
                                          : vcombine_s32(vget_low_s32(upper_rows), vget_low_s32(lower_rows)));
    };
    // Each u value holds two half columns, four apart: u0.val[0] has rows 0 to 3 of columns 0 and
    // 4, u2.val[0] rows 4 to 7.
    v[0] = join(u0.val[0], u2.val[0], false);
    v[4] = join(u0.val[0], u2.val[0], true);
    v[2] = join(u0.val[1], u2.val[1], false);
    v[6] = join(u0.val[1], u2.val[1], true);
    v[1] = join(u1.val[0], u3.val[0], false);
    v[5] = join(u1.val[0], u3.val[0], true);
    v[3] = join(u1.val[1], u3.val[1], false);
    v[7] = join(u1.val[1], u3.val[1], true);
}

#endif
