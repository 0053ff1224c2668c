// Four-tap sums on the two 16-bit lanes of a word in plain 32-bit
// arithmetic, for the ARMv5TE and ARMv6 four-tap forms: the caller biases
// every lane positive and keeps it below 2^16, so no carry or borrow
// crosses from one lane into the other (the same code sums one value).
#pragma once

#include <cstdint>

#include "dsp/mc_cubic_taps.h"

namespace cubic_lanes {

// The large taps of the quarter positions (53, 18) as multipliers held in
// registers: one multiply-accumulate each, where a constant multiply would
// become a chain of shifted adds. The small taps stay constants (a shifted
// operand or one add).
template <int mode>
struct TapRegs {
    uint32_t t1 = cubic::Taps<mode>::t1, t2 = cubic::Taps<mode>::t2;
    TapRegs() {
        if constexpr (mode != 2) asm("" : "+r"(t1), "+r"(t2));
    }
};

// t0 * a + t1 * b + t2 * c + t3 * d + bias_r per lane.
template <int mode>
inline uint32_t taps(const TapRegs<mode>& k, uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t bias_r) {
    using T = cubic::Taps<mode>;
    if constexpr (mode == 2) {
        const uint32_t bc = b + c;
        return bias_r + bc + (bc << 3) - (a + d);
    }
    const uint32_t pos = bias_r + k.t1 * b + k.t2 * c;
    return pos - (static_cast<uint32_t>(-T::t0) * a + static_cast<uint32_t>(-T::t3) * d);
}

}  // namespace cubic_lanes
