// What the checks of the two inverse DCT families share: coefficient
// patterns, and the walk that runs a transform-and-add form and its
// reference on the same blocks and destinations.
#pragma once

#include <cstdint>

#include "checkasm.h"

using IdctAddFn = void (*)(uint8_t* dst, int stride, int16_t* block);

// Coefficient patterns for the inverse DCTs: dense, any 16-bit value, DC
// only, sparse, low frequencies, extremes, first column, high frequencies.
void check_idct_coeffs(CheckRun* run, int16_t* block, int pattern);
// Every pattern, added to (or stored over) random destinations: the
// samples and the row-pass intermediate left in the block must match.
bool check_idct_add(CheckRun* run, IdctAddFn lib, IdctAddFn ref);
// For --bench: the form and its reference on a low-frequency block.
void bench_idct_add(CheckRun* run, const char* name, IdctAddFn fn, IdctAddFn ref);
