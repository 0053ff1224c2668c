// Macroblocks of a progressive P picture: skip and four-vector flags,
// vector differentials and prediction, quantiser, coded-block pattern and
// transform type, then the six blocks (intra or inter on top of the
// motion-compensated prediction) with the in-loop filter steps; and the
// macroblock loop of a row.
#include <bit>

#include "vc1/vc1_filter_inputs.h"
#include "vc1/vc1_inter_block.h"
#include "vc1/vc1_inter_picture_blocks.h"
#include "vc1/vc1_mc_predict.h"
#include "vc1/vc1_mv_prediction.h"
#include "vc1/vc1_p_macroblock.h"
#include "vc1/vc1_picture_header.h"

namespace {

void filter_block_edges(const Vc1LoopFilterDSPContext& lf, const Vc1BlockPlace& b, uint32_t pl, uint32_t pu, int32_t pquant) {
    if (pl & 0xC) lf.loop_filter_horz(b.dst, b.stride, 8, pquant);
    if (pu & 0xA) lf.loop_filter_vert(b.dst, b.stride, 8, pquant);
}

// What the macroblock header left for its blocks; bit 5 - i of a mask
// stands for block i, the order of the coded-block pattern.
struct MacroblockPlan {
    int32_t mquant;
    int32_t ttmb;
    uint32_t intra;
    uint32_t coded;
};

constexpr uint32_t kAllBlocks = 0x3F;
constexpr uint32_t block_bit(int32_t i) { return 0x20u >> i; }

// The blocks that are intra or coded, in order (the flags and DC entries
// already marked); returns the macroblock's pattern word.
uint32_t decode_blocks(Vc1DecoderState* v, MacroblockPlan* plan, const Vc1FilterInputs& fi) {
    DecoderCore* s = &v->s;
    uint32_t own = 0;
    int32_t first_block = 1;
    for (uint32_t work = (plan->intra | plan->coded) & kAllBlocks; work;) {
        const int32_t i = std::countl_zero(work) - 26;
        work &= ~block_bit(i);
        const Vc1BlockPlace b = vc1_block_place(s, i);
        int16_t* block = s->blocks[i];
        uint32_t pl, pu;
        vc1_filter_inputs_for(fi, i, own, &pl, &pu);
        int32_t pattern = 0;
        if (plan->intra & block_bit(i)) {
            reconstruct_intra_block_in_inter(v, block, i, (plan->coded & block_bit(i)) != 0, plan->mquant, b);
            if (v->pquant >= 9 && v->overlap) {
                if (v->left_available) s->dsp.vc1_lf.overlap_vert(b.dst, b.stride);
                if (v->top_available) s->dsp.vc1_lf.overlap_horz(b.dst, b.stride);
            }
            if (fi.filter) filter_block_edges(s->dsp.vc1_lf, b, pl, pu, v->pquant);
            pattern = 0xF;
        } else {
            if (fi.filter) filter_block_edges(s->dsp.vc1_lf, b, pl, pu, v->pquant);
            pattern = decode_inter_block(v, block, i, plan->mquant, plan->ttmb, first_block, b.dst, b.stride,
                                         fi.filter, pl, pu);
            // Without a frame-level type only a macroblock type with bit 3
            // covers the later blocks; a select, as the type varies freely.
            plan->ttmb = v->ttmbf || plan->ttmb >= 8 ? plan->ttmb : -1;
            first_block = 0;
        }
        own |= static_cast<uint32_t>(pattern & 0xF) << (4 * i);
    }
    return own;
}

void decode_one_vector(Vc1DecoderState* v, int32_t mb_pos, MacroblockPlan* plan) {
    DecoderCore* s = &v->s;
    BitReader* gb = &s->gb;
    DecodedFrame& f = s->current_picture_ptr->f;
    const Vc1MvData d = read_mvdata(v);
    s->mb_intra = d.intra;
    f.mb_type[mb_pos] = d.intra ? VC1_MB_TYPE_INTRA : VC1_MB_TYPE_INTER;
    predict_vc1_one_vector(v, d.dmv_x, d.dmv_y);
    int32_t cbp = 0;
    if (d.intra && !d.has_coeffs) {
        plan->mquant = read_mquant(v);
        s->ac_pred = static_cast<int32_t>(bitreader_read_bit(gb));
    } else if (d.has_coeffs) {
        if (d.intra) s->ac_pred = static_cast<int32_t>(bitreader_read_bit(gb));
        cbp = read_p_cbpcy(v);
        plan->mquant = read_mquant(v);
    } else {
        plan->mquant = v->pquant;
    }
    f.qscale_table[mb_pos] = static_cast<int8_t>(plan->mquant);
    plan->ttmb = v->ttfrm;
    if (!v->ttmbf && !d.intra && d.has_coeffs) plan->ttmb = read_ttmb(v);
    if (!d.intra) predict_one_vector(v, 0);
    // A failed lookup (-1) codes every block.
    plan->intra = d.intra ? kAllBlocks : 0;
    plan->coded = static_cast<uint32_t>(cbp) & kAllBlocks;
}

// Returns false when the macroblock ends after its vectors (nothing coded).
bool decode_four_vector(Vc1DecoderState* v, int32_t mb_pos, MacroblockPlan* plan) {
    DecoderCore* s = &v->s;
    BitReader* gb = &s->gb;
    const uint32_t cbp = static_cast<uint32_t>(read_p_cbpcy(v));
    uint32_t intra = 0, coded = 0;
    int32_t intra_count = 0;
    for (int32_t i = 0; i < 4; i++) {
        const Vc1MvData d = (cbp & block_bit(i)) ? read_mvdata(v) : Vc1MvData{};
        s->mb_intra = d.intra;
        predict_vc1_motion_vector(v, i, d.dmv_x, d.dmv_y, 0, v->range_x, v->range_y, v->is_intra[0]);
        if (!d.intra) predict_four_vector_luma(v, i);
        intra_count += d.intra;
        if (d.intra) intra |= block_bit(i);
        if (d.has_coeffs) coded |= block_bit(i);
        // The hybrid prediction of later blocks and the chroma prediction read it.
        *vc1_intra_flag(v, i) = static_cast<uint8_t>(d.intra);
    }
    if (intra_count >= 3) intra |= block_bit(4) | block_bit(5);
    coded |= cbp & (block_bit(4) | block_bit(5));
    predict_four_vector_chroma(v);
    s->mb_intra = intra_count > 0;
    plan->intra = intra;
    plan->coded = coded;
    const uint32_t inter_coded = coded & ~intra;
    // Nothing coded: the macroblock ends here (its blocks are still marked:
    // inter blocks leave no DC for intra neighbours).
    if (!intra && !inter_coded) return false;
    plan->mquant = read_mquant(v);
    s->current_picture_ptr->f.qscale_table[mb_pos] = static_cast<int8_t>(plan->mquant);
    s->ac_pred = 0;
    for (int32_t i = 0; i < 6; i++) {
        if (!(intra & block_bit(i))) continue;
        if (vc1_intra_above(v, i) || vc1_intra_left(v, i)) {
            s->ac_pred = static_cast<int32_t>(bitreader_read_bit(gb));
            break;
        }
    }
    plan->ttmb = v->ttfrm;
    if (!v->ttmbf && inter_coded) plan->ttmb = read_ttmb(v);
    return true;
}

// A skipped macroblock: no block work at all, only the vector prediction,
// the prediction copy and the state later macroblocks read (no DC, not
// intra: the row start left them; the vectors).
inline void decode_skipped(Vc1DecoderState* v, int32_t mb_pos, int32_t four_mv) {
    DecoderCore* s = &v->s;
    DecodedFrame& f = s->current_picture_ptr->f;
    f.qscale_table[mb_pos] = 0;
    s->mb_intra = 0;
    if (!four_mv) {
        f.mb_type[mb_pos] = MB_TYPE_SKIP;
        if (predict_vc1_skipped_vector(v) && vc1_defer_still_macroblock(v)) return;
        vc1_copy_still_run(v);
        predict_one_vector(v, 0);
        return;
    }
    vc1_copy_still_run(v);
    for (int32_t i = 0; i < 4; i++) {
        predict_vc1_motion_vector(v, i, 0, 0, 0, v->range_x, v->range_y, v->is_intra[0]);
        predict_four_vector_luma(v, i);
    }
    predict_four_vector_chroma(v);
}

// row_filter: vc1_filter_row of the macroblock's row.
inline void decode_macroblock(Vc1DecoderState* v, int32_t row_filter) {
    DecoderCore* s = &v->s;
    BitReader* gb = &s->gb;
    const int32_t mb_pos = s->mb_x + s->mb_y * s->mb_stride;
    const int32_t four_mv =
        v->mv_type_is_raw ? static_cast<int32_t>(bitreader_read_bit(gb)) : v->mv_type_mb_plane[mb_pos];
    const int32_t skipped = v->skip_is_raw ? static_cast<int32_t>(bitreader_read_bit(gb)) : s->mbskip_table[mb_pos];
    s->mb_skipped = skipped;

    uint32_t pattern = 0;
    if (skipped) {
        decode_skipped(v, mb_pos, four_mv);
    } else {
        vc1_copy_still_run(v);
        // Only coded blocks are filtered here.
        const Vc1FilterInputs fi =
            vc1_filter_inputs_in_row(row_filter, s->mb_x, s->mb_width, v->cbp, v->cbp - s->mb_stride);
        MacroblockPlan plan{};
        const bool coded = four_mv ? decode_four_vector(v, mb_pos, &plan) : (decode_one_vector(v, mb_pos, &plan), true);
        if (plan.intra) vc1_mark_intra_blocks(v, mb_pos, plan.intra);
        if (coded) pattern = decode_blocks(v, &plan, fi);
    }
    v->cbp[s->mb_x] = pattern;
}

}  // namespace

void decode_p_macroblock(Vc1DecoderState* v) {
    const DecoderCore* s = &v->s;
    decode_macroblock(v, vc1_filter_row(s->loop_filter, s->mb_y, s->mb_height));
}

int32_t decode_p_row(Vc1DecoderState* v) {
    const DecoderCore* s = &v->s;
    const int32_t row_filter = vc1_filter_row(s->loop_filter, s->mb_y, s->mb_height);
    return vc1_decode_row(v, [&]() __attribute__((always_inline)) { decode_macroblock(v, row_filter); });
}
