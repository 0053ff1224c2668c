// Integer-position prediction: a plain 8x8 copy in 32-bit words.
#include "core/mc_words.h"
#include "core/kernel_contract.h"
#include "core/motion_comp.h"

void mc_copy_8x8(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int /*rnd*/) {
    KERNEL_EXPECTS(dst && src && src_stride >= 8 && dst_stride >= 8);
    for (int y = 0; y < 8; y++) {
        mcw::store32(dst, mcw::load32(src));
        mcw::store32(dst + 4, mcw::load32(src + 4));
        src += src_stride;
        dst += dst_stride;
    }
}
