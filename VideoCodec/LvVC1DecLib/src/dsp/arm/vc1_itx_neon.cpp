// NEON forms of the VC-1 inverse transforms (ARMv7 build). Each pass runs
// with one block line per lane and 32-bit sums, so every 16-bit input gives
// the plain form's result; narrowing wraps where the plain form stores a
// 16-bit intermediate and saturates only on the way into the 8-bit store.
#include "dsp/arm/vc1_itx_neon.h"

#if defined(__ARM_NEON)
#include <arm_neon.h>

#include <cstring>

#include "dsp/arm/neon_transpose.h"
#include "dsp/sample_math.h"

namespace {

// 8-point transform of four lanes: s[k] is input k of each lane; kLower:
// inputs 4..7 are known to be zero and are not read.
template <bool kLower = false>
inline __attribute__((always_inline)) void t8(const int16x4_t s[8], int32x4_t out[8]) {
    int32x4_t t1 = vmull_n_s16(s[0], 12), t2 = t1;
    int32x4_t t3 = vmull_n_s16(s[2], 16), t4 = vmull_n_s16(s[2], 6);
    int32x4_t b0 = vmlal_n_s16(vmull_n_s16(s[1], 16), s[3], 15);
    int32x4_t b1 = vmlsl_n_s16(vmull_n_s16(s[1], 15), s[3], 4);
    int32x4_t b2 = vmlsl_n_s16(vmull_n_s16(s[1], 9), s[3], 16);
    int32x4_t b3 = vmlsl_n_s16(vmull_n_s16(s[1], 4), s[3], 9);
    if constexpr (!kLower) {
        t1 = vmlal_n_s16(t1, s[4], 12);
        t2 = vmlsl_n_s16(t2, s[4], 12);
        t3 = vmlal_n_s16(t3, s[6], 6);
        t4 = vmlsl_n_s16(t4, s[6], 16);
        b0 = vmlal_n_s16(vmlal_n_s16(b0, s[5], 9), s[7], 4);
        b1 = vmlsl_n_s16(vmlsl_n_s16(b1, s[5], 16), s[7], 9);
        b2 = vmlal_n_s16(vmlal_n_s16(b2, s[5], 4), s[7], 15);
        b3 = vmlsl_n_s16(vmlal_n_s16(b3, s[5], 15), s[7], 16);
    }
    const int32x4_t a0 = vaddq_s32(t1, t3), a1 = vaddq_s32(t2, t4);
    const int32x4_t a2 = vsubq_s32(t2, t4), a3 = vsubq_s32(t1, t3);
    out[0] = vaddq_s32(a0, b0);
    out[1] = vaddq_s32(a1, b1);
    out[2] = vaddq_s32(a2, b2);
    out[3] = vaddq_s32(a3, b3);
    out[4] = vsubq_s32(a3, b3);
    out[5] = vsubq_s32(a2, b2);
    out[6] = vsubq_s32(a1, b1);
    out[7] = vsubq_s32(a0, b0);
}

// 4-point transform of four lanes.
inline __attribute__((always_inline)) void t4(const int16x4_t s[4], int32x4_t out[4]) {
    const int32x4_t t1 = vmlal_n_s16(vmull_n_s16(s[0], 17), s[2], 17);
    const int32x4_t t2 = vmlsl_n_s16(vmull_n_s16(s[0], 17), s[2], 17);
    const int32x4_t t3 = vmlal_n_s16(vmull_n_s16(s[1], 22), s[3], 10);
    const int32x4_t t4 = vmlsl_n_s16(vmull_n_s16(s[3], 22), s[1], 10);
    out[0] = vaddq_s32(t1, t3);
    out[1] = vsubq_s32(t2, t4);
    out[2] = vaddq_s32(t2, t4);
    out[3] = vsubq_s32(t1, t3);
}

// First pass over four lanes: (x + 4) >> 3, kept as 16 bits.
inline __attribute__((always_inline)) void first_pass(const int16x4_t s[8], int size, int16x4_t r[8]) {
    int32x4_t out[8];
    if (size == 8)
        t8(s, out);
    else
        t4(s, out);
#pragma GCC unroll 8
    for (int k = 0; k < size; k++) r[k] = vrshrn_n_s32(out[k], 3);
}

// Second pass over four lanes: (x + 64) >> 7, the lower half of the 8-point
// form (x + 65) >> 7. Results saturate to 16 bits when `saturate` (they only
// feed the 8-bit store then) and wrap otherwise; kLower: inputs 4..7 are zero.
template <bool kLower = false>
inline __attribute__((always_inline)) void second_pass(const int16x4_t s[8], int size, bool saturate, int16x4_t r[8]) {
    int32x4_t out[8];
    if (size == 8)
        t8<kLower>(s, out);
    else
        t4(s, out);
    const int32x4_t one = vdupq_n_s32(1);
#pragma GCC unroll 8
    for (int k = 0; k < size; k++) {
        const int32x4_t x = vrshrq_n_s32(size == 8 && k >= 4 ? vaddq_s32(out[k], one) : out[k], 7);
        r[k] = saturate ? vqmovn_s32(x) : vmovn_s32(x);
    }
}

// Runs a pass on both halves of eight lanes.
template <typename Pass>
inline __attribute__((always_inline)) void both_halves(int16x8_t v[8], int size, Pass pass) {
    int16x4_t lo[8], hi[8], rlo[8], rhi[8];
#pragma GCC unroll 8
    for (int k = 0; k < size; k++) {
        lo[k] = vget_low_s16(v[k]);
        hi[k] = vget_high_s16(v[k]);
    }
    pass(lo, rlo);
    pass(hi, rhi);
#pragma GCC unroll 8
    for (int k = 0; k < size; k++) v[k] = vcombine_s16(rlo[k], rhi[k]);
}

// First pass of rows 0..3 only (the low halves after the transpose); the
// high halves, rows 4..7, come out zero.
inline __attribute__((always_inline)) void first_pass_rows_0_to_3(int16x8_t v[8]) {
    int16x4_t s[8], r[8];
#pragma GCC unroll 8
    for (int k = 0; k < 8; k++) s[k] = vget_low_s16(v[k]);
    first_pass(s, 8, r);
#pragma GCC unroll 8
    for (int k = 0; k < 8; k++) v[k] = vcombine_s16(r[k], vdup_n_s16(0));
}

inline void add_row8(uint8_t* dst, int16x8_t r) {
    vst1_u8(dst, vqmovun_s16(vqaddq_s16(r, vreinterpretq_s16_u16(vmovl_u8(vld1_u8(dst))))));
}

// Four samples through a word copy: the kernel must not touch the samples
// beside a 4-wide block.
inline void add_row4(uint8_t* dst, int16x4_t r) {
    uint32_t word;
    std::memcpy(&word, dst, 4);
    const uint8x8_t d = vreinterpret_u8_u32(vdup_n_u32(word));
    const int16x8_t sum = vqaddq_s16(vcombine_s16(r, r), vreinterpretq_s16_u16(vmovl_u8(d)));
    word = vget_lane_u32(vreinterpret_u32_u8(vqmovun_s16(sum)), 0);
    std::memcpy(dst, &word, 4);
}

// Both passes of the 8x8 transform; emit(y, row y of the result).
template <typename Emit>
inline __attribute__((always_inline)) void transform_8x8(const int16_t* block, Emit emit) {
    int16x8_t v[8];
#pragma GCC unroll 8
    for (int y = 0; y < 8; y++) v[y] = vld1q_s16(block + 8 * y);
    // Most coded blocks have nothing below row 3: those rows stay zero
    // through the first pass, so half of it and of the second one go.
    const int16x8_t below = vorrq_s16(vorrq_s16(v[4], v[5]), vorrq_s16(v[6], v[7]));
    const uint64x1_t any = vreinterpret_u64_s16(vorr_s16(vget_low_s16(below), vget_high_s16(below)));
    const bool upper_only = vget_lane_u64(any, 0) == 0;
    transpose_8x8_s16(v);  // v[k]: coefficient k of every row
    if (upper_only)
        first_pass_rows_0_to_3(v);
    else
        both_halves(v, 8, [](const int16x4_t* s, int16x4_t* r) { first_pass(s, 8, r); });
    transpose_8x8_s16(v);  // v[y]: intermediate row y
    if (upper_only)
        both_halves(v, 8, [](const int16x4_t* s, int16x4_t* r) { second_pass<true>(s, 8, false, r); });
    else
        both_halves(v, 8, [](const int16x4_t* s, int16x4_t* r) { second_pass(s, 8, false, r); });
#pragma GCC unroll 8
    for (int y = 0; y < 8; y++) emit(y, v[y]);
}

}  // namespace

void vc1_inv_transform_8x8_neon(int16_t* block) {
    KERNEL_EXPECTS(block);
    transform_8x8(block, [block](int y, int16x8_t row) { vst1q_s16(block + 8 * y, row); });
}

void vc1_inv_transform_8x8_add_neon(uint8_t* dst, int stride, int16_t* block) {
    KERNEL_EXPECTS(dst && block);
    transform_8x8(block, [dst, stride](int y, int16x8_t row) { add_row8(dst + y * stride, row); });
}

void vc1_inv_transform_8x8_store_signed_neon(uint8_t* dst, int stride, int16_t* block) {
    KERNEL_EXPECTS(dst && block);
    // At most 23040 + 128: no wrap.
    transform_8x8(block, [dst, stride](int y, int16x8_t row) {
        vst1_u8(dst + y * stride, vqmovun_s16(vaddq_s16(row, vdupq_n_s16(128))));
    });
}

void vc1_inv_transform_8x4_add_neon(uint8_t* dst, int stride, int16_t* block) {
    KERNEL_EXPECTS(dst && block);
    int16x8_t v[8];
#pragma GCC unroll 8
    for (int y = 0; y < 4; y++) v[y] = vld1q_s16(block + 8 * y);
#pragma GCC unroll 8
    for (int y = 4; y < 8; y++) v[y] = vdupq_n_s16(0);
    transpose_8x8_s16(v);  // low halves: coefficient k of rows 0..3
    first_pass_rows_0_to_3(v);
    transpose_8x8_s16(v);  // v[y], y < 4: intermediate row y
    both_halves(v, 4, [](const int16x4_t* s4, int16x4_t* r4) { second_pass(s4, 4, true, r4); });
#pragma GCC unroll 8
    for (int y = 0; y < 4; y++, dst += stride) add_row8(dst, v[y]);
}

void vc1_inv_transform_4x8_add_neon(uint8_t* dst, int stride, int16_t* block) {
    KERNEL_EXPECTS(dst && block);
    int16x8_t v[8];
#pragma GCC unroll 8
    for (int y = 0; y < 8; y++) v[y] = vcombine_s16(vld1_s16(block + 8 * y), vdup_n_s16(0));
    transpose_8x8_s16(v);  // v[k], k < 4: coefficient k of every row
    both_halves(v, 4, [](const int16x4_t* s, int16x4_t* r) { first_pass(s, 4, r); });
#pragma GCC unroll 8
    for (int k = 4; k < 8; k++) v[k] = vdupq_n_s16(0);
    transpose_8x8_s16(v);  // low halves: intermediate row y
    int16x4_t s[8], r[8];
#pragma GCC unroll 8
    for (int y = 0; y < 8; y++) s[y] = vget_low_s16(v[y]);
    second_pass(s, 8, true, r);
#pragma GCC unroll 8
    for (int y = 0; y < 8; y++, dst += stride) add_row4(dst, r[y]);
}

void vc1_inv_transform_4x4_add_neon(uint8_t* dst, int stride, int16_t* block) {
    KERNEL_EXPECTS(dst && block);
    int16x8_t v[8];
#pragma GCC unroll 8
    for (int y = 0; y < 4; y++) v[y] = vcombine_s16(vld1_s16(block + 8 * y), vdup_n_s16(0));
#pragma GCC unroll 8
    for (int y = 4; y < 8; y++) v[y] = vdupq_n_s16(0);
    transpose_8x8_s16(v);
    int16x4_t s[8], r[8];
#pragma GCC unroll 8
    for (int k = 0; k < 4; k++) s[k] = vget_low_s16(v[k]);
    first_pass(s, 4, r);
#pragma GCC unroll 8
    for (int k = 0; k < 8; k++) v[k] = k < 4 ? vcombine_s16(r[k], vdup_n_s16(0)) : vdupq_n_s16(0);
    transpose_8x8_s16(v);
#pragma GCC unroll 8
    for (int y = 0; y < 4; y++) s[y] = vget_low_s16(v[y]);
    second_pass(s, 4, true, r);
#pragma GCC unroll 8
    for (int y = 0; y < 4; y++, dst += stride) add_row4(dst, r[y]);
}

namespace {

// Adds v to a w x h area with saturation; |v| stays far below 2^15.
void dc_add_neon(uint8_t* dst, int stride, int w, int h, int v) {
    KERNEL_EXPECTS(dst);
    const uint8x8_t m = vdup_n_u8(static_cast<uint8_t>(v < 0 ? (-v > 255 ? 255 : -v) : (v > 255 ? 255 : v)));
    for (int y = 0; y < h; y++, dst += stride) {
        if (w == 8) {
            const uint8x8_t d = vld1_u8(dst);
            vst1_u8(dst, v < 0 ? vqsub_u8(d, m) : vqadd_u8(d, m));
        } else {
            uint32_t word;
            std::memcpy(&word, dst, 4);
            const uint8x8_t d = vreinterpret_u8_u32(vdup_n_u32(word));
            word = vget_lane_u32(vreinterpret_u32_u8(v < 0 ? vqsub_u8(d, m) : vqadd_u8(d, m)), 0);
            std::memcpy(dst, &word, 4);
        }
    }
}

}  // namespace

void vc1_inv_transform_8x8_dc_add_neon(uint8_t* dst, int stride, int16_t* block) {
    const int x = (3 * block[0] + 1) >> 1;
    dc_add_neon(dst, stride, 8, 8, (3 * x + 16) >> 5);
}

void vc1_inv_transform_8x4_dc_add_neon(uint8_t* dst, int stride, int16_t* block) {
    const int x = (3 * block[0] + 1) >> 1;
    dc_add_neon(dst, stride, 8, 4, (17 * x + 64) >> 7);
}

void vc1_inv_transform_4x8_dc_add_neon(uint8_t* dst, int stride, int16_t* block) {
    const int x = (17 * block[0] + 4) >> 3;
    dc_add_neon(dst, stride, 4, 8, (12 * x + 64) >> 7);
}

void vc1_inv_transform_4x4_dc_add_neon(uint8_t* dst, int stride, int16_t* block) {
    const int x = (17 * block[0] + 4) >> 3;
    dc_add_neon(dst, stride, 4, 4, (17 * x + 64) >> 7);
}

#endif
