// ARMv6 forms of the saturating stores of 8x8 coefficient blocks, four
// samples per word: the coefficients regrouped into even and odd pairs,
// saturating 16-bit adds (qadd16) for the +128 and picture terms, usat16 to
// 0..255, and the two halves interleaved back into bytes.
#if defined(__ARM_FEATURE_SIMD32)

#include "dsp/arm/block_store_armv6.h"

#include <arm_acle.h>

#include <cstring>

namespace {

inline uint32_t load32(const void* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void store32(void* p, uint32_t v) { std::memcpy(p, &v, 4); }

// Coefficients 0..3 of a row as (c0, c2) and (c1, c3) pairs.
inline void pairs(const int16_t* c, uint32_t* even, uint32_t* odd) {
    const uint32_t w01 = load32(c), w23 = load32(c + 2);
    *even = (w01 & 0xFFFFu) | (w23 << 16);
    *odd = (w01 >> 16) | (w23 & 0xFFFF0000u);
}

inline uint32_t bytes(uint32_t even, uint32_t odd) { return __usat16(even, 8) | (__usat16(odd, 8) << 8); }

// op(even, odd, x) gives the word of samples x..x + 3.
template <typename Op>
inline void store_rows(const int16_t* block, uint8_t* dst, int stride, Op op) {
    for (int y = 0; y < 8; y++, block += 8, dst += stride)
        for (int x = 0; x < 8; x += 4) {
            uint32_t e, o;
            pairs(block + x, &e, &o);
            store32(dst + x, op(e, o, dst + x));
        }
}

}  // namespace

void store_clamped_armv6(const int16_t* block, uint8_t* dst, int stride) {
    store_rows(block, dst, stride, [](uint32_t e, uint32_t o, const uint8_t*) { return bytes(e, o); });
}

void store_signed_clamped_armv6(const int16_t* block, uint8_t* dst, int stride) {
    const int16x2_t k128 = static_cast<int16x2_t>(0x00800080);
    store_rows(block, dst, stride, [k128](uint32_t e, uint32_t o, const uint8_t*) {
        return bytes(__qadd16(static_cast<int16x2_t>(e), k128), __qadd16(static_cast<int16x2_t>(o), k128));
    });
}

void add_clamped_armv6(const int16_t* block, uint8_t* dst, int stride) {
    store_rows(block, dst, stride, [](uint32_t e, uint32_t o, const uint8_t* d) {
        const uint32_t w = load32(d);
        const uint32_t de = __uxtb16(w), dodd = __uxtb16((w >> 8) | (w << 24));
        return bytes(__qadd16(static_cast<int16x2_t>(e), static_cast<int16x2_t>(de)),
                     __qadd16(static_cast<int16x2_t>(o), static_cast<int16x2_t>(dodd)));
    });
}

#endif
