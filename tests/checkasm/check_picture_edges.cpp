// Border fill and edge emulation against their references on random
// geometry and samples.
#include <algorithm>
#include <cstddef>
#include <vector>

#include "checkasm.h"
#include "dsp/picture_edges.h"
#include "reference/reference.h"

namespace {

// Compares border filling and block edge emulation with reference versions, drawing new picture
// sizes, strides and samples for each round. Both checks give the two sides identical buffers and
// compare them whole, so they catch wrong samples and stray writes alike. A check returns false at
// the first difference, and the entry point reports that result under the name of the function.
// This helper includes both ends of its range, so lo must not exceed hi.
int rand_range(CheckRun* run, int lo, int hi) {  // inclusive
    return lo + static_cast<int>(check_rand(run) % static_cast<uint32_t>(hi - lo + 1));
}

void fill_random(CheckRun* run, std::vector<uint8_t>& v) {
    for (auto& b : v) b = static_cast<uint8_t>(check_rand(run));
}

bool check_borders(CheckRun* run, fill_borders_fn fill_borders) {
    for (int it = 0; it < 300; it++) {
        // Coded sizes are usually whole macroblocks; exact odd sizes occur too.
        const int w = it % 2 ? 16 * rand_range(run, 1, 8) : rand_range(run, 2, 130);
        const int h = it % 2 ? 16 * rand_range(run, 1, 6) : rand_range(run, 2, 100);
        // Sizes are rounded up to 16, then 64 is added for a 32-sample border on either side: w =
        // 130 gives 144 + 64 = 208.
        const int stride = ((w + 15) & ~15) + 64;
        const int rows = ((h + 15) & ~15) + 64;
        const size_t luma_size = static_cast<size_t>(rows) * stride;
        const size_t chroma_size = static_cast<size_t>(rows / 2) * (stride / 2);
        std::vector<uint8_t> a(luma_size + 2 * chroma_size), b;
        fill_random(run, a);
        b = a;
        // The three planes share one vector, so a single comparison covers them and their borders.
        // The pointers skip 32 rows and columns in luma and 16 in chroma to reach the first
        // picture sample.
        auto planes = [&](std::vector<uint8_t>& buf, uint8_t** y, uint8_t** u, uint8_t** v) {
            *y = buf.data() + 32 * stride + 32;
            *u = buf.data() + luma_size + 16 * (stride / 2) + 16;
            *v = buf.data() + luma_size + chroma_size + 16 * (stride / 2) + 16;
        };
        uint8_t *ya, *ua, *va, *yb, *ub, *vb;
        planes(a, &ya, &ua, &va);
        planes(b, &yb, &ub, &vb);
        fill_borders(ya, ua, va, stride, w, h);
        ref_fill_picture_borders(yb, ub, vb, stride, w, h);
        if (a != b) return false;
    }
    return true;
}

bool check_emulation(CheckRun* run, emulate_edges_fn emulate_edges) {
    const int margin = 80;  // rows/columns of guard around the picture
    for (int it = 0; it < 20000; it++) {
        const int pic_w = rand_range(run, 1, 40);
        const int pic_h = rand_range(run, 1, 40);
        // Every third round uses a fixed size, 19 for odd rounds and 9 for even ones: round 3
        // takes 19, round 6 takes 9.
        const int bw = it % 3 ? rand_range(run, 1, 24) : (it % 2 ? 19 : 9);
        const int bh = it % 3 ? rand_range(run, 1, 24) : (it % 2 ? 19 : 9);
        const int stride = 2 * margin + std::max(pic_w, bw) + rand_range(run, 0, 8);
        // The block may lie wholly outside the picture, up to 60 samples away: with bw = 9, sx
        // runs from -69 to pic_w + 60.
        const int sx = rand_range(run, -margin + 20 - bw, pic_w + margin - 20);
        const int sy = rand_range(run, -margin + 20 - bh, pic_h + margin - 20);
        // Guard bytes are 0 and picture samples never are, so a read outside
        // the picture shows up in the result.
        std::vector<uint8_t> pic(static_cast<size_t>(pic_h + 2 * margin) * stride, 0);
        uint8_t* origin = pic.data() + static_cast<ptrdiff_t>(margin) * stride + margin;
        for (int y = 0; y < pic_h; y++)
            for (int x = 0; x < pic_w; x++) origin[y * stride + x] = static_cast<uint8_t>(1 + check_rand(run) % 255);
        std::vector<uint8_t> d0(static_cast<size_t>(bh) * stride), d1;
        fill_random(run, d0);
        d1 = d0;
        // The tested function gets a pointer to the block itself, while the reference gets the
        // picture origin and finds the block from sx and sy.
        emulate_edges(d0.data(), origin + static_cast<ptrdiff_t>(sy) * stride + sx, stride, bw, bh, sx, sy, pic_w,
                      pic_h);
        ref_emulate_block_edges(d1.data(), origin, stride, bw, bh, sx, sy, pic_w, pic_h);
        if (d0 != d1) return false;
    }
    return true;
}

}  // namespace

void checkasm_check_picture_edges(CheckRun* run) {
    PictureEdgesDSPContext c;
    picture_edges_dsp_init(&c);
    if (check_func(run, c.fill_borders, "fill_picture_borders"))
        check_result(run, "fill_picture_borders", check_borders(run, c.fill_borders));
    if (check_func(run, c.emulate_edges, "emulate_block_edges"))
        check_result(run, "emulate_block_edges", check_emulation(run, c.emulate_edges));
}
