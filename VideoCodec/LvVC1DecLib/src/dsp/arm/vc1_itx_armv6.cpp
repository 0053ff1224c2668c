// ARMv6 forms of the VC-1 inverse transforms: pairs of 16-bit inputs packed
// in a word meet their pair of constants in one dual multiply-add (smuad,
// smusd, smlad, smlsd), all sums 32-bit as in the plain form. The first
// pass works along rows (adjacent coefficients are already pairs), the
// second on two columns at a time; the 16-bit intermediate wraps as the
// plain form's does.
#if defined(__ARM_FEATURE_SIMD32)

#include "dsp/arm/vc1_itx_armv6.h"

#include "dsp/arm/block_store_armv6.h"

#include <arm_acle.h>

#include <cstring>

namespace {

constexpr int16x2_t k(int lo, int hi) {
    return static_cast<int16x2_t>((static_cast<uint32_t>(hi) << 16) | (static_cast<uint32_t>(lo) & 0xFFFFu));
}

// (a.lo, b.lo) and (a.hi, b.hi): one pack instruction each.
inline uint32_t lo_pair(uint32_t a, uint32_t b) {
    uint32_t r;
    asm("pkhbt %0, %1, %2, lsl #16" : "=r"(r) : "r"(a), "r"(b));
    return r;
}
inline uint32_t hi_pair(uint32_t a, uint32_t b) {
    uint32_t r;
    asm("pkhtb %0, %2, %1, asr #16" : "=r"(r) : "r"(a), "r"(b));
    return r;
}
inline int16x2_t s2(uint32_t v) { return static_cast<int16x2_t>(v); }

inline uint32_t load_pair(const int16_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void store_pair(int16_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// 8-point transform of one line from its input pairs (s0, s4), (s2, s6),
// (s1, s3), (s5, s7), bias in every output; out(k, value) takes output k.
// kLower: s4..s7 are zero, (s5, s7) is not used.
template <bool kLower = false, typename Out>
inline __attribute__((always_inline)) void t8(uint32_t p04, uint32_t p26, uint32_t p13, uint32_t p57, int32_t bias,
                                              Out out) {
    const int32_t t1 = __smuad(s2(p04), k(12, 12)) + bias, t2 = __smusd(s2(p04), k(12, 12)) + bias;
    const int32_t t3 = __smuad(s2(p26), k(16, 6)), t4 = __smusd(s2(p26), k(6, 16));
    const int32_t a0 = t1 + t3, a3 = t1 - t3;
    // Sum of the (s1, s3) products and, unless kLower, the (s5, s7) ones.
    auto odd = [p57](int32_t from13, int16x2_t k57, bool subtract) {
        if constexpr (kLower) return from13;
        return subtract ? __smlsd(s2(p57), k57, from13) : __smlad(s2(p57), k57, from13);
    };
    const int32_t b0 = odd(__smuad(s2(p13), k(16, 15)), k(9, 4), false);
    out(0, a0 + b0);
    out(7, a0 - b0);
    const int32_t b3 = odd(__smusd(s2(p13), k(4, 9)), k(15, 16), true);
    out(3, a3 + b3);
    out(4, a3 - b3);
    const int32_t a1 = t2 + t4, a2 = t2 - t4;
    const int32_t b1 = odd(__smusd(s2(p13), k(15, 4)), k(-16, -9), false);
    out(1, a1 + b1);
    out(6, a1 - b1);
    const int32_t b2 = odd(__smusd(s2(p13), k(9, 16)), k(4, 15), false);
    out(2, a2 + b2);
    out(5, a2 - b2);
}

// 4-point transform from (s0, s2), (s1, s3).
template <typename Out>
inline __attribute__((always_inline)) void t4(uint32_t p02, uint32_t p13, int32_t bias, Out out) {
    const int32_t t1 = __smuad(s2(p02), k(17, 17)) + bias, t2 = __smusd(s2(p02), k(17, 17)) + bias;
    const int32_t t3 = __smuad(s2(p13), k(22, 10)), u = __smusd(s2(p13), k(10, 22));
    out(0, t1 + t3);
    out(1, t2 + u);
    out(2, t2 - u);
    out(3, t1 - t3);
}

// First pass over `rows` rows of `width` coefficients (stride 8), in place;
// the results wrap to 16 bits. Returns the number of leading rows that can
// be nonzero (zero rows stay zero).
template <int width>
int row_pass(int16_t* block, int rows) {
    int used = 0;
#pragma GCC unroll 8
    for (int y = 0; y < rows; y++) {
        int16_t* r = block + 8 * y;
        auto out = [r](int x, int32_t v) { r[x] = static_cast<int16_t>(v >> 3); };
        if constexpr (width == 8) {
            const uint32_t w01 = load_pair(r), w23 = load_pair(r + 2), w45 = load_pair(r + 4), w67 = load_pair(r + 6);
            if (!(w01 | w23 | w45 | w67)) continue;  // stays zero
            used = y + 1;
            t8(lo_pair(w01, w45), lo_pair(w23, w67), hi_pair(w01, w23), hi_pair(w45, w67), 4, out);
        } else {
            const uint32_t w01 = load_pair(r), w23 = load_pair(r + 2);
            if (!(w01 | w23)) continue;
            used = y + 1;
            t4(lo_pair(w01, w23), hi_pair(w01, w23), 4, out);
        }
    }
    return used;
}

// Second pass of columns x and x + 1 (the 8-point one rounds its lower half
// up by one); out(column, y, value) takes each result. kLower: rows 4..7
// are zero and not read.
template <int height, bool kLower = false, typename Out>
inline __attribute__((always_inline)) void column_pair(const int16_t* block, int x, Out out) {
    uint32_t w[height];
#pragma GCC unroll 8
    for (int y = 0; y < height; y++) w[y] = kLower && y >= 4 ? 0 : load_pair(block + 8 * y + x);
    if constexpr (height == 8) {
        auto col = [&](int c) {
            return [&out, c](int y, int32_t v) { out(c, y, (v + (y >> 2)) >> 7); };
        };
        t8<kLower>(lo_pair(w[0], w[4]), lo_pair(w[2], w[6]), lo_pair(w[1], w[3]), lo_pair(w[5], w[7]), 64, col(0));
        t8<kLower>(hi_pair(w[0], w[4]), hi_pair(w[2], w[6]), hi_pair(w[1], w[3]), hi_pair(w[5], w[7]), 64, col(1));
    } else {
        auto col = [&](int c) {
            return [&out, c](int y, int32_t v) { out(c, y, v >> 7); };
        };
        t4(lo_pair(w[0], w[2]), lo_pair(w[1], w[3]), 64, col(0));
        t4(hi_pair(w[0], w[2]), hi_pair(w[1], w[3]), 64, col(1));
    }
}

template <int width, int height>
void transform_add(uint8_t* dst, int stride, int16_t* block) {
    const int used = row_pass<width>(block, height);
    if (!used) return;  // a zero residual
    for (int x = 0; x < width; x += 2) {
        uint8_t* d = dst + x;
        auto out = [d, stride](int c, int y, int32_t v) {
            uint8_t* p = d + y * stride + c;
            *p = static_cast<uint8_t>(__usat(*p + v, 8));
        };
        if (height == 8 && used <= 4)
            column_pair<height, true>(block, x, out);
        else
            column_pair<height>(block, x, out);
    }
}

// dst + v saturated, four samples per word (uqadd8 / uqsub8 of the
// magnitude, at most 255: beyond that every sample saturates anyway).
void dc_add(uint8_t* dst, int stride, int width, int height, int v) {
    const uint32_t m = static_cast<uint32_t>(v < 0 ? (v < -255 ? 255 : -v) : (v > 255 ? 255 : v)) * 0x01010101u;
    for (int y = 0; y < height; y++, dst += stride)
        for (int x = 0; x < width; x += 4) {
            uint32_t w;
            std::memcpy(&w, dst + x, 4);
            w = v < 0 ? __uqsub8(w, m) : __uqadd8(w, m);
            std::memcpy(dst + x, &w, 4);
        }
}

}  // namespace

void vc1_inv_transform_8x8_dc_add_armv6(uint8_t* dst, int stride, int16_t* block) {
    const int x = (3 * block[0] + 1) >> 1;
    dc_add(dst, stride, 8, 8, (3 * x + 16) >> 5);
}
void vc1_inv_transform_8x4_dc_add_armv6(uint8_t* dst, int stride, int16_t* block) {
    const int x = (3 * block[0] + 1) >> 1;
    dc_add(dst, stride, 8, 4, (17 * x + 64) >> 7);
}
void vc1_inv_transform_4x8_dc_add_armv6(uint8_t* dst, int stride, int16_t* block) {
    const int x = (17 * block[0] + 4) >> 3;
    dc_add(dst, stride, 4, 8, (12 * x + 64) >> 7);
}
void vc1_inv_transform_4x4_dc_add_armv6(uint8_t* dst, int stride, int16_t* block) {
    const int x = (17 * block[0] + 4) >> 3;
    dc_add(dst, stride, 4, 4, (17 * x + 64) >> 7);
}

void vc1_inv_transform_8x8_armv6(int16_t* block) {
    const int used = row_pass<8>(block, 8);
    if (!used) return;  // stays all zero
    for (int x = 0; x < 8; x += 2) {
        int16_t* b = block + x;
        auto out = [b](int c, int y, int32_t v) { b[8 * y + c] = static_cast<int16_t>(v); };
        if (used <= 4)
            column_pair<8, true>(block, x, out);
        else
            column_pair<8>(block, x, out);
    }
}

// Each sample takes its result at once: cheaper than storing the block
// and adding it after (the results fit in 16 bits, so neither wraps).
void vc1_inv_transform_8x8_add_armv6(uint8_t* dst, int stride, int16_t* block) {
    transform_add<8, 8>(dst, stride, block);
}

void vc1_inv_transform_8x4_add_armv6(uint8_t* dst, int stride, int16_t* block) {
    transform_add<8, 4>(dst, stride, block);
}
void vc1_inv_transform_4x8_add_armv6(uint8_t* dst, int stride, int16_t* block) {
    transform_add<4, 8>(dst, stride, block);
}
void vc1_inv_transform_4x4_add_armv6(uint8_t* dst, int stride, int16_t* block) {
    transform_add<4, 4>(dst, stride, block);
}

// The in-place form, then the signed store of four samples a word.
void vc1_inv_transform_8x8_store_signed_armv6(uint8_t* dst, int stride, int16_t* block) {
    vc1_inv_transform_8x8_armv6(block);
    store_signed_clamped_armv6(block, dst, stride);
}

#endif
