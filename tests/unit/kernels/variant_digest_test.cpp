// Every build (host, ARMv5/v6 plain C, ARMv7 NEON) must reconstruct the same
// pictures: each kernel runs on one fixed pseudo-random input set and the
// digest of everything it wrote is pinned. A kernel whose build-specific form
// drifts by one sample anywhere changes its digest.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "dsp_kernels.h"
#include "dsp/mc_qpel.h"
#include "dsp_kernels.h"
#include "dsp/pixel_ops.h"
#include "dsp_kernels.h"

namespace {

// Xorshift generator with a fixed non-zero seed; a zero state would map to itself and yield only
// zeros. Each digest function builds its own instance, so a digest does not depend on which
// kernels ran before. The number and order of draws are part of the pinned input: one extra call
// shifts everything drawn after it.
struct Rng {
    uint32_t s = 0x2545F491u;
    uint32_t next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
    // Both ends are inclusive. The modulo is unsigned and lo is added afterwards, so negative
    // bounds work: range(-600, 600) is next() % 1201 - 600. hi must be at least lo, as hi == lo -
    // 1 would divide by zero.
    int range(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<uint32_t>(hi - lo + 1)); }
};

// The state carries over between calls to bytes(), so the order of the calls counts as much as the
// data. Unsigned overflow wraps by definition, which keeps the result equal across targets.
struct Digest {
    uint32_t h = 2166136261u;  // FNV-1a
    void bytes(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        for (size_t i = 0; i < n; i++) h = (h ^ b[i]) * 16777619u;
    }
};

// Samples: plain noise, 0/255 noise (filter sums at their extremes) or a flat
// field with bright specks (negative four-tap intermediates).
void fill_samples(Rng& rng, uint8_t* p, size_t n) {
    const int kind = rng.range(0, 2);
    for (size_t i = 0; i < n; i++) {
        // One draw per sample whatever the kind, so the choice of pattern does not shift later
        // draws. In the third kind a speck of 240 appears when the low five bits are zero, about
        // one sample in 32.
        const uint32_t r = rng.next();
        p[i] = static_cast<uint8_t>(kind == 0 ? r : kind == 1 ? ((r & 1) ? 255 : 0) : ((r & 31) ? 16 : 240));
    }
}

// Coefficients: dequantised range, any 16-bit value, DC only, or sparse.
void fill_coeffs(Rng& rng, int16_t* b) {
    // The DC-only and sparse cases write just a few entries and rely on the rest being zero.
    std::memset(b, 0, 64 * sizeof(int16_t));
    switch (rng.range(0, 3)) {
        case 0:
            for (int i = 0; i < 64; i++) b[i] = static_cast<int16_t>(rng.range(-600, 600));
            break;
        case 1:
            for (int i = 0; i < 64; i++) b[i] = static_cast<int16_t>(rng.next());
            break;
        case 2:
            b[0] = static_cast<int16_t>(rng.next());
            break;
        default:
            // Positions may repeat, so a later draw can overwrite an earlier one and five is only
            // the upper limit. Under C++17 rules the right side is evaluated first: the value is
            // drawn before the index.
            for (int k = rng.range(1, 5); k > 0; k--) b[rng.range(0, 63)] = static_cast<int16_t>(rng.range(-3000, 3000));
            break;
    }
}

constexpr int kRounds = 200;
constexpr int kSrcStride = 48;
constexpr int kDstStride = 24;

// One call of variant v (slot, mode) of a prediction kernel.
using PredictFn = std::function<void(int v, uint8_t* dst, const uint8_t* src, int rnd)>;

// Prediction kernels: a block of up to 16x16 read from the middle of a 48x40
// source into a fresh destination, for every variant in each round.
uint32_t digest_prediction(int variants, const PredictFn& fn) {
    Rng rng;
    Digest d;
    for (int round = 0; round < kRounds; round++) {
        uint8_t src[kSrcStride * 40];
        fill_samples(rng, src, sizeof src);
        // The start column runs from 8 to 24, which varies the alignment. A 16-wide block then
        // ends at column 39 at most, leaving 8 columns to each side, 8 rows above and 16 below for
        // filter taps.
        const uint8_t* block = src + 8 * kSrcStride + 8 + rng.range(0, 16);
        for (int v = 0; v < variants; v++) {
            uint8_t dst[kDstStride * 20];
            // The destination is refilled for each variant and hashed whole, so a write outside
            // the block changes the digest too. These draws sit between two sources, so changing
            // the number of variants also changes the source of every later round.
            fill_samples(rng, dst, sizeof dst);
            fn(v, dst + 2 * kDstStride + 2, block, round & 1);
            d.bytes(dst, sizeof dst);
        }
    }
    return d.h;
}

// The table must hold 16 entries; the index is passed on as the variant number.
uint32_t digest_qpel(const QpelMcFn* table) {
    return digest_prediction(
        16, [table](int i, uint8_t* dst, const uint8_t* src, int rnd) { table[i](dst, src, kSrcStride, kDstStride, rnd); });
}

using AddFn = void (*)(uint8_t*, int, int16_t*);

// Transforms and stores: an 8x8 block inside a 12x10 destination; both the
// destination and what the transform leaves in the coefficient block count.
uint32_t digest_block(const std::function<void(uint8_t* dst, int16_t* block)>& fn) {
    Rng rng;
    Digest d;
    for (int round = 0; round < 4 * kRounds; round++) {
        alignas(16) int16_t block[64];
        uint8_t dst[12 * 10];
        fill_coeffs(rng, block);
        fill_samples(rng, dst, sizeof dst);
        // Row 1, column 2: the 8x8 block keeps one spare row above and below and two spare columns
        // on either side, all of them hashed.
        fn(dst + 12 + 2, block);
        d.bytes(dst, sizeof dst);
        // The coefficients are hashed as raw memory, so the pinned values depend on the byte order
        // of int16_t.
        d.bytes(block, sizeof block);
    }
    return d.h;
}

uint32_t digest_add(AddFn fn) {
    return digest_block([fn](uint8_t* dst, int16_t* block) { fn(dst, 12, block); });
}

uint32_t digest_store(void (*fn)(const int16_t*, uint8_t*, int)) {
    return digest_block([fn](uint8_t* dst, int16_t* block) {
        // Values around the store limits as often as anywhere else.
        for (int i = 0; i < 64; i += 3) block[i] = static_cast<int16_t>(block[i] % 300);
        // The remainder keeps its sign, so every third coefficient lies in -299..299, just past
        // both 0 and 255. The store functions take the block before the destination, the reverse
        // of the transforms.
        fn(block, dst, 12);
    });
}

uint32_t digest_deblock(void (*fn)(uint8_t*, int, int)) {
    Rng rng;
    Digest d;
    for (int round = 0; round < 4 * kRounds; round++) {
        // Close neighbours reach every branch of the filter's ramp.
        uint8_t px[12 * 12];
        // The spread is a power of two from 1 to 64, giving anything from nearly flat fields to
        // steep steps; the sums are clamped below so that they do not wrap into false edges.
        const int base = rng.range(0, 255), spread = 1 << rng.range(0, 6);
        for (auto& v : px) {
            const int s = base + rng.range(-spread, spread);
            v = static_cast<uint8_t>(s < 0 ? 0 : s > 255 ? 255 : s);
        }
        // The pointer names the first sample after the edge, at row 4, column 4. Eight filtered
        // columns or rows end exactly at index 11, the last one in the array.
        fn(px + 4 * 12 + 4, 12, rng.range(0, 31));
        d.bytes(px, sizeof px);
    }
    return d.h;
}

uint32_t digest_borders() {
    Rng rng;
    Digest d;
    for (int round = 0; round < 20; round++) {
        // The stride leaves 32 border samples on each side of the luma and, halved, 16 for the
        // chroma. For w = h = 16 it is 80, luma takes 80 * 80 = 6400 bytes and each chroma plane
        // 40 * 40 = 1600.
        const int w = 16 * rng.range(1, 4), h = 16 * rng.range(1, 3), stride = w + 64;
        const size_t luma = static_cast<size_t>(h + 64) * stride, chroma = static_cast<size_t>(h / 2 + 32) * (stride / 2);
        std::vector<uint8_t> mem(luma + 2 * chroma);
        fill_samples(rng, mem.data(), mem.size());
        uint8_t* y = mem.data() + 32 * stride + 32;
        uint8_t* cb = mem.data() + luma + 16 * (stride / 2) + 16;
        // Both chroma planes have the same layout, so adding one plane size to cb gives the
        // matching origin in the second.
        dsp().edges.fill_borders(y, cb, cb + chroma, stride, w, h);
        d.bytes(mem.data(), mem.size());
    }
    return d.h;
}

uint32_t digest_edge_emulation() {
    Rng rng;
    Digest d;
    constexpr int kStride = 64, kPicW = 20, kPicH = 14;
    std::vector<uint8_t> pic(static_cast<size_t>(kStride) * 120);
    // The origin is placed so that every drawn block lies inside the allocation, even when it
    // misses the 20x14 picture: columns reach from 22 - 20 = 2 to 22 + 21 + 18 = 61 of 64, rows
    // from 20 to 97 of 120.
    uint8_t* origin = pic.data() + 50 * kStride + 22;
    for (int round = 0; round < 4 * kRounds; round++) {
        fill_samples(rng, pic.data(), pic.size());
        const int bw = rng.range(1, 19), bh = rng.range(1, 19);
        const int sx = rng.range(-20, kPicW + 1), sy = rng.range(-30, kPicH + 15);
        uint8_t dst[kStride * 19];
        fill_samples(rng, dst, sizeof dst);
        dsp().edges.emulate_edges(dst, origin + sy * kStride + sx, kStride, bw, bh, sx, sy, kPicW, kPicH);
        d.bytes(dst, sizeof dst);
    }
    return d.h;
}

uint32_t digest_scan_order() {
    Rng rng;
    Digest d;
    for (int round = 0; round < 50; round++) {
        uint8_t perm[64], src[64];
        for (int i = 0; i < 64; i++) perm[i] = src[i] = static_cast<uint8_t>(i);
        // Fisher-Yates shuffle of both tables. Each stays a permutation of 0..63, and the modulus
        // i + 1 lets an element keep its place.
        for (int i = 63; i > 0; i--) {
            std::swap(perm[i], perm[rng.next() % static_cast<uint32_t>(i + 1)]);
            std::swap(src[i], src[rng.next() % static_cast<uint32_t>(i + 1)]);
        }
        ScanOrder scan;
        scan_order_setup(perm, &scan, src);
        d.bytes(scan.permuted, 64);
        d.bytes(scan.running_max, 64);
    }
    return d.h;
}

struct Pinned {
    const char* kernel;
    // Run only when the loop reaches the entry, after the operation table has been set up.
    std::function<uint32_t()> digest;
    uint32_t expect;
};

TEST(VariantDigest, EveryKernelMatchesItsPinnedDigest) {
    // Static storage lets the captureless lambdas below name the table directly.
    static PixelOps ops;
    std::memset(&ops, 0, sizeof ops);
    pixel_ops_setup(&ops, nullptr);
    const Pinned pinned[] = {
        {"mc_bilinear_qpel", [] { return digest_qpel(ops.mc_bilinear_qpel); }, 0x3EC5C623u},
        {"mc_bicubic_qpel", [] { return digest_qpel(ops.mc_bicubic_qpel); }, 0xF6B70A50u},
        {"mc_bicubic_qpel_16x16", [] { return digest_qpel(ops.mc_bicubic_qpel_16x16); }, 0x4E63B236u},
        {"mc_put_halfpel_16x16",
         [] {
             return digest_prediction(4, [](int mode, uint8_t* dst, const uint8_t* src, int rnd) {
                 dsp().halfpel.put_16x16(dst, src, kSrcStride, kDstStride, mode, rnd);
             });
         },
         0xAD0503BFu},
        {"mc_put_halfpel_8x8",
         [] {
             return digest_prediction(4, [](int mode, uint8_t* dst, const uint8_t* src, int rnd) {
                 // The mode is split into its horizontal bit and its vertical bit, since this form
                 // takes two vector components; its source also comes before the destination.
                 dsp().halfpel.put_8x8(src, kSrcStride, dst, kDstStride, mode & 1, mode >> 1, rnd);
             });
         },
         0xCD945C2Eu},
        {"mc_average",
         [] {
             // The source stands in for the packed scratch block.
             return digest_prediction(2, [](int v, uint8_t* dst, const uint8_t* src, int) {
                 // Averaging reads the destination as well, so its random fill is an input here.
                 // Rounding control is ignored.
                 if (v) dsp().halfpel.average_8x8(dst, src, kDstStride);
                 else dsp().halfpel.average_16x16(dst, src, kDstStride);
             });
         },
         0x4F77ABE4u},
        {"simple_idct_block", [] { return digest_block([](uint8_t*, int16_t* b) { dsp().simple_idct.idct(b); }); },
         0xE0F278A3u},
        {"dsp().simple_idct.idct_add", [] { return digest_add(dsp().simple_idct.idct_add); }, 0xBA3F394Bu},
        {"dsp().simple_idct.idct_8x4_add", [] { return digest_add(dsp().simple_idct.idct_8x4_add); }, 0x932CF483u},
        {"dsp().simple_idct.idct_4x8_add", [] { return digest_add(dsp().simple_idct.idct_4x8_add); }, 0x855B2009u},
        {"dsp().simple_idct.idct_4x4_add", [] { return digest_add(dsp().simple_idct.idct_4x4_add); }, 0x5E95F3A3u},
        {"dsp().wmv_idct.idct_put", [] { return digest_add(dsp().wmv_idct.idct_put); }, 0x9AC29C4Au},
        {"dsp().wmv_idct.idct_add", [] { return digest_add(dsp().wmv_idct.idct_add); }, 0x8D448501u},
        {"dsp().store.store_clamped", [] { return digest_store(dsp().store.store_clamped); }, 0x0F3AA192u},
        {"dsp().store.store_signed_clamped", [] { return digest_store(dsp().store.store_signed_clamped); }, 0xF86A7FD0u},
        {"dsp().store.add_clamped", [] { return digest_store(dsp().store.add_clamped); }, 0x2146D22Eu},
        {"dsp().h263.deblock_horz", [] { return digest_deblock(dsp().h263.deblock_horz); }, 0xD7F0EC8Cu},
        {"dsp().h263.deblock_vert", [] { return digest_deblock(dsp().h263.deblock_vert); }, 0xF3313355u},
        {"fill_picture_borders", digest_borders, 0x4592B2BEu},
        {"emulate_block_edges", digest_edge_emulation, 0x3435198Bu},
        {"scan_order_setup", digest_scan_order, 0xE393A7C9u},
    };
    for (const Pinned& p : pinned) {
        const uint32_t got = p.digest();
        char hex[16];
        // Printed in the same form as the table's literals; the text takes 11 characters plus the
        // terminator. EXPECT lets the loop go on, so one run reports every digest that differs.
        std::snprintf(hex, sizeof hex, "0x%08Xu", got);
        EXPECT_EQ(got, p.expect) << p.kernel << " digest " << hex;
    }
}

}  // namespace
