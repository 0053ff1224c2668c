// Simple inverse DCT: row/column transform with 14-bit cosine constants.
// Sums are formed modulo 2^32 (unsigned) so that extreme coefficients of a
// damaged stream wrap the way 32-bit hardware arithmetic does instead of
// being undefined; the shifts are arithmetic on the signed value.
#include "dsp/simple_idct.h"

#include "dsp/cpu.h"
#include "dsp/sample_math.h"

namespace {

using sample_math::u;
using sample_math::sar;
using sample_math::lo16;
using sample_math::clip_u8;

using namespace simple_idct_constants;

// The R constants serve the 4-point row pass (shift 11), the C constants the 4-point column pass
// (shift 17). Each C value is its R partner divided by 8 and truncated: 30274 / 8 gives 3784.
constexpr uint32_t R1 = 30274;
constexpr uint32_t R2 = 12540;
constexpr uint32_t R3 = 23170;
constexpr uint32_t C1 = 3784;
constexpr uint32_t C2 = 1567;
constexpr uint32_t C3 = 2896;

void row_8(int16_t* r) {
    // Most rows of a typical block carry only their DC value.
    if (!(r[1] | r[2] | r[3] | r[4] | r[5] | r[6] | r[7])) {
        // This is more than a shortcut, since W4 is 16383 and not 16384. For r[0] = 2000 it stores
        // 16000, where the general path would give 15999; another form must keep this case to
        // match bit for bit.
        const int16_t dc = lo16(static_cast<int32_t>(u(r[0]) << 3));
        for (int i = 0; i < 8; i++) r[i] = dc;
        return;
    }
    // 1024 is half of 1 << kRowShift; placed in base, it reaches all eight outputs through a0..a3.
    const uint32_t base = W4 * u(r[0]) + 1024u;
    uint32_t a0 = base + W2 * u(r[2]);
    uint32_t a1 = base + W6 * u(r[2]);
    uint32_t a2 = base - W6 * u(r[2]);
    uint32_t a3 = base - W2 * u(r[2]);
    // a0..a3 gather the even coefficients and b0..b3 the odd ones.
    uint32_t b0 = W1 * u(r[1]) + W3 * u(r[3]);
    uint32_t b1 = W3 * u(r[1]) - W7 * u(r[3]);
    uint32_t b2 = W5 * u(r[1]) - W1 * u(r[3]);
    uint32_t b3 = W7 * u(r[1]) - W5 * u(r[3]);
    // Skipping zero terms changes no sum. The negated unsigned constants below wrap modulo 2^32,
    // which acts as subtraction.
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
    // Mirrored outputs share one a/b pair, as sum and difference. Every input has been read by
    // now, so the row can be overwritten.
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
    // The bias is 32 * 16383 = 524256, slightly under half of 1 << 20. Using the exact half would
    // change some results.
    const uint32_t base = W4 * (u(col[0]) + 32u);
    // Steps of 8 walk down the column: col[16] is row 2 of the block.
    uint32_t a0 = base + W2 * u(col[16]);
    uint32_t a1 = base + W6 * u(col[16]);
    uint32_t a2 = base - W6 * u(col[16]);
    uint32_t a3 = base - W2 * u(col[16]);
    uint32_t b0 = W1 * u(col[8]) + W3 * u(col[24]);
    uint32_t b1 = W3 * u(col[8]) - W7 * u(col[24]);
    uint32_t b2 = W5 * u(col[8]) - W1 * u(col[24]);
    uint32_t b3 = W7 * u(col[8]) - W5 * u(col[24]);
    // The zero tests from here on only save multiplications.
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
    // After the shift by 20 the outputs lie within -2048..2047, so adding a sample cannot overflow
    // and narrowing to int16 loses nothing.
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

// Works in place on the first four values of a row; the next row still starts 8 values later.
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
    // 65536 is half of 1 << 17. A lone DC of 64 in a 4x4 block becomes 724 in row_4 and (724 *
    // 2896 + 65536) >> 17 = 16 here.
    const uint32_t k0 = (u(col[0]) + u(col[16])) * C3 + 65536u;
    const uint32_t k2 = (u(col[0]) - u(col[16])) * C3 + 65536u;
    const uint32_t k1 = u(col[8]) * C1 + u(col[24]) * C2;
    const uint32_t k3 = u(col[8]) * C2 - u(col[24]) * C1;
    dst[0] = clip_u8(dst[0] + sar(k0 + k1, 17));
    dst[stride] = clip_u8(dst[stride] + sar(k2 + k3, 17));
    dst[2 * stride] = clip_u8(dst[2 * stride] + sar(k2 - k3, 17));
    dst[3 * stride] = clip_u8(dst[3 * stride] + sar(k0 - k1, 17));
}

// The rows must be finished first, as each column draws on all eight of them. out holds a whole
// column until col_8 has read its inputs.
void idct_c(int16_t* block) {
    for (int i = 0; i < 8; i++) row_8(block + 8 * i);
    for (int x = 0; x < 8; x++) {
        int32_t out[8];
        col_8(block + x, out);
        for (int y = 0; y < 8; y++) block[8 * y + x] = lo16(out[y]);
    }
}

// Consumes the coefficients: block is left holding row-pass values, so it must be refilled before
// another transform. The three reduced forms do the same to the rows they use.
void idct_add_c(uint8_t* dst, int stride, int16_t* block) {
    KERNEL_EXPECTS(block && dst && stride >= 8);
    for (int i = 0; i < 8; i++) row_8(block + 8 * i);
    for (int x = 0; x < 8; x++) col_8_add(dst + x, stride, block + x);
}

void idct_8x4_add_c(uint8_t* dst, int stride, int16_t* block) {
    KERNEL_EXPECTS(block && dst && stride >= 8);
    // Only the first four rows of block are transformed and read.
    for (int i = 0; i < 4; i++) row_8(block + 8 * i);
    for (int x = 0; x < 8; x++) col_4_add(dst + x, stride, block + x);
}

void idct_4x8_add_c(uint8_t* dst, int stride, int16_t* block) {
    KERNEL_EXPECTS(block && dst && stride >= 4);
    // All eight rows are used, but just their first four values.
    for (int i = 0; i < 8; i++) row_4(block + 8 * i);
    for (int x = 0; x < 4; x++) col_8_add(dst + x, stride, block + x);
}

void idct_4x4_add_c(uint8_t* dst, int stride, int16_t* block) {
    KERNEL_EXPECTS(block && dst && stride >= 4);
    for (int i = 0; i < 4; i++) row_4(block + 8 * i);
    for (int x = 0; x < 4; x++) col_4_add(dst + x, stride, block + x);
}

}  // namespace

void simple_idct_dsp_init(SimpleIdctDSPContext* c) {
    c->idct = idct_c;
    c->idct_add = idct_add_c;
    c->idct_8x4_add = idct_8x4_add_c;
    c->idct_4x8_add = idct_4x8_add_c;
    c->idct_4x4_add = idct_4x4_add_c;
    // Runs last so that architecture kernels replace the plain ones, not the other way round.
    simple_idct_dsp_init_arch(c, dsp_cpu_flags());
}
