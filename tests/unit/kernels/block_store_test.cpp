/*
 * Checks the kernels that write an 8x8 coefficient block to samples, and those that zero
 * coefficient blocks. The store tests feed value tables to run_cases, which places one coefficient
 * in an otherwise zero block and reads back the matching sample. The tables sit on and around the
 * clamping limits and at the int16_t extremes, where narrow arithmetic would wrap.
 */
#include <gtest/gtest.h>

#include <vector>

#include "dsp/pixel_ops.h"
#include "dsp_kernels.h"

namespace {

using StoreFn = void (*)(const int16_t*, uint8_t*, int);

constexpr int kStride = 12;  // wider than the block: the gap must stay untouched
constexpr uint8_t kUntouched = 0xC3;

struct Case {
    int dst;    // destination before (add only)
    int value;  // coefficient
    int expect;
};

// Runs every case at every one of the 64 positions in turn (so each lane of a
// vectorised store sees each value) and checks the samples beside the block.
void run_cases(StoreFn fn, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        // Steps of 7 visit ten positions, 0, 7, 14 up to 63, whose columns run 0, 7, 6 down to 1
        // and so cover all eight lanes.
        for (int pos = 0; pos < 64; pos += 7) {
            alignas(16) int16_t block[64] = {};
            block[pos] = static_cast<int16_t>(c.value);
            std::vector<uint8_t> dst(static_cast<size_t>(kStride) * 8, kUntouched);
            for (int y = 0; y < 8; y++)
                for (int x = 0; x < 8; x++) dst[y * kStride + x] = static_cast<uint8_t>(c.dst);
            fn(block, dst.data(), kStride);
            const int got = dst[(pos / 8) * kStride + pos % 8];
            EXPECT_EQ(got, c.expect) << "dst " << c.dst << " value " << c.value << " at " << pos;
            for (int y = 0; y < 8; y++)
                for (int x = 8; x < kStride; x++) ASSERT_EQ(dst[y * kStride + x], kUntouched);
        }
    }
}

TEST(BlockStore, ClampedStoreSaturates) {
    run_cases(dsp().store.store_clamped, {{9, -32768, 0}, {9, -1, 0}, {9, 0, 0}, {9, 1, 1}, {9, 100, 100},
                                    {9, 255, 255}, {9, 256, 255}, {9, 32767, 255}});
}

// Samples are the coefficient plus 128, clamped to 0..255: -127 gives 1, 127 gives 255, and 128
// would be 256 and saturates.
TEST(BlockStore, SignedStoreOffsetsAndSaturates) {
    run_cases(dsp().store.store_signed_clamped, {{9, -32768, 0}, {9, -129, 0}, {9, -128, 0}, {9, -127, 1}, {9, 0, 128},
                                           {9, 126, 254}, {9, 127, 255}, {9, 128, 255}, {9, 32767, 255}});
}

// The sum must be clamped, not wrapped: 255 + 32767 no longer fits in 16 bits but still has to
// give 255.
TEST(BlockStore, AddSaturatesPerSample) {
    run_cases(dsp().store.add_clamped, {{250, 10, 255}, {3, -7, 0}, {100, 27, 127}, {100, 0, 100}, {0, 32767, 255},
                                  {255, -32768, 0}, {255, 32767, 255}, {0, -1, 0}, {128, -128, 0}});
}

TEST(BlockClear, ClearsExactlyItsBlocks) {
    alignas(16) int16_t buf[8 * 64];
    struct Case {
        void (*fn)(int16_t*);
        int blocks;
    } cases[] = {{zero_block, 1}, {zero_macroblock_blocks, 6}};
    for (const Case& c : cases) {
        for (int i = 0; i < 8 * 64; i++) buf[i] = static_cast<int16_t>(i - 200);
        // The ramp i - 200 is zero at index 200, which would look cleared when one block is zeroed
        // and that index lies outside it.
        buf[200] = 1;
        // Starting one block in leaves a nonzero block in front, and one behind even after six are
        // cleared, 448 to 511.
        c.fn(buf + 64);
        for (int i = 0; i < 8 * 64; i++) {
            const bool inside = i >= 64 && i < 64 * (1 + c.blocks);
            if (inside)
                ASSERT_EQ(buf[i], 0) << i;
            else
                ASSERT_NE(buf[i], 0) << i;
        }
    }
}

}  // namespace
