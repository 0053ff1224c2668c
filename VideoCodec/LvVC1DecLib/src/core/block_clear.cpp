// Coefficient clearing.
#include <cstring>

#include "core/pixel_ops.h"

void zero_block(int16_t* block) { std::memset(block, 0, 64 * sizeof(int16_t)); }

// The six blocks must be contiguous: 384 coefficients, 768 bytes, in one run.
void zero_macroblock_blocks(int16_t* blocks) { std::memset(blocks, 0, 6 * 64 * sizeof(int16_t)); }
