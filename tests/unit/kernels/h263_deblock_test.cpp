#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "dsp/pixel_ops.h"
#include "dsp_kernels.h"

namespace {

struct Case {
    const char* what;
    int quantiser;
    std::array<int, 4> in;   // p0 p1 | p2 p3 across the edge
    std::array<int, 4> out;
};

// Worked by hand from the filter's definition (strength from the quantiser).
const Case kCases[] = {
    {"strength 0 leaves samples alone", 0, {10, 20, 40, 50}, {10, 20, 40, 50}},
    {"negative quantiser acts as 0", -3, {10, 20, 40, 50}, {10, 20, 40, 50}},
    {"small step smoothed, d2 clamped", 8, {100, 100, 108, 108}, {101, 103, 105, 107}},
    {"ramp folds back above the strength", 8, {100, 100, 112, 112}, {102, 104, 108, 110}},
    {"real edge beyond twice the strength kept", 8, {100, 100, 140, 140}, {100, 100, 140, 140}},
    {"division truncates toward zero", 8, {108, 108, 100, 101}, {107, 105, 103, 102}},
    {"d1 of 1 leaves the outer samples", 8, {8, 100, 100, 0}, {8, 101, 99, 0}},
    {"p1 saturates at 0", 31, {0, 0, 0, 80}, {5, 0, 10, 75}},
    {"p1 saturates at 255", 31, {255, 255, 255, 175}, {250, 255, 245, 180}},
    {"quantiser above 31 acts as 31", 40, {0, 0, 0, 80}, {5, 0, 10, 75}},
};

TEST(H263Deblock, HorizontalEdgeFiltersEachColumn) {
    constexpr int kStride = 12;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // Rows 0..5; the edge lies between rows 2 and 3; columns 2..9 filtered.
        std::vector<uint8_t> buf(6 * kStride, 77);
        for (int x = 2; x < 10; x++)
            for (int k = 0; k < 4; k++) buf[(1 + k) * kStride + x] = static_cast<uint8_t>(c.in[k]);
        dsp().h263.deblock_horz(buf.data() + 3 * kStride + 2, kStride, c.quantiser);
        for (int y = 0; y < 6; y++) {
            for (int x = 0; x < kStride; x++) {
                const bool line = x >= 2 && x < 10 && y >= 1 && y <= 4;
                EXPECT_EQ(buf[y * kStride + x], line ? c.out[y - 1] : 77)
                    << x << "," << y;
            }
        }
    }
}

TEST(H263Deblock, VerticalEdgeFiltersEachRow) {
    constexpr int kStride = 8;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // 10 rows; rows 1..8 filtered across the edge between columns 3 and 4.
        std::vector<uint8_t> buf(10 * kStride, 77);
        for (int y = 1; y < 9; y++)
            for (int k = 0; k < 4; k++) buf[y * kStride + 2 + k] = static_cast<uint8_t>(c.in[k]);
        dsp().h263.deblock_vert(buf.data() + kStride + 4, kStride, c.quantiser);
        for (int y = 0; y < 10; y++) {
            for (int x = 0; x < kStride; x++) {
                const bool line = y >= 1 && y < 9 && x >= 2 && x <= 5;
                EXPECT_EQ(buf[y * kStride + x], line ? c.out[x - 2] : 77) << x << "," << y;
            }
        }
    }
}

// The strength of every quantiser, probed on a line whose d is chosen
// exactly (p0 = p3, p2 - p1 = 2d): d = 2 * strength - 1 still moves p1 and p2
// by one, d = 2 * strength leaves them; with strength 0 even d = 1 does.
TEST(H263Deblock, StrengthFollowsTheQuantiserTable) {
    const int strength[32] = {0, 1, 1, 2, 2, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7, 7,
                              7, 8, 8, 8, 9, 9, 9, 10, 10, 10, 11, 11, 11, 12, 12, 12};
    auto p1_moves = [](int d, int q) {
        uint8_t col[4] = {100, 100, static_cast<uint8_t>(100 + 2 * d), 100};
        uint8_t buf[4 * 8];
        for (int y = 0; y < 4; y++)
            for (int x = 0; x < 8; x++) buf[y * 8 + x] = col[y];
        dsp().h263.deblock_horz(buf + 2 * 8, 8, q);
        return buf[8] - 100;
    };
    for (int q = 0; q < 32; q++) {
        SCOPED_TRACE(q);
        const int s = strength[q];
        if (s == 0) {
            EXPECT_EQ(p1_moves(1, q), 0);
            continue;
        }
        EXPECT_EQ(p1_moves(2 * s - 1, q), 1);
        EXPECT_EQ(p1_moves(2 * s, q), 0);
    }
}

}  // namespace
