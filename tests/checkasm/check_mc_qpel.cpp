// Quarter-sample prediction against its per-sample references: every slot
// of the arrays and the four-tap passes the plain slots are made of, both
// rounding modes, strides wider than the block, and the bytes around each
// block checked untouched.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "check_mc_buffers.h"
#include "checkasm.h"
#include "dsp/mc_qpel.h"
#include "reference/mc_ref.h"

namespace {

// Drives the quarter-sample functions and their references over the same random source, then
// compares the complete destinations, so a stray write fails like a wrong sample. The index of a
// table slot encodes its motion fraction, with horizontal quarter steps in the low two bits and
// vertical ones above them. The table checks derive a name and fraction from that index, while a
// separate check takes the four-tap passes and their 16-bit intermediate apart. Check loops
// alternate the rounding flag and stop at the first mismatch. Timing runs after the checks and
// refills the buffers itself.
void check_qpel_fn(CheckRun* run, const char* name, QpelMcFn fn, int dx, int dy, bool bicubic, McBuffers* b) {
    if (!check_func(run, fn, name)) return;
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
        // Slot 6, for example, is dx = 6 & 3 = 2 and dy = 6 >> 2 = 1.
        check_qpel_fn(run, name, table[i], i & 3, i >> 2, bicubic, b);
    }
}

// The 16x16 array against four 8x8 references: the quadrants' seams and
// the widest reach (columns -1..17, rows -1..17) are where a 16-wide form
// goes wrong. Slot 0 is a copy whatever the rounding control.
void check_qpel16_table(CheckRun* run, const QpelMcFn* table, McBuffers* b) {
    char name[64];
    for (int i = 0; i < 16; i++) {
        std::snprintf(name, sizeof(name), "mc_bicubic_qpel_16x16[%d]", i);
        if (!check_func(run, table[i], name)) continue;
        bool ok = true;
        for (int it = 0; it < kIterations && ok; it++) {
            // Width 16 makes the drawn strides at least 32 for the source and 16 for the
            // destination, so the rows of the 16-wide block cannot overlap.
            fill_source(run, b, 16);
            const int rnd = it & 1;
            table[i](b->dst_new, b->block(), b->src_stride, b->dst_stride, rnd);
            for (int q = 0; q < 4; q++) {
                // Quadrants run left to right, then down: q = 1 is (8, 0), q = 2 is (0, 8) and q =
                // 3 is (8, 8). The row offset is scaled by the stride of the buffer it is applied
                // to, since source and destination strides are drawn separately.
                const int ox = 8 * (q & 1), oy = 8 * (q >> 1);
                uint8_t* d = b->dst_ref + oy * b->dst_stride + ox;
                const uint8_t* src = b->block() + oy * b->src_stride + ox;
                // Slot 0 is compared with the half-sample reference at mode 0 and rounding 0,
                // while the tested function still gets the alternating flag; a slot that let
                // rounding change the copy would fail.
                if (i)
                    ref_mc_bicubic(d, b->dst_stride, src, b->src_stride, i & 3, i >> 2, rnd);
                else
                    ref_mc_halfpel(d, b->dst_stride, src, b->src_stride, 8, 0, 0);
            }
            ok = same_dst(*b);
            if (!ok) std::printf("  %s: rnd %d src_stride %d dst_stride %d differs\n", name, rnd, b->src_stride, b->dst_stride);
        }
        check_result(run, name, ok);
    }
}

// The two-plane array against the reference on each plane: both blocks
// share the strides, and each plane's surroundings must stay untouched.
void check_qpel_pair_table(CheckRun* run, const QpelMcPairFn* table, McBuffers* cb, McBuffers* cr) {
    char name[64];
    for (int i = 0; i < 16; i++) {
        std::snprintf(name, sizeof(name), "mc_bilinear_qpel_pair[%d]", i);
        if (!check_func(run, table[i], name)) continue;
        bool ok = true;
        for (int it = 0; it < kIterations && ok; it++) {
            fill_source(run, cb, 8);
            fill_source(run, cr, 8);
            // The second fill drew strides of its own, but the pair function takes one of each for
            // both planes. They must be replaced before cr->block() is called, because block()
            // computes its address from src_stride. The fill covers the whole buffer whatever the
            // stride, so the samples stay defined.
            cr->src_stride = cb->src_stride;
            cr->dst_stride = cb->dst_stride;
            const int rnd = it & 1;
            table[i](cb->dst_new, cr->dst_new, cb->block(), cr->block(), cb->src_stride, cb->dst_stride, rnd);
            for (McBuffers* b : {cb, cr})
                ref_mc_bilinear(b->dst_ref, b->dst_stride, b->block(), b->src_stride, i & 3, i >> 2, rnd);
            // Both planes are compared in full, so a write meant for one plane that lands around
            // the block of the other is caught too.
            ok = same_dst(*cb) && same_dst(*cr);
            if (!ok) std::printf("  %s: rnd %d src_stride %d dst_stride %d differs\n", name, rnd, cb->src_stride, cb->dst_stride);
        }
        check_result(run, name, ok);
    }
}

// Slot 0 of both arrays: a copy whatever the rounding control.
void check_copy(CheckRun* run, QpelMcFn copy, McBuffers* b) {
    if (check_func(run, copy, "mc_copy_8x8")) {
        bool ok = true;
        for (int it = 0; it < kIterations && ok; it++) {
            fill_source(run, b, 8);
            copy(b->dst_new, b->block(), b->src_stride, b->dst_stride, it & 1);
            ref_mc_halfpel(b->dst_ref, b->dst_stride, b->block(), b->src_stride, 8, 0, 0);
            ok = same_dst(*b);
        }
        check_result(run, "mc_copy_8x8", ok);
    }
}

// Tests the passes in three steps so that a failure points at one of them: the two
// single-direction filters that clip to bytes, the vertical pass that leaves 16-bit intermediates,
// and the horizontal pass that turns such intermediates into bytes. The last step gets random
// intermediates instead of the output of the second, so an error in one does not hide or cause an
// error in the other.
void check_cubic_passes(CheckRun* run, McBuffers* b) {
    char name[64];
    // Modes are quarter steps from 1 to 3. The full reference isolates one direction by getting 0
    // for the other: the vertical filter is matched with (0, mode), the horizontal one with (mode,
    // 0).
    for (int mode = 1; mode <= 3; mode++) {
        for (int vertical = 0; vertical < 2; vertical++) {
            std::snprintf(name, sizeof(name), "%s mode %d", vertical ? "cubic_verfilter_clip" : "cubic_horfilter_clip", mode);
            if (!check_func(run, vertical ? cubic_verfilter_clip : cubic_horfilter_clip, name)) continue;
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
            if (!check_func(run, cubic_verfilter_8to16, name)) continue;
            static const int sv[4] = {0, 5, 1, 5};
            // The shift of the first pass depends on both fractions, although the pass itself
            // filters vertically. For dx = 1 and dy = 2 it is (5 + 1) >> 1 = 3, for dx = dy = 2 it
            // is 1, and for dx = 1 and dy = 3 it is 5. The reference is given dx and dy rather
            // than this value.
            const int shift = (sv[dx] + sv[dy]) >> 1;
            bool ok = true;
            for (int it = 0; it < kIterations && ok; it++) {
                fill_source(run, b, 8);
                const int rnd = it & 1;
                int16_t got[8 * kCubicTmpStride];
                // Eleven columns are needed because a four-tap horizontal filter reads three
                // samples more than the eight it produces.
                int16_t want[8][11];
                cubic_verfilter_8to16(got, b->block(), b->src_stride, dy, shift, rnd);
                ref_cubic_intermediate(want, b->block(), b->src_stride, dx, dy, rnd);
                // The comparison runs over 8 rows of 11 values without gaps, so it relies on
                // kCubicTmpStride being 11 as well. Neither array is initialised, so the pass has
                // to write the three extra columns too.
                ok = std::memcmp(got, want, sizeof(want)) == 0;
            }
            check_result(run, name, ok);
        }
    }
    // The horizontal pass over intermediates spanning their whole reachable
    // range, including the saturating ends.
    for (int mode = 1; mode <= 3; mode++) {
        std::snprintf(name, sizeof(name), "cubic_horfilter_16to8 mode %d", mode);
        if (!check_func(run, cubic_horfilter_16to8, name)) continue;
        bool ok = true;
        for (int it = 0; it < kIterations && ok; it++) {
            // Needed here for the destinations and their stride; the filter input comes from tmp,
            // not from the source buffer.
            fill_source(run, b, 8);
            const int rnd = it & 1;
            // The draw below gives 0 to 11263 less 2048, so values run from -2048 to 9215.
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

// Argument for timing one slot. The function pointer decides whether 8x8 or 16x16 samples are
// written, so the strides in the buffers must suit the wider form when that is timed.
struct BenchArg {
    QpelMcFn fn;
    McBuffers* b;
};

void bench_slot(void* p) {
    auto* a = static_cast<BenchArg*>(p);
    a->fn(a->b->dst_new, a->b->block(), a->b->src_stride, a->b->dst_stride, 0);
}

// The references take a fraction and a filter kind instead of a table slot, so the index is split
// up before timing starts.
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
    // One fill serves both tables, so bilinear and bicubic slots are timed on the same samples and
    // strides.
    fill_source(run, b, 8);
    for (int bicubic = 0; bicubic < 2; bicubic++)
        for (int i : {0, 1, 2, 5, 10, 15}) {
            // The chosen slots are the copy, two horizontal fractions, (1, 0) and (2, 0), and the
            // diagonals (1, 1), (2, 2) and (3, 3).
            char name[64];
            std::snprintf(name, sizeof(name), "%s[%d]", bicubic ? "mc_bicubic_qpel" : "mc_bilinear_qpel", i);
            if (!check_wanted(run, name)) continue;
            BenchArg a{bicubic ? ops.mc_bicubic_qpel[i] : ops.mc_bilinear_qpel[i], b};
            RefBenchArg r{i & 3, i >> 2, bicubic != 0, b};
            double t = check_time_ns(bench_slot, &a, 20000);
            double tr = check_time_ns(bench_ref, &r, 20000);
            std::printf("  %-22s %-6s %8.1f ns (reference %8.1f ns)\n", name, run->level, t, tr);
        }
}

// Covers the area of one 16x16 call with four 8x8 calls, using the quadrant offsets of
// check_qpel16_table, so the two times are for equal work.
void bench_four_8x8(void* p) {
    auto* a = static_cast<BenchArg*>(p);
    McBuffers* b = a->b;
    for (int q = 0; q < 4; q++) {
        const int ox = 8 * (q & 1), oy = 8 * (q >> 1);
        a->fn(b->dst_new + oy * b->dst_stride + ox, b->block() + oy * b->src_stride + ox, b->src_stride, b->dst_stride, 0);
    }
}

// Holds both the pair slot and the single slot of the same index, so one argument serves both
// timed functions.
struct PairBenchArg {
    QpelMcPairFn pair;
    QpelMcFn single;
    McBuffers* cb;
    McBuffers* cr;
};

void bench_pair(void* p) {
    auto* a = static_cast<PairBenchArg*>(p);
    a->pair(a->cb->dst_new, a->cr->dst_new, a->cb->block(), a->cr->block(), a->cb->src_stride, a->cb->dst_stride, 0);
}

void bench_two_8x8(void* p) {
    auto* a = static_cast<PairBenchArg*>(p);
    // Both planes use the strides of cb, which is right only because bench_pairs makes those of cr
    // equal first; b->block() still reads the stride stored in its own buffer.
    for (McBuffers* b : {a->cb, a->cr}) a->single(b->dst_new, b->block(), a->cb->src_stride, a->cb->dst_stride, 0);
}

// Each two-plane slot beside two calls of this level's 8x8 slot.
void bench_pairs(CheckRun* run, const PixelOps& ops, McBuffers* cb, McBuffers* cr) {
    fill_source(run, cb, 8);
    fill_source(run, cr, 8);
    cr->src_stride = cb->src_stride;
    cr->dst_stride = cb->dst_stride;
    for (int i : {0, 1, 2, 5, 10, 15}) {
        char name[64];
        std::snprintf(name, sizeof(name), "mc_bilinear_qpel_pair[%d]", i);
        if (!check_wanted(run, name)) continue;
        PairBenchArg a{ops.mc_bilinear_qpel_pair[i], ops.mc_bilinear_qpel[i], cb, cr};
        const double t = check_time_ns(bench_pair, &a, 20000);
        const double t2 = check_time_ns(bench_two_8x8, &a, 20000);
        std::printf("  %-26s %-6s %8.1f ns (two 8x8 calls %8.1f ns)\n", name, run->level, t, t2);
    }
}

// Each 16x16 slot beside four calls of this level's 8x8 slot.
void bench_16x16(CheckRun* run, const PixelOps& ops, McBuffers* b) {
    // The buffers must be refilled for width 16 here: the fill for width 8 in bench_tables may
    // leave a destination stride as small as 8, and the rows of a 16-wide block would then
    // overlap.
    fill_source(run, b, 16);
    for (int i : {1, 2, 4, 5, 6, 10, 15}) {
        char name[64];
        std::snprintf(name, sizeof(name), "mc_bicubic_qpel_16x16[%d]", i);
        if (!check_wanted(run, name)) continue;
        BenchArg a{ops.mc_bicubic_qpel_16x16[i], b};
        // Same index in the 8x8 table, hence the same fraction: slot 6 is (2, 1) in both.
        BenchArg four{ops.mc_bicubic_qpel[i], b};
        const double t = check_time_ns(bench_slot, &a, 20000);
        const double t4 = check_time_ns(bench_four_8x8, &four, 20000);
        std::printf("  %-26s %-6s %8.1f ns (four 8x8 calls %8.1f ns)\n", name, run->level, t, t4);
    }
}

}  // namespace

void checkasm_check_mc_qpel(CheckRun* run) {
    // Static storage keeps these buffers, more than 11 KB each, off the stack. The second one
    // serves the other plane of the pair functions.
    static McBuffers buffers, second;
    McBuffers* b = &buffers;
    PixelOps ops{};
    mc_qpel_dsp_init(&ops);
    check_qpel_table(run, "mc_bilinear_qpel", ops.mc_bilinear_qpel, false, b);
    check_qpel_table(run, "mc_bicubic_qpel", ops.mc_bicubic_qpel, true, b);
    check_copy(run, ops.mc_bicubic_qpel[0], b);
    check_qpel16_table(run, ops.mc_bicubic_qpel_16x16, b);
    check_qpel_pair_table(run, ops.mc_bilinear_qpel_pair, b, &second);
    check_cubic_passes(run, b);
    if (run->bench) {
        bench_tables(run, ops, b);
        bench_16x16(run, ops, b);
        bench_pairs(run, ops, b, &second);
    }
}
