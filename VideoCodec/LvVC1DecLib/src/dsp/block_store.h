// Saturating stores of 8x8 coefficient blocks into a picture, and clearing
// of coefficient blocks.
#pragma once

#include <cstdint>

#define decl_block_store_fn(name) void(name)(const int16_t* block, uint8_t* dst, int stride)
typedef decl_block_store_fn(*block_store_fn);
typedef void (*block_clear_fn)(int16_t* block);

struct BlockStoreDSPContext {
    block_store_fn store_clamped;         // dst = saturate(block)
    block_store_fn store_signed_clamped;  // dst = saturate(block + 128): VC-1 intra blocks
    block_store_fn add_clamped;           // dst = saturate(dst + block)
    block_clear_fn clear;                 // 64 coefficients to zero, any 2-byte alignment
};

void block_store_dsp_init(BlockStoreDSPContext* c);
// Replaces the slots that the CPU flags allow (dsp/arm or dsp/x86).
void block_store_dsp_init_arch(BlockStoreDSPContext* c, unsigned cpu_flags);

// Clear 64 coefficients, or the six blocks of one 4:2:0 macroblock.
void zero_block(int16_t* block);
void zero_macroblock_blocks(int16_t* blocks);
