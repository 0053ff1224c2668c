// Nanoseconds per call of every motion-compensation kernel as the table
// selects it for this build. Usage: mc_speed [iterations]
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "dsp/mc_halfpel.h"
#include "dsp/mc_qpel.h"

namespace {

// Fills a source plane with repeatable noise, then times each quarter-pel, half-pel and averaging
// kernel on one fixed block. The kernels are called through tables that the two init functions
// fill, so these must run before any timing. The kernels write to the shared g_dst, whose final
// contents feed the printed checksum.
constexpr int kStride = 64;
uint8_t g_src[kStride * 48];
uint8_t g_dst[kStride * 32];
uint8_t g_tmp[16 * 16];

// Row 8, column 8 of the plane, so interpolation filters can read neighbours above and to the left
// of the block.
const uint8_t* src_block() { return g_src + 8 * kStride + 8; }

template <typename F>
double ns_per_call(int iterations, F&& f) {
    // No warm-up precedes the clock. The argument alternates between 0 and 1, so both rounding
    // variants weigh equally in the mean.
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < iterations; i++) f(i & 1);
    auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano>(t1 - t0).count() / iterations;
}

}  // namespace

int main(int argc, char** argv) {
    const int iterations = argc > 1 ? std::atoi(argv[1]) : 200000;
    if (iterations <= 0) {
        std::printf("usage: mc_speed [iterations]\n");
        return 2;
    }
    uint32_t x = 12345;
    for (auto& v : g_src) {
        // Bits 16..23 are used because the low bits of this generator have short periods.
        x = x * 1103515245u + 12345u;
        v = static_cast<uint8_t>(x >> 16);
    }
    for (auto& v : g_tmp) v = static_cast<uint8_t>(x >>= 1);
    PixelOps ops{};
    mc_qpel_dsp_init(&ops);
    McHalfpelDSPContext halfpel{};
    mc_halfpel_dsp_init(&halfpel);
    std::printf("%-28s %10s\n", "kernel", "ns/call");
    for (int kind = 0; kind < 2; kind++)
        for (int i = 0; i < 16; i++) {
            QpelMcFn fn = kind ? ops.mc_bicubic_qpel[i] : ops.mc_bilinear_qpel[i];
            double t = ns_per_call(iterations, [&](int rnd) { fn(g_dst, src_block(), kStride, kStride, rnd); });
            // The low two bits of i form the first number of the pair and the high two the second:
            // i = 6 prints (2,1). The padding brings both names to 32 columns.
            std::printf("%s[%2d] (%d,%d)%*s %10.1f\n", kind ? "mc_bicubic_qpel" : "mc_bilinear_qpel", i, i & 3, i >> 2,
                        kind ? 7 : 6, "", t);
        }
    for (int mode = 0; mode < 4; mode++) {
        double t = ns_per_call(iterations, [&](int rnd) {
            halfpel.put_16x16(g_dst, src_block(), kStride, kStride, mode, rnd);
        });
        std::printf("mc_put_halfpel_16x16 mode %d  %10.1f\n", mode, t);
    }
    for (int mode = 0; mode < 4; mode++) {
        double t = ns_per_call(iterations, [&](int rnd) {
            // Unlike put_16x16, this takes the source before the destination and the mode split
            // into two flags: mode 2 passes 0 and 1.
            halfpel.put_8x8(src_block(), kStride, g_dst, kStride, mode & 1, mode >> 1, rnd);
        });
        std::printf("mc_put_halfpel_8x8 mode %d    %10.1f\n", mode, t);
    }
    std::printf("mc_average_16x16             %10.1f\n",
                ns_per_call(iterations, [&](int) { halfpel.average_16x16(g_dst, g_tmp, kStride); }));
    std::printf("mc_average_8x8               %10.1f\n",
                ns_per_call(iterations, [&](int) { halfpel.average_8x8(g_dst, g_tmp, kStride); }));
    std::printf("mc_copy_8x8                  %10.1f\n",
                ns_per_call(iterations, [&](int rnd) { ops.mc_bicubic_qpel[0](g_dst, src_block(), kStride, kStride, rnd); }));
    uint32_t sum = 0;
    // Multiplying by 31 makes the sum depend on the order of the bytes, not only on their values.
    for (uint8_t v : g_dst) sum = sum * 31 + v;
    std::printf("checksum %08x\n", sum);
    return 0;
}
