// NEON forms of the block stores (ARMv7 build): one row per vector.
#include "dsp/arm/block_store_neon.h"

#if defined(__ARM_NEON)
#include <arm_neon.h>

void store_clamped_neon(const int16_t* block, uint8_t* dst, int stride) {
    for (int y = 0; y < 8; y++, block += 8, dst += stride) vst1_u8(dst, vqmovun_s16(vld1q_s16(block)));
}

void store_signed_clamped_neon(const int16_t* block, uint8_t* dst, int stride) {
    // Narrow with signed saturation to -128..127, then flip the sign bit (+128).
    const uint8x8_t bias = vdup_n_u8(0x80);
    for (int y = 0; y < 8; y++, block += 8, dst += stride)
        vst1_u8(dst, veor_u8(vreinterpret_u8_s8(vqmovn_s16(vld1q_s16(block))), bias));
}

void add_clamped_neon(const int16_t* block, uint8_t* dst, int stride) {
    for (int y = 0; y < 8; y++, block += 8, dst += stride) {
        const int16x8_t sum = vqaddq_s16(vld1q_s16(block), vreinterpretq_s16_u16(vmovl_u8(vld1_u8(dst))));
        vst1_u8(dst, vqmovun_s16(sum));
    }
}

// A 128-byte memset is a library call on ARM; eight stores inline.
void clear_block_neon(int16_t* block) {
    const int16x8_t zero = vdupq_n_s16(0);
    for (int y = 0; y < 8; y++) vst1q_s16(block + 8 * y, zero);
}

#endif
