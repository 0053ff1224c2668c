// ARMv5 form of the VC-1 loop filter: the plain filter arranged for fewer
// instructions. Most groups of four lines stop at their third line's first
// test, |(2 (a - d) - 5 (b - c) + 4) >> 3| < pquant: that is one unsigned
// compare of the unshifted sum against a window set up once per edge. The
// samples across the edge are read with the scaled register offsets of the
// byte loads.
// Only the ARMv5 build uses it: ARMv6 has its own form.
#if defined(__ARM_FEATURE_DSP) && !defined(__ARM_FEATURE_SIMD32)

#include "dsp/arm/vc1_loopfilter_armv5te.h"
#include "dsp/arm/vc1_loopfilter_line.h"

#include "dsp/sample_math.h"

namespace {

inline int iabs(int v) { return v < 0 ? -v : v; }

// The first test of a line: |(w + 4) >> 3| < pquant holds exactly for
// 3 - 8 pquant < w < 8 pquant - 4.
struct Window {
    int32_t low;
    uint32_t span;
    explicit Window(int pquant) {
        // |a0| is at most 223: any larger pquant acts as 256.
        const int q = pquant > 256 ? 256 : pquant;
        low = 4 - 8 * q;
        span = static_cast<uint32_t>(16 * q - 8);
    }
    bool inside(int32_t w) const { return static_cast<uint32_t>(w - low) < span; }
};

// One line across the edge: at(k) is sample k, k = -4..3, with samples -1
// and 0 at p[-step] and p[0]. Returns whether the line counts as filtered
// (it passed the activity and clip tests), whether or not a sample changed.
template <typename At>
inline __attribute__((always_inline)) bool filter_line(uint8_t* p, int step, const Window& window, At at) {
    const int32_t b = at(-1), c = at(0);
    const int32_t w0 = 2 * (at(-2) - at(1)) + 5 * (c - b);
    if (!window.inside(w0)) return false;
    const int32_t a0 = (w0 + 4) >> 3;
    const int32_t a0_abs = iabs(a0);
    const int32_t a1 = iabs((2 * (at(-4) - b) - 5 * (at(-3) - at(-2)) + 4) >> 3);
    const int32_t a2 = iabs((2 * (c - at(3)) - 5 * (at(1) - at(2)) + 4) >> 3);
    const int32_t a3 = a1 < a2 ? a1 : a2;
    if (a3 >= a0_abs) return false;
    return vc1_lf_arm::correct(p, step, b, c, a0, a0_abs, a3);
}

// A line down a column: samples a stride apart.
inline __attribute__((always_inline)) bool filter_column(uint8_t* p, int stride, const Window& window) {
    return filter_line(p, stride, window, [p, stride](int k) { return static_cast<int32_t>(p[k * stride]); });
}

// A line along a row.
inline __attribute__((always_inline)) bool filter_row(uint8_t* p, const Window& window) {
    return filter_line(p, 1, window, [p](int k) { return static_cast<int32_t>(p[k]); });
}

}  // namespace

void vc1_loop_filter_horz_armv5te(uint8_t* src, int stride, int len, int pquant) {
    KERNEL_EXPECTS(src && len % 4 == 0);
    if (pquant <= 0) return;  // no line passes |a0| < pquant
    const Window window(pquant);
    vc1_lf_arm::edge_groups(src, 1, len, [&](uint8_t* p) { return filter_column(p, stride, window); });
}

void vc1_loop_filter_vert_armv5te(uint8_t* src, int stride, int len, int pquant) {
    KERNEL_EXPECTS(src && len % 4 == 0);
    if (pquant <= 0) return;
    const Window window(pquant);
    vc1_lf_arm::edge_groups(src, stride, len, [&](uint8_t* p) { return filter_row(p, window); });
}

#endif
