// x86-64 choices of the fixed-point vocabulary.
#pragma once

// SSE2 is the baseline of x86-64: the four-lane forms map onto it.
#define QOR_FIXED_VECTORS 1

// A function marked so is built for each listed level and the best one the
// processor has is taken at load time (32-bit multiplies, lane inserts and
// 32-bit min/max arrive with SSE4.1).
#if defined(__GNUC__)
#define QOR_FIXED_VECTOR_LEVELS __attribute__((target_clones("avx2", "sse4.1", "default")))
#endif
