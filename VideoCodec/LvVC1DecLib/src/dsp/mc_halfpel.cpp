// Half-sample bilinear prediction (WMV1/WMV2 and VC-1 bilinear luma) and the
// averaging of bidirectional predictions, plain forms.
#include "dsp/mc_halfpel.h"

#include "dsp/cpu.h"
#include "dsp/sample_math.h"
#include "dsp/mc_words.h"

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

void put_halfpel_16x16_c(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int mode, int rnd) {
    put_halfpel(dst, src, src_stride, dst_stride, 16, mode, rnd);
}

// Callers pass 0/1 flags or whole half-sample vectors; only the low bits count.
void put_halfpel_8x8_c(const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride, int mx, int my, int rnd) {
    put_halfpel(dst, src, src_stride, dst_stride, 8, (mx & 1) + 2 * (my & 1), rnd);
}

// The average always rounds up, whatever the picture's rounding control.
void average(uint8_t* dst, const uint8_t* tmp, int dst_stride, int width) {
    KERNEL_EXPECTS(dst && tmp && dst_stride >= width);
    for (int y = 0; y < width; y++, dst += dst_stride, tmp += width)
        for (int x = 0; x < width; x += 4) mcw::store32(dst + x, mcw::avg_up(mcw::load32(dst + x), mcw::load32(tmp + x)));
}

void average_16x16_c(uint8_t* dst, const uint8_t* tmp, int dst_stride) { average(dst, tmp, dst_stride, 16); }

void average_8x8_c(uint8_t* dst, const uint8_t* tmp, int dst_stride) { average(dst, tmp, dst_stride, 8); }

}  // namespace

void mc_halfpel_dsp_init(McHalfpelDSPContext* c) {
    c->put_16x16 = put_halfpel_16x16_c;
    c->put_8x8 = put_halfpel_8x8_c;
    c->average_16x16 = average_16x16_c;
    c->average_8x8 = average_8x8_c;
    mc_halfpel_dsp_init_arch(c, dsp_cpu_flags());
}
