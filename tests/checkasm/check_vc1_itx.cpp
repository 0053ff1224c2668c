// VC-1 inverse transforms against their references: sub-blocks at every
// position inside the coefficient block, random destinations with a guard
// area that must stay untouched.
#include <array>
#include <cstring>

#include "checkasm.h"
#include "dsp/vc1_itx.h"
#include "reference/reference.h"

namespace {

using AddFn = void (*)(uint8_t*, int, int16_t*);

// Both ends are included: range 2048 draws 0 to 4096 and subtracts 2048, giving -2048 to 2048. The
// range must not exceed 32767, or the result would no longer fit 16 bits.
int16_t rand_s16(CheckRun* run, int range) {
    return static_cast<int16_t>(static_cast<int>(check_rand(run) % (2 * range + 1)) - range);
}

// Coefficient patterns: dequantised range, any 16-bit value, DC only, a few
// coefficients, only the leading rows (what the row hint promises), only the
// first column, extremes.
void fill_coeffs(CheckRun* run, int16_t* b, int pattern) {
    // The sparse patterns write just a few entries and rely on the rest being zero.
    std::memset(b, 0, 64 * sizeof(int16_t));
    // Callers pass their iteration number, so the seven patterns take turns and 4000 iterations
    // give each at least 571 blocks.
    switch (pattern % 7) {
        case 0:
            for (int i = 0; i < 64; i++) b[i] = rand_s16(run, 2048);
            break;
        case 1:
            for (int i = 0; i < 64; i++) b[i] = static_cast<int16_t>(check_rand(run));
            break;
        case 2:
            b[0] = static_cast<int16_t>(check_rand(run));
            break;
        case 3:
            // Positions may repeat, so a draw of four can leave fewer than four coefficients set.
            for (int i = 0, n = 1 + static_cast<int>(check_rand(run) % 4); i < n; i++)
                b[check_rand(run) % 64] = rand_s16(run, 4096);
            break;
        case 4:
            // A draw of three rows fills the first 24 coefficients and leaves the other five rows
            // zero.
            for (int i = 0, rows = 1 + static_cast<int>(check_rand(run) % 8); i < 8 * rows; i++)
                b[i] = rand_s16(run, 1024);
            break;
        case 5:  // first column only: every row holds only its DC
            for (int y = 0; y < 8; y++) b[8 * y] = rand_s16(run, 4096);
            break;
        default:
            for (int i = 0; i < 64; i++) {
                const uint32_t r = check_rand(run) % 3;
                b[i] = r == 0 ? int16_t{32767} : (r == 1 ? int16_t{-32768} : int16_t{0});
            }
            break;
    }
}

// An 8x8 block at (2, 2) in this 24 x 12 area leaves two guard rows above and below, two guard
// columns on the left and 14 on the right.
constexpr int kStride = 24;
constexpr int kRows = 12;
constexpr int kIterations = 4000;

// w x h sub-block of the coefficient block at offset (ox, oy), written at
// (2 + ox, 2 + oy) of the destination.
bool check_add(CheckRun* run, AddFn lib, int w, int h, bool dc_only) {
    for (int it = 0; it < kIterations; it++) {
        alignas(16) int16_t c0[64], c1[64];
        // The whole block is filled even when a smaller sub-block is tested, so coefficients taken
        // from a neighbouring sub-block can change the result and be noticed.
        fill_coeffs(run, c0, it);
        std::memcpy(c1, c0, sizeof c0);
        // A dimension of 4 can start at 0 or 4 inside the 8x8 block; a dimension of 8 has just the
        // one position.
        const int ox = w == 4 ? 4 * static_cast<int>(check_rand(run) % 2) : 0;
        const int oy = h == 4 ? 4 * static_cast<int>(check_rand(run) % 2) : 0;
        uint8_t d0[kRows * kStride], d1[kRows * kStride];
        for (auto& v : d0) v = static_cast<uint8_t>(check_rand(run));
        std::memcpy(d1, d0, sizeof d0);
        // With ox = oy = 4 the destination offset is 6 * 24 + 6 = 150 and the coefficient offset
        // is 8 * 4 + 4 = 36. Coefficient rows stay 8 apart for narrow sub-blocks too.
        const int at = (2 + oy) * kStride + 2 + ox;
        lib(d0 + at, kStride, c0 + 8 * oy + ox);
        if (dc_only)
            ref_vc1_inv_transform_dc_add(d1 + at, kStride, c1 + 8 * oy + ox, w, h);
        else
            ref_vc1_inv_transform_add(d1 + at, kStride, c1 + 8 * oy + ox, w, h);
        // Just the destinations are compared; what a transform leaves behind in its coefficients
        // is not checked here.
        if (std::memcmp(d0, d1, sizeof d0)) return false;
    }
    return true;
}

// The transform works in place, so the result is the coefficient block itself and its 64 values
// are compared directly.
bool check_8x8(CheckRun* run, void (*lib)(int16_t*)) {
    for (int it = 0; it < kIterations; it++) {
        alignas(16) int16_t c0[64], c1[64];
        fill_coeffs(run, c0, it);
        std::memcpy(c1, c0, sizeof c0);
        lib(c0);
        ref_vc1_inv_transform_8x8(c1);
        if (std::memcmp(c0, c1, sizeof c0)) return false;
    }
    return true;
}

// The signed store: the transform plus 128, saturated, over the whole
// destination with its guard area.
bool check_store_signed(CheckRun* run, AddFn lib) {
    for (int it = 0; it < kIterations; it++) {
        alignas(16) int16_t c0[64], c1[64];
        fill_coeffs(run, c0, it);
        std::memcpy(c1, c0, sizeof c0);
        uint8_t d0[kRows * kStride], d1[kRows * kStride];
        for (auto& v : d0) v = static_cast<uint8_t>(check_rand(run));
        std::memcpy(d1, d0, sizeof d0);
        const int at = 2 * kStride + 2;
        lib(d0 + at, kStride, c0);
        // The expected samples are built from the in-place reference, which leaves the residual in
        // c1. The library call above has its own copy in c0, so neither disturbs the other.
        ref_vc1_inv_transform_8x8(c1);
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++) {
                // A residual of -200 becomes -72 and is stored as 0, 100 becomes 228, and 300
                // becomes 428 and is stored as 255. Working in int keeps the sum from wrapping
                // before it is clamped.
                const int v = c1[8 * y + x] + 128;
                d1[at + y * kStride + x] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
            }
        if (std::memcmp(d0, d1, sizeof d0)) return false;
    }
    return true;
}

// Timing input for the forms that write samples. The block goes at the very start of dst, so eight
// rows are enough and there is no guard area.
struct BenchArg {
    AddFn fn;
    int16_t coeffs[64];
    uint8_t dst[8 * kStride];
};

void bench_call(void* p) {
    auto* a = static_cast<BenchArg*>(p);
    // The function may overwrite its coefficients, so it works on a fresh copy and repeated calls
    // get the same input. The cost of that copy is part of the reported time.
    int16_t c[64];
    std::memcpy(c, a->coeffs, sizeof c);
    a->fn(a->dst, kStride, c);
}

// Counterpart of BenchArg for the transform that has no destination.
struct InPlaceArg {
    void (*fn)(int16_t*);
    int16_t coeffs[64];
};

void bench_in_place(void* p) {
    auto* a = static_cast<InPlaceArg*>(p);
    int16_t c[64];
    std::memcpy(c, a->coeffs, sizeof c);
    a->fn(c);
}

}  // namespace

void checkasm_check_vc1_itx(CheckRun* run) {
    PixelOps ops{};
    vc1_itx_dsp_init(&ops);
    // One row per function, with the block size and whether the DC-only reference applies, so that
    // check_add can serve them all.
    const struct {
        const char* name;
        AddFn fn;
        int w, h;
        bool dc_only;
    } entries[] = {
        {"vc1_inv_transform_8x8_add", ops.inv_transform_8x8_add, 8, 8, false},
        {"vc1_inv_transform_8x4_add", ops.inv_transform_8x4_add, 8, 4, false},
        {"vc1_inv_transform_4x8_add", ops.inv_transform_4x8_add, 4, 8, false},
        {"vc1_inv_transform_4x4_add", ops.inv_transform_4x4_add, 4, 4, false},
        {"vc1_inv_transform_8x8_dc_add", ops.inv_transform_8x8_dc_add, 8, 8, true},
        {"vc1_inv_transform_8x4_dc_add", ops.inv_transform_8x4_dc_add, 8, 4, true},
        {"vc1_inv_transform_4x8_dc_add", ops.inv_transform_4x8_dc_add, 4, 8, true},
        {"vc1_inv_transform_4x4_dc_add", ops.inv_transform_4x4_dc_add, 4, 4, true},
    };
    if (check_func(run, ops.inv_transform_8x8, "vc1_inv_transform_8x8")) {
        check_result(run, "vc1_inv_transform_8x8", check_8x8(run, ops.inv_transform_8x8));
        // Dense, DC-only, sparse and leading-rows blocks: the forms take
        // different paths on each.
        for (const int pattern : std::array{0, 2, 3, 4}) {
            if (!run->bench) break;
            // The patterns are timed separately because a single average would hide the
            // differences between these paths.
            InPlaceArg a{};
            fill_coeffs(run, a.coeffs, pattern);
            a.fn = ops.inv_transform_8x8;
            std::printf("  %-27s/%d %8.1f ns\n", "vc1_inv_transform_8x8", pattern,
                        check_time_ns(bench_in_place, &a, 200000));
        }
    }
    if (check_func(run, ops.inv_transform_8x8_store_signed, "vc1_inv_transform_8x8_store_signed")) {
        check_result(run, "vc1_inv_transform_8x8_store_signed", check_store_signed(run, ops.inv_transform_8x8_store_signed));
        if (run->bench) {
            BenchArg a{};
            // Pattern 0 gives a dense block.
            fill_coeffs(run, a.coeffs, 0);
            a.fn = ops.inv_transform_8x8_store_signed;
            std::printf("  %-30s %8.1f ns\n", "vc1_inv_transform_8x8_store_signed", check_time_ns(bench_call, &a, 200000));
        }
    }
    for (const auto& e : entries) {
        if (!check_func(run, e.fn, e.name)) continue;
        check_result(run, e.name, check_add(run, e.fn, e.w, e.h, e.dc_only));
        if (run->bench) {
            // The destination starts at zero and is not reset between timed calls, so successive
            // adds build on one another.
            BenchArg a{};
            fill_coeffs(run, a.coeffs, 0);
            a.fn = e.fn;
            // Each level prints its own form: the "c" line is the plain one.
            std::printf("  %-30s %8.1f ns\n", e.name, check_time_ns(bench_call, &a, 200000));
        }
    }
}
