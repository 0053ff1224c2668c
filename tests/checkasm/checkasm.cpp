#include <chrono>
#include <cstdlib>
#include <cstring>

#include "checkasm.h"

uint32_t check_rand(CheckRun* run) {
    uint64_t x = run->rng;
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    run->rng = x;
    return static_cast<uint32_t>(x >> 16);
}

int check_wanted(CheckRun* run, const char* name) { return !run->filter || std::strstr(name, run->filter); }

void check_result(CheckRun* run, const char* name, int ok) {
    run->checked++;
    if (!ok) {
        run->failed++;
        std::printf("FAILED %s\n", name);
    }
}

double check_time_ns(void (*fn)(void*), void* arg, int iterations) {
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < iterations; i++) fn(arg);
    auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano>(t1 - t0).count() / iterations;
}

int main(int argc, char** argv) {
    CheckRun run{};
    run.rng = 0x9E3779B97F4A7C15ull;
    for (int i = 1; i < argc; i++) {
        if (!std::strcmp(argv[i], "--bench")) {
            run.bench = 1;
        } else if (!std::strncmp(argv[i], "--seed=", 7)) {
            run.rng = std::strtoull(argv[i] + 7, nullptr, 0) | 1;
        } else if (!std::strncmp(argv[i], "--test=", 7)) {
            run.filter = argv[i] + 7;
        } else {
            std::printf("usage: checkasm [--bench] [--seed=N] [--test=NAME]\n");
            return 2;
        }
    }
    std::printf("checkasm: seed 0x%llx\n", static_cast<unsigned long long>(run.rng));
    checkasm_pixel(&run);
    checkasm_idct(&run);
    checkasm_mc(&run);
    checkasm_intrax8(&run);
    checkasm_vc1(&run);
    std::printf("%d passed, %d failed\n", run.checked - run.failed, run.failed);
    return run.failed ? 1 : 0;
}
