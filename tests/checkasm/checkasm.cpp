// The checker's harness: two tables (kernel families, CPU levels) and the
// bookkeeping of which forms have been checked.
#include "checkasm.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>

#include "dsp/cpu.h"

namespace {

// Runs each kernel family's check once for each CPU level the machine offers. The main function
// turns the options into one CheckRun, then for each level masks the CPU flags and calls the
// families in table order. A family asks check_func_address whether a form is due and reports
// through check_result, whose counts decide the exit code. The set of checked forms outlives the
// levels, so a form is tested under the first level that selects it and skipped after that, which
// is why the levels are listed from the plainest up.
const struct {
    const char* name;
    void (*check)(CheckRun* run);
} kFamilies[] = {
    {"block_store", checkasm_check_block_store},
    {"picture_edges", checkasm_check_picture_edges},
    {"h263_deblock", checkasm_check_h263_deblock},
    {"pixel_ops", checkasm_check_pixel_ops},
    {"simple_idct", checkasm_check_simple_idct},
    {"wmv_idct", checkasm_check_wmv_idct},
    {"mc_qpel", checkasm_check_mc_qpel},
    {"mc_halfpel", checkasm_check_mc_halfpel},
    {"intrax8_pred", checkasm_check_intrax8_pred},
    {"vc1_itx", checkasm_check_vc1_itx},
    {"vc1_loopfilter", checkasm_check_vc1_loopfilter},
    {"vc1_mc", checkasm_check_vc1_mc},
};

// Each level includes the ones it builds on; "c" is the plain forms.
const struct {
    const char* name;
    unsigned flags;
} kLevels[] = {
    {"c", 0},
    {"armv5te", DSP_CPU_FLAG_ARMV5TE},
    {"armv6", DSP_CPU_FLAG_ARMV5TE | DSP_CPU_FLAG_ARMV6},
    {"neon", DSP_CPU_FLAG_ARMV5TE | DSP_CPU_FLAG_ARMV6 | DSP_CPU_FLAG_NEON},
    {"sse2", DSP_CPU_FLAG_SSE2},
    {"ssse3", DSP_CPU_FLAG_SSE2 | DSP_CPU_FLAG_SSSE3},
    {"sse4.1", DSP_CPU_FLAG_SSE2 | DSP_CPU_FLAG_SSSE3 | DSP_CPU_FLAG_SSE41},
    {"avx2", DSP_CPU_FLAG_SSE2 | DSP_CPU_FLAG_SSSE3 | DSP_CPU_FLAG_SSE41 | DSP_CPU_FLAG_AVX2},
};

// The level is not part of the key, so a level that falls back to an earlier form adds nothing.
// One function used under two names is checked under both.
std::set<std::pair<std::string, uintptr_t>> g_checked_forms;

}  // namespace

// The state must not be zero, because the shifts would then give zero for ever. Each draw depends
// on the ones before it, so a filter that skips kernels also changes the inputs that later ones
// see for the same seed.
uint32_t check_rand(CheckRun* run) {
    uint64_t x = run->rng;
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    run->rng = x;
    return static_cast<uint32_t>(x >> 16);
}

// A family must match in full, a kernel in part: "idct" equals no family name but still selects
// wmv_idct_block_put.
bool check_wanted(CheckRun* run, const char* name) {
    return !run->filter || !std::strcmp(run->filter, run->family) || std::strstr(name, run->filter);
}

// The filter comes first, so an empty slot counts as a failure only if it is wanted. An empty slot
// never enters the set and is therefore reported at every level. A true result also marks the form
// as checked, so the caller must run the check then.
bool check_func_address(CheckRun* run, uintptr_t fn, const char* name) {
    if (!check_wanted(run, name)) return false;
    if (!fn) {
        check_result(run, name, false);
        return false;
    }
    return g_checked_forms.insert({name, fn}).second;
}

void check_result(CheckRun* run, const char* name, bool ok) {
    run->checked++;
    if (!ok) {
        run->failed++;
        std::printf("FAILED %s (%s)\n", name, run->level);
    }
}

// The mean includes the indirect call and whatever setup fn does itself, and iterations must be
// above zero.
double check_time_ns(void (*fn)(void*), void* arg, int iterations) {
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < iterations; i++) fn(arg);
    auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano>(t1 - t0).count() / iterations;
}

void check_idct_coeffs(CheckRun* run, int16_t* b, int pattern) {
    std::memset(b, 0, 64 * sizeof(int16_t));
    switch (pattern % 8) {
        case 0:  // typical dequantised range
            for (int i = 0; i < 64; i++) b[i] = static_cast<int16_t>(static_cast<int>(check_rand(run) % 1024) - 512);
            break;
        case 1:  // any 16-bit value
            for (int i = 0; i < 64; i++) b[i] = static_cast<int16_t>(check_rand(run));
            break;
        case 2:  // DC only
            b[0] = static_cast<int16_t>(check_rand(run));
            break;
        case 3: {  // a few coefficients anywhere
            const int n = 1 + static_cast<int>(check_rand(run) % 4);
            // Two draws may hit the same position, so n is only an upper bound on the non-zero
            // coefficients.
            for (int i = 0; i < n; i++)
                b[check_rand(run) % 64] = static_cast<int16_t>(static_cast<int>(check_rand(run) % 4096) - 2048);
            break;
        }
        case 4:  // low frequencies only (upper row and column halves empty)
            for (int y = 0; y < 4; y++)
                for (int x = 0; x < 4; x++)
                    b[8 * y + x] = static_cast<int16_t>(static_cast<int>(check_rand(run) % 2048) - 1024);
            break;
        case 5:  // extremes
            for (int i = 0; i < 64; i++) {
                const uint32_t r = check_rand(run) % 3;
                b[i] = r == 0 ? int16_t{32767} : (r == 1 ? int16_t{-32768} : int16_t{0});
            }
            break;
        case 6:  // first column only: every row DC-only
            for (int y = 0; y < 8; y++)
                b[8 * y] = static_cast<int16_t>(static_cast<int>(check_rand(run) % 4096) - 2048);
            break;
        default:  // one row with only high frequencies
            // Columns 0 to 3 stay zero, and each of the other four columns gets one value in a row
            // drawn for it alone.
            for (int x = 4; x < 8; x++)
                b[8 * (check_rand(run) % 8) + x] = static_cast<int16_t>(static_cast<int>(check_rand(run) % 512) - 256);
            break;
    }
}

int main(int argc, char** argv) {
    CheckRun run{};
    run.rng = 0x9E3779B97F4A7C15ull;
    for (int i = 1; i < argc; i++) {
        if (!std::strcmp(argv[i], "--bench")) {
            run.bench = 1;
        } else if (!std::strncmp(argv[i], "--seed=", 7)) {
            // Setting the low bit keeps the state from being zero, so seeds 6 and 7 give the same
            // run. Base 0 accepts the 0x form, so the seed printed below can be passed back as it
            // stands.
            run.rng = std::strtoull(argv[i] + 7, nullptr, 0) | 1;
        } else if (!std::strncmp(argv[i], "--test=", 7)) {
            run.filter = argv[i] + 7;
        } else {
            std::printf("usage: checkasm [--bench] [--seed=N] [--test=FAMILY|NAME]\n");
            return 2;
        }
    }
    std::printf("checkasm: seed 0x%llx\n", static_cast<unsigned long long>(run.rng));
    const unsigned detected = dsp_cpu_detect();
    for (const auto& level : kLevels) {
        // All of a level's flags must be present, not just one. The "c" level asks for none and so
        // runs everywhere.
        if ((detected & level.flags) != level.flags) continue;
        const int before = run.checked;
        run.level = level.name;
        // The mask must be set before the families run, since they initialise their contexts under
        // it.
        dsp_cpu_set_mask(level.flags);
        for (const auto& family : kFamilies) {
            run.family = family.name;
            family.check(&run);
        }
        std::printf("  %-7s %d kernel forms\n", level.name, run.checked - before);
    }
    dsp_cpu_set_mask(~0u);
    std::printf("%d passed, %d failed\n", run.checked - run.failed, run.failed);
    // A failed form gives 1 and a bad option gives 2. A filter that matches nothing leaves both
    // counts at zero and returns 0.
    return run.failed ? 1 : 0;
}
