// Block places and intra blocks of P and B macroblocks.
#pragma once

#include <cstdint>
#include <cstring>

#include "common/block_index.h"
#include "vc1/vc1_mc_predict.h"
#include "vc1/vc1_state.h"

// Where block n of the current macroblock lands.
struct Vc1BlockPlace {
    uint8_t* dst;
    int32_t stride;
};
// Inline and without branches: every block of every macroblock asks.
inline Vc1BlockPlace vc1_block_place(const DecoderCore* s, int32_t n) {
    static constexpr uint8_t kPlane[6] = {0, 0, 0, 0, 1, 2};
    static constexpr uint8_t kColumn[6] = {0, 8, 0, 8, 0, 0};
    static constexpr uint8_t kRow[6] = {0, 0, 8, 8, 0, 0};
    const int32_t stride = n < 4 ? s->linesize : s->uvlinesize;
    return {s->dest[kPlane[n]] + kColumn[n] + kRow[n] * stride, stride};
}
// Entry of block n in the picture's per-block intra flags.
inline uint8_t* vc1_intra_flag(Vc1DecoderState* v, int32_t n) {
    const DecoderCore* s = &v->s;
    if (n < 4) return v->is_intra[0] + s->block_index[n];
    return v->is_intra[n - 3] + s->mb_x + s->mb_y * s->mb_stride;
}
// Every macroblock of the row starts as inter, with zero DC predictors and
// quantiser: skipped and inter macroblocks store nothing of them, intra
// ones their flags (vc1_mark_intra_blocks) and their blocks their DC. Called
// at the row start, while the block indices name the macroblock before it.
inline void vc1_clear_row_marks(Vc1DecoderState* v) {
    DecoderCore* s = &v->s;
    const size_t w = static_cast<size_t>(s->mb_width);
    const int32_t xy = s->mb_y * s->mb_stride;
    const int32_t* b = s->block_index;
    for (int32_t i = 0; i < 4; i += 2) {
        std::memset(v->is_intra[0] + b[i] + 2, 0, 2 * w);
        std::memset(s->dc_val[0] + b[i] + 2, 0, 2 * w * sizeof(int16_t));
    }
    for (int32_t i = 4; i < 6; i++) std::memset(s->dc_val[0] + b[i] + 1, 0, w * sizeof(int16_t));
    std::memset(v->is_intra[1] + xy, 0, w);
    std::memset(v->is_intra[2] + xy, 0, w);
    std::memset(s->current_picture_ptr->f.qscale_table + xy, 0, w);
}
// The intra flags of the six blocks of the macroblock at mb_pos from the
// mask, bit 5 - i for block i, before any of its blocks is decoded (its DC
// entries are still those of the row start). Every entry an intra block's
// prediction reads belongs to an earlier block, so marking all six first
// changes nothing it sees.
inline void vc1_mark_intra_blocks(Vc1DecoderState* v, int32_t mb_pos, uint32_t intra) {
    const DecoderCore* s = &v->s;
    // Blocks 1 and 3 follow blocks 0 and 2 on their rows. The indices are
    // read once: the byte stores below could alias them.
    const int32_t b0 = s->block_index[0], b2 = s->block_index[2];
    uint8_t* luma = v->is_intra[0];
    luma[b0] = static_cast<uint8_t>((intra >> 5) & 1);
    luma[b0 + 1] = static_cast<uint8_t>((intra >> 4) & 1);
    luma[b2] = static_cast<uint8_t>((intra >> 3) & 1);
    luma[b2 + 1] = static_cast<uint8_t>((intra >> 2) & 1);
    v->is_intra[1][mb_pos] = static_cast<uint8_t>((intra >> 1) & 1);
    v->is_intra[2][mb_pos] = static_cast<uint8_t>(intra & 1);
}
// Whether the upper / left neighbour of block n exists and is intra (what
// its DC/AC prediction may use). Inline: every intra block asks.
inline bool vc1_intra_above(Vc1DecoderState* v, int32_t n) {
    const DecoderCore* s = &v->s;
    const bool exists = n == 2 || n == 3 || !s->first_slice_line;
    return exists && vc1_intra_flag(v, n)[-(n < 4 ? s->b8_stride : s->mb_stride)];
}
inline bool vc1_intra_left(Vc1DecoderState* v, int32_t n) {
    const bool exists = n == 1 || n == 3 || v->s.mb_x > 0;
    return exists && vc1_intra_flag(v, n)[-1];
}
// An intra block of a P or B macroblock: coefficients with prediction from
// intra neighbours, the transform, the range-reduction doubling and the
// store at its place.
void reconstruct_intra_block_in_inter(Vc1DecoderState* v, int16_t block[64], int32_t n, int32_t coded,
                                      int32_t mquant, const Vc1BlockPlace& place);

// The rest of a P or B macroblock row from s->mb_x on, decode() doing one
// macroblock: -1 as soon as a macroblock needed bits past the unit. The
// pending still run is copied on both ways out. Forced inline, with the
// callers' lambdas, so that the macroblock stays inlined into its row loop.
template <typename DecodeMacroblock>
inline __attribute__((always_inline)) int32_t vc1_decode_row(Vc1DecoderState* v, DecodeMacroblock decode) {
    DecoderCore* s = &v->s;
    vc1_clear_row_marks(v);
    for (; s->mb_x < s->mb_width; s->mb_x++) {
        core_update_block_index(s);
        decode();
        if (bitreader_past_end(&s->gb)) {
            vc1_copy_still_run(v);
            return -1;
        }
    }
    vc1_copy_still_run(v);
    return 0;
}
