// Motion-compensation kernels against their per-sample references: every
// slot of both quarter-sample arrays, the four-tap passes and the direct
// functions, both rounding modes, strides wider than the block, and the
// bytes around each block checked untouched.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "checkasm.h"
#include "core/motion_comp.h"
#include "reference/mc_ref.h"

namespace {

constexpr int kIterations = 64;
constexpr int kBufStride = 96;  // widest stride drawn
constexpr int kBufRows = 40;
constexpr int kOriginX = 8;  // the block's top-left inside the source buffer
constexpr int kOriginY = 4;

struct McBuffers {
    uint8_t src[kBufStride * kBufRows];
    uint8_t dst_new[kBufStride * kBufRows];
    uint8_t dst_ref[kBufStride * kBufRows];
    uint8_t tmp[16 * 16];
    int src_stride;
    int dst_stride;
    const uint8_t* block() const { return src + kOriginY * src_stride + kOriginX; }
};

// Source content: uniform noise, 0/255 noise (extreme filter sums), or a flat
// field with one bright sample (negative two-pass intermediates).
void fill_source(CheckRun* run, McBuffers* b, int block_w) {
    b->src_stride = block_w + kOriginX + 8 + static_cast<int>(check_rand(run) % (kBufStride - block_w - kOriginX - 8 + 1));
    b->dst_stride = block_w + static_cast<int>(check_rand(run) % (kBufStride - block_w + 1));
    const int kind = static_cast<int>(check_rand(run) % 4);
    for (auto& v : b->src) {
        uint32_t r = check_rand(run);
        v = static_cast<uint8_t>(kind == 1 ? ((r & 1) ? 255 : 0) : kind == 2 ? 0 : r);
    }
    if (kind == 2) {
        int x = static_cast<int>(check_rand(run) % 12) - 2, y = static_cast<int>(check_rand(run) % 12) - 2;
        b->src[(kOriginY + y) * b->src_stride + kOriginX + x] = 255;
    }
    for (int i = 0; i < kBufStride * kBufRows; i++) b->dst_new[i] = b->dst_ref[i] = static_cast<uint8_t>(check_rand(run));
    for (auto& v : b->tmp) v = static_cast<uint8_t>(check_rand(run));
}

bool same_dst(const McBuffers& b) { return std::memcmp(b.dst_new, b.dst_ref, sizeof(b.dst_new)) == 0; }

void check_qpel_fn(CheckRun* run, const char* name, QpelMcFn fn, int dx, int dy, bool bicubic, McBuffers* b) {
    if (!check_wanted(run, name)) return;
    bool ok = true;
    for (int it = 0; it < kIterations && ok; it++) {
        fill_source(run, b, 8);
        const int rnd = it & 1;
        fn(b->dst_new, b->block(), b->src_stride, b->dst_stride, rnd);
        if (bicubic)
            ref_mc_bicubic(b->dst_ref, b->dst_stride, b->block(), b->src_stride, dx, dy, rnd);
        else
            ref_mc_bilinear(b->dst_ref, b->dst_stride, b->block(), b->src_stride, dx, dy, rnd);
        ok = same_dst(*b);
        if (!ok) std::printf("  %s: rnd %d src_stride %d dst_stride %d differs\n", name, rnd, b->src_stride, b->dst_stride);
    }
    check_result(run, name, ok);
}

void check_qpel_table(CheckRun* run, const char* kind, const QpelMcFn* table, bool bicubic, McBuffers* b) {
    char name[64];
    for (int i = 0; i < 16; i++) {
        std::snprintf(name, sizeof(name), "%s[%d]", kind, i);
        check_qpel_fn(run, name, table[i], i & 3, i >> 2, bicubic, b);
    }
}

void check_halfpel(CheckRun* run, McBuffers* b) {
    char name[64];
    for (int mode = 0; mode < 4; mode++) {
        std::snprintf(name, sizeof(name), "mc_put_halfpel_16x16 mode %d", mode);
        if (!check_wanted(run, name)) continue;
        bool ok = true;
        for (int it = 0; it < kIterations && ok; it++) {
            fill_source(run, b, 16);
            const int rnd = it & 1;
            mc_put_halfpel_16x16(b->dst_new, b->block(), b->src_stride, b->dst_stride, mode, rnd);
            ref_mc_halfpel(b->dst_ref, b->dst_stride, b->block(), b->src_stride, 16, mode, rnd);
            ok = same_dst(*b);
        }
        check_result(run, name, ok);
    }
    if (check_wanted(run, "mc_put_halfpel_8x8")) {
        bool ok = true;
        for (int it = 0; it < kIterations * 4 && ok; it++) {
            fill_source(run, b, 8);
            const int rnd = it & 1;
            // Whole signed vectors: only their low bits select the mode.
            const int mx = static_cast<int>(check_rand(run) % 64) - 32;
            const int my = static_cast<int>(check_rand(run) % 64) - 32;
            mc_put_halfpel_8x8(b->block(), b->src_stride, b->dst_new, b->dst_stride, mx, my, rnd);
            ref_mc_halfpel(b->dst_ref, b->dst_stride, b->block(), b->src_stride, 8, (mx & 1) + 2 * (my & 1), rnd);
            ok = same_dst(*b);
        }
        check_result(run, "mc_put_halfpel_8x8", ok);
    }
}

void check_average(CheckRun* run, McBuffers* b) {
    for (int size : {16, 8}) {
        const char* name = size == 16 ? "mc_average_16x16" : "mc_average_8x8";
        if (!check_wanted(run, name)) continue;
        bool ok = true;
        for (int it = 0; it < kIterations && ok; it++) {
            fill_source(run, b, size);
            if (size == 16)
                mc_average_16x16(b->dst_new, b->tmp, b->dst_stride);
            else
                mc_average_8x8(b->dst_new, b->tmp, b->dst_stride);
            ref_mc_average(b->dst_ref, b->dst_stride, b->tmp, size);
            ok = same_dst(*b);
        }
        check_result(run, name, ok);
    }
    if (check_wanted(run, "mc_copy_8x8")) {
        bool ok = true;
        for (int it = 0; it < kIterations && ok; it++) {
            fill_source(run, b, 8);
            mc_copy_8x8(b->dst_new, b->block(), b->src_stride, b->dst_stride, it & 1);
            ref_mc_halfpel(b->dst_ref, b->dst_stride, b->block(), b->src_stride, 8, 0, 0);
            ok = same_dst(*b);
        }
        check_result(run, "mc_copy_8x8", ok);
    }
}

void check_cubic_passes(CheckRun* run, McBuffers* b) {
    char name[64];
    for (int mode = 1; mode <= 3; mode++) {
        for (int vertical = 0; vertical < 2; vertical++) {
            std::snprintf(name, sizeof(name), "%s mode %d", vertical ? "cubic_verfilter_clip" : "cubic_horfilter_clip", mode);
            if (!check_wanted(run, name)) continue;
            bool ok = true;
            for (int it = 0; it < kIterations && ok; it++) {
                fill_source(run, b, 8);
                const int rnd = it & 1;
                if (vertical) {
                    cubic_verfilter_clip(b->dst_new, b->block(), b->src_stride, b->dst_stride, mode, rnd);
                    ref_mc_bicubic(b->dst_ref, b->dst_stride, b->block(), b->src_stride, 0, mode, rnd);
                } else {
                    cubic_horfilter_clip(b->dst_new, b->block(), b->src_stride, b->dst_stride, mode, rnd);
                    ref_mc_bicubic(b->dst_ref, b->dst_stride, b->block(), b->src_stride, mode, 0, rnd);
                }
                ok = same_dst(*b);
            }
            check_result(run, name, ok);
        }
    }
    // The intermediate itself, for every (dx, dy) pair that uses it.
    for (int dy = 1; dy <= 3; dy++) {
        for (int dx = 1; dx <= 3; dx++) {
            std::snprintf(name, sizeof(name), "cubic_verfilter_8to16 dx %d dy %d", dx, dy);
            if (!check_wanted(run, name)) continue;
            static const int sv[4] = {0, 5, 1, 5};
            const int shift = (sv[dx] + sv[dy]) >> 1;
            bool ok = true;
            for (int it = 0; it < kIterations && ok; it++) {
                fill_source(run, b, 8);
                const int rnd = it & 1;
                int16_t got[8 * kCubicTmpStride];
                int16_t want[8][11];
                cubic_verfilter_8to16(got, b->block(), b->src_stride, dy, shift, rnd);
                ref_cubic_intermediate(want, b->block(), b->src_stride, dx, dy, rnd);
                ok = std::memcmp(got, want, sizeof(want)) == 0;
            }
            check_result(run, name, ok);
        }
    }
    // The horizontal pass over intermediates spanning their whole reachable
    // range, including the saturating ends.
    for (int mode = 1; mode <= 3; mode++) {
        std::snprintf(name, sizeof(name), "cubic_horfilter_16to8 mode %d", mode);
        if (!check_wanted(run, name)) continue;
        bool ok = true;
        for (int it = 0; it < kIterations && ok; it++) {
            fill_source(run, b, 8);
            const int rnd = it & 1;
            int16_t tmp[8][11];
            for (auto& row : tmp)
                for (auto& v : row) v = static_cast<int16_t>(static_cast<int>(check_rand(run) % 11264) - 2048);
            cubic_horfilter_16to8(b->dst_new, &tmp[0][0], b->dst_stride, mode, rnd);
            ref_cubic_horizontal16(b->dst_ref, b->dst_stride, tmp, mode, rnd);
            ok = same_dst(*b);
        }
        check_result(run, name, ok);
    }
}

struct BenchArg {
    QpelMcFn fn;
    McBuffers* b;
};

void bench_slot(void* p) {
    auto* a = static_cast<BenchArg*>(p);
    a->fn(a->b->dst_new, a->b->block(), a->b->src_stride, a->b->dst_stride, 0);
}

struct RefBenchArg {
    int dx, dy;
    bool bicubic;
    McBuffers* b;
};

void bench_ref(void* p) {
    auto* a = static_cast<RefBenchArg*>(p);
    if (a->bicubic)
        ref_mc_bicubic(a->b->dst_ref, a->b->dst_stride, a->b->block(), a->b->src_stride, a->dx, a->dy, 0);
    else
        ref_mc_bilinear(a->b->dst_ref, a->b->dst_stride, a->b->block(), a->b->src_stride, a->dx, a->dy, 0);
}

void bench_tables(CheckRun* run, const PixelOps& ops, McBuffers* b) {
    fill_source(run, b, 8);
    for (int bicubic = 0; bicubic < 2; bicubic++)
        for (int i : {0, 1, 2, 5, 10, 15}) {
            char name[64];
            std::snprintf(name, sizeof(name), "%s[%d]", bicubic ? "mc_bicubic_qpel" : "mc_bilinear_qpel", i);
            if (!check_wanted(run, name)) continue;
            BenchArg a{bicubic ? ops.mc_bicubic_qpel[i] : ops.mc_bilinear_qpel[i], b};
            RefBenchArg r{i & 3, i >> 2, bicubic != 0, b};
            double t = check_time_ns(bench_slot, &a, 20000);
            double tr = check_time_ns(bench_ref, &r, 20000);
            std::printf("  %-22s %8.1f ns (reference %8.1f ns)\n", name, t, tr);
        }
}

}  // namespace

void checkasm_mc(CheckRun* run) {
    static McBuffers buffers;
    McBuffers* b = &buffers;
    PixelOps ops{};
    mc_qpel_setup(&ops);
    check_qpel_table(run, "mc_bilinear_qpel", ops.mc_bilinear_qpel, false, b);
    check_qpel_table(run, "mc_bicubic_qpel", ops.mc_bicubic_qpel, true, b);
#if defined(__ARM_NEON)
    // The table holds the NEON kernels here; check the plain ones as well.
    const QpelMcFn c_bilinear[16] = {
        mc_copy_8x8,                    mc_bilinear_qpel_8x8<1, 0>, mc_bilinear_qpel_8x8<2, 0>, mc_bilinear_qpel_8x8<3, 0>,
        mc_bilinear_qpel_8x8<0, 1>,     mc_bilinear_qpel_8x8<1, 1>, mc_bilinear_qpel_8x8<2, 1>, mc_bilinear_qpel_8x8<3, 1>,
        mc_bilinear_qpel_8x8<0, 2>,     mc_bilinear_qpel_8x8<1, 2>, mc_bilinear_qpel_8x8<2, 2>, mc_bilinear_qpel_8x8<3, 2>,
        mc_bilinear_qpel_8x8<0, 3>,     mc_bilinear_qpel_8x8<1, 3>, mc_bilinear_qpel_8x8<2, 3>, mc_bilinear_qpel_8x8<3, 3>};
    const QpelMcFn c_bicubic[16] = {
        mc_copy_8x8,                   mc_bicubic_qpel_8x8<1, 0>, mc_bicubic_qpel_8x8<2, 0>, mc_bicubic_qpel_8x8<3, 0>,
        mc_bicubic_qpel_8x8<0, 1>,     mc_bicubic_qpel_8x8<1, 1>, mc_bicubic_qpel_8x8<2, 1>, mc_bicubic_qpel_8x8<3, 1>,
        mc_bicubic_qpel_8x8<0, 2>,     mc_bicubic_qpel_8x8<1, 2>, mc_bicubic_qpel_8x8<2, 2>, mc_bicubic_qpel_8x8<3, 2>,
        mc_bicubic_qpel_8x8<0, 3>,     mc_bicubic_qpel_8x8<1, 3>, mc_bicubic_qpel_8x8<2, 3>, mc_bicubic_qpel_8x8<3, 3>};
    check_qpel_table(run, "mc_bilinear_qpel_c", c_bilinear, false, b);
    check_qpel_table(run, "mc_bicubic_qpel_c", c_bicubic, true, b);
#endif
    check_halfpel(run, b);
    check_average(run, b);
    check_cubic_passes(run, b);
    if (run->bench) bench_tables(run, ops, b);
}
