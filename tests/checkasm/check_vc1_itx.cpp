// VC-1 transforms and overlap smoothing against their references: sub-blocks
// at every position inside the coefficient block, random destinations with a
// guard area that must stay untouched.
#include <cstring>

#include "checkasm.h"
#include "reference/reference.h"
#include "vc1/vc1_loop_filter.h"
#include "vc1/vc1_mc_kernels.h"
#include "vc1/vc1_transform.h"

namespace {

using AddFn = void (*)(uint8_t*, int, int16_t*);

int16_t rand_s16(CheckRun* run, int range) {
    return static_cast<int16_t>(static_cast<int>(check_rand(run) % (2 * range + 1)) - range);
}

// Coefficient patterns: dequantised range, any 16-bit value, DC only, a few
// coefficients, only the leading rows (what the row hint promises), only the
// first column, extremes.
void fill_coeffs(CheckRun* run, int16_t* b, int pattern) {
    std::memset(b, 0, 64 * sizeof(int16_t));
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
            for (int i = 0, n = 1 + static_cast<int>(check_rand(run) % 4); i < n; i++)
                b[check_rand(run) % 64] = rand_s16(run, 4096);
            break;
        case 4:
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

constexpr int kStride = 24;
constexpr int kRows = 12;
constexpr int kIterations = 4000;

// w x h sub-block of the coefficient block at offset (ox, oy), written at
// (2 + ox, 2 + oy) of the destination.
bool check_add(CheckRun* run, AddFn lib, int w, int h, bool dc_only) {
    for (int it = 0; it < kIterations; it++) {
        alignas(16) int16_t c0[64], c1[64];
        fill_coeffs(run, c0, it);
        std::memcpy(c1, c0, sizeof c0);
        const int ox = w == 4 ? 4 * static_cast<int>(check_rand(run) % 2) : 0;
        const int oy = h == 4 ? 4 * static_cast<int>(check_rand(run) % 2) : 0;
        uint8_t d0[kRows * kStride], d1[kRows * kStride];
        for (auto& v : d0) v = static_cast<uint8_t>(check_rand(run));
        std::memcpy(d1, d0, sizeof d0);
        const int at = (2 + oy) * kStride + 2 + ox;
        lib(d0 + at, kStride, c0 + 8 * oy + ox);
        if (dc_only)
            ref_vc1_inv_transform_dc_add(d1 + at, kStride, c1 + 8 * oy + ox, w, h);
        else
            ref_vc1_inv_transform_add(d1 + at, kStride, c1 + 8 * oy + ox, w, h);
        if (std::memcmp(d0, d1, sizeof d0)) return false;
    }
    return true;
}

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

bool check_overlap(CheckRun* run, void (*lib)(uint8_t*, int), bool horizontal_edge) {
    for (int it = 0; it < kIterations; it++) {
        uint8_t d0[kRows * kStride], d1[kRows * kStride];
        // Half the runs smooth areas near one level, where nothing saturates.
        const int base = static_cast<int>(check_rand(run) % 256);
        for (auto& v : d0) {
            const int n = it % 2 ? static_cast<int>(check_rand(run) % 256)
                                 : base + static_cast<int>(check_rand(run) % 33) - 16;
            v = static_cast<uint8_t>(n < 0 ? 0 : (n > 255 ? 255 : n));
        }
        std::memcpy(d1, d0, sizeof d0);
        const int at = 2 * kStride + 2;
        lib(d0 + at, kStride);
        ref_overlap_edge(d1 + at, kStride, horizontal_edge);
        if (std::memcmp(d0, d1, sizeof d0)) return false;
    }
    return true;
}

// Lines of a smooth ramp with a step across the edge and a little noise, so
// that every branch of the filter is taken; random samples otherwise.
bool check_loop_filter(CheckRun* run, void (*lib)(uint8_t*, int, int, int), bool horizontal_edge) {
    constexpr int kSide = 20;
    for (int it = 0; it < 20000; it++) {
        uint8_t d0[kSide * kSide], d1[kSide * kSide];
        const int base = static_cast<int>(check_rand(run) % 256);
        const int step = static_cast<int>(check_rand(run) % 41) - 20;
        const int slope = static_cast<int>(check_rand(run) % 5) - 2;
        const int noise = 1 + static_cast<int>(check_rand(run) % 6);
        for (int y = 0; y < kSide; y++)
            for (int x = 0; x < kSide; x++) {
                const int across = horizontal_edge ? y : x;
                int n = base + slope * across + (across >= 8 ? step : 0) + static_cast<int>(check_rand(run) % noise);
                if (it % 4 == 3) n = static_cast<int>(check_rand(run) % 256);
                d0[y * kSide + x] = static_cast<uint8_t>(n < 0 ? 0 : (n > 255 ? 255 : n));
            }
        std::memcpy(d1, d0, sizeof d0);
        const int len = it % 2 ? 8 : 4 * (1 + static_cast<int>(check_rand(run) % 4));
        const int pquant = 1 + static_cast<int>(check_rand(run) % 31);
        const int at = horizontal_edge ? 8 * kSide + 2 : 2 * kSide + 8;
        lib(d0 + at, kSide, len, pquant);
        ref_loop_filter_edge(d1 + at, kSide, len, pquant, horizontal_edge);
        if (std::memcmp(d0, d1, sizeof d0)) return false;
    }
    return true;
}

// Areas of every reference-copy size inside a guarded buffer.
bool check_range_reduce(CheckRun* run) {
    constexpr int kSide = 24;
    for (int it = 0; it < 2000; it++) {
        uint8_t d0[kSide * kSide], d1[kSide * kSide];
        for (auto& v : d0) v = static_cast<uint8_t>(check_rand(run));
        std::memcpy(d1, d0, sizeof d0);
        const int w = 1 + static_cast<int>(check_rand(run) % 21), h = 1 + static_cast<int>(check_rand(run) % 21);
        vc1_range_reduce_area(d0 + kSide + 1, kSide, w, h);
        ref_vc1_range_reduce_area(d1 + kSide + 1, kSide, w, h);
        if (std::memcmp(d0, d1, sizeof d0)) return false;
    }
    return true;
}

struct BenchArg {
    AddFn fn;
    int16_t coeffs[64];
    uint8_t dst[8 * kStride];
};

void bench_call(void* p) {
    auto* a = static_cast<BenchArg*>(p);
    int16_t c[64];
    std::memcpy(c, a->coeffs, sizeof c);
    a->fn(a->dst, kStride, c);
}

}  // namespace

void checkasm_vc1(CheckRun* run) {
    struct Entry {
        const char* name;
        AddFn lib;
        AddFn plain;
        int w, h;
        bool dc_only;
    };
    const Entry entries[] = {
        {"vc1_inv_transform_8x4_add", vc1_inv_transform_8x4_add, vc1_inv_transform_8x4_add_c, 8, 4, false},
        {"vc1_inv_transform_4x8_add", vc1_inv_transform_4x8_add, vc1_inv_transform_4x8_add_c, 4, 8, false},
        {"vc1_inv_transform_4x4_add", vc1_inv_transform_4x4_add, vc1_inv_transform_4x4_add_c, 4, 4, false},
        {"vc1_inv_transform_8x8_dc_add", vc1_inv_transform_8x8_dc_add, vc1_inv_transform_8x8_dc_add_c, 8, 8, true},
        {"vc1_inv_transform_8x4_dc_add", vc1_inv_transform_8x4_dc_add, vc1_inv_transform_8x4_dc_add_c, 8, 4, true},
        {"vc1_inv_transform_4x8_dc_add", vc1_inv_transform_4x8_dc_add, vc1_inv_transform_4x8_dc_add_c, 4, 8, true},
        {"vc1_inv_transform_4x4_dc_add", vc1_inv_transform_4x4_dc_add, vc1_inv_transform_4x4_dc_add_c, 4, 4, true},
    };
    if (check_wanted(run, "vc1_inv_transform_8x8"))
        check_result(run, "vc1_inv_transform_8x8", check_8x8(run, vc1_inv_transform_8x8));
#if defined(__ARM_NEON)
    if (check_wanted(run, "vc1_inv_transform_8x8_c"))
        check_result(run, "vc1_inv_transform_8x8_c", check_8x8(run, vc1_inv_transform_8x8_c));
#endif
    for (const Entry& e : entries) {
        if (check_wanted(run, e.name)) {
            check_result(run, e.name, check_add(run, e.lib, e.w, e.h, e.dc_only));
            if (run->bench) {
                BenchArg a{};
                fill_coeffs(run, a.coeffs, 0);
                a.fn = e.lib;
                const double t_lib = check_time_ns(bench_call, &a, 200000);
                a.fn = e.plain;
                const double t_plain = check_time_ns(bench_call, &a, 200000);
                std::printf("  %-30s %8.1f ns  (plain %8.1f ns)\n", e.name, t_lib, t_plain);
            }
        }
#if defined(__ARM_NEON)
        // The public names are the NEON forms here; check the plain ones as well.
        char plain_name[64];
        std::snprintf(plain_name, sizeof plain_name, "%s_c", e.name);
        if (check_wanted(run, plain_name))
            check_result(run, plain_name, check_add(run, e.plain, e.w, e.h, e.dc_only));
#endif
    }
    if (check_wanted(run, "overlap_edge_horz"))
        check_result(run, "overlap_edge_horz", check_overlap(run, overlap_edge_horz, true));
    if (check_wanted(run, "loop_filter_edge_horz"))
        check_result(run, "loop_filter_edge_horz", check_loop_filter(run, loop_filter_edge_horz, true));
    if (check_wanted(run, "loop_filter_edge_vert"))
        check_result(run, "loop_filter_edge_vert", check_loop_filter(run, loop_filter_edge_vert, false));
#if defined(__ARM_NEON)
    if (check_wanted(run, "loop_filter_edge_horz_c"))
        check_result(run, "loop_filter_edge_horz_c", check_loop_filter(run, loop_filter_edge_horz_c, true));
    if (check_wanted(run, "loop_filter_edge_vert_c"))
        check_result(run, "loop_filter_edge_vert_c", check_loop_filter(run, loop_filter_edge_vert_c, false));
#endif
    if (check_wanted(run, "vc1_range_reduce_area"))
        check_result(run, "vc1_range_reduce_area", check_range_reduce(run));
    if (check_wanted(run, "overlap_edge_vert"))
        check_result(run, "overlap_edge_vert", check_overlap(run, overlap_edge_vert, false));
#if defined(__ARM_NEON)
    if (check_wanted(run, "overlap_edge_horz_c"))
        check_result(run, "overlap_edge_horz_c", check_overlap(run, overlap_edge_horz_c, true));
    if (check_wanted(run, "overlap_edge_vert_c"))
        check_result(run, "overlap_edge_vert_c", check_overlap(run, overlap_edge_vert_c, false));
#endif
}
