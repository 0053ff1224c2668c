// Intra flags of the neighbours of a block, shared by the P and B
// macroblock layers (their intra blocks are in vc1_intra_block.cpp).
#include "vc1/vc1_inter_picture_blocks.h"

bool vc1_intra_above(Vc1DecoderState* v, int32_t n) {
    const DecoderCore* s = &v->s;
    const bool exists = n == 2 || n == 3 || !s->first_slice_line;
    return exists && vc1_intra_flag(v, n)[-(n < 4 ? s->b8_stride : s->mb_stride)];
}

bool vc1_intra_left(Vc1DecoderState* v, int32_t n) {
    const bool exists = n == 1 || n == 3 || v->s.mb_x > 0;
    return exists && vc1_intra_flag(v, n)[-1];
}
