// H.263 deblocking against its reference: neighbouring samples close
// together, so that every branch of the ramp is taken, and quantisers
// beyond both ends of the strength table.
#include <algorithm>
#include <vector>

#include "checkasm.h"
#include "dsp/h263_deblock.h"
#include "reference/reference.h"

namespace {

int rand_range(CheckRun* run, int lo, int hi) {  // inclusive
    return lo + static_cast<int>(check_rand(run) % static_cast<uint32_t>(hi - lo + 1));
}

using DeblockFn = void (*)(uint8_t*, int, int);

bool check_deblock(CheckRun* run, DeblockFn lib, DeblockFn ref) {
    const int stride = 16;
    for (int it = 0; it < 20000; it++) {
        // Neighbouring samples close together reach every branch of the ramp.
        const int spread = 1 << rand_range(run, 0, 7);
        const int base = rand_range(run, 0, 255);
        std::vector<uint8_t> a(static_cast<size_t>(12) * stride), b;
        for (auto& v : a) v = static_cast<uint8_t>(std::clamp(base + rand_range(run, -spread, spread), 0, 255));
        b = a;
        const int q = rand_range(run, -2, 34);
        lib(a.data() + 4 * stride + 4, stride, q);
        ref(b.data() + 4 * stride + 4, stride, q);
        if (a != b) return false;
    }
    return true;
}

}  // namespace

void checkasm_check_h263_deblock(CheckRun* run) {
    H263DeblockDSPContext c;
    h263_deblock_dsp_init(&c);
    if (check_func(run, c.deblock_horz, "deblock_edge_h263_horz"))
        check_result(run, "deblock_edge_h263_horz", check_deblock(run, c.deblock_horz, ref_deblock_edge_h263_horz));
    if (check_func(run, c.deblock_vert, "deblock_edge_h263_vert"))
        check_result(run, "deblock_edge_h263_vert", check_deblock(run, c.deblock_vert, ref_deblock_edge_h263_vert));
}
