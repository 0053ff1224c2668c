// Prints nanoseconds per call of each pixel kernel and inverse transform:
// the forms this machine gets, and beside them the plain C forms.
// Usage: kernel_speed [iterations-scale]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "dsp/cpu.h"
#include "dsp/dsp_context.h"

#include "../common/call_timer.h"

namespace {

// Runs each kernel body against two function tables, one filled before the CPU mask is set to zero
// and one after, and prints both costs side by side. Bench owns the picture plane, the coefficient
// blocks and the scratch blocks that the bodies share, so a kernel meets the picture as earlier
// ones left it. The coefficients are refilled between sections, sparse first and then dense.
// Values stored in g_sink give the results a use that the compiler must keep.
volatile uint32_t g_sink;

struct Bench {
    std::vector<uint8_t> picture;  // 352 x 288 luma-sized plane with borders
    // Points at pixel (0, 0), 32 rows and 32 columns into the plane, so small negative coordinates
    // still land in allocated memory. It points into this object's picture, so a copied Bench
    // would not be independent.
    uint8_t* origin;
    int stride = 352 + 64;
    alignas(16) int16_t coeffs[6 * 64];
    alignas(16) int16_t work[6 * 64];
    uint8_t block[8 * 64];
    uint32_t rng = 12345;

    // Fills the borders as well as the visible area, so kernels reaching outside the picture read
    // initialised bytes.
    Bench() : picture(static_cast<size_t>(288 + 64) * (352 + 64)) {
        origin = picture.data() + 32 * stride + 32;
        for (auto& v : picture) v = static_cast<uint8_t>(next());
    }
    // The low bits of this kind of generator repeat after short periods, so the lowest 8 are
    // dropped.
    uint32_t next() {
        rng = rng * 1664525u + 1013904223u;
        return rng >> 8;
    }
    // Typical inter block: a handful of low-frequency coefficients.
    void sparse_coeffs() {
        std::memset(coeffs, 0, sizeof coeffs);
        for (int b = 0; b < 6; b++) {
            // The cast comes before the subtraction because next() is unsigned; the result lies in
            // -256..255. Entries 1 and 8 are the neighbours of the first coefficient along the row
            // and down the column, in -32..31.
            coeffs[64 * b] = static_cast<int16_t>(next() % 512) - 256;
            coeffs[64 * b + 1] = static_cast<int16_t>(next() % 64) - 32;
            coeffs[64 * b + 8] = static_cast<int16_t>(next() % 64) - 32;
        }
    }
    void dense_coeffs() {
        for (auto& c : coeffs) c = static_cast<int16_t>(next() % 512) - 256;
    }
};

// One line: body(dsp, i) with the machine's forms, then with the plain ones.
template <typename F>
void report_both(const char* name, long n, const DspContext& best, const DspContext& plain, F&& body) {
    // The two forms run one after the other, not interleaved, and the second starts from the
    // buffers the first has left.
    const double t_best = time_per_call(n, [&](long i) { body(best, i); });
    const double t_plain = time_per_call(n, [&](long i) { body(plain, i); });
    std::printf("%-28s %9.1f ns/call  (plain C %9.1f)\n", name, t_best, t_plain);
}

}  // namespace

int main(int argc, char** argv) {
    // Text that is not a number yields 0, which the next line turns into a scale of 1, that is
    // 200000 calls.
    const long scale = argc > 1 ? std::atol(argv[1]) : 1;
    const long n = 200000 * (scale > 0 ? scale : 1);
    Bench b;
    DspContext best{}, plain{};
    // The order matters: best is filled while the mask is still untouched, plain while it is zero.
    // The mask is then opened again so that later setup calls do not run under the zero mask.
    dsp_context_init(&best);
    dsp_cpu_set_mask(0);
    dsp_context_init(&plain);
    dsp_cpu_set_mask(~0u);

    // Exactly one of the two member pointers is set in each row; it tells which sub-table of the
    // context holds the function.
    struct Transform {
        const char* name;
        InvTransformAddFn SimpleIdctDSPContext::*simple;
        InvTransformAddFn WmvIdctDSPContext::*wmv;
    } transforms[] = {
        {"simple_idct_block_add", &SimpleIdctDSPContext::idct_add, nullptr},
        {"simple_idct_8x4_add", &SimpleIdctDSPContext::idct_8x4_add, nullptr},
        {"simple_idct_4x8_add", &SimpleIdctDSPContext::idct_4x8_add, nullptr},
        {"simple_idct_4x4_add", &SimpleIdctDSPContext::idct_4x4_add, nullptr},
        {"wmv_idct_block_put", nullptr, &WmvIdctDSPContext::idct_put},
        {"wmv_idct_block_add", nullptr, &WmvIdctDSPContext::idct_add},
    };
    for (int dense = 0; dense < 2; dense++) {
        std::printf("-- inverse transforms, %s blocks (includes a 128-byte block copy)\n", dense ? "dense" : "sparse");
        if (dense)
            b.dense_coeffs();
        else
            b.sparse_coeffs();
        for (const Transform& t : transforms) {
            report_both(t.name, n, best, plain, [&](const DspContext& d, long i) {
                const InvTransformAddFn fn = t.simple ? d.simple_idct.*t.simple : d.wmv_idct.*t.wmv;
                // The kernel gets a writable block, so each call starts from a fresh copy of one
                // of the six coefficient blocks; 64 values of 2 bytes make the 128.
                std::memcpy(b.work, b.coeffs + 64 * (i % 6), 128);
                // The destination steps through 40 blocks along the top row, x from 0 to 312, so
                // an 8-pixel block ends at 319, inside the width of 352.
                fn(b.origin + (i % 40) * 8, b.stride, b.work);
            });
        }
        report_both("simple_idct_block", n, best, plain, [&](const DspContext& d, long i) {
            std::memcpy(b.work, b.coeffs + 64 * (i % 6), 128);
            d.simple_idct.idct(b.work);
            g_sink = static_cast<uint32_t>(b.work[i % 64]);
        });
    }

    std::printf("-- block stores and clearing\n");
    b.dense_coeffs();
    report_both("store_block_clamped", n, best, plain, [&](const DspContext& d, long i) {
        d.store.store_clamped(b.coeffs + 64 * (i % 6), b.origin + (i % 40) * 8, b.stride);
    });
    report_both("store_signed_block_clamped", n, best, plain, [&](const DspContext& d, long i) {
        d.store.store_signed_clamped(b.coeffs + 64 * (i % 6), b.origin + (i % 40) * 8, b.stride);
    });
    report_both("add_block_clamped", n, best, plain, [&](const DspContext& d, long i) {
        d.store.add_clamped(b.coeffs + 64 * (i % 6), b.origin + (i % 40) * 8, b.stride);
    });
    // These two are free functions rather than context entries, hence a single figure without a
    // plain C column.
    report("zero_block", n, [&](long i) {
        zero_block(b.work + 64 * (i % 6));
        g_sink = static_cast<uint32_t>(b.work[0]);
    });
    report("zero_macroblock_blocks", n, [&](long) {
        zero_macroblock_blocks(b.work);
        g_sink = static_cast<uint32_t>(b.work[5]);
    });

    std::printf("-- deblocking\n");
    report_both("deblock_edge_h263_horz", n, best, plain, [&](const DspContext& d, long i) {
        // Starting 8 rows down keeps the pixels above the edge inside the picture.
        d.h263.deblock_horz(b.origin + 8 * b.stride + (i % 40) * 8, b.stride, 8);
    });
    report_both("deblock_edge_h263_vert", n, best, plain, [&](const DspContext& d, long i) {
        d.h263.deblock_vert(b.origin + 8 * b.stride + (i % 40) * 8, b.stride, 8);
    });

    std::printf("-- edge emulation (19x19 luma reach, 9x9 chroma reach)\n");
    std::vector<uint8_t> edge(static_cast<size_t>(19) * b.stride);
    report_both("emulate_block_edges 19x19", n, best, plain, [&](const DspContext& d, long i) {
        // sx runs over -30, 30, ... 330 and sy is -5, so each block crosses the top and the first
        // also lies wholly left of the picture. The last ends at column 348, short of the right
        // side. All source addresses stay within the 32-pixel border.
        const int sx = static_cast<int>(i % 7) * 60 - 30, sy = -5;
        d.edges.emulate_edges(edge.data(), b.origin + sy * b.stride + sx, b.stride, 19, 19, sx, sy, 352, 288);
    });
    report_both("emulate_block_edges 9x9", n, best, plain, [&](const DspContext& d, long i) {
        // Treats part of the luma plane as a 176x144 picture. Rows 140..148 pass the bottom at
        // 144, and columns starting at 170..177 pass the right side at 176, some blocks lying
        // wholly beyond it.
        const int sx = 170 + static_cast<int>(i % 8), sy = 140;
        d.edges.emulate_edges(edge.data(), b.origin + sy * b.stride + sx, b.stride, 9, 9, sx, sy, 176, 144);
    });

    std::printf("-- per picture\n");
    // Half of the luma stride is 208, which is 176 pixels plus a 16-pixel border on either side.
    std::vector<uint8_t> cb(static_cast<size_t>(144 + 32) * (b.stride / 2)), cr(cb.size());
    uint8_t* cbo = cb.data() + 16 * (b.stride / 2) + 16;
    uint8_t* cro = cr.data() + 16 * (b.stride / 2) + 16;
    report_both("fill_picture_borders 352x288", n / 100, best, plain,
                [&](const DspContext& d, long) { d.edges.fill_borders(b.origin, cbo, cro, b.stride, 352, 288); });

    std::printf("-- setup\n");
    report("pixel_ops_setup", n, [&](long) {
        PixelOps ops;
        pixel_ops_setup(&ops, nullptr);
        g_sink = ops.coeff_permutation[7];
    });
    uint8_t perm[64];
    for (int i = 0; i < 64; i++) perm[i] = static_cast<uint8_t>(i);
    report("scan_order_setup", n, [&](long) {
        ScanOrder s;
        scan_order_setup(perm, &s, perm);
        g_sink = s.running_max[63];
    });

    // Reading the whole plane at the end gives the kernels' stores a reader.
    uint32_t sum = 0;
    for (uint8_t v : b.picture) sum += v;
    g_sink = sum;
    return 0;
}
