// ARMv6 form of the VC-1 loop filter. Each activity measure
// 2 (a - d) - 5 (b - c) of four samples a..d is two dual multiply-adds on
// the pairs (a, c) and (b, d): across a vertical edge the pairs come
// straight out of one word load, across a horizontal one from byte loads.
// Lines stay one at a time, so the third line of a group still decides
// cheaply whether the other three are looked at.
#if defined(__ARM_FEATURE_SIMD32)

#include "dsp/arm/vc1_loopfilter_armv6.h"
#include "dsp/arm/vc1_loopfilter_line.h"

#include <arm_acle.h>

#include <cstring>

#include "dsp/sample_math.h"

namespace {

constexpr int16x2_t k(int lo, int hi) {
    return static_cast<int16x2_t>((static_cast<uint32_t>(hi) << 16) | (static_cast<uint32_t>(lo) & 0xFFFFu));
}

inline int iabs(int v) { return v < 0 ? -v : v; }

// (2 (a - d) - 5 (b - c) + 4) >> 3 from ac = (a, c) and bd = (b, d).
inline int activity(uint32_t ac, uint32_t bd) {
    return __smlad(static_cast<int16x2_t>(bd), k(-5, -2), __smlad(static_cast<int16x2_t>(ac), k(2, 5), 4)) >> 3;
}

// pairs(which, &ac, &bd) gives the pairs of the activity measure `which`:
// 0 over samples -2..1, 1 over -4..-1, 2 over 0..3.
// Applies the filter to the two samples beside the edge, p[-step] and
// p[0]; returns whether the line counts as filtered (it passed the
// activity and clip tests), whether or not a sample changed.
template <typename Pairs>
inline __attribute__((always_inline)) bool filter_line(uint8_t* p, int step, int pquant, Pairs pairs) {
    uint32_t ac, bd;
    pairs(0, &ac, &bd);
    const int a0 = activity(ac, bd);
    const int a0_abs = iabs(a0);
    if (a0_abs >= pquant) return false;
    pairs(1, &ac, &bd);
    const int a1 = iabs(activity(ac, bd));
    pairs(2, &ac, &bd);
    const int a2 = iabs(activity(ac, bd));
    const int a3 = a1 < a2 ? a1 : a2;
    if (a3 >= a0_abs) return false;
    return vc1_lf_arm::correct(p, step, p[-step], p[0], a0, a0_abs, a3);
}

inline uint32_t load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// A line along a row: samples -4..3 are contiguous.
inline bool filter_row(uint8_t* p, int pquant) {
    return filter_line(p, 1, pquant, [p](int which, uint32_t* ac, uint32_t* bd) {
        const uint32_t w = load32(p + (which == 0 ? -2 : (which == 1 ? -4 : 0)));
        *ac = __uxtb16(w);
        *bd = __uxtb16((w >> 8) | (w << 24));
    });
}

// A line down a column: samples -4..3 lie a stride apart.
inline bool filter_column(uint8_t* p, int stride, int pquant) {
    return filter_line(p, stride, pquant, [p, stride](int which, uint32_t* ac, uint32_t* bd) {
        const int first = which == 0 ? -2 : (which == 1 ? -4 : 0);
        const uint8_t* q = p + first * stride;
        *ac = static_cast<uint32_t>(q[0]) | (static_cast<uint32_t>(q[2 * stride]) << 16);
        *bd = static_cast<uint32_t>(q[stride]) | (static_cast<uint32_t>(q[3 * stride]) << 16);
    });
}

}  // namespace

void vc1_loop_filter_horz_armv6(uint8_t* src, int stride, int len, int pquant) {
    KERNEL_EXPECTS(src && len % 4 == 0);
    vc1_lf_arm::edge_groups(src, 1, len, [&](uint8_t* p) { return filter_column(p, stride, pquant); });
}

void vc1_loop_filter_vert_armv6(uint8_t* src, int stride, int len, int pquant) {
    KERNEL_EXPECTS(src && len % 4 == 0);
    vc1_lf_arm::edge_groups(src, stride, len, [&](uint8_t* p) { return filter_row(p, pquant); });
}

#endif
