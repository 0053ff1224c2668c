// A VC-1 decoder state over a small Main-profile picture with a decoded
// reference (a sample ramp) and a started P picture, and code writers, for
// the P macroblock tests.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "bit_writer.h"
#include "bitstream/vc1_code_tables_generated.h"
#include "common/decoder_core.h"
#include "common/codec_context.h"
#include "test_context.h"
#include "vc1_code_writer.h"
#include "vc1/vc1_bitplane.h"
#include "vc1/vc1_inter_block.h"
#include "vc1/vc1_inter_picture_blocks.h"
#include "vc1/vc1_mc_predict.h"
#include "vc1/vc1_mv_prediction.h"
#include "vc1/vc1_p_macroblock.h"
#include "vc1/vc1_picture_header.h"
#include "vc1/vc1_sequence.h"
#include "vc1/vc1_state.h"
#include "vc1_state_fixture.h"

// MVDATA index k (1..72) of table 0; the lookup symbol is k - 1.
inline void put_mv_index(BitWriter& w, int index) { put_symbol(w, VC1_CODE_MVDIFF_0, index - 1); }

// One coefficient event of the high-motion inter set: last, run 0, level 1, positive.
inline void put_last_event(BitWriter& w) {
    put_symbol(w, VC1_CODE_AC_HIGH_MOTION_INTER, vc1_ac_coding_sets[1].first_last_index);
    w.put(0, 1);
}

// Reference sample of the ramp at (x, y), inside the picture.
inline uint8_t ramp(int x, int y) { return static_cast<uint8_t>(40 + 3 * x + 2 * y); }

class Vc1PTest : public Vc1StateTest {
public:
    void SetUp() override { open(48, 48); }
    void open(int32_t w, int32_t h) {
        ctx = new_test_context(w, h);
        ASSERT_NE(ctx, nullptr);
        ctx->coded_width = w;
        ctx->coded_height = h;
        v = std::make_unique<Vc1DecoderState>();
        std::memset(v.get(), 0, sizeof(Vc1DecoderState));
        DecoderCore& s = v->s;
        s.ctx = ctx;
        s.width = w;
        s.height = h;
        core_set_defaults(&s);
        ASSERT_EQ(core_init(&s), 0);
        s.pict_type = PICTURE_I;
        ASSERT_EQ(core_frame_start(&s, ctx), 0);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) s.current_picture_ptr->f.planes[0][y * s.linesize + x] = ramp(x, y);
        for (int c = 1; c < 3; c++)
            for (int y = 0; y < h / 2; y++)
                for (int x = 0; x < w / 2; x++)
                    s.current_picture_ptr->f.planes[c][y * s.uvlinesize + x] = ramp(x, y + 10 * c);
        core_frame_end(&s);
        s.pict_type = PICTURE_P;
        ASSERT_EQ(core_frame_start(&s, ctx), 0);
        ASSERT_NE(s.last_picture_ptr, nullptr);

        attach_intra_flags(intra);
        patterns.assign(2 * static_cast<size_t>(s.mb_stride), 0);
        v->cbp_base = patterns.data();
        v->cbp = patterns.data() + s.mb_stride;
        planes.assign(static_cast<size_t>(s.mb_stride) * s.mb_height, 0);
        v->mv_type_mb_plane = planes.data();

        v->profile = VC1_PROFILE_MAIN;
        v->zz_8x4 = kVc1Simple8x4Scan;
        v->zz_4x8 = kVc1Simple4x8Scan;
        v->res_rtm_flag = 1;
        v->pquant = 8;
        v->pqindex = 8;
        v->pquantizer = 1;
        v->tt_index = 1;
        v->ttmbf = 1;
        v->ttfrm = 0;
        v->quarter_sample = 1;
        v->bicubic = 1;
        v->mv_mode = VC1_MV_1MV;
        set_mv_range(0);
        v->coding_set_intra = 0;
        v->coding_set_inter = 1;
    }
    // A fresh state over a picture of another size.
    void reopen(int32_t w, int32_t h) {
        TearDown();
        open(w, h);
    }
    // What the picture loop does at the start of the current macroblock's
    // row (its DC entries, intra flags and quantisers cleared), back at the
    // macroblock.
    void start_row() {
        DecoderCore& s = v->s;
        const int x = s.mb_x;
        s.mb_x = 0;
        core_init_block_index(&s);
        vc1_clear_row_marks(v.get());
        at(x, s.mb_y);
    }
    // One macroblock, its still copy included (what the end of its row does).
    void decode_macroblock() {
        decode_p_macroblock(v.get());
        vc1_copy_still_run(v.get());
    }
    // The bits, and the prediction sources from the fields the case set, as
    // the picture loop prepares them before its first macroblock.
    void feed(const BitWriter& w) {
        Vc1StateTest::feed(w);
        vc1_prepare_motion_sources(v.get());
    }
    void set_mv_range(int32_t r) {
        v->mvrange = r;
        v->k_x = r + 9 + r / 2;
        v->k_y = r + 8;
        v->range_x = 1 << (v->k_x - 1);
        v->range_y = 1 << (v->k_y - 1);
    }
    int16_t* field(int list, int delta = 0) {
        return v->s.current_picture_ptr->f.motion_val[list][v->s.block_index[0] + delta];
    }
    uint8_t luma(int x, int y) const { return v->s.current_picture_ptr->f.planes[0][y * v->s.linesize + x]; }
    uint8_t& luma_at(int x, int y) { return v->s.current_picture_ptr->f.planes[0][y * v->s.linesize + x]; }
    int mb_pos() const { return v->s.mb_x + v->s.mb_y * v->s.mb_stride; }

    std::vector<uint8_t> intra, planes;
    std::vector<uint32_t> patterns;
};
