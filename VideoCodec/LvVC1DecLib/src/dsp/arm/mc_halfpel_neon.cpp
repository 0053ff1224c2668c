// NEON forms of the block copy, the half-sample prediction and the average
// of two predictions: whole rows per load, halving adds for the two-sample
// positions (rounding for rnd 0, truncating for rnd 1), 16-bit sums for the
// four-sample one.
#if defined(__ARM_NEON)

#include "dsp/arm/mc_halfpel_neon.h"

#include <arm_neon.h>

namespace {

// Row<8> and Row<16> put one row of samples behind the same small set of operations, so
// put_halfpel and average are each written once for both block sizes. Blocks are square, which
// lets width count the rows as well. The half-sample entry points reduce their arguments to a
// two-bit mode, bit 0 for horizontal and bit 1 for vertical, and put_halfpel picks its loop from
// that before touching a row.
template <int width>
struct Row;
template <>
struct Row<8> {
    using T = uint8x8_t;
    static T load(const uint8_t* p) { return vld1_u8(p); }
    static void store(uint8_t* p, T v) { vst1_u8(p, v); }
    static T hadd(T a, T b) { return vhadd_u8(a, b); }
    static T rhadd(T a, T b) { return vrhadd_u8(a, b); }
    // Reads nine columns of two rows. The largest sum is 4 * 255 + 2 = 1022, so 16 bits hold it
    // and the shifted result fits a byte.
    static T avg4(const uint8_t* s, int stride, uint16x8_t r) {
        const uint16x8_t sum = vaddq_u16(vaddl_u8(vld1_u8(s), vld1_u8(s + 1)),
                                         vaddl_u8(vld1_u8(s + stride), vld1_u8(s + stride + 1)));
        return vshrn_n_u16(vaddq_u16(sum, r), 2);
    }
};
template <>
struct Row<16> {
    using T = uint8x16_t;
    static T load(const uint8_t* p) { return vld1q_u8(p); }
    static void store(uint8_t* p, T v) { vst1q_u8(p, v); }
    static T hadd(T a, T b) { return vhaddq_u8(a, b); }
    static T rhadd(T a, T b) { return vrhaddq_u8(a, b); }
    static T avg4(const uint8_t* s, int stride, uint16x8_t r) {
        return vcombine_u8(Row<8>::avg4(s, stride, r), Row<8>::avg4(s + 8, stride, r));
    }
};

template <int width>
void put_halfpel(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int mode, int rnd) {
    using R = Row<width>;
    switch (mode & 3) {
        case 0:
            for (int y = 0; y < width; y++, src += src_stride, dst += dst_stride) R::store(dst, R::load(src));
            break;
        case 1:
        case 2: {
            // The second sample lies one column right or one row down, so mode 2 also reads the
            // row below the block.
            const int step = (mode & 3) == 1 ? 1 : src_stride;
            if (rnd)
                for (int y = 0; y < width; y++, src += src_stride, dst += dst_stride)
                    R::store(dst, R::hadd(R::load(src), R::load(src + step)));
            else
                for (int y = 0; y < width; y++, src += src_stride, dst += dst_stride)
                    R::store(dst, R::rhadd(R::load(src), R::load(src + step)));
            break;
        }
        default: {
            // With samples 1, 1, 0, 0 the sum is 2: rnd 0 gives (2 + 2) >> 2 = 1, rnd 1 gives (2 +
            // 1) >> 2 = 0.
            const uint16x8_t r = vdupq_n_u16(static_cast<uint16_t>(2 - rnd));
            for (int y = 0; y < width; y++, src += src_stride, dst += dst_stride)
                R::store(dst, R::avg4(src, src_stride, r));
            break;
        }
    }
}

template <int width>
void average(uint8_t* dst, const uint8_t* tmp, int dst_stride) {
    using R = Row<width>;
    // tmp is packed, its stride being width, and ties round up whatever rnd the predictions used.
    for (int y = 0; y < width; y++, dst += dst_stride, tmp += width) R::store(dst, R::rhadd(R::load(dst), R::load(tmp)));
}

}  // namespace

void mc_copy_8x8_neon(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int /*rnd*/) {
    put_halfpel<8>(dst, src, src_stride, dst_stride, 0, 0);
}

void mc_put_halfpel_16x16_neon(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int mode, int rnd) {
    put_halfpel<16>(dst, src, src_stride, dst_stride, mode, rnd);
}

void mc_put_halfpel_8x8_neon(const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride, int mx, int my,
                             int rnd) {
    // Only the lowest bit of mx and my counts: mx 3 and my 1 give mode 3.
    put_halfpel<8>(dst, src, src_stride, dst_stride, (mx & 1) + 2 * (my & 1), rnd);
}

void mc_average_16x16_neon(uint8_t* dst, const uint8_t* tmp, int dst_stride) { average<16>(dst, tmp, dst_stride); }
void mc_average_8x8_neon(uint8_t* dst, const uint8_t* tmp, int dst_stride) { average<8>(dst, tmp, dst_stride); }

#endif
