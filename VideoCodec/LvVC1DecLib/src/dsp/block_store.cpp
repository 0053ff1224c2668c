// Saturating stores of 8x8 coefficient blocks into a picture.
#include "core/pixel_ops.h"
#include "core/sample_math.h"
#include "core/kernel_contract.h"

#if defined(__ARM_NEON)
#include <arm_neon.h>
#endif

namespace {

using sample_math::clip_u8;

}  // namespace

void store_block_clamped_c(const int16_t* block, uint8_t* dst, int stride) {
    KERNEL_EXPECTS(block && dst && stride >= 8);
    for (int y = 0; y < 8; y++, block += 8, dst += stride) {
        for (int x = 0; x < 8; x += 2) {
            dst[x] = clip_u8(block[x]);
            dst[x + 1] = clip_u8(block[x + 1]);
        }
    }
}

void store_signed_block_clamped_c(const int16_t* block, uint8_t* dst, int stride) {
    KERNEL_EXPECTS(block && dst && stride >= 8);
    for (int y = 0; y < 8; y++, block += 8, dst += stride) {
        for (int x = 0; x < 8; x += 2) {
            dst[x] = clip_u8(block[x] + 128);
            dst[x + 1] = clip_u8(block[x + 1] + 128);
        }
    }
}

void add_block_clamped_c(const int16_t* block, uint8_t* dst, int stride) {
    KERNEL_EXPECTS(block && dst && stride >= 8);
    for (int y = 0; y < 8; y++, block += 8, dst += stride) {
        for (int x = 0; x < 8; x += 2) {
            dst[x] = clip_u8(dst[x] + block[x]);
            dst[x + 1] = clip_u8(dst[x + 1] + block[x + 1]);
        }
    }
}

#if defined(__ARM_NEON)

void store_block_clamped(const int16_t* block, uint8_t* dst, int stride) {
    for (int y = 0; y < 8; y++, block += 8, dst += stride) vst1_u8(dst, vqmovun_s16(vld1q_s16(block)));
}

void store_signed_block_clamped(const int16_t* block, uint8_t* dst, int stride) {
    // Narrow with signed saturation to -128..127, then flip the sign bit (+128).
    const uint8x8_t bias = vdup_n_u8(0x80);
    for (int y = 0; y < 8; y++, block += 8, dst += stride)
        vst1_u8(dst, veor_u8(vreinterpret_u8_s8(vqmovn_s16(vld1q_s16(block))), bias));
}

void add_block_clamped(const int16_t* block, uint8_t* dst, int stride) {
    for (int y = 0; y < 8; y++, block += 8, dst += stride) {
        const int16x8_t sum = vqaddq_s16(vld1q_s16(block), vreinterpretq_s16_u16(vmovl_u8(vld1_u8(dst))));
        vst1_u8(dst, vqmovun_s16(sum));
    }
}

#else

void store_block_clamped(const int16_t* block, uint8_t* dst, int stride) { store_block_clamped_c(block, dst, stride); }

void store_signed_block_clamped(const int16_t* block, uint8_t* dst, int stride) {
    store_signed_block_clamped_c(block, dst, stride);
}

void add_block_clamped(const int16_t* block, uint8_t* dst, int stride) { add_block_clamped_c(block, dst, stride); }

#endif
