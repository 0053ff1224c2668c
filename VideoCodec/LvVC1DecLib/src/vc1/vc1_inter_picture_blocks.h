// Block places and intra blocks of P and B macroblocks.
#pragma once

#include <cstdint>
#include <cstring>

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
// The DC store entries and intra flags of the six blocks of the macroblock
// at mb_pos, before any of its blocks is decoded: no DC yet (intra blocks
// write their own) and the intra flags of the mask, bit 5 - i for block i.
// Every entry an intra block's prediction reads belongs to an earlier block,
// so marking all six first changes nothing it sees.
inline void vc1_mark_blocks(Vc1DecoderState* v, int32_t mb_pos, uint32_t intra) {
    const DecoderCore* s = &v->s;
    // Blocks 1 and 3 follow blocks 0 and 2 on their rows. The indices are
    // read once: the byte stores below could alias them.
    const int32_t b0 = s->block_index[0], b2 = s->block_index[2], b4 = s->block_index[4], b5 = s->block_index[5];
    int16_t* dc = s->dc_val[0];
    uint8_t* luma = v->is_intra[0];
    uint8_t* cb = v->is_intra[1];
    uint8_t* cr = v->is_intra[2];
    dc[b0] = dc[b0 + 1] = dc[b2] = dc[b2 + 1] = dc[b4] = dc[b5] = 0;
    if (!intra) {
        // The luma pairs as one store each.
        const uint16_t none = 0;
        std::memcpy(luma + b0, &none, sizeof(none));
        std::memcpy(luma + b2, &none, sizeof(none));
        cb[mb_pos] = cr[mb_pos] = 0;
        return;
    }
    luma[b0] = static_cast<uint8_t>((intra >> 5) & 1);
    luma[b0 + 1] = static_cast<uint8_t>((intra >> 4) & 1);
    luma[b2] = static_cast<uint8_t>((intra >> 3) & 1);
    luma[b2 + 1] = static_cast<uint8_t>((intra >> 2) & 1);
    cb[mb_pos] = static_cast<uint8_t>((intra >> 1) & 1);
    cr[mb_pos] = static_cast<uint8_t>(intra & 1);
}
// Whether the upper / left neighbour of block n exists and is intra (what
// its DC/AC prediction may use).
bool vc1_intra_above(Vc1DecoderState* v, int32_t n);
bool vc1_intra_left(Vc1DecoderState* v, int32_t n);
// An intra block of a P or B macroblock: coefficients with prediction from
// intra neighbours, the transform, the range-reduction doubling and the
// store at its place.
void reconstruct_intra_block_in_inter(Vc1DecoderState* v, int16_t block[64], int32_t n, int32_t coded,
                                      int32_t mquant, const Vc1BlockPlace& place);
