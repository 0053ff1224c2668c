// A skipped picture is the forward reference sample for sample, and it
// leaves zero co-located vectors for the B pictures that follow it.
#include <gtest/gtest.h>

#include "../vc1block/block_fixture.h"
#include "vc1/vc1_loops.h"

namespace {

class Vc1SkippedPicture : public Vc1BlockTest {};

TEST_F(Vc1SkippedPicture, CopiesTheReferenceAndClearsTheCoLocatedVectors) {
    DecoderCore& s = v->s;
    DecodedFrame& ref = s.current_picture_ptr->f;
    for (int32_t y = 0; y < 32; y++)
        for (int32_t x = 0; x < 48; x++) ref.planes[0][y * s.linesize + x] = static_cast<uint8_t>(x * 5 + y);
    core_frame_end(&s);
    s.pict_type = PICTURE_P;
    ASSERT_EQ(core_frame_start(&s, ctx), 0);
    DecodedFrame& cur = s.current_picture_ptr->f;
    ASSERT_NE(&cur, &ref);
    // What the slot's earlier picture may have left.
    const int32_t positions = 2 * s.b8_stride * s.mb_height;
    for (int32_t i = 0; i < positions; i++) cur.motion_val[1][i][0] = cur.motion_val[1][i][1] = 77;
    s.start_mb_y = 0;
    s.end_mb_y = s.mb_height;
    copy_skipped_picture(v.get());
    for (int32_t i = 0; i < positions; i++) {
        EXPECT_EQ(cur.motion_val[1][i][0], 0) << "position " << i;
        EXPECT_EQ(cur.motion_val[1][i][1], 0) << "position " << i;
    }
    for (int32_t y = 0; y < 32; y += 3)
        for (int32_t x = 0; x < 48; x += 5)
            EXPECT_EQ(cur.planes[0][y * s.linesize + x], ref.planes[0][y * s.linesize + x]) << x << "," << y;
    EXPECT_EQ(s.pict_type, PICTURE_P);
}

}  // namespace
