// Reference inverse transforms. The simple family is written as plain
// cosine-matrix products (the basis index picks the constant), the WMV one as
// even/odd halves; sums are exact 64-bit and reduced to 32 bits only where
// the transform shifts, which is what 32-bit wrapping arithmetic computes.
#include <algorithm>
#include <cstddef>

#include "reference.h"

namespace {

// Computes inverse DCTs in exact form for comparison with the kernels. The simple functions run a
// row pass in place, then derive each output from a whole column, pairing 8-point and 4-point
// passes to suit the block size; the WMV functions share wmv_full. Coefficient rows are always 8
// apart, even for narrow blocks. Functions that write to a destination leave the row-pass result
// in the block, which the checker compares too. Sums are cut to their low 32 bits before each
// shift, and samples are clipped to 0..255 at the very end.
int32_t wrap32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }
uint8_t sat(int64_t v) { return static_cast<uint8_t>(std::clamp<int64_t>(v, 0, 255)); }

// 8-point basis: cos((2n+1)k pi/16) scaled; k = 0 uses the DC weight.
int64_t basis8(int n, int k) {
    // The index is the angle in steps of pi/16, from 0 to a quarter turn, where the cosine is
    // zero.
    static const int64_t w[9] = {16383, 22725, 21407, 19266, 16383, 12873, 8867, 4520, 0};
    if (k == 0) return w[0];
    // The angle repeats after 32 steps and is mirrored at 16, and beyond 8 the sign flips. For n =
    // 1, k = 3 it is 9, which gives -w[7] = -4520.
    int t = ((2 * n + 1) * k) % 32;
    if (t > 16) t = 32 - t;
    return t <= 8 ? w[t] : -w[16 - t];
}

// 4-point basis with the row (15-bit) or column (12-bit) constants.
int64_t basis4(int n, int k, bool row) {
    // The two scales belong to different shifts: the row constants go with the 11 in row4, the
    // column ones with the 17 in col4.
    const int64_t c1 = row ? 30274 : 3784, c2 = row ? 12540 : 1567, c3 = row ? 23170 : 2896;
    const int64_t w[5] = {c3, c1, c3, c2, 0};
    if (k == 0) return c3;
    int t = ((2 * n + 1) * k) % 16;
    if (t > 8) t = 16 - t;
    return t <= 4 ? w[t] : -w[8 - t];
}

void row8(int16_t* r) {
    // The shortcut is part of the expected result, not just a saving. A lone 2000 gives 16000
    // here, while the full sum would give (16383 * 2000 + 1024) >> 11 = 15999.
    bool dc_only = true;
    for (int k = 1; k < 8; k++) dc_only = dc_only && r[k] == 0;
    // Each output needs all eight inputs, so the row is replaced only once all are done.
    int16_t out[8];
    for (int n = 0; n < 8; n++) {
        if (dc_only) {
            // The product keeps just its low 16 bits: 5000 * 8 = 40000 is stored as -25536.
            out[n] = static_cast<int16_t>(wrap32(int64_t{r[0]} * 8));
            continue;
        }
        int64_t s = 1024;
        for (int k = 0; k < 8; k++) s += basis8(n, k) * r[k];
        out[n] = static_cast<int16_t>(wrap32(s) >> 11);
    }
    std::copy(out, out + 8, r);
}

int32_t col8(const int16_t* block, int x, int n) {
    // The rounding term equals adding 32 to the DC coefficient, so it is 524256, slightly under
    // half of 1 << 20.
    int64_t s = 16383 * 32;
    for (int k = 0; k < 8; k++) s += basis8(n, k) * block[8 * k + x];
    return wrap32(s) >> 20;
}

// Unlike row8 there is no DC shortcut, and only the first four entries of the row are read or
// written.
void row4(int16_t* r) {
    int16_t out[4];
    for (int n = 0; n < 4; n++) {
        int64_t s = 1024;
        for (int k = 0; k < 4; k++) s += basis4(n, k, true) * r[k];
        out[n] = static_cast<int16_t>(wrap32(s) >> 11);
    }
    std::copy(out, out + 4, r);
}

int32_t col4(const int16_t* block, int x, int n) {
    // Exactly half of 1 << 17, unlike the rounding in col8.
    int64_t s = 65536;
    for (int k = 0; k < 4; k++) s += basis4(n, k, false) * block[8 * k + x];
    return wrap32(s) >> 17;
}

void add_at(uint8_t* dst, int stride, int x, int y, int32_t v) {
    uint8_t& p = dst[static_cast<ptrdiff_t>(y) * stride + x];
    // The sum is clipped, not the residual alone: 250 plus 10 stores 255.
    p = sat(int64_t{p} + v);
}

// WMV: one 8-point pass with the rounding of its stage. Column inputs get
// their odd/even products pre-rounded by 3 bits.
void wmv_pass(const int32_t in[8], int32_t out[8], bool column) {
    const int64_t W0 = 2048, W1 = 2841, W2 = 2676, W3 = 2408, W5 = 1609, W6 = 1108, W7 = 565;
    // In the column pass the products lose 3 bits here and 14 at the end, 17 in all; in the row
    // pass they are only wrapped and lose 8 at the end. The DC pair below passes a bias of 0, so
    // it is floored where the others are rounded.
    auto pre = [column](int64_t v, int64_t bias) -> int64_t { return column ? wrap32(v + bias) >> 3 : wrap32(v); };
    const int64_t a1 = pre(W1 * in[1] + W7 * in[7], 4);
    const int64_t a7 = pre(W7 * in[1] - W1 * in[7], 4);
    const int64_t a5 = pre(W5 * in[5] + W3 * in[3], 4);
    const int64_t a3 = pre(W3 * in[5] - W5 * in[3], 4);
    const int64_t a2 = pre(W2 * in[2] + W6 * in[6], 4);
    const int64_t a6 = pre(W6 * in[2] - W2 * in[6], 4);
    const int64_t a0 = pre(W0 * in[0] + W0 * in[4], 0);
    const int64_t a4 = pre(W0 * in[0] - W0 * in[4], 0);
    const int64_t even[4] = {a0 + a2, a4 + a6, a4 - a6, a0 - a2};
    // The factor 181 / 256 approximates 1 / sqrt(2), and these middle terms are rounded and
    // shifted back before they join the even half.
    const int64_t odd[4] = {a1 + a5, wrap32(181 * (a1 - a5 + a7 - a3) + 128) >> 8,
                            wrap32(181 * (a1 - a5 - a7 + a3) + 128) >> 8, a7 + a3};
    const int64_t bias = column ? 8192 : 128;
    const int shift = column ? 14 : 8;
    for (int n = 0; n < 4; n++) {
        // The odd half changes sign between mirrored outputs, so each pair needs just one even and
        // one odd term.
        out[n] = wrap32(even[n] + odd[n] + bias) >> shift;
        out[7 - n] = wrap32(even[n] - odd[n] + bias) >> shift;
    }
}

// A lone DC of 8 becomes (16384 + 128) >> 8 = 64 along row 0. Each column then has 131072 >> 3 =
// 16384, and (16384 + 8192) >> 14 = 1 in every output.
void wmv_full(int16_t* block, int32_t res[64]) {
    for (int y = 0; y < 8; y++) {
        int32_t in[8], out[8];
        for (int k = 0; k < 8; k++) in[k] = block[8 * y + k];
        wmv_pass(in, out, false);
        // Row results are cut to 16 bits before the columns read them, so overflow here carries
        // into the output.
        for (int k = 0; k < 8; k++) block[8 * y + k] = static_cast<int16_t>(out[k]);
    }
    for (int x = 0; x < 8; x++) {
        int32_t in[8], out[8];
        for (int k = 0; k < 8; k++) in[k] = block[8 * k + x];
        wmv_pass(in, out, true);
        // Results go to a separate array so that the block keeps the row pass.
        for (int k = 0; k < 8; k++) res[8 * k + x] = out[k];
    }
}

}  // namespace

void ref_simple_idct_block(int16_t* block) {
    for (int y = 0; y < 8; y++) row8(block + 8 * y);
    // Each column output reads the whole column, so writing straight into the block would spoil
    // the inputs of the next one.
    int32_t res[64];
    for (int x = 0; x < 8; x++)
        for (int n = 0; n < 8; n++) res[8 * n + x] = col8(block, x, n);
    for (int i = 0; i < 64; i++) block[i] = static_cast<int16_t>(res[i]);
}

void ref_simple_idct_block_add(uint8_t* dst, int stride, int16_t* block) {
    for (int y = 0; y < 8; y++) row8(block + 8 * y);
    for (int x = 0; x < 8; x++)
        for (int n = 0; n < 8; n++) add_at(dst, stride, x, n, col8(block, x, n));
}

// Eight wide and four high: 8-point rows with 4-point columns. Block rows 4 to 7 are neither read
// nor changed.
void ref_simple_idct_8x4_add(uint8_t* dst, int stride, int16_t* block) {
    for (int y = 0; y < 4; y++) row8(block + 8 * y);
    for (int x = 0; x < 8; x++)
        for (int n = 0; n < 4; n++) add_at(dst, stride, x, n, col4(block, x, n));
}

// Four wide and eight high: 4-point rows with 8-point columns. Block columns 4 to 7 are left as
// they were.
void ref_simple_idct_4x8_add(uint8_t* dst, int stride, int16_t* block) {
    for (int y = 0; y < 8; y++) row4(block + 8 * y);
    for (int x = 0; x < 4; x++)
        for (int n = 0; n < 8; n++) add_at(dst, stride, x, n, col8(block, x, n));
}

void ref_simple_idct_4x4_add(uint8_t* dst, int stride, int16_t* block) {
    for (int y = 0; y < 4; y++) row4(block + 8 * y);
    for (int x = 0; x < 4; x++)
        for (int n = 0; n < 4; n++) add_at(dst, stride, x, n, col4(block, x, n));
}

void ref_wmv_idct_block_put(uint8_t* dst, int stride, int16_t* block) {
    int32_t res[64];
    wmv_full(block, res);
    // The old destination samples play no part, so the residual itself is clipped and a negative
    // one stores 0.
    for (int i = 0; i < 64; i++) dst[static_cast<ptrdiff_t>(i / 8) * stride + i % 8] = sat(res[i]);
}

void ref_wmv_idct_block_add(uint8_t* dst, int stride, int16_t* block) {
    int32_t res[64];
    wmv_full(block, res);
    for (int i = 0; i < 64; i++) add_at(dst, stride, i % 8, i / 8, res[i]);
}
