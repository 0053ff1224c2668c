// WMV inverse DCT: separable transform with 11-bit constants and a 181/256
// butterfly. Sums wrap modulo 2^32 like 32-bit hardware arithmetic (damaged
// streams can carry extreme coefficients); shifts are arithmetic.
#include "dsp/wmv_idct.h"

#include "dsp/cpu.h"
#include "dsp/sample_math.h"

namespace {

using sample_math::u;
using sample_math::sar;
using sample_math::clip_u8;

// Each Wn is 2048 * sqrt(2) * cos(n * pi / 16), rounded; W0 is the plain scale 2048. They are
// unsigned so that the products wrap instead of overflowing a signed type.
constexpr uint32_t W0 = 2048;
constexpr uint32_t W1 = 2841;
constexpr uint32_t W2 = 2676;
constexpr uint32_t W3 = 2408;
constexpr uint32_t W5 = 1609;
constexpr uint32_t W6 = 1108;
constexpr uint32_t W7 = 565;

// Row pass in place; the block keeps the 16-bit intermediates.
void row_pass(int16_t* b) {
    // A row holding only its DC value gives 8 * DC everywhere; the full sums
    // give exactly that too (2048 * DC + 128 >> 8), so this only saves work.
    if (!(b[1] | b[2] | b[3] | b[4] | b[5] | b[6] | b[7])) {
        // The shift is done unsigned, so a negative DC is well defined, and the narrowing wraps as
        // in the full path: DC 5000 gives 40000, kept as -25536.
        const int16_t dc = static_cast<int16_t>(static_cast<int32_t>(u(b[0]) << 3));
        for (int i = 0; i < 8; i++) b[i] = dc;
        return;
    }
    // a1..a7 odd are rotations of the odd inputs, the even ones come from inputs 0, 2, 4 and 6.
    // All eight inputs are read before b[0] is overwritten, which makes the in-place update
    // possible.
    const uint32_t a1 = W1 * u(b[1]) + W7 * u(b[7]);
    const uint32_t a7 = W7 * u(b[1]) - W1 * u(b[7]);
    const uint32_t a5 = W5 * u(b[5]) + W3 * u(b[3]);
    const uint32_t a3 = W3 * u(b[5]) - W5 * u(b[3]);
    const uint32_t a2 = W2 * u(b[2]) + W6 * u(b[6]);
    const uint32_t a6 = W6 * u(b[2]) - W2 * u(b[6]);
    const uint32_t a0 = W0 * u(b[0]) + W0 * u(b[4]);
    const uint32_t a4 = W0 * u(b[0]) - W0 * u(b[4]);
    // 181/256 approximates 1/sqrt(2).
    const uint32_t s1 = u(sar(181u * (a1 - a5 + a7 - a3) + 128u, 8));
    const uint32_t s2 = u(sar(181u * (a1 - a5 - a7 + a3) + 128u, 8));
    // Dropping 8 of the 11 constant bits leaves the intermediates scaled by 8: a DC of 10 becomes
    // 80. Outputs k and 7 - k differ only in the sign of the odd part.
    b[0] = static_cast<int16_t>(sar(a0 + a2 + a1 + a5 + 128u, 8));
    b[1] = static_cast<int16_t>(sar(a4 + a6 + s1 + 128u, 8));
    b[2] = static_cast<int16_t>(sar(a4 - a6 + s2 + 128u, 8));
    b[3] = static_cast<int16_t>(sar(a0 - a2 + a7 + a3 + 128u, 8));
    b[4] = static_cast<int16_t>(sar(a0 - a2 - a7 - a3 + 128u, 8));
    b[5] = static_cast<int16_t>(sar(a4 - a6 - s2 + 128u, 8));
    b[6] = static_cast<int16_t>(sar(a4 + a6 - s1 + 128u, 8));
    b[7] = static_cast<int16_t>(sar(a0 + a2 - a1 - a5 + 128u, 8));
}

// Column pass of column `c`; out[0..7] top to bottom, before saturation.
inline void col_pass(const int16_t* c, int32_t out[8]) {
    // Three bits go early to leave headroom for the multiplication by 181 below.
    const uint32_t a1 = u(sar(W1 * u(c[8]) + W7 * u(c[56]) + 4u, 3));
    const uint32_t a7 = u(sar(W7 * u(c[8]) - W1 * u(c[56]) + 4u, 3));
    const uint32_t a5 = u(sar(W5 * u(c[40]) + W3 * u(c[24]) + 4u, 3));
    const uint32_t a3 = u(sar(W3 * u(c[40]) - W5 * u(c[24]) + 4u, 3));
    const uint32_t a2 = u(sar(W2 * u(c[16]) + W6 * u(c[48]) + 4u, 3));
    const uint32_t a6 = u(sar(W6 * u(c[16]) - W2 * u(c[48]) + 4u, 3));
    // No rounding term: multiples of 2048 divide by 8 exactly.
    const uint32_t a0 = u(sar(W0 * u(c[0]) + W0 * u(c[32]), 3));
    const uint32_t a4 = u(sar(W0 * u(c[0]) - W0 * u(c[32]), 3));
    const uint32_t s1 = u(sar(181u * (a1 - a5 + a7 - a3) + 128u, 8));
    const uint32_t s2 = u(sar(181u * (a1 - a5 - a7 + a3) + 128u, 8));
    // 8192 is half of 2^14. The 80 from above gives 80 * 2048 / 8 = 20480 here, and (20480 + 8192)
    // >> 14 = 1, that is 10 / 8 rounded.
    out[0] = sar(a0 + a2 + a1 + a5 + 8192u, 14);
    out[1] = sar(a4 + a6 + s1 + 8192u, 14);
    out[2] = sar(a4 - a6 + s2 + 8192u, 14);
    out[3] = sar(a0 - a2 + a7 + a3 + 8192u, 14);
    out[4] = sar(a0 - a2 - a7 - a3 + 8192u, 14);
    out[5] = sar(a4 - a6 - s2 + 8192u, 14);
    out[6] = sar(a4 + a6 - s1 + 8192u, 14);
    out[7] = sar(a0 + a2 - a1 - a5 + 8192u, 14);
}

template <bool add>
void wmv_idct_store(uint8_t* dst, int stride, int16_t* block) {
    KERNEL_EXPECTS(block && dst && stride >= 8);
    // Every row must be done first, since each column reads all eight. The block is left holding
    // the row intermediates, not its coefficients.
    for (int i = 0; i < 8; i++) row_pass(block + 8 * i);
    for (int x = 0; x < 8; x++) {
        int32_t out[8];
        col_pass(block + x, out);
        uint8_t* d = dst + x;
        // out[y] is below 2^18 in size, so the sum cannot overflow before it saturates.
        for (int y = 0; y < 8; y++, d += stride) *d = clip_u8(add ? *d + out[y] : out[y]);
    }
}

void idct_put_c(uint8_t* dst, int stride, int16_t* block) { wmv_idct_store<false>(dst, stride, block); }

void idct_add_c(uint8_t* dst, int stride, int16_t* block) { wmv_idct_store<true>(dst, stride, block); }

}  // namespace

void wmv_idct_dsp_init(WmvIdctDSPContext* c) {
    c->idct_put = idct_put_c;
    c->idct_add = idct_add_c;
    // Must come last: the plain forms would otherwise overwrite the replaced slots.
    wmv_idct_dsp_init_arch(c, dsp_cpu_flags());
}
