// VC-1 in-loop deblocking filter and overlap smoothing, plain forms.
#include "dsp/vc1_loopfilter.h"

#include "dsp/cpu.h"
#include "dsp/sample_math.h"

namespace {

using sample_math::clip_u8;

inline int iabs(int v) { return v < 0 ? -v : v; }

// One line across the edge: p[k * step] for k = -4..3, p[-step] and p[0]
// beside the edge. Returns whether the line counts as filtered (it passed
// the activity and clip tests), whether or not a sample changed.
bool filter_line(uint8_t* p, int step, int pquant) {
    auto at = [&](int k) { return static_cast<int>(p[k * step]); };
    const int a0 = (2 * (at(-2) - at(1)) - 5 * (at(-1) - at(0)) + 4) >> 3;
    const int a0_abs = iabs(a0);
    if (a0_abs >= pquant) return false;
    const int a1 = iabs((2 * (at(-4) - at(-1)) - 5 * (at(-3) - at(-2)) + 4) >> 3);
    const int a2 = iabs((2 * (at(0) - at(3)) - 5 * (at(1) - at(2)) + 4) >> 3);
    if (a1 >= a0_abs && a2 >= a0_abs) return false;
    const int diff = at(-1) - at(0);
    const int clip = iabs(diff) >> 1;
    if (!clip) return false;
    const int d = 5 * ((a1 < a2 ? a1 : a2) - a0_abs);
    // Only a correction toward the other side of the edge is applied.
    if (((d < 0) ^ (a0 < 0)) == (diff < 0)) {
        int m = iabs(d) >> 3;
        if (m > clip) m = clip;
        if (diff < 0) m = -m;
        p[-step] = clip_u8(at(-1) - m);
        p[0] = clip_u8(at(0) + m);
    }
    return true;
}

// len lines, line l at src + l * along, samples across at step `across`.
void filter_edge(uint8_t* src, int along, int across, int len, int pquant) {
    KERNEL_EXPECTS(src && len % 4 == 0);
    for (int g = 0; g < len; g += 4) {
        uint8_t* line = src + g * along;
        if (filter_line(line + 2 * along, across, pquant)) {
            filter_line(line, across, pquant);
            filter_line(line + along, across, pquant);
            filter_line(line + 3 * along, across, pquant);
        }
    }
}

void loop_filter_horz_c(uint8_t* src, int stride, int len, int pquant) { filter_edge(src, 1, stride, len, pquant); }
void loop_filter_vert_c(uint8_t* src, int stride, int len, int pquant) { filter_edge(src, stride, 1, len, pquant); }

// One line across an edge: p[-2 * step] .. p[step]; r is the line's rounding.
inline void overlap_line(uint8_t* p, int step, int r) {
    const int a = p[-2 * step], b = p[-step], c = p[0], d = p[step];
    const int d1 = (a - d + 3 + r) >> 3;
    const int d2 = (a - d + b - c + 4 - r) >> 3;
    p[-2 * step] = static_cast<uint8_t>(a - d1);
    p[-step] = clip_u8(b - d2);
    p[0] = clip_u8(c + d2);
    p[step] = static_cast<uint8_t>(d + d1);
}

void overlap_horz_c(uint8_t* src, int stride) {
    KERNEL_EXPECTS(src);
    for (int i = 0; i < 8; i++) overlap_line(src + i, stride, 1 - (i & 1));
}

void overlap_vert_c(uint8_t* src, int stride) {
    KERNEL_EXPECTS(src);
    for (int i = 0; i < 8; i++) overlap_line(src + i * stride, 1, 1 - (i & 1));
}

}  // namespace

void vc1_loopfilter_dsp_init(Vc1LoopFilterDSPContext* c) {
    c->loop_filter_horz = loop_filter_horz_c;
    c->loop_filter_vert = loop_filter_vert_c;
    c->overlap_horz = overlap_horz_c;
    c->overlap_vert = overlap_vert_c;
    vc1_loopfilter_dsp_init_arch(c, dsp_cpu_flags());
}
