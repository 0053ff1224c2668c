// Simple inverse DCT: row/column transform with 14-bit cosine constants.
// Sums are formed modulo 2^32 (unsigned) so that extreme coefficients of a
// damaged stream wrap the way 32-bit hardware arithmetic does instead of
// being undefined; the shifts are arithmetic on the signed value.
#include "core/inverse_dct.h"
#include "core/sample_math.h"
#include "core/kernel_contract.h"
#include "core/neon_transpose.h"

namespace {

using sample_math::u;
using sample_math::sar;
using sample_math::lo16;
using sample_math::clip_u8;

constexpr uint32_t W1 = 22725;
constexpr uint32_t W2 = 21407;
constexpr uint32_t W3 = 19266;
constexpr uint32_t W4 = 16383;
constexpr uint32_t W5 = 12873;
constexpr uint32_t W6 = 8867;
constexpr uint32_t W7 = 4520;
constexpr int kRowShift = 11;
constexpr int kColShift = 20;

constexpr uint32_t R1 = 30274;
constexpr uint32_t R2 = 12540;
constexpr uint32_t R3 = 23170;
constexpr uint32_t C1 = 3784;
constexpr uint32_t C2 = 1567;
constexpr uint32_t C3 = 2896;

void row_8(int16_t* r) {
    // Most rows of a typical block carry only their DC value.
    if (!(r[1] | r[2] | r[3] | r[4] | r[5] | r[6] | r[7])) {
        const int16_t dc = lo16(static_cast<int32_t>(u(r[0]) << 3));
        for (int i = 0; i < 8; i++) r[i] = dc;
        return;
    }
    const uint32_t base = W4 * u(r[0]) + 1024u;
    uint32_t a0 = base + W2 * u(r[2]);
    uint32_t a1 = base + W6 * u(r[2]);
    uint32_t a2 = base - W6 * u(r[2]);
    uint32_t a3 = base - W2 * u(r[2]);
    uint32_t b0 = W1 * u(r[1]) + W3 * u(r[3]);
    uint32_t b1 = W3 * u(r[1]) - W7 * u(r[3]);
    uint32_t b2 = W5 * u(r[1]) - W1 * u(r[3]);
    uint32_t b3 = W7 * u(r[1]) - W5 * u(r[3]);
    if (r[4] | r[5] | r[6] | r[7]) {
        a0 += W4 * u(r[4]) + W6 * u(r[6]);
        a1 += -W4 * u(r[4]) - W2 * u(r[6]);
        a2 += -W4 * u(r[4]) + W2 * u(r[6]);
        a3 += W4 * u(r[4]) - W6 * u(r[6]);
        b0 += W5 * u(r[5]) + W7 * u(r[7]);
        b1 += -W1 * u(r[5]) - W5 * u(r[7]);
        b2 += W7 * u(r[5]) + W3 * u(r[7]);
        b3 += W3 * u(r[5]) - W1 * u(r[7]);
    }
    r[0] = lo16(sar(a0 + b0, kRowShift));
    r[7] = lo16(sar(a0 - b0, kRowShift));
    r[1] = lo16(sar(a1 + b1, kRowShift));
    r[6] = lo16(sar(a1 - b1, kRowShift));
    r[2] = lo16(sar(a2 + b2, kRowShift));
    r[5] = lo16(sar(a2 - b2, kRowShift));
    r[3] = lo16(sar(a3 + b3, kRowShift));
    r[4] = lo16(sar(a3 - b3, kRowShift));
}

// 8-point column pass on column c of the block; out[0..7] top to bottom.
inline void col_8(const int16_t* col, int32_t out[8]) {
    const uint32_t base = W4 * (u(col[0]) + 32u);
    uint32_t a0 = base + W2 * u(col[16]);
    uint32_t a1 = base + W6 * u(col[16]);
    uint32_t a2 = base - W6 * u(col[16]);
    uint32_t a3 = base - W2 * u(col[16]);
    uint32_t b0 = W1 * u(col[8]) + W3 * u(col[24]);
    uint32_t b1 = W3 * u(col[8]) - W7 * u(col[24]);
    uint32_t b2 = W5 * u(col[8]) - W1 * u(col[24]);
    uint32_t b3 = W7 * u(col[8]) - W5 * u(col[24]);
    if (col[32]) {
        const uint32_t t = W4 * u(col[32]);
        a0 += t;
        a1 -= t;
        a2 -= t;
        a3 += t;
    }
    if (col[40]) {
        const uint32_t c5 = u(col[40]);
        b0 += W5 * c5;
        b1 -= W1 * c5;
        b2 += W7 * c5;
        b3 += W3 * c5;
    }
    if (col[48]) {
        const uint32_t c6 = u(col[48]);
        a0 += W6 * c6;
        a1 -= W2 * c6;
        a2 += W2 * c6;
        a3 -= W6 * c6;
    }
    if (col[56]) {
        const uint32_t c7 = u(col[56]);
        b0 += W7 * c7;
        b1 -= W5 * c7;
        b2 += W3 * c7;
        b3 -= W1 * c7;
    }
    out[0] = sar(a0 + b0, kColShift);
    out[1] = sar(a1 + b1, kColShift);
    out[2] = sar(a2 + b2, kColShift);
    out[3] = sar(a3 + b3, kColShift);
    out[4] = sar(a3 - b3, kColShift);
    out[5] = sar(a2 - b2, kColShift);
    out[6] = sar(a1 - b1, kColShift);
    out[7] = sar(a0 - b0, kColShift);
}

inline void col_8_add(uint8_t* dst, int stride, const int16_t* col) {
    int32_t out[8];
    col_8(col, out);
    for (int y = 0; y < 8; y++, dst += stride) *dst = clip_u8(*dst + out[y]);
}

void row_4(int16_t* r) {
    const uint32_t c0 = (u(r[0]) + u(r[2])) * R3 + 1024u;
    const uint32_t c2 = (u(r[0]) - u(r[2])) * R3 + 1024u;
    const uint32_t c1 = u(r[1]) * R1 + u(r[3]) * R2;
    const uint32_t c3 = u(r[1]) * R2 - u(r[3]) * R1;
    r[0] = lo16(sar(c0 + c1, 11));
    r[1] = lo16(sar(c2 + c3, 11));
    r[2] = lo16(sar(c2 - c3, 11));
    r[3] = lo16(sar(c0 - c1, 11));
}

inline void col_4_add(uint8_t* dst, int stride, const int16_t* col) {
    const uint32_t k0 = (u(col[0]) + u(col[16])) * C3 + 65536u;
    const uint32_t k2 = (u(col[0]) - u(col[16])) * C3 + 65536u;
    const uint32_t k1 = u(col[8]) * C1 + u(col[24]) * C2;
    const uint32_t k3 = u(col[8]) * C2 - u(col[24]) * C1;
    dst[0] = clip_u8(dst[0] + sar(k0 + k1, 17));
    dst[stride] = clip_u8(dst[stride] + sar(k2 + k3, 17));
    dst[2 * stride] = clip_u8(dst[2 * stride] + sar(k2 - k3, 17));
    dst[3 * stride] = clip_u8(dst[3 * stride] + sar(k0 - k1, 17));
}

}  // namespace

void simple_idct_block_c(int16_t* block) {
    for (int i = 0; i < 8; i++) row_8(block + 8 * i);
    for (int x = 0; x < 8; x++) {
        int32_t out[8];
        col_8(block + x, out);
        for (int y = 0; y < 8; y++) block[8 * y + x] = lo16(out[y]);
    }
}

void simple_idct_block_add_c(uint8_t* dst, int stride, int16_t* block) {
    KERNEL_EXPECTS(block && dst && stride >= 8);
    for (int i = 0; i < 8; i++) row_8(block + 8 * i);
    for (int x = 0; x < 8; x++) col_8_add(dst + x, stride, block + x);
}

namespace {

#if defined(__ARM_NEON)

// Eight lanes at once (lane = row for the row pass, column for the column
// pass). 32-bit lane sums wrap like the scalar ones; the conditional terms of
// the scalar code only skip zero products, so they are always summed here.
// Returns outputs 0..7 shifted by 11 (row) or 20 (column), truncated to 16 bits.
template <int Shift>
inline void pass_8(int16x8_t v[8], int32_t bias) {
    int32x4_t res[2][8];
    for (int half = 0; half < 2; half++) {
        int16x4_t r[8];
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
    for (int k = 0; k < 8; k++) v[k] = vcombine_s16(vmovn_s32(res[0][k]), vmovn_s32(res[1][k]));
}

// Row pass of the whole block; afterwards v[k] is intermediate row k
// (lane = column), and the block holds the same values as after the scalar code.
inline void rows_neon(int16_t* block, int16x8_t v[8]) {
    for (int i = 0; i < 8; i++) v[i] = vld1q_s16(block + 8 * i);
    transpose_8x8_s16(v);  // v[k] = coefficient k of every row
    const int16x8_t dc = vshlq_n_s16(v[0], 3);
    const int16x8_t ac = vorrq_s16(vorrq_s16(vorrq_s16(v[1], v[2]), vorrq_s16(v[3], v[4])),
                                   vorrq_s16(vorrq_s16(v[5], v[6]), v[7]));
    const uint16x8_t dc_only = vceqq_s16(ac, vdupq_n_s16(0));
    pass_8<kRowShift>(v, 1024);
    // DC-only rows take 8 * DC, which differs from the full sums.
    for (int k = 0; k < 8; k++) v[k] = vbslq_s16(dc_only, dc, v[k]);
    transpose_8x8_s16(v);
    for (int i = 0; i < 8; i++) vst1q_s16(block + 8 * i, v[i]);
}

#endif

}  // namespace

#if defined(__ARM_NEON)

void simple_idct_block(int16_t* block) {
    int16x8_t v[8];
    rows_neon(block, v);
    pass_8<kColShift>(v, static_cast<int32_t>(W4 * 32));
    for (int i = 0; i < 8; i++) vst1q_s16(block + 8 * i, v[i]);
}

void simple_idct_block_add(uint8_t* dst, int stride, int16_t* block) {
    int16x8_t v[8];
    rows_neon(block, v);
    pass_8<kColShift>(v, static_cast<int32_t>(W4 * 32));
    // Column results lie within +-2048, so the 16-bit add cannot overflow.
    for (int y = 0; y < 8; y++, dst += stride)
        vst1_u8(dst, vqmovun_s16(vaddq_s16(v[y], vreinterpretq_s16_u16(vmovl_u8(vld1_u8(dst))))));
}

#else

void simple_idct_block(int16_t* block) { simple_idct_block_c(block); }
void simple_idct_block_add(uint8_t* dst, int stride, int16_t* block) { simple_idct_block_add_c(dst, stride, block); }

#endif

void simple_idct_8x4_add(uint8_t* dst, int stride, int16_t* block) {
    KERNEL_EXPECTS(block && dst && stride >= 8);
    for (int i = 0; i < 4; i++) row_8(block + 8 * i);
    for (int x = 0; x < 8; x++) col_4_add(dst + x, stride, block + x);
}

void simple_idct_4x8_add(uint8_t* dst, int stride, int16_t* block) {
    KERNEL_EXPECTS(block && dst && stride >= 4);
    for (int i = 0; i < 8; i++) row_4(block + 8 * i);
    for (int x = 0; x < 4; x++) col_8_add(dst + x, stride, block + x);
}

void simple_idct_4x4_add(uint8_t* dst, int stride, int16_t* block) {
    KERNEL_EXPECTS(block && dst && stride >= 4);
    for (int i = 0; i < 4; i++) row_4(block + 8 * i);
    for (int x = 0; x < 4; x++) col_4_add(dst + x, stride, block + x);
}
