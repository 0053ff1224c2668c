// Block places and intra blocks of P and B macroblocks.
#pragma once

#include <cstdint>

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
// Whether the upper / left neighbour of block n exists and is intra (what
// its DC/AC prediction may use).
bool vc1_intra_above(Vc1DecoderState* v, int32_t n);
bool vc1_intra_left(Vc1DecoderState* v, int32_t n);
// An intra block of a P or B macroblock: coefficients with prediction from
// intra neighbours, the transform, the range-reduction doubling and the
// store at its place.
void reconstruct_intra_block_in_inter(Vc1DecoderState* v, int16_t block[64], int32_t n, int32_t coded,
                                      int32_t mquant, const Vc1BlockPlace& place);
