// Block stores against their references: random strides, coefficients in
// the dequantised range, any 16-bit value, and near the saturation points;
// and the coefficient clearing.
#include <cstring>
#include <vector>

#include "checkasm.h"
#include "dsp/block_store.h"
#include "reference/reference.h"

namespace {

// Runs library block stores and reference versions on identical input and compares the output
// bytes, and checks that clearing zeroes exactly the coefficients it should.
// checkasm_check_block_store takes the functions from the DSP context, skips those check_func
// turns down, and reports a verdict for the rest. In bench mode it also times each store and its
// reference on the same coefficients.
int rand_range(CheckRun* run, int lo, int hi) {  // inclusive
    return lo + static_cast<int>(check_rand(run) % static_cast<uint32_t>(hi - lo + 1));
}

void fill_random(CheckRun* run, std::vector<uint8_t>& v) {
    for (auto& b : v) b = static_cast<uint8_t>(check_rand(run));
}

using StoreFn = void (*)(const int16_t*, uint8_t*, int);

bool check_store(CheckRun* run, StoreFn lib, StoreFn ref) {
    for (int it = 0; it < 4000; it++) {
        alignas(16) int16_t blk[64];
        for (auto& c : blk) {
            // Cycles through three ranges: values on both sides of the 8-bit limits, the full
            // 16-bit range, and -130..130, which just passes -128 and 127.
            switch (it % 3) {
                case 0: c = static_cast<int16_t>(rand_range(run, -300, 300)); break;
                case 1: c = static_cast<int16_t>(check_rand(run)); break;
                default: c = static_cast<int16_t>(rand_range(run, -130, 130)); break;
            }
        }
        const int stride = rand_range(run, 8, 40);
        std::vector<uint8_t> a(static_cast<size_t>(8) * stride), b;
        fill_random(run, a);
        // Both buffers start with the same random bytes, so add has equal pixels to add to. The
        // whole buffer is compared, so at strides above 8 a write between the rows shows up as
        // well.
        b = a;
        lib(blk, a.data(), stride);
        ref(blk, b.data(), stride);
        if (a != b) return false;
    }
    return true;
}

// At every 2-byte offset: the coefficient blocks of callers are int16_t arrays.
bool check_clear(block_clear_fn fn) {
    alignas(16) int16_t buf[3 * 64];
    for (int at = 0; at < 8; at++) {
        // Filled with 1..192, so a zero can only come from the clear. With at = 3, exactly 67..130
        // must be zero; the coefficients on both sides catch a clear that starts early or runs
        // long.
        for (int i = 0; i < 3 * 64; i++) buf[i] = static_cast<int16_t>(i + 1);
        fn(buf + 64 + at);
        for (int i = 0; i < 3 * 64; i++)
            if ((buf[i] == 0) != (i >= 64 + at && i < 128 + at)) return false;
    }
    return true;
}

bool check_zero() {
    alignas(16) int16_t buf[8 * 64];
    for (int i = 0; i < 8 * 64; i++) buf[i] = static_cast<int16_t>(i + 1);
    zero_block(buf + 64);
    for (int i = 0; i < 8 * 64; i++)
        if ((buf[i] == 0) != (i >= 64 && i < 128)) return false;
    // Refilled because zero_block left 64..127 at zero, which would hide a first block that the
    // next call missed.
    for (int i = 0; i < 8 * 64; i++) buf[i] = static_cast<int16_t>(i + 1);
    zero_macroblock_blocks(buf + 64);
    for (int i = 0; i < 8 * 64; i++)
        if ((buf[i] == 0) != (i >= 64 && i < 7 * 64)) return false;
    return true;
}

struct StoreBench {
    StoreFn fn;
    int16_t blk[64];
    uint8_t dst[8 * 32];
};

void store_bench_call(void* p) {
    auto* a = static_cast<StoreBench*>(p);
    // The stride of 32 goes with the size of dst, eight rows of 32 bytes.
    a->fn(a->blk, a->dst, 32);
}

}  // namespace

void checkasm_check_block_store(CheckRun* run) {
    BlockStoreDSPContext c;
    block_store_dsp_init(&c);
    const struct {
        const char* name;
        StoreFn fn, ref;
    } stores[] = {
        {"store_block_clamped", c.store_clamped, ref_store_block_clamped},
        {"store_signed_block_clamped", c.store_signed_clamped, ref_store_signed_block_clamped},
        {"add_block_clamped", c.add_clamped, ref_add_block_clamped},
    };
    for (auto& s : stores) {
        if (!check_func(run, s.fn, s.name)) continue;
        check_result(run, s.name, check_store(run, s.fn, s.ref));
        if (run->bench) {
            StoreBench a{};
            for (auto& v : a.blk) v = static_cast<int16_t>(rand_range(run, -300, 300));
            a.fn = s.fn;
            const double t_new = check_time_ns(store_bench_call, &a, 500000);
            a.fn = s.ref;
            const double t_ref = check_time_ns(store_bench_call, &a, 500000);
            std::printf("  %-28s %8.1f ns  (reference %8.1f ns)\n", s.name, t_new, t_ref);
        }
    }
    // check_zero also covers zero_macroblock_blocks, so a failure there is reported under
    // zero_block.
    if (check_func(run, zero_block, "zero_block")) check_result(run, "zero_block", check_zero());
    if (check_func(run, c.clear, "clear_block")) check_result(run, "clear_block", check_clear(c.clear));
}
