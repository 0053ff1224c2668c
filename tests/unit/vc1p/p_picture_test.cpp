// The P picture loop: skipped still macroblocks are copied a run at a time,
// and every run must land, whole and in place, by the end of its row.
#include "p_fixture.h"
#include "vc1/vc1_loops.h"

namespace {

TEST_F(Vc1PTest, SkippedStillRunsLandByTheirRowEnd) {
    struct Case {
        const char* what;
        int width;
        int four_mv_column;  // a skipped four-vector macroblock on row 1 there, -1: none
    } cases[] = {
        {"three columns: runs copied per macroblock", 48, -1},
        {"ten columns: runs copied a line at a time", 160, -1},
        {"ten columns, a four-vector macroblock ends the first run of row 1", 160, 4},
        {"ten columns, the four-vector macroblock first on row 1", 160, 0},
    };
    for (const Case& c : cases) {
        reopen(c.width, 48);
        DecoderCore& s = v->s;
        DecodedFrame& f = s.current_picture_ptr->f;
        for (int y = 0; y < 48; y++) std::memset(f.planes[0] + y * s.linesize, 0, c.width);
        for (int p = 1; p < 3; p++)
            for (int y = 0; y < 24; y++) std::memset(f.planes[p] + y * s.uvlinesize, 0, c.width / 2);
        std::memset(s.mbskip_table, 1, static_cast<size_t>(s.mb_stride) * s.mb_height);
        if (c.four_mv_column >= 0) v->mv_type_mb_plane[c.four_mv_column + s.mb_stride] = 1;
        s.start_mb_y = 0;
        s.end_mb_y = s.mb_height;
        BitWriter bw;
        bw.put(0, 16);
        feed(bw);
        ASSERT_EQ(decode_p_picture(v.get()), 0) << c.what;
        int bad = -1;
        for (int y = 0; y < 48 && bad < 0; y++)
            for (int x = 0; x < c.width && bad < 0; x++)
                if (luma(x, y) != ramp(x, y)) bad = y * c.width + x;
        EXPECT_LT(bad, 0) << c.what << ": luma sample " << bad % c.width << "," << bad / c.width;
        for (int p = 1; p < 3; p++)
            for (int y = 0; y < 24; y++)
                for (int x = 0; x < c.width / 2; x++)
                    ASSERT_EQ(f.planes[p][y * s.uvlinesize + x], ramp(x, y + 10 * p))
                        << c.what << ": chroma plane " << p << " sample " << x << "," << y;
    }
}

}  // namespace
