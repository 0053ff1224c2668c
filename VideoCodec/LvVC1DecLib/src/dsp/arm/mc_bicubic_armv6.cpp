// ARMv6 form of the VC-1 four-tap quarter-sample prediction. Single passes
// work on four samples per word: even and odd bytes widened into 16-bit
// pairs, scaled by plain multiplies (each lane stays below 2^16), the
// negative taps subtracted from a bias that keeps every lane positive, then
// shifted, unbiased and saturated per lane (usat16). The horizontal pass
// over the 16-bit intermediate of the two-pass form takes adjacent pairs
// straight into dual multiply-adds. Loads never reach past what the plain
// form reads.
#if defined(__ARM_FEATURE_SIMD32)

#include "dsp/arm/mc_bicubic_armv6.h"

#include <arm_acle.h>

#include <cstring>

#include "dsp/mc_qpel.h"

#include "dsp/arm/cubic_lanes.h"
#include "dsp/arm/mc_qpel_two_pass.h"
#include "dsp/mc_cubic_taps.h"

namespace {

inline uint32_t load32(const void* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void store32(void* p, uint32_t v) { std::memcpy(p, &v, 4); }

inline uint32_t even16(uint32_t v) { return __uxtb16(v); }
// The rotation rides on the extend (the compiler keeps it a separate step).
inline uint32_t odd16(uint32_t v) {
    uint32_t r;
    asm("uxtb16 %0, %1, ror #8" : "=r"(r) : "r"(v));
    return r;
}

// Keeps every lane of a four-tap sum positive: at least the largest
// negative part (7 * 255), a multiple of every shift's unit.
constexpr uint32_t kBias = 2048;

using cubic_lanes::TapRegs;
using cubic_lanes::taps;

// (lanes >> shift) - kBias >> shift as signed 16-bit lanes.
template <int shift>
inline uint32_t unbias(uint32_t lanes) {
    const uint32_t mask = (0xFFFFu >> shift) * 0x00010001u;
    const uint32_t b = (kBias >> shift) * 0x00010001u;
    return __ssub16((lanes >> shift) & mask, b);
}

// One vertical pass over four columns, the even (0, 2) or odd (1, 3) ones as
// 16-bit lanes: p addresses row 0 of the columns, rows -1..10 are read;
// out(y, lanes) takes the unbiased lanes of output row y. One parity at a
// time keeps the three rows of history in registers.
template <int mode, int shift, bool odd, typename Out>
inline __attribute__((always_inline)) void column_lanes(const uint8_t* p, int stride, uint32_t br,
                                                        const TapRegs<mode>& k, Out out) {
    auto lanes = [](uint32_t w) { return odd ? odd16(w) : even16(w); };
    uint32_t a = lanes(load32(p - stride)), b = lanes(load32(p)), c = lanes(load32(p + stride));
    p += 2 * stride;
#pragma GCC unroll 8
    for (int y = 0; y < 8; y++, p += stride) {
        const uint32_t d = lanes(load32(p));
        out(y, unbias<shift>(taps(k, a, b, c, d, br)));
        a = b, b = c, c = d;
    }
}

inline uint32_t pack_bytes(uint32_t even, uint32_t odd) { return __usat16(even, 8) | (__usat16(odd, 8) << 8); }

template <int mode>
void horfilter_clip(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int rnd) {
    constexpr int s = cubic::Taps<mode>::shift;
    const uint32_t br = (kBias + (1u << (s - 1)) - static_cast<uint32_t>(rnd)) * 0x00010001u;
    const TapRegs<mode> k;
    for (int y = 0; y < 8; y++, src += src_stride, dst += dst_stride) {
#pragma GCC unroll 2
        for (int x = 0; x < 8; x += 4) {
            const uint8_t* p = src + x;
            const uint32_t em1 = even16(load32(p - 1)), e0 = even16(load32(p)), e1 = even16(load32(p + 1));
            const uint32_t w2 = load32(p + 2);
            const uint32_t e2 = even16(w2), o2 = odd16(w2);
            // Outputs x, x + 2 take (s[-1], s0, s1, s2) from the even lanes;
            // x + 1, x + 3 the same shifted by one: odd lanes of -1..1 are the
            // even lanes of 0..2.
            const uint32_t ev = unbias<s>(taps(k, em1, e0, e1, e2, br));
            const uint32_t od = unbias<s>(taps(k, e0, e1, e2, o2, br));
            store32(dst + x, pack_bytes(ev, od));
        }
    }
}

// The rounding sense is the reverse of the horizontal-only pass.
template <int mode>
void verfilter_clip(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int rnd) {
    constexpr int s = cubic::Taps<mode>::shift;
    const uint32_t br = (kBias + (1u << (s - 1)) - 1 + static_cast<uint32_t>(rnd)) * 0x00010001u;
    const TapRegs<mode> k;
    for (int x = 0; x < 8; x += 4) {
        uint8_t* d = dst + x;
        // The even columns' word first (zero odd bytes), the odd ones merged in.
        column_lanes<mode, s, false>(src + x, src_stride, br, k,
                                     [d, dst_stride](int y, uint32_t v) { store32(d + y * dst_stride, __usat16(v, 8)); });
        column_lanes<mode, s, true>(src + x, src_stride, br, k, [d, dst_stride](int y, uint32_t v) {
            uint8_t* q = d + y * dst_stride;
            store32(q, load32(q) | (__usat16(v, 8) << 8));
        });
    }
}

// Vertical pass into 16-bit rows: tmp[y * 12 + c] is source column c - 1,
// c = 0..10 (column groups -1..2, 3..6 and 6..9: the last overlaps so that
// nothing right of column 9 is read).
template <int mode, int shift>
void verfilter_8to16(int16_t* tmp, const uint8_t* src, int src_stride, int rnd) {
    const uint32_t br = (kBias + (1u << (shift - 1)) + static_cast<uint32_t>(rnd) - 1) * 0x00010001u;
    const TapRegs<mode> k;
    static constexpr int kGroups[3] = {-1, 3, 6};
    for (int g = 0; g < 3; g++) {
        const int col = kGroups[g];
        // Lanes of columns col, col + 2 (even) and col + 1, col + 3 (odd).
        int16_t* t = tmp + col + 1;
        column_lanes<mode, shift, false>(src + col, src_stride, br, k, [t](int y, uint32_t v) {
            t[12 * y] = static_cast<int16_t>(v);
            t[12 * y + 2] = static_cast<int16_t>(v >> 16);
        });
        column_lanes<mode, shift, true>(src + col, src_stride, br, k, [t](int y, uint32_t v) {
            t[12 * y + 1] = static_cast<int16_t>(v);
            t[12 * y + 3] = static_cast<int16_t>(v >> 16);
        });
    }
}

constexpr int16x2_t k2(int lo, int hi) {
    return static_cast<int16x2_t>((static_cast<uint32_t>(hi) << 16) | (static_cast<uint32_t>(lo) & 0xFFFFu));
}

template <int mode>
void horfilter_16to8(uint8_t* dst, const int16_t* tmp, int dst_stride, int rnd) {
    using T = cubic::Taps<mode>;
    const int32_t r = 64 - rnd;
    for (int y = 0; y < 8; y++, tmp += 12, dst += dst_stride) {
#pragma GCC unroll 8
        for (int x = 0; x < 8; x++) {
            const int32_t v = __smlad(static_cast<int16x2_t>(load32(tmp + x)), k2(T::t0, T::t1),
                                      __smlad(static_cast<int16x2_t>(load32(tmp + x + 2)), k2(T::t2, T::t3), r));
            dst[x] = static_cast<uint8_t>(__usat(v >> 7, 8));
        }
    }
}

MC_QPEL_ARM_PASSES(Passes);

}  // namespace

template <int dx, int dy>
void mc_bicubic_qpel_8x8_armv6(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int rnd) {
    mc_qpel_arm::cubic_qpel_8x8<Passes, dx, dy>(dst, src, src_stride, dst_stride, rnd);
}

#define MC_BICUBIC_ARMV6_INSTANCE(dx, dy) \
    template void mc_bicubic_qpel_8x8_armv6<dx, dy>(uint8_t*, const uint8_t*, int, int, int);
MC_QPEL_POSITIONS(MC_BICUBIC_ARMV6_INSTANCE)
#undef MC_BICUBIC_ARMV6_INSTANCE

#endif
