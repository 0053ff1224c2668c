// What the ARM forms of the loop filter share: the walk over groups of
// four lines and the last steps of a line.
#pragma once

#include <cstdint>

namespace vc1_lf_arm {

// The groups of four lines of an edge, line l starting at src + l * along:
// line(p) filters one and says whether it counts as filtered; the third
// line of a group decides whether the other three are looked at.
template <typename Line>
inline __attribute__((always_inline)) void edge_groups(uint8_t* src, int along, int len, Line line) {
    for (int g = 0; g < len; g += 4) {
        uint8_t* first = src + g * along;
        if (line(first + 2 * along)) {
            line(first);
            line(first + along);
            line(first + 3 * along);
        }
    }
}

// Samples b = p[-step] and c = p[0] beside the edge, a0 the line's middle
// activity and a3 < |a0| the smaller of the outer two. Returns false where
// the clip test stops the line, true where it counts as filtered, whether
// or not a sample changed.
inline __attribute__((always_inline)) bool correct(uint8_t* p, int step, int b, int c, int a0, int a0_abs, int a3) {
    const int diff = b - c;
    const int clip = (diff < 0 ? -diff : diff) >> 1;
    if (!clip) return false;
    // a3 < |a0| makes the correction 5 (a3 - |a0|) negative: it applies
    // when a0 and the step across the edge have opposite signs, and then
    // moves both samples toward each other by at most half the step, so
    // they stay within 0..255.
    if ((a0 >= 0) == (diff < 0)) {
        int m = (5 * (a0_abs - a3)) >> 3;
        if (m > clip) m = clip;
        if (diff < 0) m = -m;
        p[-step] = static_cast<uint8_t>(b - m);
        p[0] = static_cast<uint8_t>(c + m);
    }
    return true;
}

}  // namespace vc1_lf_arm
