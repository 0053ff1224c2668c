// What the ARMv5TE and ARMv6 four-tap forms share: the choice of passes for
// a (dx, dy) slot. Each including file passes its own passes (internal to
// it), so each build's copy is its own.
#pragma once

#include <cstdint>

#include "dsp/mc_cubic_taps.h"

namespace mc_qpel_arm {

// Slot (dx, dy) from a form's passes: P::hor<mode> and P::ver<mode> (one
// pass, clipped to 8 bits), P::ver_8to16<mode, shift> into a 16-bit
// intermediate of 8 rows of 12 and P::hor_16to8<mode> back from it.
template <typename P, int dx, int dy>
inline void cubic_qpel_8x8(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int rnd) {
    static_assert(dx >= 0 && dx <= 3 && dy >= 0 && dy <= 3 && dx + dy > 0);
    if constexpr (dy == 0) {
        P::template hor<dx>(dst, src, src_stride, dst_stride, rnd);
    } else if constexpr (dx == 0) {
        P::template ver<dy>(dst, src, src_stride, dst_stride, rnd);
    } else {
        alignas(4) int16_t tmp[8 * 12];
        P::template ver_8to16<dy, cubic::two_pass_shift(dx, dy)>(tmp, src, src_stride, rnd);
        P::template hor_16to8<dx>(dst, tmp, dst_stride, rnd);
    }
}

}  // namespace mc_qpel_arm

// The struct of passes of an including file, whose pass templates are
// horfilter_clip<mode>, verfilter_clip<mode>, verfilter_8to16<mode, shift>
// and horfilter_16to8<mode>; it goes where they are declared.
#define MC_QPEL_ARM_PASSES(Name)                                                                        \
    struct Name {                                                                                       \
        template <int mode>                                                                             \
        static void hor(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int rnd) {    \
            horfilter_clip<mode>(dst, src, src_stride, dst_stride, rnd);                                \
        }                                                                                               \
        template <int mode>                                                                             \
        static void ver(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int rnd) {    \
            verfilter_clip<mode>(dst, src, src_stride, dst_stride, rnd);                                \
        }                                                                                               \
        template <int mode, int shift>                                                                  \
        static void ver_8to16(int16_t* tmp, const uint8_t* src, int src_stride, int rnd) {              \
            verfilter_8to16<mode, shift>(tmp, src, src_stride, rnd);                                    \
        }                                                                                               \
        template <int mode>                                                                             \
        static void hor_16to8(uint8_t* dst, const int16_t* tmp, int dst_stride, int rnd) {              \
            horfilter_16to8<mode>(dst, tmp, dst_stride, rnd);                                           \
        }                                                                                               \
    }
