// Half-sample prediction and the bidirectional average against their
// per-sample references, both rounding modes, strides wider than the block,
// and the bytes around each block checked untouched.
#include <cstdio>
#include <initializer_list>

#include "check_mc_buffers.h"
#include "checkasm.h"
#include "dsp/mc_halfpel.h"
#include "reference/mc_ref.h"

namespace {

// Runs the half-sample predictors and the averaging functions beside their references on the same
// random input and compares the whole destination buffers. fill_source starts both destinations
// with identical bytes, so a write outside the block shows up as a difference just like a wrong
// sample. Where a rounding flag exists it follows the parity of the iteration, and a loop ends at
// its first mismatch. The two bench functions get their arguments through BenchArg and reuse the
// source and strides that the preceding check loop left in the buffers.
struct BenchArg {
    const McHalfpelDSPContext* c;
    McBuffers* b;
    int mode;
};

void bench_put_16x16(void* p) {
    auto* a = static_cast<BenchArg*>(p);
    a->c->put_16x16(a->b->dst_new, a->b->block(), a->b->src_stride, a->b->dst_stride, a->mode, 0);
}

void bench_ref_16x16(void* p) {
    auto* a = static_cast<BenchArg*>(p);
    ref_mc_halfpel(a->b->dst_ref, a->b->dst_stride, a->b->block(), a->b->src_stride, 16, a->mode, 0);
}

void check_halfpel(CheckRun* run, const McHalfpelDSPContext& c, McBuffers* b) {
    char name[64];
    for (int mode = 0; mode < 4; mode++) {
        std::snprintf(name, sizeof(name), "mc_put_halfpel_16x16 mode %d", mode);
        if (!check_func(run, c.put_16x16, name)) continue;
        bool ok = true;
        for (int it = 0; it < kIterations && ok; it++) {
            fill_source(run, b, 16);
            const int rnd = it & 1;
            c.put_16x16(b->dst_new, b->block(), b->src_stride, b->dst_stride, mode, rnd);
            ref_mc_halfpel(b->dst_ref, b->dst_stride, b->block(), b->src_stride, 16, mode, rnd);
            ok = same_dst(*b);
        }
        check_result(run, name, ok);
        if (run->bench) {
            BenchArg a{&c, b, mode};
            const double t = check_time_ns(bench_put_16x16, &a, 20000);
            std::printf("  %-28s %8.1f ns  (reference %8.1f ns)\n", name, t, check_time_ns(bench_ref_16x16, &a, 20000));
        }
    }
    if (check_func(run, c.put_8x8, "mc_put_halfpel_8x8")) {
        bool ok = true;
        // The mode is drawn here rather than looped over, so four times the iterations keep about
        // 64 runs for each of the four modes.
        for (int it = 0; it < kIterations * 4 && ok; it++) {
            fill_source(run, b, 8);
            const int rnd = it & 1;
            // Whole signed vectors: only their low bits select the mode.
            const int mx = static_cast<int>(check_rand(run) % 64) - 32;
            const int my = static_cast<int>(check_rand(run) % 64) - 32;
            // This slot takes the source before the destination, the reverse of put_16x16, and a
            // whole vector in place of a mode.
            c.put_8x8(b->block(), b->src_stride, b->dst_new, b->dst_stride, mx, my, rnd);
            // Bit 0 of the mode is the horizontal half step and bit 1 the vertical one: mx = -3
            // and my = 6 give 1 + 2 * 0 = mode 1.
            ref_mc_halfpel(b->dst_ref, b->dst_stride, b->block(), b->src_stride, 8, (mx & 1) + 2 * (my & 1), rnd);
            ok = same_dst(*b);
        }
        check_result(run, "mc_put_halfpel_8x8", ok);
    }
}

void check_average(CheckRun* run, const McHalfpelDSPContext& c, McBuffers* b) {
    for (int size : {16, 8}) {
        const char* name = size == 16 ? "mc_average_16x16" : "mc_average_8x8";
        if (!check_func(run, size == 16 ? c.average_16x16 : c.average_8x8, name)) continue;
        bool ok = true;
        for (int it = 0; it < kIterations && ok; it++) {
            // The average reads the destination as one of its two inputs, so both copies must
            // start out equal for the results as well as for the surrounding bytes.
            fill_source(run, b, size);
            if (size == 16)
                c.average_16x16(b->dst_new, b->tmp, b->dst_stride);
            else
                c.average_8x8(b->dst_new, b->tmp, b->dst_stride);
            ref_mc_average(b->dst_ref, b->dst_stride, b->tmp, size);
            ok = same_dst(*b);
        }
        check_result(run, name, ok);
    }
}

}  // namespace

void checkasm_check_mc_halfpel(CheckRun* run) {
    static McBuffers buffers;
    McHalfpelDSPContext c;
    mc_halfpel_dsp_init(&c);
    check_halfpel(run, c, &buffers);
    check_average(run, c, &buffers);
}
