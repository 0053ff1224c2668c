// VC-1 overlap smoothing and loop filter against their references, with a
// guard area around every edge that must stay untouched.
#include <cstring>

#include "checkasm.h"
#include "dsp/vc1_loopfilter.h"
#include "reference/reference.h"

namespace {

constexpr int kStride = 24;
constexpr int kRows = 12;
constexpr int kIterations = 4000;

bool check_overlap(CheckRun* run, void (*lib)(uint8_t*, int), bool horizontal_edge) {
    for (int it = 0; it < kIterations; it++) {
        uint8_t d0[kRows * kStride], d1[kRows * kStride];
        // Half the runs smooth areas near one level, where nothing saturates.
        const int base = static_cast<int>(check_rand(run) % 256);
        for (auto& v : d0) {
            const int n = it % 2 ? static_cast<int>(check_rand(run) % 256)
                                 : base + static_cast<int>(check_rand(run) % 33) - 16;
            v = static_cast<uint8_t>(n < 0 ? 0 : (n > 255 ? 255 : n));
        }
        std::memcpy(d1, d0, sizeof d0);
        const int at = 2 * kStride + 2;
        lib(d0 + at, kStride);
        ref_overlap_edge(d1 + at, kStride, horizontal_edge);
        if (std::memcmp(d0, d1, sizeof d0)) return false;
    }
    return true;
}

// Lines of a smooth ramp with a step across the edge and a little noise, so
// that every branch of the filter is taken; random samples otherwise.
bool check_loop_filter(CheckRun* run, void (*lib)(uint8_t*, int, int, int), bool horizontal_edge) {
    constexpr int kSide = 20;
    for (int it = 0; it < 20000; it++) {
        uint8_t d0[kSide * kSide], d1[kSide * kSide];
        const int base = static_cast<int>(check_rand(run) % 256);
        const int step = static_cast<int>(check_rand(run) % 41) - 20;
        const int slope = static_cast<int>(check_rand(run) % 5) - 2;
        const int noise = 1 + static_cast<int>(check_rand(run) % 6);
        for (int y = 0; y < kSide; y++)
            for (int x = 0; x < kSide; x++) {
                const int across = horizontal_edge ? y : x;
                int n = base + slope * across + (across >= 8 ? step : 0) + static_cast<int>(check_rand(run) % noise);
                if (it % 4 == 3) n = static_cast<int>(check_rand(run) % 256);
                d0[y * kSide + x] = static_cast<uint8_t>(n < 0 ? 0 : (n > 255 ? 255 : n));
            }
        std::memcpy(d1, d0, sizeof d0);
        const int len = it % 2 ? 8 : 4 * (1 + static_cast<int>(check_rand(run) % 4));
        const int pquant = 1 + static_cast<int>(check_rand(run) % 31);
        const int at = horizontal_edge ? 8 * kSide + 2 : 2 * kSide + 8;
        lib(d0 + at, kSide, len, pquant);
        ref_loop_filter_edge(d1 + at, kSide, len, pquant, horizontal_edge);
        if (std::memcmp(d0, d1, sizeof d0)) return false;
    }
    return true;
}

}  // namespace

void checkasm_check_vc1_loopfilter(CheckRun* run) {
    Vc1LoopFilterDSPContext c;
    vc1_loopfilter_dsp_init(&c);
    if (check_func(run, c.overlap_horz, "overlap_edge_horz"))
        check_result(run, "overlap_edge_horz", check_overlap(run, c.overlap_horz, true));
    if (check_func(run, c.overlap_vert, "overlap_edge_vert"))
        check_result(run, "overlap_edge_vert", check_overlap(run, c.overlap_vert, false));
    if (check_func(run, c.loop_filter_horz, "loop_filter_edge_horz"))
        check_result(run, "loop_filter_edge_horz", check_loop_filter(run, c.loop_filter_horz, true));
    if (check_func(run, c.loop_filter_vert, "loop_filter_edge_vert"))
        check_result(run, "loop_filter_edge_vert", check_loop_filter(run, c.loop_filter_vert, false));
}
