// WMV inverse DCT: separable transform with 11-bit constants and a 181/256
// butterfly. Sums wrap modulo 2^32 like 32-bit hardware arithmetic (damaged
// streams can carry extreme coefficients); shifts are arithmetic.
#include "core/inverse_dct.h"
#include "core/sample_math.h"
#include "core/kernel_contract.h"
#include "core/neon_transpose.h"

namespace {

using sample_math::u;
using sample_math::sar;
using sample_math::clip_u8;

constexpr uint32_t W0 = 2048;
constexpr uint32_t W1 = 2841;
constexpr uint32_t W2 = 2676;
constexpr uint32_t W3 = 2408;
constexpr uint32_t W5 = 1609;
constexpr uint32_t W6 = 1108;
constexpr uint32_t W7 = 565;

// Row pass in place; the block keeps the 16-bit intermediates.
void row_pass(int16_t* b) {
    // A row holding only its DC value gives 8 * DC everywhere; the full sums
    // give exactly that too (2048 * DC + 128 >> 8), so this only saves work.
    if (!(b[1] | b[2] | b[3] | b[4] | b[5] | b[6] | b[7])) {
        const int16_t dc = static_cast<int16_t>(static_cast<int32_t>(u(b[0]) << 3));
        for (int i = 0; i < 8; i++) b[i] = dc;
        return;
    }
    const uint32_t a1 = W1 * u(b[1]) + W7 * u(b[7]);
    const uint32_t a7 = W7 * u(b[1]) - W1 * u(b[7]);
    const uint32_t a5 = W5 * u(b[5]) + W3 * u(b[3]);
    const uint32_t a3 = W3 * u(b[5]) - W5 * u(b[3]);
    const uint32_t a2 = W2 * u(b[2]) + W6 * u(b[6]);
    const uint32_t a6 = W6 * u(b[2]) - W2 * u(b[6]);
    const uint32_t a0 = W0 * u(b[0]) + W0 * u(b[4]);
    const uint32_t a4 = W0 * u(b[0]) - W0 * u(b[4]);
    const uint32_t s1 = u(sar(181u * (a1 - a5 + a7 - a3) + 128u, 8));
    const uint32_t s2 = u(sar(181u * (a1 - a5 - a7 + a3) + 128u, 8));
    b[0] = static_cast<int16_t>(sar(a0 + a2 + a1 + a5 + 128u, 8));
    b[1] = static_cast<int16_t>(sar(a4 + a6 + s1 + 128u, 8));
    b[2] = static_cast<int16_t>(sar(a4 - a6 + s2 + 128u, 8));
    b[3] = static_cast<int16_t>(sar(a0 - a2 + a7 + a3 + 128u, 8));
    b[4] = static_cast<int16_t>(sar(a0 - a2 - a7 - a3 + 128u, 8));
    b[5] = static_cast<int16_t>(sar(a4 - a6 - s2 + 128u, 8));
    b[6] = static_cast<int16_t>(sar(a4 + a6 - s1 + 128u, 8));
    b[7] = static_cast<int16_t>(sar(a0 + a2 - a1 - a5 + 128u, 8));
}

// Column pass of column `c`; out[0..7] top to bottom, before saturation.
inline void col_pass(const int16_t* c, int32_t out[8]) {
    const uint32_t a1 = u(sar(W1 * u(c[8]) + W7 * u(c[56]) + 4u, 3));
    const uint32_t a7 = u(sar(W7 * u(c[8]) - W1 * u(c[56]) + 4u, 3));
    const uint32_t a5 = u(sar(W5 * u(c[40]) + W3 * u(c[24]) + 4u, 3));
    const uint32_t a3 = u(sar(W3 * u(c[40]) - W5 * u(c[24]) + 4u, 3));
    const uint32_t a2 = u(sar(W2 * u(c[16]) + W6 * u(c[48]) + 4u, 3));
    const uint32_t a6 = u(sar(W6 * u(c[16]) - W2 * u(c[48]) + 4u, 3));
    const uint32_t a0 = u(sar(W0 * u(c[0]) + W0 * u(c[32]), 3));
    const uint32_t a4 = u(sar(W0 * u(c[0]) - W0 * u(c[32]), 3));
    const uint32_t s1 = u(sar(181u * (a1 - a5 + a7 - a3) + 128u, 8));
    const uint32_t s2 = u(sar(181u * (a1 - a5 - a7 + a3) + 128u, 8));
    out[0] = sar(a0 + a2 + a1 + a5 + 8192u, 14);
    out[1] = sar(a4 + a6 + s1 + 8192u, 14);
    out[2] = sar(a4 - a6 + s2 + 8192u, 14);
    out[3] = sar(a0 - a2 + a7 + a3 + 8192u, 14);
    out[4] = sar(a0 - a2 - a7 - a3 + 8192u, 14);
    out[5] = sar(a4 - a6 - s2 + 8192u, 14);
    out[6] = sar(a4 + a6 - s1 + 8192u, 14);
    out[7] = sar(a0 + a2 - a1 - a5 + 8192u, 14);
}

}  // namespace

namespace {
template <bool add>
void wmv_idct_store(uint8_t* dst, int stride, int16_t* block) {
    KERNEL_EXPECTS(block && dst && stride >= 8);
    for (int i = 0; i < 8; i++) row_pass(block + 8 * i);
    for (int x = 0; x < 8; x++) {
        int32_t out[8];
        col_pass(block + x, out);
        uint8_t* d = dst + x;
        for (int y = 0; y < 8; y++, d += stride) *d = clip_u8(add ? *d + out[y] : out[y]);
    }
}
}  // namespace

void wmv_idct_block_put_c(uint8_t* dst, int stride, int16_t* block) { wmv_idct_store<false>(dst, stride, block); }

void wmv_idct_block_add_c(uint8_t* dst, int stride, int16_t* block) { wmv_idct_store<true>(dst, stride, block); }

namespace {

#if defined(__ARM_NEON)

// Eight lanes at once: the row pass runs on the transposed block (lane = row),
// the column pass on the block transposed back (lane = column). Lane
// arithmetic is 32-bit and wraps exactly like the scalar sums.
struct Half {
    int32x4_t v[8];
};

inline int32x4_t sar8_round(int32x4_t x) { return vshrq_n_s32(vaddq_s32(x, vdupq_n_s32(128)), 8); }

// Butterfly shared by both passes; the products are already in a[].
inline void butterfly(const int32x4_t a[8], int32_t bias, int shift_is_14, int32x4_t out[8]) {
    const int32x4_t a0 = a[0], a1 = a[1], a2 = a[2], a3 = a[3], a4 = a[4], a5 = a[5], a6 = a[6], a7 = a[7];
    const int32x4_t s1 = sar8_round(vmulq_n_s32(vaddq_s32(vsubq_s32(a1, a5), vsubq_s32(a7, a3)), 181));
    const int32x4_t s2 = sar8_round(vmulq_n_s32(vsubq_s32(vsubq_s32(a1, a5), vsubq_s32(a7, a3)), 181));
    const int32x4_t r = vdupq_n_s32(bias);
    const int32x4_t e0 = vaddq_s32(vaddq_s32(a0, a2), r), e3 = vaddq_s32(vsubq_s32(a0, a2), r);
    const int32x4_t e1 = vaddq_s32(vaddq_s32(a4, a6), r), e2 = vaddq_s32(vsubq_s32(a4, a6), r);
    const int32x4_t o0 = vaddq_s32(a1, a5), o3 = vaddq_s32(a7, a3);
    int32x4_t t[8] = {vaddq_s32(e0, o0), vaddq_s32(e1, s1), vaddq_s32(e2, s2), vaddq_s32(e3, o3),
                      vsubq_s32(e3, o3), vsubq_s32(e2, s2), vsubq_s32(e1, s1), vsubq_s32(e0, o0)};
    for (int i = 0; i < 8; i++) out[i] = shift_is_14 ? vshrq_n_s32(t[i], 14) : vshrq_n_s32(t[i], 8);
}

// Products of one pass for four lanes; b[k] holds coefficient k of each lane.
inline void products(const int16x4_t b[8], int column, int32x4_t a[8]) {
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
        for (int k = 1; k < 8; k++)
            if (k != 4) a[k] = vshrq_n_s32(vaddq_s32(a[k], four), 3);
        a[0] = vshrq_n_s32(a[0], 3);
        a[4] = vshrq_n_s32(a[4], 3);
    }
}

// One pass over eight lanes: v[k] = coefficient k of each lane, replaced by
// output k of each lane (16-bit truncated for the row pass, saturated to
// 16 bits for the column pass, which only feeds the 8-bit store).
inline void pass(int16x8_t v[8], int column) {
    int32x4_t out_lo[8], out_hi[8];
    for (int half = 0; half < 2; half++) {
        int16x4_t b[8];
        for (int k = 0; k < 8; k++) b[k] = half ? vget_high_s16(v[k]) : vget_low_s16(v[k]);
        int32x4_t a[8];
        products(b, column, a);
        butterfly(a, column ? 8192 : 128, column, half ? out_hi : out_lo);
    }
    for (int k = 0; k < 8; k++)
        v[k] = column ? vcombine_s16(vqmovn_s32(out_lo[k]), vqmovn_s32(out_hi[k]))
                      : vcombine_s16(vmovn_s32(out_lo[k]), vmovn_s32(out_hi[k]));
}

inline void wmv_idct_neon(int16_t* block, int16x8_t v[8]) {
    for (int i = 0; i < 8; i++) v[i] = vld1q_s16(block + 8 * i);
    transpose_8x8_s16(v);
    pass(v, 0);            // v[k] = output k of every row
    transpose_8x8_s16(v);  // v[k] = intermediate row k: lane = column
    // Leave the same row-pass intermediate in the block as the scalar code.
    for (int i = 0; i < 8; i++) vst1q_s16(block + 8 * i, v[i]);
}

#endif

}  // namespace

#if defined(__ARM_NEON)

void wmv_idct_block_put(uint8_t* dst, int stride, int16_t* block) {
    int16x8_t v[8];
    wmv_idct_neon(block, v);
    pass(v, 1);
    for (int y = 0; y < 8; y++, dst += stride) vst1_u8(dst, vqmovun_s16(v[y]));
}

void wmv_idct_block_add(uint8_t* dst, int stride, int16_t* block) {
    int16x8_t v[8];
    wmv_idct_neon(block, v);
    pass(v, 1);
    for (int y = 0; y < 8; y++, dst += stride)
        vst1_u8(dst, vqmovun_s16(vqaddq_s16(v[y], vreinterpretq_s16_u16(vmovl_u8(vld1_u8(dst))))));
}

#else

void wmv_idct_block_put(uint8_t* dst, int stride, int16_t* block) { wmv_idct_block_put_c(dst, stride, block); }
void wmv_idct_block_add(uint8_t* dst, int stride, int16_t* block) { wmv_idct_block_add_c(dst, stride, block); }

#endif
