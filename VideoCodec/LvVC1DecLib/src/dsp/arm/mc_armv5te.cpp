// ARMv5TE forms of the copy and half-sample prediction kernels. The
// processor has no unaligned word access: unless the source rows are
// word-aligned, source words are gathered from bytes (the word one sample
// on from the last one and one new byte, the row below kept from the row
// before), and results go out as whole words where the destination rows
// are word-aligned, as the decoder's pictures are, byte by byte otherwise.
// The averages are the plain forms' own.
#if defined(__ARM_FEATURE_DSP) && !defined(__ARM_FEATURE_SIMD32)

#include "dsp/arm/mc_armv5te.h"

#include <cstddef>

#include "dsp/mc_words.h"

namespace {

typedef uint32_t __attribute__((may_alias)) AlignedWord;

// Samples 0..3 of p: one load where the source rows are word-aligned (a
// copy from the same place in the reference, as skipped macroblocks make).
template <bool aligned>
inline uint32_t gather(const uint8_t* p) {
    if constexpr (aligned) return *reinterpret_cast<const AlignedWord*>(p);
    return p[0] | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// Samples 1..4 of p from w (samples 0..3) and one byte.
inline uint32_t next(uint32_t w, const uint8_t* p) { return (w >> 8) | (static_cast<uint32_t>(p[4]) << 24); }

template <bool aligned>
inline void put(uint8_t* p, uint32_t v) {
    if constexpr (aligned)
        *reinterpret_cast<AlignedWord*>(p) = v;
    else
        mcw::store32(p, v);
}

template <int width, bool aligned, bool src_aligned>
void put_rows(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int mode, int rnd) {
    using namespace mcw;
    constexpr int kWords = width / 4;
    if (mode == 0 || mode == 1) {
        for (int y = 0; y < width; y++, src += src_stride, dst += dst_stride) {
#pragma GCC unroll 4
            for (int x = 0; x < width; x += 4) {
                const uint32_t w = gather<src_aligned>(src + x);
                put<aligned>(dst + x, mode ? avg2(w, next(w, src + x), rnd) : w);
            }
        }
        return;
    }
    // Vertical and diagonal half positions: the upper row's words (and their
    // one-on neighbours) carry over from the row before.
    uint32_t up[kWords], up1[kWords];
#pragma GCC unroll 4
    for (int i = 0; i < kWords; i++) {
        up[i] = gather<src_aligned>(src + 4 * i);
        up1[i] = mode == 3 ? next(up[i], src + 4 * i) : 0;
    }
    for (int y = 0; y < width; y++, dst += dst_stride) {
        src += src_stride;
#pragma GCC unroll 4
        for (int i = 0; i < kWords; i++) {
            const uint32_t w = gather<src_aligned>(src + 4 * i);
            if (mode == 2) {
                put<aligned>(dst + 4 * i, avg2(up[i], w, rnd));
            } else {
                const uint32_t w1 = next(w, src + 4 * i);
                put<aligned>(dst + 4 * i, avg4(up[i], up1[i], w, w1, rnd));
                up1[i] = w1;
            }
            up[i] = w;
        }
    }
}

template <int width>
void put_halfpel(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int mode, int rnd) {
    const bool src_aligned = ((reinterpret_cast<uintptr_t>(src) | static_cast<uintptr_t>(src_stride)) & 3) == 0;
    if (((reinterpret_cast<uintptr_t>(dst) | static_cast<uintptr_t>(dst_stride)) & 3) == 0) {
        if (src_aligned)
            put_rows<width, true, true>(dst, src, src_stride, dst_stride, mode & 3, rnd);
        else
            put_rows<width, true, false>(dst, src, src_stride, dst_stride, mode & 3, rnd);
    } else {
        put_rows<width, false, false>(dst, src, src_stride, dst_stride, mode & 3, rnd);
    }
}

}  // namespace

void mc_put_halfpel_16x16_armv5te(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int mode,
                                  int rnd) {
    put_halfpel<16>(dst, src, src_stride, dst_stride, mode, rnd);
}

// Callers pass 0/1 flags or whole half-sample vectors; only the low bits count.
void mc_put_halfpel_8x8_armv5te(const uint8_t* src, int src_stride, uint8_t* dst, int dst_stride, int mx, int my,
                                int rnd) {
    put_halfpel<8>(dst, src, src_stride, dst_stride, (mx & 1) + 2 * (my & 1), rnd);
}

void mc_copy_8x8_armv5te(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int /*rnd*/) {
    put_halfpel<8>(dst, src, src_stride, dst_stride, 0, 0);
}

#endif
