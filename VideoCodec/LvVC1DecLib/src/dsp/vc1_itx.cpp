// VC-1 integer inverse transforms, plain forms.
// Inputs are 16-bit, so every sum fits in 32 bits: the products are at most
// 44 * 32768 per term group. The first pass keeps its results as 16-bit
// values in the block (wrapping), which is what the second pass reads; the
// second pass's results fit in 16 bits (at most 90 * 32768 / 128).
#include "dsp/vc1_itx.h"

#include "dsp/cpu.h"
#include "dsp/sample_math.h"
#include "dsp/simple_idct.h"

namespace {

using sample_math::clip_u8;

// 8-point 1-D transform of s[0], s[step], ..., s[7 * step]; kUpper: the
// last four inputs are known to be zero and are not read.
template <bool kUpper = false>
inline void transform8(const int16_t* s, int step, int32_t out[8]) {
    const int32_t s0 = s[0], s1 = s[step], s2 = s[2 * step], s3 = s[3 * step];
    const int32_t s4 = kUpper ? 0 : s[4 * step], s5 = kUpper ? 0 : s[5 * step];
    const int32_t s6 = kUpper ? 0 : s[6 * step], s7 = kUpper ? 0 : s[7 * step];
    const int32_t t1 = 12 * (s0 + s4), t2 = 12 * (s0 - s4);
    const int32_t t3 = 16 * s2 + 6 * s6, t4 = 6 * s2 - 16 * s6;
    const int32_t a0 = t1 + t3, a1 = t2 + t4, a2 = t2 - t4, a3 = t1 - t3;
    const int32_t b0 = 16 * s1 + 15 * s3 + 9 * s5 + 4 * s7;
    const int32_t b1 = 15 * s1 - 4 * s3 - 16 * s5 - 9 * s7;
    const int32_t b2 = 9 * s1 - 16 * s3 + 4 * s5 + 15 * s7;
    const int32_t b3 = 4 * s1 - 9 * s3 + 15 * s5 - 16 * s7;
    out[0] = a0 + b0;
    out[1] = a1 + b1;
    out[2] = a2 + b2;
    out[3] = a3 + b3;
    out[4] = a3 - b3;
    out[5] = a2 - b2;
    out[6] = a1 - b1;
    out[7] = a0 - b0;
}

// 4-point 1-D transform.
inline void transform4(const int16_t* s, int step, int32_t out[4]) {
    const int32_t s0 = s[0], s1 = s[step], s2 = s[2 * step], s3 = s[3 * step];
    const int32_t t1 = 17 * (s0 + s2), t2 = 17 * (s0 - s2);
    const int32_t t3 = 22 * s1 + 10 * s3, t4 = 22 * s3 - 10 * s1;
    out[0] = t1 + t3;
    out[1] = t2 - t4;
    out[2] = t2 + t4;
    out[3] = t1 - t3;
}

// First pass over `rows` rows of `width` (8 or 4) coefficients, stride 8.
// Returns the number of leading rows that hold a nonzero value. All-zero
// rows stay zero and a row with only its DC becomes one value: both are what
// the full sums give.
int row_pass(int16_t* block, int rows, int width) {
    int used = 0;
    for (int y = 0; y < rows; y++) {
        int16_t* r = block + 8 * y;
        int ac = 0;
        for (int x = 1; x < width; x++) ac |= r[x];
        if (!ac && !r[0]) continue;
        used = y + 1;
        if (!ac) {
            const int16_t v = static_cast<int16_t>(((width == 8 ? 12 : 17) * r[0] + 4) >> 3);
            for (int x = 0; x < width; x++) r[x] = v;
            continue;
        }
        int32_t out[8];
        if (width == 8)
            transform8(r, 1, out);
        else
            transform4(r, 1, out);
        for (int x = 0; x < width; x++) r[x] = static_cast<int16_t>((out[x] + 4) >> 3);
    }
    return used;
}

// Second pass of column x; the 8-point one rounds its lower half up by one.
// `used` rows of the intermediate can be nonzero.
inline void column(const int16_t* block, int x, int height, int used, int32_t out[8]) {
    if (height == 8) {
        if (used <= 4)
            transform8<true>(block + x, 8, out);
        else
            transform8(block + x, 8, out);
        for (int y = 0; y < 8; y++) out[y] = (out[y] + (y < 4 ? 64 : 65)) >> 7;
    } else {
        transform4(block + x, 8, out);
        for (int y = 0; y < 4; y++) out[y] = (out[y] + 64) >> 7;
    }
}

void transform_add(uint8_t* dst, int stride, int16_t* block, int width, int height) {
    KERNEL_EXPECTS(dst && block);
    const int used = row_pass(block, height, width);
    if (!used) return;  // a zero residual
    for (int x = 0; x < width; x++) {
        int32_t out[8];
        column(block, x, height, used, out);
        uint8_t* d = dst + x;
        for (int y = 0; y < height; y++, d += stride) *d = clip_u8(*d + out[y]);
    }
}

void dc_add(uint8_t* dst, int stride, int width, int height, int v) {
    KERNEL_EXPECTS(dst);
    for (int y = 0; y < height; y++, dst += stride)
        for (int x = 0; x < width; x++) dst[x] = clip_u8(dst[x] + v);
}

void inv_transform_8x8_c(int16_t* block) {
    KERNEL_EXPECTS(block);
    const int used = row_pass(block, 8, 8);
    if (!used) return;  // stays all zero
    for (int x = 0; x < 8; x++) {
        int32_t out[8];
        column(block, x, 8, used, out);
        for (int y = 0; y < 8; y++) block[8 * y + x] = static_cast<int16_t>(out[y]);
    }
}

// What the in-place form and a saturating block add give: the column
// pass reads 16-bit values, so its results fit in 16 bits.
void inv_transform_8x8_add_c(uint8_t* dst, int stride, int16_t* block) { transform_add(dst, stride, block, 8, 8); }
void inv_transform_8x4_add_c(uint8_t* dst, int stride, int16_t* block) { transform_add(dst, stride, block, 8, 4); }
void inv_transform_4x8_add_c(uint8_t* dst, int stride, int16_t* block) { transform_add(dst, stride, block, 4, 8); }
void inv_transform_4x4_add_c(uint8_t* dst, int stride, int16_t* block) { transform_add(dst, stride, block, 4, 4); }

// The in-place form and a saturating store of value + 128.
void inv_transform_8x8_store_signed_c(uint8_t* dst, int stride, int16_t* block) {
    KERNEL_EXPECTS(dst && block);
    const int used = row_pass(block, 8, 8);
    for (int x = 0; x < 8; x++) {
        int32_t out[8] = {};
        if (used) column(block, x, 8, used, out);
        uint8_t* d = dst + x;
        for (int y = 0; y < 8; y++, d += stride) *d = clip_u8(out[y] + 128);
    }
}

void inv_transform_8x8_dc_add_c(uint8_t* dst, int stride, int16_t* block) {
    const int x = (3 * block[0] + 1) >> 1;
    dc_add(dst, stride, 8, 8, (3 * x + 16) >> 5);
}

void inv_transform_8x4_dc_add_c(uint8_t* dst, int stride, int16_t* block) {
    const int x = (3 * block[0] + 1) >> 1;
    dc_add(dst, stride, 8, 4, (17 * x + 64) >> 7);
}

void inv_transform_4x8_dc_add_c(uint8_t* dst, int stride, int16_t* block) {
    const int x = (17 * block[0] + 4) >> 3;
    dc_add(dst, stride, 4, 8, (12 * x + 64) >> 7);
}

void inv_transform_4x4_dc_add_c(uint8_t* dst, int stride, int16_t* block) {
    const int x = (17 * block[0] + 4) >> 3;
    dc_add(dst, stride, 4, 4, (17 * x + 64) >> 7);
}

}  // namespace

void vc1_itx_dsp_init(PixelOps* c) {
    c->inv_transform_8x8 = inv_transform_8x8_c;
    c->inv_transform_8x8_add = inv_transform_8x8_add_c;
    c->inv_transform_8x8_store_signed = inv_transform_8x8_store_signed_c;
    c->inv_transform_8x4_add = inv_transform_8x4_add_c;
    c->inv_transform_4x8_add = inv_transform_4x8_add_c;
    c->inv_transform_4x4_add = inv_transform_4x4_add_c;
    c->inv_transform_8x8_dc_add = inv_transform_8x8_dc_add_c;
    c->inv_transform_8x4_dc_add = inv_transform_8x4_dc_add_c;
    c->inv_transform_4x8_dc_add = inv_transform_4x8_dc_add_c;
    c->inv_transform_4x4_dc_add = inv_transform_4x4_dc_add_c;
    vc1_itx_dsp_init_arch(c, dsp_cpu_flags());
}

void vc1_itx_use_idct(PixelOps* c, const SimpleIdctDSPContext* idct) {
    c->inv_transform_8x8 = idct->idct;
    // Its column results fit in 16 bits: adding them unwrapped is the same.
    c->inv_transform_8x8_add = idct->idct_add;
    c->inv_transform_8x8_store_signed = nullptr;
    c->inv_transform_8x4_add = idct->idct_8x4_add;
    c->inv_transform_4x8_add = idct->idct_4x8_add;
    c->inv_transform_4x4_add = idct->idct_4x4_add;
    c->inv_transform_8x8_dc_add = idct->idct_add;
    c->inv_transform_8x4_dc_add = idct->idct_8x4_add;
    c->inv_transform_4x8_dc_add = idct->idct_4x8_add;
    c->inv_transform_4x4_dc_add = idct->idct_4x4_add;
}

