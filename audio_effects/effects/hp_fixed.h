// Fixed-point helpers shared by the headphone effect modes.
// The effects are defined on wrapping 32-bit integers; sums and products are
// formed in 64 bits and wrapped back before every shift or store, which gives
// the same bits as 32-bit arithmetic without signed-overflow traps.
#pragma once

#include <cstdint>

namespace qor_hp {

using i64 = int64_t;

inline int32_t w32(i64 v)
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}

// Arithmetic right shift of the wrapped value.
inline int32_t sr(i64 v, int k)
{
    return w32(v) >> k;
}

// acc >> k, plus 1 for a negative acc (rounds towards zero for most values).
inline int32_t rnd(i64 v, int k)
{
    const int32_t a = w32(v);
    return (a >> k) + (a < 0 ? 1 : 0);
}

inline int16_t sat16(int32_t v)
{
    if (v > 32767) return 32767;
    if (v < -32768) return -32768;
    return static_cast<int16_t>(v);
}

// Limits a setting read from the front to a table's index range.
inline int32_t limit(int32_t v, int32_t hi)
{
    if (v < 0) return 0;
    return v > hi ? hi : v;
}

// Circular index of a line whose delay value is d: 0 ... d, then back to 0.
inline int32_t step(int32_t i, int32_t d)
{
    return i + 1 > d ? 0 : i + 1;
}

// An index left outside its line (settings changed without a reset) restarts.
inline int32_t inLine(int32_t i, int32_t words)
{
    return (i < 0 || i >= words) ? 0 : i;
}

}  // namespace qor_hp
