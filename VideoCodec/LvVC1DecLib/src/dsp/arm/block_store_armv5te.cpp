// ARMv5 form of the saturating block add. A row's eight sums are made
// first and or-ed together: where none leaves 0..255 (nearly always) they
// are stored as they are, otherwise each is saturated with a compare and a
// conditional move.
// Only the ARMv5 build uses it: ARMv6 has its own form.
#if defined(__ARM_FEATURE_DSP) && !defined(__ARM_FEATURE_SIMD32)

#include "dsp/arm/block_store_armv5te.h"

#include "dsp/arm/clamp_armv5.h"
#include "dsp/sample_math.h"

void add_clamped_armv5te(const int16_t* block, uint8_t* dst, int stride) {
    KERNEL_EXPECTS(block && dst && stride >= 8);
    for (int y = 0; y < 8; y++, block += 8, dst += stride) {
        int32_t v[8];
        int32_t any = 0;
#pragma GCC unroll 8
        for (int x = 0; x < 8; x++) {
            v[x] = dst[x] + block[x];
            any |= v[x];
        }
        if (!(any & ~255)) {
#pragma GCC unroll 8
            for (int x = 0; x < 8; x++) dst[x] = static_cast<uint8_t>(v[x]);
        } else {
#pragma GCC unroll 8
            for (int x = 0; x < 8; x++) dst[x] = clamp_armv5::low_byte(v[x]);
        }
    }
}

#endif
