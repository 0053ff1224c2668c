// The inverse DCTs that store or add a block (simple and WMV families)
// against their references.
#include <cstdio>
#include <cstring>

#include "checkasm.h"

namespace {

// Feeds the same coefficients and pixels to a library inverse DCT and its reference, then requires
// equal pixels and equal leftover coefficients. Callers pass a list of forms to
// check_idct_add_forms, which checks each one that check_func admits and then times it if
// benchmarking is on.
constexpr int kStride = 24;
constexpr int kIterations = 4000;

bool check_add(CheckRun* run, IdctAddFn lib, IdctAddFn ref) {
    for (int it = 0; it < kIterations; it++) {
        // Each side needs its own copy, because the transform overwrites its coefficients.
        alignas(16) int16_t c0[64], c1[64];
        check_idct_coeffs(run, c0, it);
        std::memcpy(c1, c0, sizeof c0);
        // Rows are 24 bytes apart for 8 pixels, so stray writes into the 16 bytes between are
        // compared too.
        uint8_t d0[8 * kStride], d1[8 * kStride];
        for (auto& v : d0) v = static_cast<uint8_t>(check_rand(run));
        std::memcpy(d1, d0, sizeof d0);
        lib(d0, kStride, c0);
        ref(d1, kStride, c1);
        if (std::memcmp(d0, d1, sizeof d0)) return false;
        // Every variant leaves the same row-pass intermediate in the block.
        if (std::memcmp(c0, c1, sizeof c0)) return false;
    }
    return true;
}

struct BenchArg {
    IdctAddFn fn;
    int16_t coeffs[64];
    uint8_t dst[8 * kStride];
};

void bench_call(void* p) {
    auto* a = static_cast<BenchArg*>(p);
    int16_t c[64];
    // Copied afresh for each call, or later calls would time a block already transformed. Both
    // timings include the copy.
    std::memcpy(c, a->coeffs, sizeof c);
    a->fn(a->dst, kStride, c);
}

void bench_pair(CheckRun* run, const char* name, IdctAddFn fn, IdctAddFn ref) {
    if (!run->bench) return;
    BenchArg a{};
    check_idct_coeffs(run, a.coeffs, 4);
    a.fn = fn;
    const double t_new = check_time_ns(bench_call, &a, 200000);
    a.fn = ref;
    const double t_ref = check_time_ns(bench_call, &a, 200000);
    std::printf("  %-24s %8.1f ns  (reference %8.1f ns)\n", name, t_new, t_ref);
}

}  // namespace

void check_idct_add_forms(CheckRun* run, const IdctAddForm* forms, int count) {
    for (int i = 0; i < count; i++) {
        const IdctAddForm& f = forms[i];
        if (!check_func(run, f.fn, f.name)) continue;
        check_result(run, f.name, check_add(run, f.fn, f.ref));
        bench_pair(run, f.name, f.fn, f.ref);
    }
}
