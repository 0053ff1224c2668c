// Saturation to 0..255 before ARMv6 (which has usat): a compare and a
// conditional move whose low byte is the result, for a byte store.
#pragma once

#include <cstdint>

namespace clamp_armv5 {

// v < 0 gives 0 and v > 255 all ones: ~(v >> 31) in either case.
inline uint8_t low_byte(int32_t v) {
    asm("cmp %0, #255\n\tmvnhi %0, %0, asr #31" : "+r"(v) : : "cc");
    return static_cast<uint8_t>(v);
}

}  // namespace clamp_armv5
