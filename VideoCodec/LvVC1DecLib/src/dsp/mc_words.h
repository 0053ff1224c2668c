// Four-samples-at-a-time helpers of the prediction kernels: unaligned 32-bit
// loads and stores and byte-wise averages without carries between bytes.
#pragma once

#include <cstdint>

namespace mcw {

// Through a one-byte-aligned word type: the compiler emits whatever
// unaligned access the processor has (bytes inline where it has none,
// rather than a library copy call).
typedef uint32_t __attribute__((aligned(1), may_alias)) unaligned_u32;

inline uint32_t load32(const uint8_t* p) { return *reinterpret_cast<const unaligned_u32*>(p); }

inline void store32(uint8_t* p, uint32_t v) { *reinterpret_cast<unaligned_u32*>(p) = v; }

// (a + b + 1) >> 1 per byte.
inline uint32_t avg_up(uint32_t a, uint32_t b) { return (a | b) - (((a ^ b) & 0xFEFEFEFEu) >> 1); }

// (a + b) >> 1 per byte.
inline uint32_t avg_down(uint32_t a, uint32_t b) { return (a & b) + (((a ^ b) & 0xFEFEFEFEu) >> 1); }

// (a + b + 1 - rnd) >> 1 per byte, rnd 0 or 1.
inline uint32_t avg2(uint32_t a, uint32_t b, int rnd) { return rnd ? avg_down(a, b) : avg_up(a, b); }

// (a + b + c + d + 2 - rnd) >> 2 per byte: the low two bits of each byte are
// summed apart so that no partial sum leaves its byte.
inline uint32_t avg4(uint32_t a, uint32_t b, uint32_t c, uint32_t d, int rnd) {
    const uint32_t lo = (a & 0x03030303u) + (b & 0x03030303u) + (c & 0x03030303u) + (d & 0x03030303u) +
                        (rnd ? 0x01010101u : 0x02020202u);
    const uint32_t hi = ((a & 0xFCFCFCFCu) >> 2) + ((b & 0xFCFCFCFCu) >> 2) + ((c & 0xFCFCFCFCu) >> 2) +
                        ((d & 0xFCFCFCFCu) >> 2);
    return hi + ((lo >> 2) & 0x0F0F0F0Fu);
}

inline uint8_t saturate(int v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

}  // namespace mcw
