// Half-sample bilinear prediction (WMV1/WMV2 and VC-1 bilinear luma). Bit 0
// of mode is the horizontal half position, bit 1 the vertical one.
#include "core/mc_words.h"
#include "core/kernel_contract.h"
#include "core/motion_comp.h"

namespace {

// width is a multiple of 4; each mode is its own loop so that the position
// test is made once per block.
void put_halfpel(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int width, int mode, int rnd) {
    KERNEL_EXPECTS(dst && src && mode >= 0 && mode <= 3 && (rnd == 0 || rnd == 1));
    KERNEL_EXPECTS(src_stride >= width && dst_stride >= width);
    using namespace mcw;
    switch (mode & 3) {
        case 0:
            for (int y = 0; y < width; y++, src += src_stride, dst += dst_stride)
                for (int x = 0; x < width; x += 4) store32(dst + x, load32(src + x));
            break;
        case 1:
            for (int y = 0; y < width; y++, src += src_stride, dst += dst_stride)
                for (int x = 0; x < width; x += 4) store32(dst + x, avg2(load32(src + x), load32(src + x + 1), rnd));
            break;
        case 2:
            for (int y = 0; y < width; y++, src += src_stride, dst += dst_stride)
                for (int x = 0; x < width; x += 4)
                    store32(dst + x, avg2(load32(src + x), load32(src + x + src_stride), rnd));
            break;
        default:
            for (int y = 0; y < width; y++, src += src_stride, dst += dst_stride)
                for (int x = 0; x < width; x += 4) {
                    const uint8_t* s = src + x;
                    store32(dst + x, avg4(load32(s), load32(s + 1), load32(s + src_stride),
                                          load32(s + src_stride + 1), rnd));
                }
            break;
    }
}

}  // namespace

void mc_put_halfpel_16x16(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int mode, int rnd) {
    put_halfpel(dst, src, src_stride, dst_stride, 16, mode, rnd);
}

// Callers pass 0/1 flags or whole half-sample vectors; only the low bits count.
void mc_put_halfpel_8x8(const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride, int mx, int my, int rnd) {
    put_halfpel(dst, src, src_stride, dst_stride, 8, (mx & 1) + 2 * (my & 1), rnd);
}
