// Quarter-sample prediction of an 8x8 block, plain forms: the four-tap
// (bicubic) filter of VC-1 luma and the bilinear filter of VC-1 chroma.
//
// Four-tap: the single-direction passes saturate directly; the two-pass
// form keeps the vertical result in int16 and only saturates at the end.
#include "dsp/mc_qpel.h"

#include "dsp/cpu.h"
#include "dsp/sample_math.h"
#include "dsp/mc_cubic_taps.h"
#include "dsp/mc_words.h"

namespace {

// Gives the raw weighted sum around the gap between s[0] and s[step]; step is 1 for a row and the
// stride for a column. Rounding, shift and saturation are left to the caller, since they differ
// from pass to pass.
template <int mode>
inline int tap4(const uint8_t* s, int step) {
    using T = cubic::Taps<mode>;
    return T::t0 * s[-step] + T::t1 * s[0] + T::t2 * s[step] + T::t3 * s[2 * step];
}

// The same sum over neighbouring int16 values of the intermediate; it needs no step because the
// second pass runs along rows only.
template <int mode>
inline int tap4(const int16_t* s) {
    using T = cubic::Taps<mode>;
    return T::t0 * s[-1] + T::t1 * s[0] + T::t2 * s[1] + T::t3 * s[2];
}

// Sample x is made from source columns x - 1 to x + 2, so dst must not overlap src: a stored
// sample would be read again as input for the next one.
template <int mode>
void horfilter_clip(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int rnd) {
    constexpr int s = cubic::Taps<mode>::shift;
    // rnd 1 lowers the rounding term by one, which only moves exact halves. With a shift of 4, a
    // sum of 24 gives (24 + 8) >> 4 = 2 for rnd 0 and (24 + 7) >> 4 = 1 for rnd 1.
    const int r = (1 << (s - 1)) - rnd;
    for (int y = 0; y < 8; y++, src += src_stride, dst += dst_stride)
        for (int x = 0; x < 8; x++) dst[x] = mcw::saturate((tap4<mode>(src + x, 1) + r) >> s);
}

// The rounding sense is the reverse of the horizontal-only pass.
template <int mode>
void verfilter_clip(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int rnd) {
    constexpr int s = cubic::Taps<mode>::shift;
    // Here rnd 1 rounds halves up: with a shift of 4, the sum 24 gives (24 + 7) >> 4 = 1 for rnd 0
    // and (24 + 8) >> 4 = 2 for rnd 1.
    const int r = (1 << (s - 1)) - 1 + rnd;
    // The taps reach one row above and two rows below each output row, so rows -1 to 9 of src must
    // be readable.
    for (int y = 0; y < 8; y++, src += src_stride, dst += dst_stride)
        for (int x = 0; x < 8; x++) dst[x] = mcw::saturate((tap4<mode>(src + x, src_stride) + r) >> s);
}

// First pass of the two-pass form. It filters 11 columns for 8 outputs because the horizontal taps
// that follow need one column to the left and two to the right. The values are narrowed without
// saturation, so shift must bring the sums into int16 range; it must also be at least 1 for the
// rounding term to be defined.
template <int mode>
void verfilter_8to16(int16_t* tmp, const uint8_t* src, int src_stride, int shift, int rnd) {
    const int r = (1 << (shift - 1)) + rnd - 1;
    for (int y = 0; y < 8; y++, src += src_stride, tmp += kCubicTmpStride)
        for (int x = 0; x < kCubicTmpStride; x++)
            tmp[x] = static_cast<int16_t>((tap4<mode>(src + x - 1, src_stride) + r) >> shift);
}

template <int mode>
void horfilter_16to8(uint8_t* dst, const int16_t* tmp, int dst_stride, int rnd) {
    // The final shift is fixed at 7, so any difference in gain between positions must already be
    // taken out by the shift of the vertical pass. A sum of 192 gives 256 >> 7 = 2 for rnd 0 and
    // 255 >> 7 = 1 for rnd 1.
    const int r = 64 - rnd;
    // Output x sits at tmp[x + 1] because tmp starts at source column -1; the taps then cover
    // tmp[x] to tmp[x + 3], ending at index 10, the last of the row.
    for (int y = 0; y < 8; y++, tmp += kCubicTmpStride, dst += dst_stride)
        for (int x = 0; x < 8; x++) dst[x] = mcw::saturate((tap4<mode>(tmp + x + 1) + r) >> 7);
}

}  // namespace

// Turns the run-time mode into a template argument, so the taps are constants inside the loops. A
// mode outside 1..3 leaves dst unwritten; this holds for the three functions below as well.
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
    // shift comes from the caller because it depends on both fractions, while mode carries the
    // vertical one alone.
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

namespace {

void mc_copy_8x8_c(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int /*rnd*/) {
    KERNEL_EXPECTS(dst && src && src_stride >= 8 && dst_stride >= 8);
    for (int y = 0; y < 8; y++) {
        mcw::store32(dst, mcw::load32(src));
        mcw::store32(dst + 4, mcw::load32(src + 4));
        src += src_stride;
        dst += dst_stride;
    }
}

// Picks the pass or passes at compile time, so each table slot holds straight code for its own
// position.
template <int dx, int dy>
void bicubic_qpel_c(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int rnd) {
    KERNEL_EXPECTS(dst && src && src_stride >= 8 && dst_stride >= 8 && (rnd == 0 || rnd == 1));
    static_assert(dx >= 0 && dx <= 3 && dy >= 0 && dy <= 3 && dx + dy > 0);
    if constexpr (dy == 0) {
        horfilter_clip<dx>(dst, src, src_stride, dst_stride, rnd);
    } else if constexpr (dx == 0) {
        verfilter_clip<dy>(dst, src, src_stride, dst_stride, rnd);
    } else {
        int16_t tmp[8 * kCubicTmpStride];
        // The vertical pass must run first: tmp has room for 8 rows only, not for the extra rows
        // that vertical taps would need after a horizontal pass.
        verfilter_8to16<dy>(tmp, src, src_stride, cubic::two_pass_shift(dx, dy), rnd);
        horfilter_16to8<dx>(dst, tmp, dst_stride, rnd);
    }
}

// Bilinear: the three half positions skip the multiplications; at those
// positions the word averages give exactly the general formula's result.
template <int dx, int dy>
void bilinear_qpel_c(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int rnd) {
    KERNEL_EXPECTS(dst && src && src_stride >= 8 && dst_stride >= 8 && (rnd == 0 || rnd == 1));
    static_assert(dx >= 0 && dx <= 3 && dy >= 0 && dy <= 3 && dx + dy > 0);
    using namespace mcw;
    // Both weights are 8 here, so (8a + 8b + 8 - rnd) >> 4 reduces to avg2: samples 1 and 2 give 2
    // for rnd 0 and 1 for rnd 1 either way.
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
                // All four samples are summed before the one rounding; averaging two averages
                // would round twice and could differ by one.
                store32(dst + x, avg4(load32(s), load32(s + 1), load32(s + src_stride), load32(s + src_stride + 1), rnd));
            }
    } else {
        // The weights add up to 16, which the shift by 4 removes. At dx = 1, dy = 3 they are 3, 1,
        // 9 and 3, so a flat area of 100 gives (1600 + 8) >> 4 = 100.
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

#define MC_ROW(kind, dy) kind<1, dy>, kind<2, dy>, kind<3, dy>
// The entries must follow the index dx + 4 * dy: kind<2, 1>, for example, lands in slot 6.
#define MC_TABLE(copy, kind) \
    {copy, MC_ROW(kind, 0), kind<0, 1>, MC_ROW(kind, 1), kind<0, 2>, MC_ROW(kind, 2), kind<0, 3>, MC_ROW(kind, 3)}

// These variable templates give the wrapped forms the same <dx, dy> shape as the 8x8 kernels, so
// MC_TABLE can list them too.
template <int dx, int dy>
constexpr QpelMcFn kBicubic16 = mc_qpel_16x16_of_8x8<bicubic_qpel_c<dx, dy>>;
template <int dx, int dy>
constexpr QpelMcPairFn kBilinearPair = mc_qpel_pair_of_8x8<bilinear_qpel_c<dx, dy>>;

// Index 0 of every array is the integer position: a copy.
const QpelMcFn kBicubic[16] = MC_TABLE(mc_copy_8x8_c, bicubic_qpel_c);
const QpelMcFn kBilinear[16] = MC_TABLE(mc_copy_8x8_c, bilinear_qpel_c);
const QpelMcFn kBicubic16x16[16] = MC_TABLE(mc_qpel_16x16_of_8x8<mc_copy_8x8_c>, kBicubic16);
const QpelMcPairFn kBilinearPairs[16] = MC_TABLE(mc_qpel_pair_of_8x8<mc_copy_8x8_c>, kBilinearPair);

#undef MC_TABLE
#undef MC_ROW

}  // namespace

void mc_qpel_dsp_init(PixelOps* c) {
    for (int i = 0; i < 16; i++) {
        c->mc_bilinear_qpel[i] = kBilinear[i];
        c->mc_bicubic_qpel[i] = kBicubic[i];
        c->mc_bicubic_qpel_16x16[i] = kBicubic16x16[i];
        c->mc_bilinear_qpel_pair[i] = kBilinearPairs[i];
    }
    // Must come after the loop, which would otherwise overwrite the architecture's kernels with
    // the plain ones.
    mc_qpel_dsp_init_arch(c, dsp_cpu_flags());
}
