// The simple inverse DCT against its reference: dense, sparse, DC-only and
// extreme coefficient blocks, added to random destinations.
#include <cstring>

#include "checkasm.h"
#include "dsp/simple_idct.h"
#include "reference/reference.h"

namespace {

using AddFn = void (*)(uint8_t*, int, int16_t*);

constexpr int kStride = 24;
constexpr int kIterations = 4000;

bool check_add(CheckRun* run, AddFn lib, AddFn ref) {
    for (int it = 0; it < kIterations; it++) {
        alignas(16) int16_t c0[64], c1[64];
        check_idct_coeffs(run, c0, it);
        std::memcpy(c1, c0, sizeof c0);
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

bool check_in_place(CheckRun* run, void (*lib)(int16_t*)) {
    for (int it = 0; it < kIterations; it++) {
        alignas(16) int16_t c0[64], c1[64];
        check_idct_coeffs(run, c0, it);
        std::memcpy(c1, c0, sizeof c0);
        lib(c0);
        ref_simple_idct_block(c1);
        if (std::memcmp(c0, c1, sizeof c0)) return false;
    }
    return true;
}

struct BenchArg {
    AddFn fn;
    CheckRun* run;
    int16_t coeffs[64];
    uint8_t dst[8 * kStride];
};

void bench_call(void* p) {
    auto* a = static_cast<BenchArg*>(p);
    int16_t c[64];
    std::memcpy(c, a->coeffs, sizeof c);
    a->fn(a->dst, kStride, c);
}

void bench_pair(CheckRun* run, const char* name, AddFn fn, AddFn ref) {
    if (!run->bench) return;
    BenchArg a{};
    a.run = run;
    check_idct_coeffs(run, a.coeffs, 4);
    a.fn = fn;
    const double t_new = check_time_ns(bench_call, &a, 200000);
    a.fn = ref;
    const double t_ref = check_time_ns(bench_call, &a, 200000);
    std::printf("  %-24s %8.1f ns  (reference %8.1f ns)\n", name, t_new, t_ref);
}

}  // namespace

void checkasm_check_simple_idct(CheckRun* run) {
    SimpleIdctDSPContext c;
    simple_idct_dsp_init(&c);
    if (check_func(run, c.idct, "simple_idct_block"))
        check_result(run, "simple_idct_block", check_in_place(run, c.idct));
    const struct {
        const char* name;
        AddFn fn, ref;
    } entries[] = {
        {"simple_idct_block_add", c.idct_add, ref_simple_idct_block_add},
        {"simple_idct_8x4_add", c.idct_8x4_add, ref_simple_idct_8x4_add},
        {"simple_idct_4x8_add", c.idct_4x8_add, ref_simple_idct_4x8_add},
        {"simple_idct_4x4_add", c.idct_4x4_add, ref_simple_idct_4x4_add},
    };
    for (const auto& e : entries) {
        if (!check_func(run, e.fn, e.name)) continue;
        check_result(run, e.name, check_add(run, e.fn, e.ref));
        bench_pair(run, e.name, e.fn, e.ref);
    }
}
