// A VC-1 decoder state over a small picture with a started I picture, and
// helpers that write VC-1 codes by symbol, for the block-layer tests.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "bit_writer.h"
#include "bitstream/vc1_code_tables_generated.h"
#include "vc1_code_writer.h"
#include "common/decoder_core.h"
#include "common/codec_context.h"
#include "test_context.h"
#include "vc1/vc1_state.h"
#include "vc1_state_fixture.h"

class Vc1BlockTest : public Vc1StateTest {
protected:
    void SetUp() override { open(48, 32); }
    // A 3 x 2 macroblock picture by default.
    void open(int32_t w, int32_t h) {
        ctx = new_test_context(w, h);
        ASSERT_NE(ctx, nullptr);
        v = std::make_unique<Vc1DecoderState>();
        std::memset(v.get(), 0, sizeof(Vc1DecoderState));
        v->s.ctx = ctx;
        v->s.width = w;
        v->s.height = h;
        core_set_defaults(&v->s);
        ASSERT_EQ(core_init(&v->s), 0);
        v->s.pict_type = PICTURE_I;
        ASSERT_EQ(core_frame_start(&v->s, ctx), 0);
        v->pquantizer = 1;
    }
    int8_t& qscale(int x, int y) { return v->s.current_picture_ptr->f.qscale_table[x + y * v->s.mb_stride]; }
    int16_t& dc_store(int n, int delta = 0) { return v->s.dc_val[0][v->s.block_index[n] + delta]; }
    int16_t* ac_store(int n, int delta = 0) { return v->s.ac_val[0][v->s.block_index[n] + delta]; }
};
