// Kernel checker: runs each slot of the kernel tables and its plain
// reference on random inputs and compares the outputs bit for bit.
#pragma once

#include <cstdint>
#include <cstdio>

struct CheckRun {
    uint64_t rng;       // xorshift state
    int checked;        // kernels compared
    int failed;         // kernels that differed
    int bench;          // 1: also time selected vs reference
    const char* filter; // run only kernels whose name contains this
};

uint32_t check_rand(CheckRun* run);
// Whether the named kernel is selected by the filter.
int check_wanted(CheckRun* run, const char* name);
// Records one kernel's outcome and prints failures.
void check_result(CheckRun* run, const char* name, int ok);
// Nanoseconds per call of fn(arg), for --bench.
double check_time_ns(void (*fn)(void*), void* arg, int iterations);

// One function per group of kernels.
void checkasm_pixel(CheckRun* run);
void checkasm_idct(CheckRun* run);
void checkasm_mc(CheckRun* run);
void checkasm_intrax8(CheckRun* run);
void checkasm_vc1(CheckRun* run);
