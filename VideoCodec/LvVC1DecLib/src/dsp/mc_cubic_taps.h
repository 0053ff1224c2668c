// The VC-1 four-tap interpolation filters, shared by the C and NEON kernels.
#pragma once

namespace cubic {

// Taps at offsets -1, 0, +1, +2, indexed by fractional position 1..3.
template <int mode>
struct Taps;
template <>
struct Taps<1> {
    static constexpr int t0 = -4, t1 = 53, t2 = 18, t3 = -3, shift = 6;
};
template <>
struct Taps<2> {
    static constexpr int t0 = -1, t1 = 9, t2 = 9, t3 = -1, shift = 4;
};
template <>
struct Taps<3> {
    static constexpr int t0 = -3, t1 = 18, t2 = 53, t3 = -4, shift = 6;
};

// Shift of the vertical pass of the two-pass form: 5 for two odd positions,
// 3 for one odd and one half, 1 for two halves.
constexpr int two_pass_shift(int dx, int dy) {
    constexpr int sv[4] = {0, 5, 1, 5};
    return (sv[dx] + sv[dy]) >> 1;
}

}  // namespace cubic
