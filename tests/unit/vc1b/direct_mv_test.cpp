// B vector types, direct-vector scaling and clamps, B pullback and the
// forward/backward prediction of B macroblocks.
#include <gtest/gtest.h>

#include "../vc1block/block_fixture.h"
#include "vc1/vc1_direct_mv.h"

namespace {

TEST(Vc1BVectorType, CodeAndFractionChooseTheDirection) {
    struct Case {
        int32_t code, bfraction, type;
    } cases[] = {
        {0, 128, VC1_BMV_BACKWARD},     {0, 127, VC1_BMV_FORWARD},      {1, 128, VC1_BMV_FORWARD},
        {1, 127, VC1_BMV_BACKWARD},     {2, 64, VC1_BMV_INTERPOLATED},  {2, 192, VC1_BMV_INTERPOLATED},
        {0, 43, VC1_BMV_FORWARD},       {1, 224, VC1_BMV_FORWARD},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vc1_b_mv_type(c.code, c.bfraction), c.type) << c.code << " " << c.bfraction;
}

TEST(Vc1DirectVector, ScalesTheCoLocatedComponent) {
    struct Case {
        int32_t c, f, quarter, expect;
    } cases[] = {
        {5, 128, 0, 2},      // ((640 + 255) >> 9) x 2: even in half-sample pictures
        {5, 128, 1, 3},      // (640 + 128) >> 8
        {5, -128, 1, -2},    // backward: (-640 + 128) >> 8
        {5, -128, 0, -2},    // (-640 + 255) >> 9 = -1, doubled
        {-7, 85, 1, -2},     // rounds toward minus infinity
        {0, 192, 1, 0},
        {1000, 255, 1, 996},
        {-3, -171, 0, 2},    // (513 + 255) >> 9 = 1, doubled
    };
    for (const Case& c : cases)
        EXPECT_EQ(vc1_scale_direct_component(c.c, c.f, c.quarter), c.expect) << c.c << " " << c.f << " " << c.quarter;
}

TEST(Vc1DirectVector, ClampKeepsTheBlockNearThePicture) {
    struct Case {
        int32_t m, pos, count, expect;
    } cases[] = {
        {-100, 0, 4, -60}, {-60, 0, 4, -60}, {300, 0, 4, 252}, {252, 0, 4, 252},
        {100, 3, 4, 60},   {-300, 3, 4, -252}, {0, 3, 4, 0},    {61, 3, 4, 60},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vc1_clamp_direct_component(c.m, c.pos, c.count), c.expect) << c.m << " at " << c.pos;
}

TEST(Vc1BPullback, UnitsDependOnTheProfile) {
    struct Case {
        int32_t px, py, column, row, advanced, ex, ey;
    } cases[] = {
        {-100, 0, 0, 0, 0, -28, 0},  // Simple/Main: 32 per macroblock, low -28
        {-100, 0, 0, 0, 1, -60, 0},  // Advanced: 64 per macroblock, low -60
        {100, 0, 2, 0, 0, 28, 0},    // X = 92, qx = 64
        {100, 0, 2, 0, 1, 60, 0},    // X = 188, qx = 128
        {0, 100, 0, 1, 0, 0, 28},    // rows = 2: Y = 60, qy = 32
        {0, -200, 0, 1, 1, 0, -124},
        {10, -10, 1, 1, 1, 10, -10},
    };
    for (const Case& c : cases) {
        int32_t px = c.px, py = c.py;
        vc1_b_pullback(&px, &py, c.column, c.row, 3, 2, c.advanced);
        EXPECT_EQ(px, c.ex) << c.px << " " << c.advanced;
        EXPECT_EQ(py, c.ey) << c.py << " " << c.advanced;
    }
}

TEST(Vc1BPullback, WrapKeepsTheRange) {
    EXPECT_EQ(vc1_wrap_mv(250, 10, 256), -252);
    EXPECT_EQ(vc1_wrap_mv(-256, -1, 256), 255);
    EXPECT_EQ(vc1_wrap_mv(3, 4, 256), 7);
}

// A B picture of 3 x 2 macroblocks after an I picture, which is its next
// reference; the co-located vectors are written into that picture.
class Vc1BVectors : public Vc1BlockTest {
protected:
    void SetUp() override {
        Vc1BlockTest::SetUp();
        next = v->s.current_picture_ptr;
        v->s.pict_type = PICTURE_B;
        ASSERT_EQ(core_frame_start(&v->s, ctx), 0);
        ASSERT_EQ(v->s.next_picture_ptr, next);
        v->profile = VC1_PROFILE_ADVANCED;
        v->quarter_sample = 1;
        v->bfraction = 128;
        v->range_x = 256;
        v->range_y = 128;
        v->s.mb_intra = 0;
    }
    int16_t* colocated(int x, int y) { return next->f.motion_val[1][2 * x + 2 * y * v->s.b8_stride]; }
    int16_t* field(int dir, int x, int y) {
        return v->s.current_picture_ptr->f.motion_val[dir][2 * x + 2 * y * v->s.b8_stride];
    }
    void predict(int32_t fx, int32_t fy, int32_t bx, int32_t by, int32_t direct, int32_t type) {
        int32_t dx[2] = {fx, bx}, dy[2] = {fy, by};
        predict_b_vectors(v.get(), dx, dy, direct, type);
    }
    void expect_mv(int dir, int x, int y) {
        EXPECT_EQ(v->s.mv[dir][0][0], x) << "dir " << dir;
        EXPECT_EQ(v->s.mv[dir][0][1], y) << "dir " << dir;
        EXPECT_EQ(field(dir, v->s.mb_x, v->s.mb_y)[0], x) << "field of dir " << dir;
        EXPECT_EQ(field(dir, v->s.mb_x, v->s.mb_y)[1], y) << "field of dir " << dir;
    }
    PictureSlot* next = nullptr;
};

TEST_F(Vc1BVectors, DirectVectorsComeFromTheCoLocatedVector) {
    at(1, 1);
    colocated(1, 1)[0] = 10;
    colocated(1, 1)[1] = -6;
    predict(0, 0, 0, 0, 1, VC1_BMV_FORWARD);
    expect_mv(0, 5, -3);   // (1280 + 128) >> 8, (-768 + 128) >> 8
    expect_mv(1, -5, 3);   // f - 256 = -128
}

TEST_F(Vc1BVectors, DirectVectorsAreClampedPerMacroblock) {
    at(0, 0);
    colocated(0, 0)[0] = -200;
    colocated(0, 0)[1] = 2000;
    predict(0, 0, 0, 0, 1, VC1_BMV_FORWARD);
    expect_mv(0, -60, 124);  // y: 64 x 2 - 4
    expect_mv(1, 100, -60);  // 100 stays inside 188; -1000 is clamped
}

TEST_F(Vc1BVectors, ForwardPredictionInTheFirstRowTakesTheLeftVector) {
    at(1, 0);
    int16_t* left = field(0, 0, 0);
    left[0] = 8;
    left[1] = 4;
    colocated(1, 0)[0] = 4;
    predict(2, 0, 7, 7, 0, VC1_BMV_FORWARD);
    expect_mv(0, 10, 4);
    expect_mv(1, -2, 0);  // backward not predicted: the direct one is stored
}

TEST_F(Vc1BVectors, LeftCandidateOfColumnZeroIsZero) {
    at(0, 1);
    int16_t* left = v->s.current_picture_ptr->f.motion_val[1][v->s.block_index[0] - 2];
    left[0] = 40;
    left[1] = 40;
    field(1, 0, 0)[0] = 0;  // above
    field(1, 1, 0)[0] = 0;  // above right
    predict(0, 0, 3, 1, 0, VC1_BMV_BACKWARD);
    expect_mv(1, 3, 1);
    EXPECT_EQ(left[0], 0);
    EXPECT_EQ(left[1], 0);
}

TEST_F(Vc1BVectors, MedianOfLeftAboveAndAboveRight) {
    at(1, 1);
    field(0, 1, 0)[0] = 12;  // U
    field(0, 1, 0)[1] = -4;
    field(0, 2, 0)[0] = 20;  // D
    field(0, 2, 0)[1] = 8;
    field(0, 0, 1)[0] = -8;  // L
    field(0, 0, 1)[1] = 2;
    predict(1, 1, 0, 0, 0, VC1_BMV_INTERPOLATED);
    expect_mv(0, 13, 3);
    // In the last column the upper-right candidate is the upper-left one.
    at(2, 1);
    field(0, 1, 0)[0] = 30;
    field(0, 2, 0)[0] = 0;   // U
    field(0, 1, 1)[0] = 16;  // L (the macroblock just predicted is overwritten)
    field(0, 1, 1)[1] = 0;
    field(0, 2, 0)[1] = 0;
    field(0, 1, 0)[1] = 0;
    predict(0, 0, 0, 0, 0, VC1_BMV_FORWARD);
    expect_mv(0, 16, 0);
}

TEST_F(Vc1BVectors, HalfSampleDifferentialsAreDoubled) {
    v->quarter_sample = 0;
    at(1, 0);
    field(0, 0, 0)[0] = 0;
    field(0, 0, 0)[1] = 0;
    predict(3, -2, 0, 0, 0, VC1_BMV_FORWARD);
    expect_mv(0, 6, -4);
}

TEST_F(Vc1BVectors, IntraClearsBothFields) {
    at(1, 1);
    field(0, 1, 1)[0] = 9;
    field(1, 1, 1)[1] = 9;
    colocated(1, 1)[0] = 50;
    v->s.mb_intra = 1;
    predict(4, 4, 4, 4, 0, VC1_BMV_INTERPOLATED);
    EXPECT_EQ(field(0, 1, 1)[0], 0);
    EXPECT_EQ(field(1, 1, 1)[1], 0);
}

}  // namespace
