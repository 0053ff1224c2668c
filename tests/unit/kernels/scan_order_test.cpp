/*
 * Checks the builder that combines a storage permutation and a source scan into a permuted scan
 * plus a running maximum of the positions reached so far. Each test makes its own tables, runs the
 * setup once and compares entries with known values. The source byte indexes the permutation, so
 * exchanging the two lookups would give different entries.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "dsp/pixel_ops.h"
#include "dsp_kernels.h"

namespace {

// Transposing permutation: coefficient (row, col) is stored at (col, row).
void transpose_permutation(uint8_t* p) {
    for (int i = 0; i < 64; i++) p[i] = static_cast<uint8_t>((i % 8) * 8 + i / 8);
}

TEST(ScanOrder, PermutedEntriesAndRunningMaximum) {
    uint8_t perm[64];
    transpose_permutation(perm);
    // Start of a zigzag walk; the rest is the identity.
    uint8_t src[64];
    for (int i = 0; i < 64; i++) src[i] = static_cast<uint8_t>(i);
    const uint8_t head[8] = {0, 1, 8, 16, 9, 2, 3, 10};
    std::memcpy(src, head, sizeof head);

    ScanOrder scan;
    scan_order_setup(perm, &scan, src);
    EXPECT_EQ(scan.source, src);

    struct Case {
        int i;
        int permuted;
        int running_max;
    };
    // Entry 5 reads source 2, stored at 2 * 8 + 0 = 16. At index 32 the maximum is still 59, left
    // by 31 (7 * 8 + 3), although entry 32 itself maps to 4.
    const Case cases[] = {
        {0, 0, 0},    {1, 8, 8},    {2, 1, 8},     {3, 2, 8},     {4, 9, 9},
        {5, 16, 16},  {6, 24, 24},  {7, 17, 24},   {8, 1, 24},    {9, 9, 24},
        {32, 4, 59},  {63, 63, 63},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.i);
        EXPECT_EQ(scan.permuted[c.i], c.permuted);
        EXPECT_EQ(scan.running_max[c.i], c.running_max);
    }
}

TEST(ScanOrder, RunningMaximumNeverDecreases) {
    uint8_t identity[64], reversed[64];
    for (int i = 0; i < 64; i++) {
        identity[i] = static_cast<uint8_t>(i);
        reversed[i] = static_cast<uint8_t>(63 - i);
    }
    ScanOrder scan;
    scan_order_setup(identity, &scan, reversed);
    for (int i = 0; i < 64; i++) {
        EXPECT_EQ(scan.permuted[i], 63 - i);
        // The reversed scan reaches 63 first, so the maximum is full from the start.
        EXPECT_EQ(scan.running_max[i], 63);
    }
}

TEST(ScanOrder, StraySourceByteStaysInsideThePermutation) {
    uint8_t perm[64];
    transpose_permutation(perm);
    uint8_t src[64] = {};
    src[0] = 200;  // 200 & 63 = 8
    ScanOrder scan;
    scan_order_setup(perm, &scan, src);
    EXPECT_EQ(scan.permuted[0], perm[8]);
}

}  // namespace
