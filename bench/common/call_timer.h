// Times a kernel call body(i) over many iterations (after a short warm-up)
// and prints its cost per call, the name padded to name_width.
#pragma once

#include <chrono>
#include <cstdio>

template <typename F>
void report(const char* name, long iterations, F&& body, int name_width = 28) {
    for (long i = 0; i < iterations / 16; i++) body(i);  // warm-up
    const auto t0 = std::chrono::steady_clock::now();
    for (long i = 0; i < iterations; i++) body(i);
    const auto t1 = std::chrono::steady_clock::now();
    std::printf("%-*s %9.1f ns/call\n", name_width, name,
                std::chrono::duration<double, std::nano>(t1 - t0).count() / iterations);
}
