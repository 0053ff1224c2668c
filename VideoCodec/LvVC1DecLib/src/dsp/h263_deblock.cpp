// H.263 Annex J deblocking across one 8-sample block edge.
#include "dsp/h263_deblock.h"

#include <cstddef>

#include "dsp/cpu.h"
#include "dsp/sample_math.h"

namespace {

using sample_math::clip_u8;

// Indexed by quantiser 0..31. Entry 0 gives strength 0, which leaves every line unchanged.
const uint8_t kStrength[32] = {0, 1, 1, 2, 2, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7, 7,
                               7, 8, 8, 8, 9, 9, 9, 10, 10, 10, 11, 11, 11, 12, 12, 12};

}  // namespace

int h263_deblock_strength(int quantiser) {
    if (quantiser < 0) quantiser = 0;
    if (quantiser > 31) quantiser = 31;
    return kStrength[quantiser];
}

namespace {

// One line of four samples across the edge: p0 p1 | p2 p3, `step` apart.
inline void filter_line(uint8_t* p, int step, int strength) {
    // All four samples are read before any write, because the outer correction needs the
    // unfiltered p0 and p3.
    const int p0 = p[-2 * step];
    const int p1 = p[-step];
    const int p2 = p[0];
    const int p3 = p[step];
    // Division truncates toward zero, so a plain right shift is no substitute: -9 / 8 is -1, but
    // -9 >> 3 is -2.
    const int d = (p0 - p3 + 4 * (p2 - p1)) / 8;
    int d1;
    // The correction rises and then falls back to zero, so large steps survive as picture detail.
    // With strength 4, d = 3 gives 3, d = 6 gives 2 and d = 8 gives 0.
    if (d < -2 * strength) d1 = 0;
    else if (d < -strength) d1 = -2 * strength - d;
    else if (d < strength) d1 = d;
    else if (d < 2 * strength) d1 = 2 * strength - d;
    else d1 = 0;
    p[-step] = clip_u8(p1 + d1);
    p[0] = clip_u8(p2 - d1);
    // The outer samples move by at most half the inner correction: d1 = 3 limits d2 to -1..1.
    const int ad1 = (d1 < 0 ? -d1 : d1) >> 1;
    int d2 = (p0 - p3) / 4;
    if (d2 < -ad1) d2 = -ad1;
    if (d2 > ad1) d2 = ad1;
    // No clip is needed: d2 has the sign of p0 - p3 and at most a quarter of its size, so both
    // results stay between p0 and p3.
    p[-2 * step] = static_cast<uint8_t>(p0 - d2);
    p[step] = static_cast<uint8_t>(p3 + d2);
}

void deblock_horz_c(uint8_t* src, int stride, int quantiser) {
    const int strength = h263_deblock_strength(quantiser);
    for (int x = 0; x < 8; x++) filter_line(src + x, stride, strength);
}

void deblock_vert_c(uint8_t* src, int stride, int quantiser) {
    const int strength = h263_deblock_strength(quantiser);
    for (int y = 0; y < 8; y++) filter_line(src + static_cast<ptrdiff_t>(y) * stride, 1, strength);
}

}  // namespace

void h263_deblock_dsp_init(H263DeblockDSPContext* c) {
    c->deblock_horz = deblock_horz_c;
    c->deblock_vert = deblock_vert_c;
    h263_deblock_dsp_init_arch(c, dsp_cpu_flags());
}
