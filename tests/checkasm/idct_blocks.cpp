// The shared walk of the inverse DCT checks.
#include "idct_blocks.h"

#include <cstdio>
#include <cstring>

namespace {

// Compares an inverse DCT form with its reference on equal inputs and times the two. The check
// fills a block by pattern, copies it and a random destination, runs one function on each copy and
// compares both the samples and the blocks. The destination is 8 rows of 24 bytes, so 16 bytes
// beside each row of the block act as a guard. The timing runs both functions through bench_call
// on one stored block.
constexpr int kStride = 24;
// The patterns take turns by iteration number, so each of the 8 gets 500 blocks.
constexpr int kIterations = 4000;

struct BenchArg {
    IdctAddFn fn;
    int16_t coeffs[64];
    uint8_t dst[8 * kStride];
};

// The transform overwrites its block, so each call works on a fresh copy, and the copying is part
// of both times. The destination is not reset, so an adding form keeps building on its earlier
// output.
void bench_call(void* p) {
    auto* a = static_cast<BenchArg*>(p);
    int16_t c[64];
    std::memcpy(c, a->coeffs, sizeof c);
    a->fn(a->dst, kStride, c);
}

}  // namespace

void check_idct_coeffs(CheckRun* run, int16_t* b, int pattern) {
    // Most patterns write only some positions and rely on the rest being zero.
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
            for (int x = 4; x < 8; x++)
                b[8 * (check_rand(run) % 8) + x] = static_cast<int16_t>(static_cast<int>(check_rand(run) % 512) - 256);
            break;
    }
}

bool check_idct_add(CheckRun* run, IdctAddFn lib, IdctAddFn ref) {
    for (int it = 0; it < kIterations; it++) {
        alignas(16) int16_t c0[64], c1[64];
        // The iteration number serves as the pattern, and the reduction modulo 8 cycles through
        // them.
        check_idct_coeffs(run, c0, it);
        std::memcpy(c1, c0, sizeof c0);
        uint8_t d0[8 * kStride], d1[8 * kStride];
        for (auto& v : d0) v = static_cast<uint8_t>(check_rand(run));
        std::memcpy(d1, d0, sizeof d0);
        lib(d0, kStride, c0);
        ref(d1, kStride, c1);
        // The whole buffer is compared, so a write past column 7 fails as surely as a wrong
        // sample.
        if (std::memcmp(d0, d1, sizeof d0)) return false;
        // Every variant leaves the same row-pass intermediate in the block.
        if (std::memcmp(c0, c1, sizeof c0)) return false;
    }
    return true;
}

void bench_idct_add(CheckRun* run, const char* name, IdctAddFn fn, IdctAddFn ref) {
    if (!run->bench) return;
    BenchArg a{};
    // Pattern 4 fills only the top left 4x4, and both functions are timed on the same
    // coefficients.
    check_idct_coeffs(run, a.coeffs, 4);
    a.fn = fn;
    const double t_new = check_time_ns(bench_call, &a, 200000);
    a.fn = ref;
    const double t_ref = check_time_ns(bench_call, &a, 200000);
    std::printf("  %-28s %8.1f ns  (reference %8.1f ns)\n", name, t_new, t_ref);
}
