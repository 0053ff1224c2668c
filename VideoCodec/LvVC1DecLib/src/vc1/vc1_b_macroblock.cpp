// VC-1 B macroblocks: the direct and skip flags, the vector type, one or two
// differentials, the prediction from one or both references and the six
// blocks (no overlap smoothing, no loop filter); and the B picture loop.
#include "bitstream/vc1_code_tables_generated.h"
#include "vc1/vc1_b_macroblock.h"
#include "vc1/vc1_direct_mv.h"
#include "vc1/vc1_inter_block.h"
#include "vc1/vc1_inter_picture_blocks.h"
#include "vc1/vc1_mc_predict.h"
#include "vc1/vc1_mv_prediction.h"
#include "vc1/vc1_picture_header.h"
#include "vc1/vc1_loops.h"

namespace {

// Syntax values of one coded macroblock, gathered by decode_coded and passed on to predict and
// decode_blocks.
struct BMacroblock {
    int32_t direct;
    int32_t type;
    int32_t dmv_x[2], dmv_y[2];  // 0 forward, 1 backward
    // One bit per block, block 0 in bit 5 down to block 5 in bit 0.
    int32_t cbp;
    // Starts as the picture's ttfrm, may be replaced by a value read for the macroblock, and is
    // changed by decode_blocks as it goes.
    int32_t ttmb;
};

// A raw flag is taken from the bitstream at the moment of the call, so calls must follow the order
// of the syntax; otherwise the plane already holds it and no bits are consumed.
int32_t flag_of(Vc1DecoderState* v, int32_t raw, const uint8_t* plane, int32_t xy) {
    return raw ? static_cast<int32_t>(bitreader_read_bit(&v->s.gb)) : plane[xy];
}

// 0 -> 0, 10 -> 1, 11 -> 2, from one look at two bits.
int32_t read_bmv_code(BitReader* gb) {
    // This only peeks. After a leading 0 the second bit belongs to the next syntax element, so
    // just one bit is skipped.
    const uint32_t two = bitreader_index(gb, 2);
    bitreader_skip_code(gb, two < 2 ? 1 : 2);
    return two < 2 ? 0 : static_cast<int32_t>(two) - 1;
}

// What stays fixed over the picture: whether a zero vector copies the
// forward / backward reference as it is, the co-located vectors (null:
// none) and the vector type of each BMVTYPE code.
struct BPicture {
    bool copies_still[2];
    const int16_t (*colocated)[2];
    int32_t types[3];
};

// Evaluated once before the loop, as none of it changes between macroblocks. The type table saves
// skipped macroblocks a call per code; with no next picture the co-located vectors are null.
BPicture b_picture(Vc1DecoderState* v) {
    const PictureSlot* next = v->s.next_picture_ptr;
    BPicture pic = {{vc1_copies_still(&v->mc_forward), vc1_copies_still(&v->mc_backward)},
                    next ? next->f.motion_val[1] : nullptr,
                    {}};
    for (int32_t code = 0; code < 3; code++) pic.types[code] = vc1_b_mv_type(code, v->bfraction);
    return pic;
}

// Intra is decided for the macroblock as a whole, so its four luma and two chroma blocks are all
// marked.
void mark_intra_blocks(Vc1DecoderState* v) {
    for (int32_t n = 0; n < 6; n++) *vc1_intra_flag(v, n) = 1;
}

// The prediction of the macroblock (its sources say which reference is
// intensity-compensated).
void predict_b_macroblock(Vc1DecoderState* v, int32_t direct, int32_t type) {
    // The direct flag must be tested before the type: a coded direct macroblock still carries the
    // default type, backward, yet needs both references. The forward prediction has to be at the
    // destinations first, because the second step averages into it.
    if (direct || type == VC1_BMV_INTERPOLATED) {
        predict_one_vector(v, 0);
        predict_second_and_average(v);
    } else if (type == VC1_BMV_FORWARD) {
        predict_one_vector(v, 0);
    } else {
        predict_one_vector(v, 1);
    }
}

// Vectors are worked out for intra macroblocks too; only the sample prediction is left out.
void predict(Vc1DecoderState* v, BMacroblock* mb) {
    predict_b_vectors(v, mb->dmv_x, mb->dmv_y, mb->direct, mb->type);
    if (!v->s.mb_intra) predict_b_macroblock(v, mb->direct, mb->type);
}

void decode_blocks(Vc1DecoderState* v, BMacroblock* mb) {
    DecoderCore* s = &v->s;
    int32_t first_block = 1;
    for (int32_t i = 0; i < 6; i++) {
        const Vc1BlockPlace place = vc1_block_place(s, i);
        // With cbp = 33 (binary 100001), blocks 0 and 5 are coded and the four between are not.
        const int32_t coded = (mb->cbp >> (5 - i)) & 1;
        int16_t* block = s->blocks[i];
        if (s->mb_intra) {
            // An intra block has no prediction beneath it, so it is rebuilt even when not coded.
            // An uncoded inter block needs nothing, as its prediction is already the result.
            reconstruct_intra_block_in_inter(v, block, i, coded, v->mquant, place);
        } else if (coded) {
            decode_inter_block(v, block, i, v->mquant, mb->ttmb, first_block, place.dst, place.stride, 0, 0, 0);
            // A type below 8 that was read for this macroblock goes to its first coded block only,
            // and later blocks are passed -1. Types from 8 up, or a type set for the whole picture
            // (ttmbf), hold for all blocks.
            if (!v->ttmbf && mb->ttmb < 8) mb->ttmb = -1;
            first_block = 0;
        }
    }
}

// A skipped macroblock: its vectors and prediction only. A still one from a
// single reference joins the pending run of copies.
inline void decode_skipped(Vc1DecoderState* v, const BPicture& pic, int32_t direct) {
    DecoderCore* s = &v->s;
    s->mb_intra = 0;
    v->mquant = v->pquant;
    // A direct macroblock carries no vector type code, so bits are read only for the others.
    const int32_t type = direct ? VC1_BMV_INTERPOLATED : pic.types[read_bmv_code(&s->gb)];
    const bool still = predict_skipped_b_vectors(v, pic.colocated, direct, type);
    // Interpolated also gives 0 here, which is harmless because the test below rules it out.
    const int32_t dir = type == VC1_BMV_BACKWARD;
    if (still && type != VC1_BMV_INTERPOLATED && pic.copies_still[dir]) {
        vc1_join_still_b_run(v, dir);
        return;
    }
    // This macroblock cannot join the run, so the copies still pending are carried out before it
    // is predicted.
    vc1_copy_still_run(v);
    predict_b_macroblock(v, direct, type);
}

void decode_coded(Vc1DecoderState* v, int32_t xy, int32_t direct) {
    DecoderCore* s = &v->s;
    BitReader* gb = &s->gb;
    vc1_copy_still_run(v);
    DecodedFrame& f = s->current_picture_ptr->f;
    BMacroblock mb{};
    // Stays in place for direct and intra macroblocks, which read no type code.
    mb.type = VC1_BMV_BACKWARD;
    mb.ttmb = v->ttfrm;
    mb.direct = direct;
    v->mquant = v->pquant;
    s->mb_intra = 0;

    int32_t has_coeffs = 0;
    if (!mb.direct) {
        const Vc1MvData d = read_mvdata(v);
        // The direction is not known until the type code that follows, so the one differential is
        // stored for both.
        mb.dmv_x[0] = mb.dmv_x[1] = d.dmv_x;
        mb.dmv_y[0] = mb.dmv_y[1] = d.dmv_y;
        has_coeffs = d.has_coeffs;
        s->mb_intra = d.intra;
        if (!s->mb_intra) {
            mb.type = vc1_b_mv_type(read_bmv_code(gb), v->bfraction);
            // The differential just read is the backward one. The forward one stays zero unless
            // has_coeffs announces a second differential further down.
            if (mb.type == VC1_BMV_INTERPOLATED) mb.dmv_x[0] = mb.dmv_y[0] = 0;
        }
    }
    if (s->mb_intra) mark_intra_blocks(v);

    if (mb.direct) {
        mb.cbp = read_p_cbpcy(v);
        v->mquant = read_mquant(v);
        f.qscale_table[xy] = static_cast<int8_t>(v->mquant);
        if (!v->ttmbf) mb.ttmb = read_ttmb(v);
        predict(v, &mb);
        decode_blocks(v, &mb);
        return;
    }
    if (!has_coeffs) {
        if (!s->mb_intra) {
            predict(v, &mb);
            return;
        }
        // An intra macroblock without coefficients still sends a quantizer and the ac_pred flag,
        // but no coded block pattern, hence cbp = 0.
        v->mquant = read_mquant(v);
        f.qscale_table[xy] = static_cast<int8_t>(v->mquant);
        s->ac_pred = static_cast<int32_t>(bitreader_read_bit(gb));
        mb.cbp = 0;
        predict(v, &mb);
        decode_blocks(v, &mb);
        return;
    }
    if (mb.type == VC1_BMV_INTERPOLATED) {
        // The first differential was the backward one.
        const Vc1MvData d = read_mvdata(v);
        mb.dmv_x[0] = d.dmv_x;
        mb.dmv_y[0] = d.dmv_y;
        // For an interpolated macroblock the second differential's flag, not the first's, says
        // whether block data follows.
        if (!d.has_coeffs) {
            predict(v, &mb);
            return;
        }
    }
    predict_b_vectors(v, mb.dmv_x, mb.dmv_y, mb.direct, mb.type);
    // ac_pred comes before the coded block pattern in the bitstream, so this read cannot move
    // below the next one.
    if (s->mb_intra) s->ac_pred = static_cast<int32_t>(bitreader_read_bit(gb));
    else predict_b_macroblock(v, mb.direct, mb.type);
    mb.cbp = read_p_cbpcy(v);
    v->mquant = read_mquant(v);
    f.qscale_table[xy] = static_cast<int8_t>(v->mquant);
    if (!v->ttmbf && !s->mb_intra) mb.ttmb = read_ttmb(v);
    decode_blocks(v, &mb);
}

void decode_macroblock(Vc1DecoderState* v, const BPicture& pic) {
    DecoderCore* s = &v->s;
    const int32_t xy = s->mb_x + s->mb_y * s->mb_stride;
    // The direct flag comes ahead of the skip flag when both are raw, and is read for skipped
    // macroblocks as well.
    const int32_t direct = flag_of(v, v->direct_mb_is_raw, v->direct_mb_plane, xy);
    if (flag_of(v, v->skip_is_raw, s->mbskip_table, xy)) decode_skipped(v, pic, direct);
    else decode_coded(v, xy, direct);
}

}  // namespace

int32_t decode_b_picture(Vc1DecoderState* v) {
    DecoderCore* s = &v->s;
    vc1_set_inter_coding_sets(v);
    const BPicture pic = b_picture(v);
    // Holds during the first row decoded by this call, and is cleared after that row.
    s->first_slice_line = 1;
    for (s->mb_y = s->start_mb_y; s->mb_y < s->end_mb_y; s->mb_y++) {
        s->mb_x = 0;
        core_init_block_index(s);
        // The callback decodes the single macroblock at the current position. A negative result
        // drops the remaining rows and is reported as -1.
        if (vc1_decode_row(v, [&]() __attribute__((always_inline)) { decode_macroblock(v, pic); }) < 0) return -1;
        s->first_slice_line = 0;
    }
    return 0;
}
