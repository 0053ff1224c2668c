#include <gtest/gtest.h>

#include <vector>

#include "vc1/vc1_mc_kernels.h"

namespace {

// Three-quarter fractions (m AND 3 = 3, also for negative m in two's
// complement) round up, others halve downward; FASTUVMC then moves odd
// results toward zero.
TEST(Vc1ChromaVector, FromLumaComponent) {
    struct Case {
        int m, fastuvmc, expect;
    } cases[] = {
        {7, 0, 4},  {-1, 0, 0}, {3, 0, 2},  {5, 0, 2},  {-5, 0, -2}, {-7, 0, -4}, {0, 0, 0},
        {6, 1, 2},  {-6, 1, -2}, {6, 0, 3}, {-6, 0, -3}, {7, 1, 4},  {2, 1, 0},   {-2, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vc1_chroma_mv_component(c.m, c.fastuvmc), c.expect) << c.m << " fastuvmc " << c.fastuvmc;
}

// None intra: mean of the two middle values (toward zero); one intra: the
// median of the others; two: their mean; three or four: no prediction.
TEST(Vc1ChromaVector, FourVectorSource) {
    struct Case {
        const char* name;
        int x[4];
        uint8_t intra[4];
        int result, expect;
    } cases[] = {
        {"all inter", {4, 8, 12, 100}, {0, 0, 0, 0}, 0, 10},
        {"all inter, negative", {-3, -5, -7, -9}, {0, 0, 0, 0}, 0, -6},
        {"all inter, odd sum toward zero", {-3, -4, 0, -10}, {0, 0, 0, 0}, 0, -3},
        {"one intra: median of three", {100, 1, -50, 7}, {1, 0, 0, 0}, 0, 1},
        {"one intra, last", {9, -2, 30, 1000}, {0, 0, 0, 1}, 0, 9},
        {"two intra: mean toward zero", {5, 0, -8, 0}, {0, 1, 0, 1}, 0, -1},
        {"three intra", {5, 6, 7, 8}, {1, 1, 0, 1}, -1, 0},
        {"four intra", {5, 6, 7, 8}, {1, 1, 1, 1}, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int16_t mv[4][2];
        for (int i = 0; i < 4; i++) {
            mv[i][0] = static_cast<int16_t>(c.x[i]);
            mv[i][1] = static_cast<int16_t>(-c.x[i]);  // the other component independently
        }
        int16_t out[2] = {77, 77};
        ASSERT_EQ(vc1_four_vector_chroma_source(mv, c.intra, out), c.result);
        if (c.result == 0) {
            EXPECT_EQ(out[0], c.expect);
            // Order statistics of the negated values are the negated ones.
            EXPECT_EQ(out[1], -c.expect);
        }
    }
}

TEST(Vc1ReferenceArea, RangeReductionAndLookup) {
    constexpr int kStride = 8;
    std::vector<uint8_t> px(kStride * 3, 0xEE);
    const uint8_t in[4] = {0, 127, 200, 255};
    const uint8_t reduced[4] = {64, 127, 164, 191};
    for (int i = 0; i < 4; i++) px[kStride + 1 + i] = in[i];
    vc1_range_reduce_area(px.data() + kStride + 1, kStride, 4, 1);
    for (int i = 0; i < 4; i++) EXPECT_EQ(px[kStride + 1 + i], reduced[i]) << i;
    uint8_t lut[256];
    for (int i = 0; i < 256; i++) lut[i] = static_cast<uint8_t>(255 - i);
    vc1_lut_area(px.data() + kStride + 1, kStride, 4, 1, lut);
    for (int i = 0; i < 4; i++) EXPECT_EQ(px[kStride + 1 + i], 255 - reduced[i]) << i;
    // Nothing outside the area.
    for (int i = 0; i < kStride * 3; i++) {
        const bool inside = i >= kStride + 1 && i < kStride + 5;
        if (!inside) {
            ASSERT_EQ(px[i], 0xEE) << i;
        }
    }
}

}  // namespace
