// The B picture loop: skipped still macroblocks from one reference are copied
// a run at a time; a run from the other reference, an averaged macroblock and
// the row end each close the pending run, which must land whole and in place.
// And every macroblock leaves its blocks marked inter, with zero DC
// predictors and quantiser, for the intra macroblocks after it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "bit_writer.h"
#include "test_context.h"
#include "vc1/vc1_b_macroblock.h"
#include "vc1/vc1_inter_picture_blocks.h"
#include "vc1/vc1_mc_predict.h"
#include "vc1_state_fixture.h"

namespace {

// Samples of the forward (ref 0) and backward (ref 1) reference at (x, y) of plane p.
uint8_t ramp(int ref, int p, int x, int y) {
    return static_cast<uint8_t>(ref ? 200 - 2 * x - 3 * y - 7 * p : 30 + 3 * x + y + 11 * p);
}

class Vc1BStillRuns : public Vc1StateTest {
protected:
    // Two reference pictures of w x 32 holding the ramps, then a started B picture.
    void open(int32_t w) {
        width = w;
        ctx = new_test_context(w, 32);
        ASSERT_NE(ctx, nullptr);
        ctx->coded_width = w;
        ctx->coded_height = 32;
        v = std::make_unique<Vc1DecoderState>();
        std::memset(v.get(), 0, sizeof(Vc1DecoderState));
        DecoderCore& s = v->s;
        s.ctx = ctx;
        s.width = w;
        s.height = 32;
        core_set_defaults(&s);
        ASSERT_EQ(core_init(&s), 0);
        for (int ref = 0; ref < 2; ref++) {
            s.pict_type = PICTURE_I;
            ASSERT_EQ(core_frame_start(&s, ctx), 0);
            DecodedFrame& f = s.current_picture_ptr->f;
            for (int p = 0; p < 3; p++) {
                const int ls = p ? s.uvlinesize : s.linesize, pw = p ? w / 2 : w, ph = p ? 16 : 32;
                for (int y = 0; y < ph; y++)
                    for (int x = 0; x < pw; x++) f.planes[p][y * ls + x] = ramp(ref, p, x, y);
            }
            // Nothing moves in the references: zero co-located vectors.
            for (int y = 0; y < 2 * s.mb_height; y++)
                std::memset(f.motion_val[1] + y * s.b8_stride, 0, s.b8_stride * sizeof(f.motion_val[1][0]));
            core_frame_end(&s);
        }
        s.pict_type = PICTURE_B;
        ASSERT_EQ(core_frame_start(&s, ctx), 0);
        DecodedFrame& f = s.current_picture_ptr->f;
        for (int dir = 0; dir < 2; dir++)
            for (int y = 0; y < 2 * s.mb_height; y++)
                std::memset(f.motion_val[dir] + y * s.b8_stride, 0, s.b8_stride * sizeof(f.motion_val[dir][0]));

        attach_intra_flags(intra);
        direct.assign(static_cast<size_t>(s.mb_stride) * s.mb_height, 0);
        v->direct_mb_plane = direct.data();
        std::memset(s.mbskip_table, 1, static_cast<size_t>(s.mb_stride) * s.mb_height);
        v->profile = VC1_PROFILE_MAIN;
        v->quarter_sample = 1;
        v->bfraction = 128;  // code 0 backward, 10 forward, 11 interpolated
        v->pquant = v->pqindex = 8;
        v->range_x = 256;
        v->range_y = 128;
        s.start_mb_y = 0;
        s.end_mb_y = s.mb_height;
    }
    int width = 0;
    std::vector<uint8_t> intra, direct;
};

TEST_F(Vc1BStillRuns, RunsLandWholeAndInPlace) {
    // One letter per macroblock and row: F forward, B backward, I interpolated.
    struct Case {
        const char* what;
        int width;
        const char* rows[2];
    } cases[] = {
        {"three columns: runs copied per macroblock", 48, {"FFB", "BIF"}},
        {"ten columns: a long run to the row end", 160, {"FFFFFFFFFF", "BBBBBBBBBB"}},
        {"ten columns: a long run, then one from the other reference", 160, {"FFFFFFFFBB", "BBBBBBBBBF"}},
        {"ten columns: an averaged macroblock between runs", 160, {"BBBBBBBBIF", "FIFFFFFFFF"}},
        {"twenty columns: two long runs from either reference", 320,
         {"FFFFFFFFFFBBBBBBBBBB", "BBBBBBBBBBBBFFFFFFFF"}},
    };
    for (const Case& c : cases) {
        TearDown();  // the previous case's state
        open(c.width);
        BitWriter bw;
        for (const char* row : c.rows)
            for (const char* m = row; *m; m++) {
                if (*m == 'B') bw.put(0, 1);
                else bw.put(*m == 'F' ? 0b10 : 0b11, 2);
            }
        bw.put(0, 16);
        feed(bw);
        vc1_prepare_motion_sources(v.get());
        ASSERT_EQ(decode_b_picture(v.get()), 0) << c.what;
        EXPECT_EQ(consumed(), bw.bits - 16) << c.what;

        const DecoderCore& s = v->s;
        const DecodedFrame& f = s.current_picture_ptr->f;
        int bad = 0;
        for (int p = 0; p < 3 && !bad; p++) {
            const int unit = p ? 8 : 16, ls = p ? s.uvlinesize : s.linesize;
            for (int y = 0; y < 2 * unit && !bad; y++)
                for (int x = 0; x < c.width / (p ? 2 : 1) && !bad; x++) {
                    const char m = c.rows[y / unit][x / unit];
                    const int fwd = ramp(0, p, x, y), bwd = ramp(1, p, x, y);
                    const int want = m == 'F' ? fwd : (m == 'B' ? bwd : (fwd + bwd + 1) >> 1);
                    const int got = f.planes[p][y * ls + x];
                    if (got != want) {
                        ADD_FAILURE() << c.what << ": plane " << p << " sample " << x << "," << y << " is " << got
                                      << ", want " << want << " (" << m << ")";
                        bad = 1;
                    }
                }
        }
    }
}

TEST_F(Vc1BStillRuns, MacroblocksLeaveInterFlagsZeroPredictorsAndQuantisers) {
    open(48);
    DecoderCore& s = v->s;
    // A previous picture's leftovers everywhere, borders included.
    std::fill(intra.begin(), intra.end(), 1);
    const size_t dc_entries = static_cast<size_t>(s.b8_stride) * (2 * s.mb_height + 1) +
                              2 * static_cast<size_t>(s.mb_stride) * (s.mb_height + 1);
    std::fill(s.dc_val_base, s.dc_val_base + dc_entries, int16_t{77});
    int8_t* q = s.current_picture_ptr->f.qscale_table;
    std::memset(q, 9, static_cast<size_t>(s.mb_stride) * s.mb_height);
    BitWriter bw;
    for (int i = 0; i < 6; i++) bw.put(i % 2 ? 0b10 : 0, i % 2 ? 2 : 1);
    bw.put(0, 16);
    feed(bw);
    vc1_prepare_motion_sources(v.get());
    ASSERT_EQ(decode_b_picture(v.get()), 0);

    // What each macroblock owns is cleared; nothing around it is touched.
    std::vector<bool> owned_intra(intra.size()), owned_dc(dc_entries);
    for (int y = 0; y < s.mb_height; y++) {
        s.mb_y = y;
        s.mb_x = 0;
        core_init_block_index(&s);
        for (int x = 0; x < s.mb_width; x++) {
            core_update_block_index(&s);
            s.mb_x = x;
            for (int n = 0; n < 6; n++) {
                owned_intra[static_cast<size_t>(vc1_intra_flag(v.get(), n) - intra.data())] = true;
                owned_dc[static_cast<size_t>(s.dc_val[0] + s.block_index[n] - s.dc_val_base)] = true;
            }
            EXPECT_EQ(q[x + y * s.mb_stride], 0) << "quantiser of " << x << "," << y;
        }
    }
    for (size_t i = 0; i < intra.size(); i++) EXPECT_EQ(intra[i], owned_intra[i] ? 0 : 1) << "intra flag " << i;
    for (size_t i = 0; i < dc_entries; i++)
        EXPECT_EQ(s.dc_val_base[i], owned_dc[i] ? 0 : 77) << "DC predictor " << i;
}

}  // namespace
