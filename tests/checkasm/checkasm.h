// Kernel checker: every slot of every kernel family against a plain
// reference, on random inputs, bit for bit, at every CPU level this machine
// offers. A family's check initialises its context under the level's flags
// and asks check_func for each slot: slots that a lower level has already
// checked in the same form are skipped, so each form is checked once.
#pragma once

#include <cstdint>
#include <cstdio>

struct CheckRun {
    uint64_t rng;             // xorshift state
    int checked;              // kernel forms compared
    int failed;               // forms that differed
    int bench;                // 1: also time each form against its reference
    const char* filter;       // only families of this name or kernels whose name contains it
    const char* family;       // the family being checked
    const char* level;        // the CPU level being checked ("c", "neon", ...)
};

uint32_t check_rand(CheckRun* run);
// Whether the filter selects kernel `name` of the current family.
bool check_wanted(CheckRun* run, const char* name);
// Whether to check the form `fn` of kernel `name` now: it is wanted by the
// filter and no lower CPU level has checked this form under this name. An
// empty slot counts as a failure.
bool check_func_address(CheckRun* run, uintptr_t fn, const char* name);
template <typename Fn>
bool check_func(CheckRun* run, Fn fn, const char* name) {
    return check_func_address(run, reinterpret_cast<uintptr_t>(fn), name);
}
// Records one form's outcome and prints failures.
void check_result(CheckRun* run, const char* name, bool ok);
// Nanoseconds per call of fn(arg), for --bench.
double check_time_ns(void (*fn)(void*), void* arg, int iterations);
// Coefficient patterns for the inverse DCTs: dense, any 16-bit value, DC
// only, sparse, low frequencies, extremes, first column, high frequencies.
void check_idct_coeffs(CheckRun* run, int16_t* block, int pattern);
// An inverse DCT that stores or adds its block to a destination, and the
// reference it must equal.
using IdctAddFn = void (*)(uint8_t* dst, int stride, int16_t* block);
struct IdctAddForm {
    const char* name;
    IdctAddFn fn, ref;
};
// Checks each form on those patterns over random destinations (the row-pass
// intermediate left in the block must match too); with --bench, times both.
void check_idct_add_forms(CheckRun* run, const IdctAddForm* forms, int count);

// The families, one file each.
void checkasm_check_block_store(CheckRun* run);
void checkasm_check_picture_edges(CheckRun* run);
void checkasm_check_h263_deblock(CheckRun* run);
void checkasm_check_pixel_ops(CheckRun* run);
void checkasm_check_simple_idct(CheckRun* run);
void checkasm_check_wmv_idct(CheckRun* run);
void checkasm_check_mc_qpel(CheckRun* run);
void checkasm_check_mc_halfpel(CheckRun* run);
void checkasm_check_intrax8_pred(CheckRun* run);
void checkasm_check_vc1_itx(CheckRun* run);
void checkasm_check_vc1_loopfilter(CheckRun* run);
void checkasm_check_vc1_mc(CheckRun* run);
