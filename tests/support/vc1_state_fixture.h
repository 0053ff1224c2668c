// Base of the fixtures that drive VC-1 macroblock code on a bare decoder
// state: teardown, placing the block indices on a macroblock, and feeding
// hand-written bits.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "bit_writer.h"
#include "common/decoder_core.h"
#include "common/codec_context.h"
#include "vc1/vc1_state.h"

class Vc1StateTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (ctx) {
            core_teardown(&v->s);
            codec_context_free(ctx);
        }
    }
    // Positions the block indices and destinations on macroblock (x, y) as
    // the loops do.
    void at(int x, int y) {
        DecoderCore& s = v->s;
        s.mb_x = 0;
        s.mb_y = y;
        core_init_block_index(&s);
        for (int i = 0; i <= x; i++) core_update_block_index(&s);
        s.mb_x = x;
        s.first_slice_line = y == 0;
    }
    // No slack after the written bytes: a read past them shows under the
    // sanitizers.
    void feed(const BitWriter& w) {
        data = w.bytes;
        bitreader_init(&v->s.gb, data.data(), w.bits);
    }
    int consumed() const { return bitreader_bits_read(&v->s.gb); }
    // Per-block intra flags (luma, then both chroma planes, each with a row
    // and a column before it) in storage the test owns, all inter.
    void attach_intra_flags(std::vector<uint8_t>& intra) {
        const DecoderCore& s = v->s;
        const size_t luma_blocks = static_cast<size_t>(s.b8_stride) * (2 * s.mb_height + 1);
        const size_t chroma_blocks = static_cast<size_t>(s.mb_stride) * (s.mb_height + 1);
        intra.assign(luma_blocks + 2 * chroma_blocks, 0);
        v->is_intra[0] = intra.data() + s.b8_stride + 1;
        v->is_intra[1] = intra.data() + luma_blocks + s.mb_stride + 1;
        v->is_intra[2] = v->is_intra[1] + chroma_blocks;
    }

    CodecContext* ctx = nullptr;
    std::unique_ptr<Vc1DecoderState> v;
    std::vector<uint8_t> data;
};
