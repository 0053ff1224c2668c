// Bilinear quarter-sample prediction of an 8x8 block (VC-1 chroma). The three
// half positions skip the multiplications; at those positions the word
// averages give exactly the general formula's result.
#include "core/mc_words.h"
#include "core/kernel_contract.h"
#include "core/motion_comp.h"

template <int dx, int dy>
void mc_bilinear_qpel_8x8(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int rnd) {
    KERNEL_EXPECTS(dst && src && src_stride >= 8 && dst_stride >= 8 && (rnd == 0 || rnd == 1));
    static_assert(dx >= 0 && dx <= 3 && dy >= 0 && dy <= 3 && dx + dy > 0);
    using namespace mcw;
    if constexpr (dx == 2 && dy == 0) {
        for (int y = 0; y < 8; y++, src += src_stride, dst += dst_stride)
            for (int x = 0; x < 8; x += 4) store32(dst + x, avg2(load32(src + x), load32(src + x + 1), rnd));
    } else if constexpr (dx == 0 && dy == 2) {
        for (int y = 0; y < 8; y++, src += src_stride, dst += dst_stride)
            for (int x = 0; x < 8; x += 4) store32(dst + x, avg2(load32(src + x), load32(src + x + src_stride), rnd));
    } else if constexpr (dx == 2 && dy == 2) {
        for (int y = 0; y < 8; y++, src += src_stride, dst += dst_stride)
            for (int x = 0; x < 8; x += 4) {
                const uint8_t* s = src + x;
                store32(dst + x, avg4(load32(s), load32(s + 1), load32(s + src_stride), load32(s + src_stride + 1), rnd));
            }
    } else {
        constexpr int wa = (4 - dx) * (4 - dy), wb = dx * (4 - dy), wc = (4 - dx) * dy, wd = dx * dy;
        const int r = 8 - rnd;
        for (int y = 0; y < 8; y++, src += src_stride, dst += dst_stride) {
            const uint8_t* s = src;
            const uint8_t* t = src + src_stride;
            for (int x = 0; x < 8; x++) {
                // Terms with a zero weight are dropped at compile time, so
                // one-direction positions never read the unused row or column.
                int v = wa * s[x] + r;
                if constexpr (wb != 0) v += wb * s[x + 1];
                if constexpr (wc != 0) v += wc * t[x];
                if constexpr (wd != 0) v += wd * t[x + 1];
                dst[x] = static_cast<uint8_t>(v >> 4);  // weights are non-negative: at most 255
            }
        }
    }
}

#define MC_BILINEAR_INSTANCE(dx, dy) \
    template void mc_bilinear_qpel_8x8<dx, dy>(uint8_t*, const uint8_t*, int, int, int);
MC_BILINEAR_INSTANCE(1, 0)
MC_BILINEAR_INSTANCE(2, 0)
MC_BILINEAR_INSTANCE(3, 0)
MC_BILINEAR_INSTANCE(0, 1)
MC_BILINEAR_INSTANCE(1, 1)
MC_BILINEAR_INSTANCE(2, 1)
MC_BILINEAR_INSTANCE(3, 1)
MC_BILINEAR_INSTANCE(0, 2)
MC_BILINEAR_INSTANCE(1, 2)
MC_BILINEAR_INSTANCE(2, 2)
MC_BILINEAR_INSTANCE(3, 2)
MC_BILINEAR_INSTANCE(0, 3)
MC_BILINEAR_INSTANCE(1, 3)
MC_BILINEAR_INSTANCE(2, 3)
MC_BILINEAR_INSTANCE(3, 3)
#undef MC_BILINEAR_INSTANCE
