// Prints nanoseconds per call of the VC-1 block kernels: inverse transforms,
// overlap smoothing and the loop filter, each in the form this machine gets
// and in the plain C one ("_c").
// Usage: vc1_kernels_speed [iterations-scale]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "dsp/cpu.h"
#include "dsp/vc1_itx.h"
#include "dsp/vc1_loopfilter.h"

#include "../common/call_timer.h"

namespace {

// Supplies the picture and coefficient blocks on which the transforms, overlap smoothing and loop
// filters are timed. main fills one set of function tables before the CPU mask is set to zero and
// one after, then runs each kernel from both on the same buffers. Transforms are measured on the
// dense blocks made by the constructor, then on sparse ones written over them. The edge filters
// come last and work on the same plane as the transforms.
struct Bench {
    static constexpr int kStride = 352 + 64;
    std::vector<uint8_t> picture = std::vector<uint8_t>(static_cast<size_t>(288 + 64) * kStride);
    // Initialised from picture, so it must stay declared after it. It skips a border of 32 rows
    // and 32 columns.
    uint8_t* origin = picture.data() + 32 * kStride + 32;
    alignas(16) int16_t coeffs[6 * 64];
    alignas(16) int16_t work[64];
    uint32_t rng = 12345;

    // Pixels are 100 plus a ramp of 0..51 across the 416 columns plus noise of 0..5, so they stay
    // within 100..156 and never wrap.
    Bench() {
        // Smooth picture with mild noise, so the filters take their full path.
        for (size_t i = 0; i < picture.size(); i++)
            picture[i] = static_cast<uint8_t>(100 + (i % kStride) / 8 + next() % 6);
        for (auto& c : coeffs) c = static_cast<int16_t>(next() % 512) - 256;
    }
    // Drops the low 8 bits, which repeat after short periods in such a generator.
    uint32_t next() {
        rng = rng * 1664525u + 1013904223u;
        return rng >> 8;
    }
    // Walks over 8x8 blocks: rows 0..232 and columns 8..320, all inside the 352x288 picture. The
    // extra 8 columns keep pixels left of a vertical edge inside it too, while those above row 0
    // come from the border. The pattern repeats after 120 calls, the least common multiple of 30
    // and 40.
    uint8_t* at(long i) { return origin + (i % 30) * 8 * kStride + (i % 40) * 8 + 8; }
};

// The VC-1 kernel names need a wider column.
template <typename F>
void report_wide(const char* name, long iterations, F&& body) {
    report(name, iterations, body, 32);
}

}  // namespace

int main(int argc, char** argv) {
    // A missing, zero, negative or non-numeric argument gives the default of 200000 calls.
    const long scale = argc > 1 ? std::atol(argv[1]) : 1;
    const long n = 200000 * (scale > 0 ? scale : 1);
    Bench b;
    // The tables this machine gets, and the plain C forms ("_c").
    PixelOps best{}, plain{};
    Vc1LoopFilterDSPContext lf{}, lf_c{};
    // Both best and lf must be filled before the mask is set to zero, and the plain tables before
    // it is opened again.
    vc1_itx_dsp_init(&best);
    vc1_loopfilter_dsp_init(&lf);
    dsp_cpu_set_mask(0);
    vc1_itx_dsp_init(&plain);
    vc1_loopfilter_dsp_init(&lf_c);
    dsp_cpu_set_mask(~0u);
    using AddFn = void (*)(uint8_t*, int, int16_t*);
    // The rows copy function pointers out of the tables, so this array has to be built after both
    // sets are initialised.
    struct Transform {
        const char* name;
        AddFn fn;
    } transforms[] = {
        {"vc1_inv_transform_8x4_add", best.inv_transform_8x4_add},
        {"vc1_inv_transform_8x4_add_c", plain.inv_transform_8x4_add},
        {"vc1_inv_transform_4x8_add", best.inv_transform_4x8_add},
        {"vc1_inv_transform_4x8_add_c", plain.inv_transform_4x8_add},
        {"vc1_inv_transform_4x4_add", best.inv_transform_4x4_add},
        {"vc1_inv_transform_4x4_add_c", plain.inv_transform_4x4_add},
        {"vc1_inv_transform_8x8_dc_add", best.inv_transform_8x8_dc_add},
        {"vc1_inv_transform_8x8_dc_add_c", plain.inv_transform_8x8_dc_add},
    };
    // Dense has to come first, because the sparse pass overwrites the constructor's coefficients
    // for good.
    for (int sparse = 0; sparse < 2; sparse++) {
        if (sparse) {
            // Typical coded block: DC and a few low frequencies.
            std::memset(b.coeffs, 0, sizeof b.coeffs);
            for (int k = 0; k < 6; k++) {
                // The first coefficient gets -256..255, its right and lower neighbours -32..31;
                // the cast precedes the subtraction because next() is unsigned.
                b.coeffs[64 * k] = static_cast<int16_t>(b.next() % 512) - 256;
                b.coeffs[64 * k + 1] = static_cast<int16_t>(b.next() % 64) - 32;
                b.coeffs[64 * k + 8] = static_cast<int16_t>(b.next() % 64) - 32;
            }
        }
        std::printf("-- transforms on %s blocks (include a 128-byte block copy)\n", sparse ? "sparse" : "dense");
        for (int c = 0; c < 2; c++) {
            // The full 8x8 transform takes only the block and no destination, so its signature
            // does not fit the array and it is timed separately.
            void (*fn)(int16_t*) = c ? plain.inv_transform_8x8 : best.inv_transform_8x8;
            report_wide(c ? "vc1_inv_transform_8x8_c" : "vc1_inv_transform_8x8", n, [&](long i) {
                std::memcpy(b.work, b.coeffs + 64 * (i % 6), 128);
                fn(b.work);
            });
        }
        for (const Transform& t : transforms) {
            report_wide(t.name, n, [&](long i) {
                // Each call gets a fresh copy, because the kernel may change the block it is
                // given; without it, later calls could run on altered coefficients.
                std::memcpy(b.work, b.coeffs + 64 * (i % 6), 128);
                t.fn(b.at(i), Bench::kStride, b.work);
            });
        }
    }
    std::printf("-- edge filters\n");
    // From here each kernel is timed in the machine's form and then in the plain one, over the
    // same sequence of positions.
    report_wide("overlap_edge_horz", n, [&](long i) { lf.overlap_horz(b.at(i), Bench::kStride); });
    report_wide("overlap_edge_horz_c", n, [&](long i) { lf_c.overlap_horz(b.at(i), Bench::kStride); });
    report_wide("overlap_edge_vert", n, [&](long i) { lf.overlap_vert(b.at(i), Bench::kStride); });
    report_wide("overlap_edge_vert_c", n, [&](long i) { lf_c.overlap_vert(b.at(i), Bench::kStride); });
    report_wide("loop_filter_edge_horz (8)", n, [&](long i) { lf.loop_filter_horz(b.at(i), Bench::kStride, 8, 8); });
    report_wide("loop_filter_edge_horz_c (8)", n, [&](long i) { lf_c.loop_filter_horz(b.at(i), Bench::kStride, 8, 8); });
    report_wide("loop_filter_edge_vert (8)", n, [&](long i) { lf.loop_filter_vert(b.at(i), Bench::kStride, 8, 8); });
    report_wide("loop_filter_edge_vert_c (8)", n, [&](long i) { lf_c.loop_filter_vert(b.at(i), Bench::kStride, 8, 8); });
    return 0;
}
