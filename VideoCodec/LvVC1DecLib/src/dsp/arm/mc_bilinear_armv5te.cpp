// ARMv5TE form of the bilinear quarter-sample prediction: the plain
// formula on two 16-bit lanes per word, columns x and x + 2 (every weight
// is non-negative and a lane's sum stays below 2^12, so no carry crosses).
// A group of four columns goes down the block with the upper row's lanes
// kept from the row before; lanes are gathered from bytes (no unaligned
// word loads), and the four results go out as one word where the
// destination rows are word-aligned, byte by byte otherwise.
// Only the ARMv5 build uses it: ARMv6 has its own form.
#if defined(__ARM_FEATURE_DSP) && !defined(__ARM_FEATURE_SIMD32)

#include "dsp/arm/mc_bilinear_armv5te.h"

#include "dsp/mc_qpel.h"
#include "dsp/sample_math.h"

namespace {

typedef uint32_t __attribute__((may_alias)) AlignedWord;

// Lanes of one row at a group: (p0, p2), (p1, p3) and, for a horizontal
// weight, (p2, p4); p4 is not read without one.
template <bool kRight>
struct Lanes {
    uint32_t e, o, e2;
    explicit Lanes(const uint8_t* p) {
        const uint32_t p2 = p[2];
        e = p[0] | (p2 << 16);
        o = p[1] | (static_cast<uint32_t>(p[3]) << 16);
        e2 = kRight ? p2 | (static_cast<uint32_t>(p[4]) << 16) : 0;
    }
};

// A weight: a power of two is a shifted operand; any other stays in a
// register, out of the compiler's sight, so that its term is one
// multiply-accumulate rather than a chain of shifted adds.
template <uint32_t w>
struct Weight {
    static constexpr bool kShift = (w & (w - 1)) == 0;
    uint32_t reg = w;
    Weight() {
        if constexpr (!kShift) asm("" : "+r"(reg));
    }
    uint32_t add(uint32_t x, uint32_t acc) const { return acc + (kShift ? w : reg) * x; }
};

template <int dx, int dy, bool aligned>
void bilinear_rows(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int rnd) {
    constexpr uint32_t wa = (4 - dx) * (4 - dy), wb = dx * (4 - dy), wc = (4 - dx) * dy, wd = dx * dy;
    const uint32_t r = (8 - static_cast<uint32_t>(rnd)) * 0x00010001u;
    using L = Lanes<(dx != 0)>;
    const Weight<wa> ka;
    const Weight<wb> kb;
    const Weight<wc> kc;
    const Weight<wd> kd;
    for (int x = 0; x < 8; x += 4) {
        const uint8_t* s = src + x;
        uint8_t* d = dst + x;
        // The upper row's lanes; a horizontal-only position reads each row once.
        L up(s);
#pragma GCC unroll 1
        for (int y = 0; y < 8; y++, d += dst_stride) {
            if (dy == 0 && y > 0) up = L(s += src_stride);
            uint32_t e = ka.add(up.e, r), o = ka.add(up.o, r);
            if constexpr (wb != 0) e = kb.add(up.o, e), o = kb.add(up.e2, o);
            if constexpr (dy != 0) {
                const L down(s += src_stride);
                e = kc.add(down.e, e), o = kc.add(down.o, o);
                if constexpr (wd != 0) e = kd.add(down.o, e), o = kd.add(down.e2, o);
                up = down;
            }
            // Each lane's result is below 256: its bits 12..15 come from
            // the other lane and are masked off.
            const uint32_t even = (e >> 4) & 0x00FF00FFu, odd = (o >> 4) & 0x00FF00FFu;
            if constexpr (aligned) {
                *reinterpret_cast<AlignedWord*>(d) = even | (odd << 8);
            } else {
                d[0] = static_cast<uint8_t>(even);
                d[1] = static_cast<uint8_t>(odd);
                d[2] = static_cast<uint8_t>(even >> 16);
                d[3] = static_cast<uint8_t>(odd >> 16);
            }
        }
    }
}

}  // namespace

template <int dx, int dy>
void mc_bilinear_qpel_8x8_armv5te(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int rnd) {
    static_assert(dx >= 0 && dx <= 3 && dy >= 0 && dy <= 3 && dx + dy > 0);
    KERNEL_EXPECTS(dst && src && (rnd == 0 || rnd == 1));
    if (((reinterpret_cast<uintptr_t>(dst) | static_cast<uintptr_t>(dst_stride)) & 3) == 0)
        bilinear_rows<dx, dy, true>(dst, src, src_stride, dst_stride, rnd);
    else
        bilinear_rows<dx, dy, false>(dst, src, src_stride, dst_stride, rnd);
}

#define MC_BILINEAR_ARMV5TE_INSTANCE(dx, dy) \
    template void mc_bilinear_qpel_8x8_armv5te<dx, dy>(uint8_t*, const uint8_t*, int, int, int);
MC_QPEL_POSITIONS(MC_BILINEAR_ARMV5TE_INSTANCE)
#undef MC_BILINEAR_ARMV5TE_INSTANCE

#endif
