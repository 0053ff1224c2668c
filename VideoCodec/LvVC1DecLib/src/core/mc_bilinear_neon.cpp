// NEON form of the bilinear quarter-sample kernels (ARMv7 build).
#if defined(__ARM_NEON)

#include <arm_neon.h>

#include "core/motion_comp.h"

// dx and dy are quarter-sample offsets fixed at compile time, so each instance contains just one
// of the three branches. rnd is 0 or 1.
template <int dx, int dy>
void mc_bilinear_qpel_8x8_neon(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int rnd) {
    static_assert(dx >= 0 && dx <= 3 && dy >= 0 && dy <= 3 && dx + dy > 0);
    if constexpr ((dx == 2 && dy == 0) || (dx == 0 && dy == 2)) {
        // Halving adds: rounding for rnd 0, truncating for rnd 1.
        const int step = dx ? 1 : src_stride;
        // Eight samples are produced per row, but the second load reaches a ninth column or, for
        // the vertical case, a ninth row.
        for (int y = 0; y < 8; y++, src += src_stride, dst += dst_stride) {
            const uint8x8_t a = vld1_u8(src), b = vld1_u8(src + step);
            vst1_u8(dst, rnd ? vhadd_u8(a, b) : vrhadd_u8(a, b));
        }
    } else if constexpr (dx == 2 && dy == 2) {
        // A sum of 2 over the four samples gives (2 + 2) >> 2 = 1 with rnd 0 and (2 + 1) >> 2 = 0
        // with rnd 1.
        const uint16x8_t r = vdupq_n_u16(static_cast<uint16_t>(2 - rnd));
        uint8x8_t a = vld1_u8(src), b = vld1_u8(src + 1);
        for (int y = 0; y < 8; y++, dst += dst_stride) {
            src += src_stride;
            const uint8x8_t c = vld1_u8(src), d = vld1_u8(src + 1);
            const uint16x8_t sum = vaddq_u16(vaddq_u16(vaddl_u8(a, b), vaddl_u8(c, d)), r);
            vst1_u8(dst, vshrn_n_u16(sum, 2));
            // The lower row becomes the next upper row, so nine source rows are loaded rather than
            // sixteen.
            a = c;
            b = d;
        }
    } else {
        // The weights always add up to 16, which the shift by 4 divides out: dx 1, dy 3 gives 3,
        // 1, 9 and 3.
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

// The template body is visible only here, so other files link against these instances. Position
// (0, 0) is absent because the static_assert rejects it.
#define MC_BILINEAR_NEON_INSTANCE(dx, dy) \
    template void mc_bilinear_qpel_8x8_neon<dx, dy>(uint8_t*, const uint8_t*, int, int, int);
MC_BILINEAR_NEON_INSTANCE(1, 0)
MC_BILINEAR_NEON_INSTANCE(2, 0)
MC_BILINEAR_NEON_INSTANCE(3, 0)
MC_BILINEAR_NEON_INSTANCE(0, 1)
MC_BILINEAR_NEON_INSTANCE(1, 1)
MC_BILINEAR_NEON_INSTANCE(2, 1)
MC_BILINEAR_NEON_INSTANCE(3, 1)
MC_BILINEAR_NEON_INSTANCE(0, 2)
MC_BILINEAR_NEON_INSTANCE(1, 2)
MC_BILINEAR_NEON_INSTANCE(2, 2)
MC_BILINEAR_NEON_INSTANCE(3, 2)
MC_BILINEAR_NEON_INSTANCE(0, 3)
MC_BILINEAR_NEON_INSTANCE(1, 3)
MC_BILINEAR_NEON_INSTANCE(2, 3)
MC_BILINEAR_NEON_INSTANCE(3, 3)
#undef MC_BILINEAR_NEON_INSTANCE

#endif  // __ARM_NEON
