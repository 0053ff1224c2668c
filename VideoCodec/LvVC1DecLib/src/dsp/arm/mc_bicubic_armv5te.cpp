// ARMv5TE form of the VC-1 four-tap quarter-sample prediction. There are no
// unaligned word loads, so the vertical passes build their two 16-bit lanes
// (columns x and x + 2) from bytes, one lane parity at a time with the three
// rows of history in registers, and scale them with plain multiplies: every
// lane sum is biased positive and stays below 2^16. The horizontal pass over
// the 16-bit intermediate takes each tap from the right half of a word with
// the DSP multiply-accumulates (smlaxy). Every result is saturated through
// one table, indexed by the value plus kOffset.
// Only the ARMv5 build uses it: ARMv6 has its own form.
#if defined(__ARM_FEATURE_DSP) && !defined(__ARM_FEATURE_SIMD32)

#include "dsp/arm/mc_bicubic_armv5te.h"

#include <arm_acle.h>

#include "dsp/arm/cubic_lanes.h"
#include "dsp/arm/mc_qpel_two_pass.h"
#include "dsp/mc_cubic_taps.h"
#include "dsp/mc_qpel.h"

namespace {

constexpr int kOffset = 256;

typedef int32_t __attribute__((may_alias)) AliasedWord;

struct ClampTable {
    uint8_t v[1024];
    constexpr ClampTable() : v() {
        for (int i = 0; i < 1024; i++) {
            const int x = i - kOffset;
            v[i] = static_cast<uint8_t>(x < 0 ? 0 : (x > 255 ? 255 : x));
        }
    }
};
constexpr ClampTable kClamp;

// A pass with shift s adds kOffset << s to its sums: at least the largest
// negative part of a sum (7 * 255), so every lane stays positive, and after
// the shift the value is offset by kOffset for the table (or, in the 16-bit
// intermediate, kept positive; the horizontal pass takes the offset out).
template <int s>
constexpr uint32_t bias() {
    return static_cast<uint32_t>(kOffset) << s;
}

using cubic_lanes::TapRegs;
using cubic_lanes::taps;

// Samples 0 and 2 of p as the two lanes.
inline uint32_t lanes(const uint8_t* p) { return p[0] | (static_cast<uint32_t>(p[2]) << 16); }

// One vertical pass over columns x, x + 2 of p (row 0; rows -1..10 are
// read); out(y, sums) takes output row y's biased lane sums.
template <int mode, typename Out>
inline __attribute__((always_inline)) void column_lanes(const uint8_t* p, int stride, uint32_t br,
                                                        const TapRegs<mode>& k, Out out) {
    uint32_t a = lanes(p - stride), b = lanes(p), c = lanes(p + stride);
    p += 2 * stride;
#pragma GCC unroll 8
    for (int y = 0; y < 8; y++, p += stride) {
        const uint32_t d = lanes(p);
        out(y, taps(k, a, b, c, d, br));
        a = b, b = c, c = d;
    }
}

template <int s>
inline uint8_t clamp_lo(uint32_t sums) {
    return kClamp.v[(sums << 16) >> (16 + s)];
}
template <int s>
inline uint8_t clamp_hi(uint32_t sums) {
    return kClamp.v[sums >> (16 + s)];
}

template <int mode>
void horfilter_clip(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int rnd) {
    constexpr int s = cubic::Taps<mode>::shift;
    const uint32_t br = bias<s>() + (1u << (s - 1)) - static_cast<uint32_t>(rnd);
    const TapRegs<mode> k;
    for (int y = 0; y < 8; y++, src += src_stride, dst += dst_stride) {
        uint32_t a = src[-1], b = src[0], c = src[1];
#pragma GCC unroll 8
        for (int x = 0; x < 8; x++) {
            const uint32_t d = src[x + 2];
            dst[x] = kClamp.v[taps(k, a, b, c, d, br) >> s];
            a = b, b = c, c = d;
        }
    }
}

// The rounding sense is the reverse of the horizontal-only pass.
template <int mode>
void verfilter_clip(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int rnd) {
    constexpr int s = cubic::Taps<mode>::shift;
    const uint32_t br = (bias<s>() + (1u << (s - 1)) - 1 + static_cast<uint32_t>(rnd)) * 0x00010001u;
    const TapRegs<mode> k;
    for (int x = 0; x < 8; x += 4)
        for (int odd = 0; odd < 2; odd++) {
            uint8_t* d = dst + x + odd;
            column_lanes<mode>(src + x + odd, src_stride, br, k, [d, dst_stride](int y, uint32_t v) {
                d[y * dst_stride] = clamp_lo<s>(v);
                d[y * dst_stride + 2] = clamp_hi<s>(v);
            });
        }
}

// Vertical pass into 16-bit rows, each value plus kOffset: tmp[y * 12 + c]
// is source column c - 1, c = 0..10 (column pairs from groups -1..2, 3..6
// and 6..9: the last overlaps so that nothing right of column 9 is read).
template <int mode, int shift>
void verfilter_8to16(int16_t* tmp, const uint8_t* src, int src_stride, int rnd) {
    const uint32_t br = (bias<shift>() + (1u << (shift - 1)) + static_cast<uint32_t>(rnd) - 1) * 0x00010001u;
    const TapRegs<mode> k;
    static constexpr int kGroups[3] = {-1, 3, 6};
    for (int g = 0; g < 3; g++)
        for (int odd = 0; odd < 2; odd++) {
            const int col = kGroups[g] + odd;
            int16_t* t = tmp + col + 1;
            column_lanes<mode>(src + col, src_stride, br, k, [t](int y, uint32_t v) {
                t[12 * y] = static_cast<int16_t>((v << 16) >> (16 + shift));
                t[12 * y + 2] = static_cast<int16_t>(v >> (16 + shift));
            });
        }
}

// Horizontal pass: output x takes intermediate values x..x + 3, halves of the
// aligned pairs (2j, 2j + 1). The intermediate's offset (kOffset times the
// taps' sum) leaves the accumulator, the table's goes in.
template <int mode>
void horfilter_16to8(uint8_t* dst, const int16_t* tmp, int dst_stride, int rnd) {
    using T = cubic::Taps<mode>;
    constexpr int32_t kTapSum = T::t0 + T::t1 + T::t2 + T::t3;
    const int32_t r = 64 - rnd - kOffset * kTapSum + (kOffset << 7);
    const int32_t k01 = static_cast<int32_t>((static_cast<uint32_t>(T::t1) << 16) | (T::t0 & 0xFFFF));
    const int32_t k23 = static_cast<int32_t>((static_cast<uint32_t>(T::t3) << 16) | (T::t2 & 0xFFFF));
    for (int y = 0; y < 8; y++, tmp += 12, dst += dst_stride) {
        int32_t w[6];
        const auto* row = reinterpret_cast<const AliasedWord*>(tmp);  // rows are 4-byte aligned
#pragma GCC unroll 5
        for (int j = 0; j < 5; j++) w[j] = row[j];
        w[5] = tmp[10];  // only its low half is used
#pragma GCC unroll 4
        for (int j = 0; j < 4; j++) {
            int32_t e = __smlabb(w[j], k01, r);
            e = __smlatt(w[j], k01, e);
            e = __smlabb(w[j + 1], k23, e);
            e = __smlatt(w[j + 1], k23, e);
            int32_t o = __smlatb(w[j], k01, r);
            o = __smlabt(w[j + 1], k01, o);
            o = __smlatb(w[j + 1], k23, o);
            o = __smlabt(w[j + 2], k23, o);
            dst[2 * j] = kClamp.v[e >> 7];
            dst[2 * j + 1] = kClamp.v[o >> 7];
        }
    }
}

MC_QPEL_ARM_PASSES(Passes);

}  // namespace

template <int dx, int dy>
void mc_bicubic_qpel_8x8_armv5te(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int rnd) {
    mc_qpel_arm::cubic_qpel_8x8<Passes, dx, dy>(dst, src, src_stride, dst_stride, rnd);
}

#define MC_BICUBIC_ARMV5TE_INSTANCE(dx, dy) \
    template void mc_bicubic_qpel_8x8_armv5te<dx, dy>(uint8_t*, const uint8_t*, int, int, int);
MC_QPEL_POSITIONS(MC_BICUBIC_ARMV5TE_INSTANCE)
#undef MC_BICUBIC_ARMV5TE_INSTANCE

#endif
