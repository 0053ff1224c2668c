// Small helpers shared by the kernels. Transform sums run in unsigned
// 32-bit arithmetic so that extreme coefficients from damaged streams wrap
// as the hardware does instead of being undefined.
#pragma once

#include <cassert>
#include <cstdint>

// Kernels trust their callers for reach: the decoders must keep every block
// inside the picture margins. Debug builds check what a kernel can see.
#define KERNEL_EXPECTS(cond) assert(cond)

namespace sample_math {
inline uint32_t u(int v) { return static_cast<uint32_t>(v); }
inline int32_t sar(uint32_t v, int s) { return static_cast<int32_t>(v) >> s; }
inline int16_t lo16(int32_t v) { return static_cast<int16_t>(v); }
inline uint8_t clip_u8(int v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }
}  // namespace sample_math
