// ARMv5TE forms of the VC-1 inverse transforms. Coefficients are read a word
// (two of them) at a time and every product takes its coefficient and its
// constant from the right halves of two words with one DSP multiply-add
// (smlaxy): no unpacking, and the constants stay in registers as pairs.
// All sums are 32-bit as in the plain form; the first pass stores its
// 16-bit results with strh, which wraps them the same way. The row pass
// reads rows along the words, the column pass two columns per word.
// Only the ARMv5 build uses them: ARMv6 has its own forms.
#if defined(__ARM_FEATURE_DSP) && !defined(__ARM_FEATURE_SIMD32)

#include "dsp/arm/vc1_itx_armv5te.h"

#include <arm_acle.h>

#include "dsp/arm/clamp_armv5.h"
#include "dsp/sample_math.h"

namespace {

typedef uint32_t __attribute__((may_alias)) AliasedWord;

constexpr int32_t pair(int lo, int hi) {
    return static_cast<int32_t>((static_cast<uint32_t>(hi) << 16) | (static_cast<uint32_t>(lo) & 0xFFFFu));
}
// The constants of both transforms, two to a register.
constexpr int32_t k12_6 = pair(12, 6), k16_15 = pair(16, 15), k9_4 = pair(9, 4), km16_m9 = pair(-16, -9),
                  km4 = pair(-4, 0), k17_22 = pair(17, 22), k10_m10 = pair(10, -10);

// The low half of v to p: the compiler would first sign-extend it (two
// instructions before ARMv6) although strh keeps only that half anyway.
inline void store16(int16_t* p, int32_t v) { asm("strh %1, %0" : "=m"(*p) : "r"(v)); }

// acc + half of d times half of k (kTop: the upper half of d; kHigh: of k).
template <bool kTop, bool kHigh>
inline int32_t mla(uint32_t d, int32_t k, int32_t acc) {
    const auto s = static_cast<int32_t>(d);
    if constexpr (!kTop && !kHigh) return __smlabb(s, k, acc);
    if constexpr (kTop && !kHigh) return __smlatb(s, k, acc);
    if constexpr (!kTop && kHigh) return __smlabt(s, k, acc);
    return __smlatt(s, k, acc);
}

// 8-point transform of one line: input k is a half of word e_k (k even,
// half E) or o_k (k odd, half O); bias in every output, out(k, value)
// takes output k. kLower: inputs 4..7 are zero and not read.
template <bool E, bool O, bool kLower = false, typename Out>
inline __attribute__((always_inline)) void t8(uint32_t e0, uint32_t e2, uint32_t e4, uint32_t e6, uint32_t o1,
                                              uint32_t o3, uint32_t o5, uint32_t o7, int32_t bias, Out out) {
    const int32_t x = mla<E, false>(e0, k12_6, bias);
    const int32_t y = kLower ? 0 : mla<E, false>(e4, k12_6, 0);
    const int32_t t1 = x + y, t2 = x - y;
    int32_t t3 = mla<E, false>(e2, k16_15, 0), t4 = mla<E, true>(e2, k12_6, 0);
    if constexpr (!kLower) t3 = mla<E, true>(e6, k12_6, t3), t4 = mla<E, false>(e6, km16_m9, t4);
    const int32_t a0 = t1 + t3, a1 = t2 + t4, a2 = t2 - t4, a3 = t1 - t3;
    // Each odd sum and its two outputs in turn: fewer values live at once.
    int32_t b = mla<O, true>(o3, k16_15, mla<O, false>(o1, k16_15, 0));
    if constexpr (!kLower) b = mla<O, true>(o7, k9_4, mla<O, false>(o5, k9_4, b));
    out(0, a0 + b);
    out(7, a0 - b);
    b = mla<O, false>(o3, km4, mla<O, true>(o1, k16_15, 0));
    if constexpr (!kLower) b = mla<O, true>(o7, km16_m9, mla<O, false>(o5, km16_m9, b));
    out(1, a1 + b);
    out(6, a1 - b);
    b = mla<O, false>(o3, km16_m9, mla<O, false>(o1, k9_4, 0));
    if constexpr (!kLower) b = mla<O, true>(o7, k16_15, mla<O, true>(o5, k9_4, b));
    out(2, a2 + b);
    out(5, a2 - b);
    b = mla<O, true>(o3, km16_m9, mla<O, true>(o1, k9_4, 0));
    if constexpr (!kLower) b = mla<O, false>(o7, km16_m9, mla<O, true>(o5, k16_15, b));
    out(3, a3 + b);
    out(4, a3 - b);
}

// 4-point transform, inputs as for t8.
template <bool E, bool O, typename Out>
inline __attribute__((always_inline)) void t4(uint32_t e0, uint32_t e2, uint32_t o1, uint32_t o3, int32_t bias,
                                              Out out) {
    const int32_t x = mla<E, false>(e0, k17_22, bias), y = mla<E, false>(e2, k17_22, 0);
    const int32_t t1 = x + y, t2 = x - y;
    const int32_t t3 = mla<O, false>(o3, k10_m10, mla<O, true>(o1, k17_22, 0));
    const int32_t t4 = mla<O, true>(o1, k10_m10, mla<O, true>(o3, k17_22, 0));
    out(0, t1 + t3);
    out(1, t2 - t4);
    out(2, t2 + t4);
    out(3, t1 - t3);
}

// First pass over `rows` rows of `width` coefficients (stride 8), in place.
// Returns the number of leading rows that can be nonzero (zero rows stay
// zero).
template <int width>
inline __attribute__((always_inline)) int row_pass(int16_t* block, int rows) {
    int used = 0;
    for (int y = 0; y < rows; y++) {
        int16_t* r = block + 8 * y;
        const auto* w = reinterpret_cast<const AliasedWord*>(r);
        auto out = [r](int x, int32_t v) { store16(r + x, v >> 3); };
        if constexpr (width == 8) {
            const uint32_t w01 = w[0], w23 = w[1], w45 = w[2], w67 = w[3];
            if (!(w23 | w45 | w67 | (w01 >> 16))) {
                // Only the DC (most nonzero rows of inter blocks): one value.
                if (!(w01 << 16)) continue;
                used = y + 1;
                const uint32_t v = static_cast<uint32_t>(mla<false, false>(w01, k12_6, 4) >> 3);
                const uint32_t vv = (v << 16) | ((v << 16) >> 16);
                auto* d = reinterpret_cast<AliasedWord*>(r);
                d[0] = d[1] = d[2] = d[3] = vv;
                continue;
            }
            used = y + 1;
            t8<false, true>(w01, w23, w45, w67, w01, w23, w45, w67, 4, out);
        } else {
            const uint32_t w01 = w[0], w23 = w[1];
            if (!(w01 | w23)) continue;
            used = y + 1;
            t4<false, true>(w01, w23, w01, w23, 4, out);
        }
    }
    return used;
}

// Second pass of columns x and x + 1 (the 8-point one rounds its lower half
// up by one); out(column, y, value) takes each result before its shift by 7.
// kLower: rows 4..7 are zero and not read.
template <int height, bool kLower = false, typename Out>
inline __attribute__((always_inline)) void column_pair(const int16_t* block, int x, Out out) {
    uint32_t w[8] = {};
    for (int y = 0; y < (kLower ? 4 : height); y++) w[y] = *reinterpret_cast<const AliasedWord*>(block + 8 * y + x);
    auto col = [&out](int c) {
        return [&out, c](int y, int32_t v) { out(c, y, height == 8 ? v + (y >> 2) : v); };
    };
    if constexpr (height == 8) {
        t8<false, false, kLower>(w[0], w[2], w[4], w[6], w[1], w[3], w[5], w[7], 64, col(0));
        t8<true, true, kLower>(w[0], w[2], w[4], w[6], w[1], w[3], w[5], w[7], 64, col(1));
    } else {
        t4<false, false>(w[0], w[2], w[1], w[3], 64, col(0));
        t4<true, true>(w[0], w[2], w[1], w[3], 64, col(1));
    }
}

template <int width, int height>
void transform_add(uint8_t* dst, int stride, int16_t* block) {
    KERNEL_EXPECTS(dst && block && !(reinterpret_cast<uintptr_t>(block) & 3));
    const int used = row_pass<width>(block, height);
    if (!used) return;  // a zero residual
    for (int x = 0; x < width; x += 2) {
        uint8_t* d = dst + x;
        auto out = [d, stride](int c, int y, int32_t v) {
            uint8_t* p = d + y * stride + c;
            *p = clamp_armv5::low_byte(*p + (v >> 7));
        };
        if (height == 8 && used <= 4)
            column_pair<height, true>(block, x, out);
        else
            column_pair<height>(block, x, out);
    }
}

}  // namespace

void vc1_inv_transform_8x8_armv5te(int16_t* block) {
    KERNEL_EXPECTS(block && !(reinterpret_cast<uintptr_t>(block) & 3));
    const int used = row_pass<8>(block, 8);
    if (!used) return;  // stays all zero
    if (used == 1) {
        // Every column holds only its first value: two results per column,
        // rows 0..3 and 4..7, built two columns to a word.
        auto* w = reinterpret_cast<AliasedWord*>(block);
        for (int x = 0; x < 4; x++) {
            const uint32_t s = w[x];
            const int32_t e = mla<false, false>(s, k12_6, 64), o = mla<true, false>(s, k12_6, 64);
            const uint32_t upper = (static_cast<uint32_t>(o >> 7) << 16) | ((static_cast<uint32_t>(e) << 9) >> 16);
            const uint32_t lower =
                (static_cast<uint32_t>((o + 1) >> 7) << 16) | ((static_cast<uint32_t>(e + 1) << 9) >> 16);
            w[x] = w[x + 4] = w[x + 8] = w[x + 12] = upper;
            w[x + 16] = w[x + 20] = w[x + 24] = w[x + 28] = lower;
        }
        return;
    }
    for (int x = 0; x < 8; x += 2) {
        int16_t* b = block + x;
        auto out = [b](int c, int y, int32_t v) { store16(b + 8 * y + c, v >> 7); };
        if (used <= 4)
            column_pair<8, true>(block, x, out);
        else
            column_pair<8>(block, x, out);
    }
}

// Each sample takes its result at once: cheaper than storing the block
// and adding it after (the results fit in 16 bits, so neither wraps).
void vc1_inv_transform_8x8_add_armv5te(uint8_t* dst, int stride, int16_t* block) {
    transform_add<8, 8>(dst, stride, block);
}

void vc1_inv_transform_8x4_add_armv5te(uint8_t* dst, int stride, int16_t* block) {
    transform_add<8, 4>(dst, stride, block);
}
void vc1_inv_transform_4x8_add_armv5te(uint8_t* dst, int stride, int16_t* block) {
    transform_add<4, 8>(dst, stride, block);
}
void vc1_inv_transform_4x4_add_armv5te(uint8_t* dst, int stride, int16_t* block) {
    transform_add<4, 4>(dst, stride, block);
}

// The in-place form, then the signed store.
void vc1_inv_transform_8x8_store_signed_armv5te(uint8_t* dst, int stride, int16_t* block) {
    vc1_inv_transform_8x8_armv5te(block);
    for (int y = 0; y < 8; y++, block += 8, dst += stride)
        for (int x = 0; x < 8; x++) dst[x] = clamp_armv5::low_byte(block[x] + 128);
}

#endif
