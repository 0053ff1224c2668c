// VC-1 picture block loops of I, BI and P pictures and the copy of skipped
// pictures.
#include <cstring>

#include "bitstream/vc1_code_tables_generated.h"
#include "vc1/vc1_coefficients.h"
#include "vc1/vc1_intra_block.h"
#include "vc1/vc1_mc_predict.h"
#include "vc1/vc1_p_macroblock.h"
#include "vc1/vc1_picture_header.h"
#include "vc1/vc1_loops.h"

namespace {
enum { MB_TYPE_INTRA_VC1 = 1 };

// Coding sets (luma intra, chroma/inter) of a table index 0..2.
void coding_sets(const Vc1DecoderState* v, int32_t index, int32_t* intra, int32_t* inter) {
    // Index 0 is resolved by pqindex: 8 gives sets 6 and 7, while 9 gives 2 and 3. The zeros at
    // position 0 of both tables are therefore not read.
    static const int32_t kIntra[3] = {0, 0, 4};
    static const int32_t kInter[3] = {0, 1, 5};
    // An index outside 0..2 is read as 1, so -1 or 3 gives sets 0 and 1 and the tables are not
    // overrun.
    if (index == 0) {
        *intra = v->pqindex <= 8 ? 6 : 2;
        *inter = v->pqindex <= 8 ? 7 : 3;
    } else {
        *intra = kIntra[index < 0 || index > 2 ? 1 : index];
        *inter = kInter[index < 0 || index > 2 ? 1 : index];
    }
}

// Intra pictures take the luma set from transacfrm2 and the chroma set from transacfrm. Each call
// computes a pair, of which one half is thrown away.
void set_i_coding_sets(Vc1DecoderState* v) {
    int32_t unused;
    coding_sets(v, v->transacfrm2, &v->coding_set_intra, &unused);
    coding_sets(v, v->transacfrm, &unused, &v->coding_set_inter);
}

int32_t clamp_quant(int32_t q) { return q < 1 ? 1 : (q > 31 ? 31 : q); }

// CBPCY of an intra macroblock; an invalid code counts as no coded block.
int32_t read_intra_cbpcy(BitReader* gb) {
    const int32_t cbp = bitreader_get_vlc(gb, vc1_vlc_cbpcy_i, VC1_CBPCY_VLC_BITS, VC1_CBPCY_VLC_DEPTH);
    return cbp < 0 ? 0 : cbp;
}

// Per-macroblock bookkeeping of an intra macroblock in the current picture.
void mark_intra_macroblock(Vc1DecoderState* v, int32_t quant) {
    // Uses block_index[0], so core_update_block_index must already have run for this macroblock.
    DecoderCore* s = &v->s;
    DecodedFrame& f = s->current_picture_ptr->f;
    const int32_t xy = s->mb_x + s->mb_y * s->mb_stride;
    f.mb_type[xy] = MB_TYPE_INTRA_VC1;
    // The int8_t cast loses nothing for a quantiser in 1..31.
    f.qscale_table[xy] = static_cast<int8_t>(quant);
    f.motion_val[1][s->block_index[0]][0] = 0;
    f.motion_val[1][s->block_index[0]][1] = 0;
}

}  // namespace

// Here one index, transacfrm, picks both sets, unlike in intra pictures. With index 2 they become
// 4 and 5.
void vc1_set_inter_coding_sets(Vc1DecoderState* v) {
    coding_sets(v, v->transacfrm, &v->coding_set_intra, &v->coding_set_inter);
}

bool vc1_picture_supported(const Vc1DecoderState* v) {
    if (v->x8_type) return false;
    if (v->s.pict_type == PICTURE_I) return true;
    if (v->s.pict_type == PICTURE_B) return true;
    if (v->s.pict_type == PICTURE_P) return true;
    return false;
}

// Smooths the block edges of the current macroblock in place, so its pixels must already be stored
// at dest. Only left, top and inner edges are handled; the right and bottom ones wait until the
// neighbours there exist. The left edges need mb_x above 0, and the top ones need a row above in
// the same slice.
void overlap_intra_macroblock(Vc1DecoderState* v) {
    DecoderCore* s = &v->s;
    uint8_t* y = s->dest[0];
    const int32_t ls = s->linesize, uvls = s->uvlinesize;
    (void)uvls;
    if (s->mb_x) {
        s->dsp.vc1_lf.overlap_vert(y, ls);
        s->dsp.vc1_lf.overlap_vert(y + 8 * ls, ls);
        s->dsp.vc1_lf.overlap_vert(s->dest[1], uvls);
        s->dsp.vc1_lf.overlap_vert(s->dest[2], uvls);
    }
    // Only luma has inner edges, at column 8 and row 8; a chroma plane holds a single 8x8 block
    // per macroblock.
    s->dsp.vc1_lf.overlap_vert(y + 8, ls);
    s->dsp.vc1_lf.overlap_vert(y + 8 * ls + 8, ls);
    if (!s->first_slice_line) {
        s->dsp.vc1_lf.overlap_horz(y, ls);
        s->dsp.vc1_lf.overlap_horz(y + 8, ls);
        s->dsp.vc1_lf.overlap_horz(s->dest[1], uvls);
        s->dsp.vc1_lf.overlap_horz(s->dest[2], uvls);
    }
    s->dsp.vc1_lf.overlap_horz(y + 8 * ls, ls);
    s->dsp.vc1_lf.overlap_horz(y + 8 * ls + 8, ls);
}

int32_t decode_i_picture_fixed_q(Vc1DecoderState* v) {
    DecoderCore* s = &v->s;
    BitReader* gb = &s->gb;
    set_i_coding_sets(v);
    // The quantiser is the same for the whole picture, so the DC step is set once, ahead of the
    // loops.
    s->y_dc_scale = s->c_dc_scale = vc1_dc_step(v->pquant);
    s->mb_intra = 1;
    s->first_slice_line = 1;
    // The overlap flag counts only from pquant 9 upwards: with pquant 8 no smoothing is done even
    // if the flag is set.
    const bool smooth = v->pquant >= 9 && v->overlap;
    for (s->mb_y = 0; s->mb_y < s->mb_height; s->mb_y++) {
        s->mb_x = 0;
        core_init_block_index(s);
        for (; s->mb_x < s->mb_width; s->mb_x++) {
            core_update_block_index(s);
            mark_intra_macroblock(v, v->pquant);
            const int32_t cbp = read_intra_cbpcy(gb);
            s->ac_pred = static_cast<int32_t>(bitreader_read_bit(gb));
            // The offset must match the smoothing choice: 128 when the edges are smoothed, 0 when
            // the levels already carry it.
            vc1_decode_intra_blocks_fixed_q(v, cbp, smooth ? 128 : 0);
            if (smooth) overlap_intra_macroblock(v);
            // Checked after every macroblock, so overrun data ends the picture with -1 once the
            // current macroblock has been stored.
            if (bitreader_past_end(gb)) return -1;
        }
        s->first_slice_line = 0;
    }
    return 0;
}

int32_t decode_i_picture_adv(Vc1DecoderState* v) {
    DecoderCore* s = &v->s;
    BitReader* gb = &s->gb;
    set_i_coding_sets(v);
    s->mb_intra = 1;
    // Set for the first row of the slice, not just of the picture, so smoothing does not reach
    // across the slice's top edge.
    s->first_slice_line = 1;
    for (s->mb_y = s->start_mb_y; s->mb_y < s->end_mb_y; s->mb_y++) {
        s->mb_x = 0;
        core_init_block_index(s);
        for (; s->mb_x < s->mb_width; s->mb_x++) {
            const int32_t xy = s->mb_x + s->mb_y * s->mb_stride;
            core_update_block_index(s);
            const int32_t cbp = read_intra_cbpcy(gb);
            // A raw flag sits in the macroblock data, otherwise it comes from the plane. The reads
            // must stay in the order coded flags, AC prediction, overlap flag, quantiser, or every
            // later code is misread.
            s->ac_pred = v->acpred_is_raw ? static_cast<int32_t>(bitreader_read_bit(gb)) : v->acpred_plane[xy];
            // Only the select mode has a flag per macroblock; the other modes give every
            // macroblock the same answer.
            if (v->condover == VC1_CONDOVER_SELECT)
                v->mb_overlap = v->overflg_is_raw ? static_cast<int32_t>(bitreader_read_bit(gb)) : v->over_flags_plane[xy];
            else
                v->mb_overlap = v->condover == VC1_CONDOVER_ALL;
            // A damaged MQDIFF or ABSMQ can leave the quantiser outside 1..31, where the tables end.
            v->mquant = clamp_quant(read_mquant(v));
            mark_intra_macroblock(v, v->mquant);
            // The quantiser can change with each macroblock, so the DC step is refreshed before
            // its blocks are decoded.
            s->y_dc_scale = s->c_dc_scale = vc1_dc_step(v->mquant);
            vc1_decode_intra_blocks_adv(v, cbp);
            if (v->mb_overlap) overlap_intra_macroblock(v);
            if (bitreader_past_end(gb)) return -1;
        }
        s->first_slice_line = 0;
    }
    return 0;
}

int32_t decode_p_picture(Vc1DecoderState* v) {
    DecoderCore* s = &v->s;
    vc1_set_inter_coding_sets(v);
    s->first_slice_line = 1;
    // Clears two rows of coded flags, so the first row of a slice does not see flags left by an
    // earlier slice or picture.
    std::memset(v->cbp_base, 0, 2 * static_cast<size_t>(s->mb_stride) * sizeof(uint32_t));
    uint32_t* previous = v->cbp - s->mb_stride;
    for (s->mb_y = s->start_mb_y; s->mb_y < s->end_mb_y; s->mb_y++) {
        s->mb_x = 0;
        core_init_block_index(s);
        if (decode_p_row(v) < 0) return -1;
        // The finished row becomes the row above for the next decode_p_row call. A failed row
        // returns before this copy.
        std::memcpy(previous, v->cbp, static_cast<size_t>(s->mb_stride) * sizeof(uint32_t));
        s->first_slice_line = 0;
    }
    return 0;
}

void copy_skipped_picture(Vc1DecoderState* v) {
    DecoderCore* s = &v->s;
    // Frame start gives a skipped picture its reference; a slice whose
    // repeated header turns an I picture into a skipped one has none.
    if (!s->last_picture_ptr || !s->last_picture_ptr->f.planes[0]) return;
    const DecodedFrame& ref = s->last_picture_ptr->f;
    s->first_slice_line = 1;
    for (s->mb_y = s->start_mb_y; s->mb_y < s->end_mb_y; s->mb_y++) {
        s->mb_x = 0;
        core_init_block_index(s);
        core_update_block_index(s);
        const size_t luma = static_cast<size_t>(s->mb_y) * 16 * s->linesize;
        const size_t chroma = static_cast<size_t>(s->mb_y) * 8 * s->uvlinesize;
        // Copies 16 whole lines at once, padding included, which requires the reference to have
        // the same line size as the current picture.
        std::memcpy(s->dest[0], ref.planes[0] + luma, 16 * static_cast<size_t>(s->linesize));
        std::memcpy(s->dest[1], ref.planes[1] + chroma, 8 * static_cast<size_t>(s->uvlinesize));
        std::memcpy(s->dest[2], ref.planes[2] + chroma, 8 * static_cast<size_t>(s->uvlinesize));
        // Nothing moves in a copied picture: a later B picture must find
        // zero co-located vectors, not those of the slot's previous picture.
        std::memset(s->current_picture_ptr->f.motion_val[1] + 2 * s->mb_y * s->b8_stride, 0,
                    2 * static_cast<size_t>(s->b8_stride) * sizeof(s->current_picture_ptr->f.motion_val[1][0]));
        s->first_slice_line = 0;
    }
    // Later code sees a P picture, whatever type the header gave. The early return above leaves
    // the type as it was.
    s->pict_type = PICTURE_P;
}

int32_t decode_picture_blocks(Vc1DecoderState* v) {
    DecoderCore* s = &v->s;
    // Reset on each call, so escape code lengths read for an earlier picture or slice are not
    // reused.
    s->esc3_level_length = 0;
    if (v->x8_type) return 0;  // IntraX8 pictures are refused before frame start
    switch (s->pict_type) {
        case PICTURE_I:
            return v->profile == VC1_PROFILE_ADVANCED ? decode_i_picture_adv(v) : decode_i_picture_fixed_q(v);
        case PICTURE_P:
            if (!v->p_frame_skipped) {
                // Has to precede the macroblock loop, which predicts from these sources; a skipped
                // picture is copied without them.
                vc1_prepare_motion_sources(v);
                return decode_p_picture(v);
            }
            copy_skipped_picture(v);
            return 0;
        case PICTURE_B:
            if (!v->bi_type) {
                vc1_prepare_motion_sources(v);
                return v->decode_b_picture(v);
            }
            return v->profile == VC1_PROFILE_ADVANCED ? decode_i_picture_adv(v) : decode_i_picture_fixed_q(v);
        default:
            return 0;
    }
}
