// Block places, intra flags and intra blocks shared by the P and B
// macroblock layers.
#include "vc1/vc1_intra_block.h"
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

void reconstruct_intra_block_in_inter(Vc1DecoderState* v, int16_t block[64], int32_t n, int32_t coded,
                                      int32_t mquant, const Vc1BlockPlace& place) {
    v->top_available = vc1_intra_above(v, n);
    v->left_available = vc1_intra_left(v, n);
    const int32_t result =
        decode_intra_block_in_inter(v, block, n, coded, mquant, n < 4 ? v->coding_set_intra : v->coding_set_inter);
    if (result != VC1_INTRA_COEFFICIENTS && vc1_store_dc_only_block(v, block, result, 128, place.dst, place.stride))
        return;
    v->s.ops.inv_transform_8x8(block);
    if (v->rangeredfrm)
        for (int32_t k = 0; k < 64; k++) block[k] = static_cast<int16_t>(2 * block[k]);
    v->s.dsp.store.store_signed_clamped(block, place.dst, place.stride);
}
