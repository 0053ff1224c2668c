// Times a kernel call body(i) over many iterations (after a short warm-up):
// its cost per call, and a line printing it, the name padded to name_width.
#pragma once

#include <chrono>
#include <cstdio>

template <typename F>
double time_per_call(long iterations, F&& body) {
    for (long i = 0; i < iterations / 16; i++) body(i);  // warm-up
    const auto t0 = std::chrono::steady_clock::now();
    for (long i = 0; i < iterations; i++) body(i);
    const auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano>(t1 - t0).count() / iterations;
}

template <typename F>
void report(const char* name, long iterations, F&& body, int name_width = 28) {
    std::printf("%-*s %9.1f ns/call\n", name_width, name, time_per_call(iterations, body));
}
