// Merges the second prediction of a bidirectional block into the first; the
// average always rounds up, whatever the picture's rounding control.
#include "core/mc_words.h"
#include "core/kernel_contract.h"
#include "core/motion_comp.h"

namespace {

void average(uint8_t* dst, const uint8_t* tmp, int dst_stride, int width) {
    KERNEL_EXPECTS(dst && tmp && dst_stride >= width);
    for (int y = 0; y < width; y++, dst += dst_stride, tmp += width)
        for (int x = 0; x < width; x += 4) mcw::store32(dst + x, mcw::avg_up(mcw::load32(dst + x), mcw::load32(tmp + x)));
}

}  // namespace

void mc_average_16x16(uint8_t* dst, const uint8_t* tmp, int dst_stride) { average(dst, tmp, dst_stride, 16); }

void mc_average_8x8(uint8_t* dst, const uint8_t* tmp, int dst_stride) { average(dst, tmp, dst_stride, 8); }
