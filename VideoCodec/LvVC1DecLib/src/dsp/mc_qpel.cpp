// Four-tap (bicubic) quarter-sample prediction of an 8x8 block, the VC-1
// luma filter. The single-direction passes saturate directly; the two-pass
// form keeps the vertical result in int16 and only saturates at the end.
#include "core/mc_cubic_taps.h"
#include "core/kernel_contract.h"
#include "core/mc_words.h"
#include "core/motion_comp.h"

namespace {

template <int mode>
inline int tap4(const uint8_t* s, int step) {
    using T = cubic::Taps<mode>;
    return T::t0 * s[-step] + T::t1 * s[0] + T::t2 * s[step] + T::t3 * s[2 * step];
}

template <int mode>
inline int tap4(const int16_t* s) {
    using T = cubic::Taps<mode>;
    return T::t0 * s[-1] + T::t1 * s[0] + T::t2 * s[1] + T::t3 * s[2];
}

template <int mode>
void horfilter_clip(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int rnd) {
    constexpr int s = cubic::Taps<mode>::shift;
    const int r = (1 << (s - 1)) - rnd;
    for (int y = 0; y < 8; y++, src += src_stride, dst += dst_stride)
        for (int x = 0; x < 8; x++) dst[x] = mcw::saturate((tap4<mode>(src + x, 1) + r) >> s);
}

// The rounding sense is the reverse of the horizontal-only pass.
template <int mode>
void verfilter_clip(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int rnd) {
    constexpr int s = cubic::Taps<mode>::shift;
    const int r = (1 << (s - 1)) - 1 + rnd;
    for (int y = 0; y < 8; y++, src += src_stride, dst += dst_stride)
        for (int x = 0; x < 8; x++) dst[x] = mcw::saturate((tap4<mode>(src + x, src_stride) + r) >> s);
}

template <int mode>
void verfilter_8to16(int16_t* tmp, const uint8_t* src, int src_stride, int shift, int rnd) {
    const int r = (1 << (shift - 1)) + rnd - 1;
    for (int y = 0; y < 8; y++, src += src_stride, tmp += kCubicTmpStride)
        for (int x = 0; x < kCubicTmpStride; x++)
            tmp[x] = static_cast<int16_t>((tap4<mode>(src + x - 1, src_stride) + r) >> shift);
}

template <int mode>
void horfilter_16to8(uint8_t* dst, const int16_t* tmp, int dst_stride, int rnd) {
    const int r = 64 - rnd;
    for (int y = 0; y < 8; y++, tmp += kCubicTmpStride, dst += dst_stride)
        for (int x = 0; x < 8; x++) dst[x] = mcw::saturate((tap4<mode>(tmp + x + 1) + r) >> 7);
}

}  // namespace

void cubic_horfilter_clip(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int mode, int rnd) {
    switch (mode) {
        case 1: horfilter_clip<1>(dst, src, src_stride, dst_stride, rnd); break;
        case 2: horfilter_clip<2>(dst, src, src_stride, dst_stride, rnd); break;
        case 3: horfilter_clip<3>(dst, src, src_stride, dst_stride, rnd); break;
        default: break;
    }
}

void cubic_verfilter_clip(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int mode, int rnd) {
    switch (mode) {
        case 1: verfilter_clip<1>(dst, src, src_stride, dst_stride, rnd); break;
        case 2: verfilter_clip<2>(dst, src, src_stride, dst_stride, rnd); break;
        case 3: verfilter_clip<3>(dst, src, src_stride, dst_stride, rnd); break;
        default: break;
    }
}

// src addresses output sample (0, 0); columns -1..9 and rows -1..10 are read.
void cubic_verfilter_8to16(int16_t* tmp, const uint8_t* src, int src_stride, int mode, int shift, int rnd) {
    switch (mode) {
        case 1: verfilter_8to16<1>(tmp, src, src_stride, shift, rnd); break;
        case 2: verfilter_8to16<2>(tmp, src, src_stride, shift, rnd); break;
        case 3: verfilter_8to16<3>(tmp, src, src_stride, shift, rnd); break;
        default: break;
    }
}

void cubic_horfilter_16to8(uint8_t* dst, const int16_t* tmp, int dst_stride, int mode, int rnd) {
    switch (mode) {
        case 1: horfilter_16to8<1>(dst, tmp, dst_stride, rnd); break;
        case 2: horfilter_16to8<2>(dst, tmp, dst_stride, rnd); break;
        case 3: horfilter_16to8<3>(dst, tmp, dst_stride, rnd); break;
        default: break;
    }
}

template <int dx, int dy>
void mc_bicubic_qpel_8x8(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int rnd) {
    KERNEL_EXPECTS(dst && src && src_stride >= 8 && dst_stride >= 8 && (rnd == 0 || rnd == 1));
    static_assert(dx >= 0 && dx <= 3 && dy >= 0 && dy <= 3 && dx + dy > 0);
    if constexpr (dy == 0) {
        horfilter_clip<dx>(dst, src, src_stride, dst_stride, rnd);
    } else if constexpr (dx == 0) {
        verfilter_clip<dy>(dst, src, src_stride, dst_stride, rnd);
    } else {
        int16_t tmp[8 * kCubicTmpStride];
        verfilter_8to16<dy>(tmp, src, src_stride, cubic::two_pass_shift(dx, dy), rnd);
        horfilter_16to8<dx>(dst, tmp, dst_stride, rnd);
    }
}

#define MC_BICUBIC_INSTANCE(dx, dy) \
    template void mc_bicubic_qpel_8x8<dx, dy>(uint8_t*, const uint8_t*, int, int, int);
MC_BICUBIC_INSTANCE(1, 0)
MC_BICUBIC_INSTANCE(2, 0)
MC_BICUBIC_INSTANCE(3, 0)
MC_BICUBIC_INSTANCE(0, 1)
MC_BICUBIC_INSTANCE(1, 1)
MC_BICUBIC_INSTANCE(2, 1)
MC_BICUBIC_INSTANCE(3, 1)
MC_BICUBIC_INSTANCE(0, 2)
MC_BICUBIC_INSTANCE(1, 2)
MC_BICUBIC_INSTANCE(2, 2)
MC_BICUBIC_INSTANCE(3, 2)
MC_BICUBIC_INSTANCE(0, 3)
MC_BICUBIC_INSTANCE(1, 3)
MC_BICUBIC_INSTANCE(2, 3)
MC_BICUBIC_INSTANCE(3, 3)
#undef MC_BICUBIC_INSTANCE
