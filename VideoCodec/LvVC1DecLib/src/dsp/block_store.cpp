// Saturating stores of 8x8 coefficient blocks, and coefficient clearing.
#include "dsp/block_store.h"

#include <cstring>

#include "dsp/cpu.h"
#include "dsp/sample_math.h"

namespace {

using sample_math::clip_u8;

// The 64 coefficients are contiguous, so block steps by 8 while dst steps by stride. A coefficient
// of -5 is stored as 0 and 300 as 255.
void store_clamped_c(const int16_t* block, uint8_t* dst, int stride) {
    KERNEL_EXPECTS(block && dst && stride >= 8);
    for (int y = 0; y < 8; y++, block += 8, dst += stride) {
        for (int x = 0; x < 8; x += 2) {
            dst[x] = clip_u8(block[x]);
            dst[x + 1] = clip_u8(block[x + 1]);
        }
    }
}

void store_signed_clamped_c(const int16_t* block, uint8_t* dst, int stride) {
    KERNEL_EXPECTS(block && dst && stride >= 8);
    for (int y = 0; y < 8; y++, block += 8, dst += stride) {
        for (int x = 0; x < 8; x += 2) {
            // The sum is formed in int, so even 32767 + 128 cannot wrap before the clip. Here -128
            // maps to 0 and 127 to 255.
            dst[x] = clip_u8(block[x] + 128);
            dst[x + 1] = clip_u8(block[x + 1] + 128);
        }
    }
}

void add_clamped_c(const int16_t* block, uint8_t* dst, int stride) {
    KERNEL_EXPECTS(block && dst && stride >= 8);
    for (int y = 0; y < 8; y++, block += 8, dst += stride) {
        for (int x = 0; x < 8; x += 2) {
            // The prediction already in dst is read and replaced in place: 250 + 10 stores 255,
            // not a wrapped 4.
            dst[x] = clip_u8(dst[x] + block[x]);
            dst[x + 1] = clip_u8(dst[x + 1] + block[x + 1]);
        }
    }
}

}  // namespace

void block_store_dsp_init(BlockStoreDSPContext* c) {
    c->store_clamped = store_clamped_c;
    c->store_signed_clamped = store_signed_clamped_c;
    c->add_clamped = add_clamped_c;
    c->clear = zero_block;
    // This must stay last: the assignments above would otherwise overwrite the slots it replaced.
    block_store_dsp_init_arch(c, dsp_cpu_flags());
}

void zero_block(int16_t* block) { std::memset(block, 0, 64 * sizeof(int16_t)); }

// The six blocks must lie back to back, 768 bytes in one run.
void zero_macroblock_blocks(int16_t* blocks) { std::memset(blocks, 0, 6 * 64 * sizeof(int16_t)); }
