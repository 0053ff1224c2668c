// ARMv6 forms of the prediction kernels, four samples per 32-bit word:
// halving adds for the two-sample averages (the rounding-up one as
// a - ((a - b) >> 1) per byte), and for the weighted sums the even and odd
// bytes widened into 16-bit pairs that one plain multiply scales at once
// (a sum of weights of 16 keeps every lane below 2^16).
#if defined(__ARM_FEATURE_SIMD32)

#include "dsp/arm/mc_armv6.h"

#include <arm_acle.h>

#include <cstring>

#include "dsp/mc_qpel.h"

namespace {

inline uint32_t load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

inline void store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// (a + b) >> 1 and (a + b + 1) >> 1 per byte.
inline uint32_t avg_down(uint32_t a, uint32_t b) { return __uhadd8(a, b); }
inline uint32_t avg_up(uint32_t a, uint32_t b) { return __usub8(a, __uhsub8(a, b)); }

inline uint32_t even16(uint32_t v) { return __uxtb16(v); }
inline uint32_t odd16(uint32_t v) { return __uxtb16((v >> 8) | (v << 24)); }

template <int width>
void avg2_rows(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int step, int rnd) {
    if (rnd) {
        for (int y = 0; y < width; y++, src += src_stride, dst += dst_stride)
            for (int x = 0; x < width; x += 4) store32(dst + x, avg_down(load32(src + x), load32(src + x + step)));
    } else {
        for (int y = 0; y < width; y++, src += src_stride, dst += dst_stride)
            for (int x = 0; x < width; x += 4) store32(dst + x, avg_up(load32(src + x), load32(src + x + step)));
    }
}

// (a + b + c + d + 2 - rnd) >> 2 per byte: each row's horizontal pair sums
// in 16-bit lanes serve two output rows.
template <int width>
void avg4_rows(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int rnd) {
    const uint32_t r = (2 - rnd) * 0x00010001u;
    for (int x = 0; x < width; x += 4) {
        const uint8_t* s = src + x;
        uint8_t* d = dst + x;
        uint32_t a = load32(s), b = load32(s + 1);
        uint32_t pe = __uadd16(even16(a), even16(b)), po = __uadd16(odd16(a), odd16(b));
        for (int y = 0; y < width; y++, d += dst_stride) {
            s += src_stride;
            a = load32(s);
            b = load32(s + 1);
            const uint32_t ne = __uadd16(even16(a), even16(b)), no = __uadd16(odd16(a), odd16(b));
            const uint32_t e = (__uadd16(__uadd16(pe, ne), r) >> 2) & 0x00FF00FFu;
            const uint32_t o = (__uadd16(__uadd16(po, no), r) >> 2) & 0x00FF00FFu;
            store32(d, e | (o << 8));
            pe = ne;
            po = no;
        }
    }
}

template <int width>
void put_halfpel(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int mode, int rnd) {
    switch (mode & 3) {
        case 0:
            for (int y = 0; y < width; y++, src += src_stride, dst += dst_stride)
                for (int x = 0; x < width; x += 4) store32(dst + x, load32(src + x));
            break;
        case 1: avg2_rows<width>(dst, src, src_stride, dst_stride, 1, rnd); break;
        case 2: avg2_rows<width>(dst, src, src_stride, dst_stride, src_stride, rnd); break;
        default: avg4_rows<width>(dst, src, src_stride, dst_stride, rnd); break;
    }
}

template <int width>
void average(uint8_t* dst, const uint8_t* tmp, int dst_stride) {
    for (int y = 0; y < width; y++, dst += dst_stride, tmp += width)
        for (int x = 0; x < width; x += 4) store32(dst + x, avg_up(load32(dst + x), load32(tmp + x)));
}

}  // namespace

void mc_put_halfpel_16x16_armv6(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int mode, int rnd) {
    put_halfpel<16>(dst, src, src_stride, dst_stride, mode, rnd);
}

void mc_put_halfpel_8x8_armv6(const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride, int mx, int my,
                              int rnd) {
    put_halfpel<8>(dst, src, src_stride, dst_stride, (mx & 1) + 2 * (my & 1), rnd);
}

void mc_average_16x16_armv6(uint8_t* dst, const uint8_t* tmp, int dst_stride) { average<16>(dst, tmp, dst_stride); }
void mc_average_8x8_armv6(uint8_t* dst, const uint8_t* tmp, int dst_stride) { average<8>(dst, tmp, dst_stride); }

template <int dx, int dy>
void mc_bilinear_qpel_8x8_armv6(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int rnd) {
    static_assert(dx >= 0 && dx <= 3 && dy >= 0 && dy <= 3 && dx + dy > 0);
    if constexpr (dx == 2 && dy == 0) {
        avg2_rows<8>(dst, src, src_stride, dst_stride, 1, rnd);
    } else if constexpr (dx == 0 && dy == 2) {
        avg2_rows<8>(dst, src, src_stride, dst_stride, src_stride, rnd);
    } else if constexpr (dx == 2 && dy == 2) {
        avg4_rows<8>(dst, src, src_stride, dst_stride, rnd);
    } else {
        constexpr uint32_t wa = (4 - dx) * (4 - dy), wb = dx * (4 - dy), wc = (4 - dx) * dy, wd = dx * dy;
        const uint32_t r = (8 - rnd) * 0x00010001u;
        for (int x = 0; x < 8; x += 4) {
            const uint8_t* s = src + x;
            uint8_t* d = dst + x;
            // Row terms: weight pairs of the upper (wa, wb) and lower (wc, wd)
            // rows; a zero weight drops its load, so no unused sample is read.
            auto row = [](const uint8_t* p, uint32_t w0, uint32_t w1, uint32_t* e, uint32_t* o) {
                const uint32_t a = load32(p);
                *e = w0 * even16(a);
                *o = w0 * odd16(a);
                if (w1) {
                    const uint32_t b = load32(p + 1);
                    *e += w1 * even16(b);
                    *o += w1 * odd16(b);
                }
            };
            for (int y = 0; y < 8; y++, s += src_stride, d += dst_stride) {
                uint32_t e, o;
                row(s, wa, wb, &e, &o);  // wa is never zero
                if constexpr (wc != 0) {
                    uint32_t e2, o2;
                    row(s + src_stride, wc, wd, &e2, &o2);
                    e += e2;
                    o += o2;
                }
                e = ((e + r) >> 4) & 0x00FF00FFu;
                o = ((o + r) >> 4) & 0x00FF00FFu;
                store32(d, e | (o << 8));
            }
        }
    }
}

#define MC_BILINEAR_ARMV6_INSTANCE(dx, dy) \
    template void mc_bilinear_qpel_8x8_armv6<dx, dy>(uint8_t*, const uint8_t*, int, int, int);
MC_QPEL_POSITIONS(MC_BILINEAR_ARMV6_INSTANCE)
#undef MC_BILINEAR_ARMV6_INSTANCE

#endif
