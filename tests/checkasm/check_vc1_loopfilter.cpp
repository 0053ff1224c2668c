// VC-1 overlap smoothing and loop filter against their references, with a
// guard area around every edge that must stay untouched.
#include <cstdio>
#include <cstring>
#include <initializer_list>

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

using LoopFilterFn = void (*)(uint8_t*, int, int, int);

constexpr int kBenchSide = 24;
constexpr int kBenchAreas = 16;
constexpr int kBenchAt = 8 * kBenchSide + 8;

// The filter writes only the two lines beside the edge. A call filters one
// of several copies of the area and restores those lines of a copy that
// it filters eight calls later: the restores are a few stores that have
// reached the cache when the filter reads them, and their time alone is
// taken off, so the figure is the filter's.
struct FilterBench {
    LoopFilterFn fn;  // null: time the restores alone
    bool horizontal_edge;
    int len;
    int next;
    uint8_t source[kBenchSide * kBenchSide];
    uint8_t work[kBenchAreas][kBenchSide * kBenchSide];
};

void bench_filter_call(void* p) {
    auto* a = static_cast<FilterBench*>(p);
    uint8_t* restore = a->work[(a->next + kBenchAreas / 2) % kBenchAreas] + kBenchAt;
    const uint8_t* source = a->source + kBenchAt;
    if (a->horizontal_edge) {
        std::memcpy(restore - kBenchSide, source - kBenchSide, 16);
        std::memcpy(restore, source, 16);
    } else {
        for (int y = 0; y < a->len; y++) std::memcpy(restore + y * kBenchSide - 1, source + y * kBenchSide - 1, 2);
    }
    if (a->fn) a->fn(a->work[a->next] + kBenchAt, kBenchSide, a->len, 8);
    a->next = (a->next + 1) % kBenchAreas;
    // Keeps the restores from being folded away when nothing is filtered.
    asm volatile("" ::"r"(a->work) : "memory");
}

// Edges of 4, 8 and 16 lines with a step that the filter smooths, and a flat
// one that it leaves.
void bench_loop_filter(CheckRun* run, const char* name, LoopFilterFn fn, LoopFilterFn ref, bool horizontal_edge) {
    if (!run->bench) return;
    for (int len : {4, 8, 16})
        for (int step : {6, 0}) {
            static FilterBench a;
            a = FilterBench{};
            for (int y = 0; y < kBenchSide; y++)
                for (int x = 0; x < kBenchSide; x++) {
                    const int across = horizontal_edge ? y : x;
                    a.source[y * kBenchSide + x] =
                        static_cast<uint8_t>(100 + across + (across >= 8 ? step : 0) + ((x * 7 + y * 3) & 1));
                }
            for (auto& area : a.work) std::memcpy(area, a.source, sizeof area);
            a.horizontal_edge = horizontal_edge;
            a.len = len;
            const double restore = check_time_ns(bench_filter_call, &a, 200000);
            a.fn = fn;
            const double t = check_time_ns(bench_filter_call, &a, 200000) - restore;
            a.fn = ref;
            const double t_ref = check_time_ns(bench_filter_call, &a, 200000) - restore;
            std::printf("  %-22s %2d %-4s %8.1f ns  (first form %8.1f ns)\n", name, len, step ? "step" : "flat", t,
                        t_ref);
        }
}

}  // namespace

void checkasm_check_vc1_loopfilter(CheckRun* run) {
    Vc1LoopFilterDSPContext c;
    vc1_loopfilter_dsp_init(&c);
    static Vc1LoopFilterDSPContext plain;  // the "c" level's forms, timed beside later ones
    if (!std::strcmp(run->level, "c")) plain = c;
    if (check_func(run, c.overlap_horz, "overlap_edge_horz"))
        check_result(run, "overlap_edge_horz", check_overlap(run, c.overlap_horz, true));
    if (check_func(run, c.overlap_vert, "overlap_edge_vert"))
        check_result(run, "overlap_edge_vert", check_overlap(run, c.overlap_vert, false));
    if (check_func(run, c.loop_filter_horz, "loop_filter_edge_horz")) {
        check_result(run, "loop_filter_edge_horz", check_loop_filter(run, c.loop_filter_horz, true));
        bench_loop_filter(run, "loop_filter_edge_horz", c.loop_filter_horz, plain.loop_filter_horz, true);
    }
    if (check_func(run, c.loop_filter_vert, "loop_filter_edge_vert")) {
        check_result(run, "loop_filter_edge_vert", check_loop_filter(run, c.loop_filter_vert, false));
        bench_loop_filter(run, "loop_filter_edge_vert", c.loop_filter_vert, plain.loop_filter_vert, false);
    }
}
