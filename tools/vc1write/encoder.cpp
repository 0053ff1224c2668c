// Stream and picture level: what the writer refuses, the picture-level
// values the header carries, reference bookkeeping as the decoder keeps
// it, slices, and the pictures the decoder hands out.
#include <cmath>
#include <cstring>

#include "dsp/mc_qpel.h"
#include "dsp/vc1_itx.h"
#include "vc1/vc1_mc_kernels.h"
#include "vc1/vc1_picture_header.h"
#include "vc1/vc1_sequence.h"
#include "encoder_state.h"

namespace vc1write {
namespace {

// Codes a stream picture by picture and keeps the decoder's state beside the bits. encoder_open
// checks the sequence choices and sets up three frames and the side tables. encoder_add checks a
// picture's choices, derives the picture-level values, rotates the references, lets the picture
// loops write and rebuild the rows, then fills borders and records what the decoder would hand
// out. Pictures must come in decoding order, because references, rounding and intensity
// compensation carry over from one call to the next.
const uint8_t kImplicitPquant[32] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  6,  7,  8,  9,  10, 11, 12,
                                     13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 27, 29, 31};
// TTFRM to the transform class the macroblock layer works with: 0 is 8x8, 3 is 8x4, 6 is 4x8 and 7
// is 4x4.
const int32_t kTtfrmToTt[4] = {0, 3, 6, 7};

// Gives an empty string when v lies in lo..hi, both ends included, so a caller can assign and test
// in one condition and return the text as it stands.
std::string range_error(const char* what, int32_t v, int32_t lo, int32_t hi) {
    if (v >= lo && v <= hi) return "";
    return std::string(what) + " " + std::to_string(v) + " is outside " + std::to_string(lo) + ".." +
           std::to_string(hi);
}

// Copies the picture out of a frame, leaving stride and border behind. Chroma sizes round up, so a
// 175-wide picture has 88 chroma samples to a row.
Picture visible(const Frame& f, int32_t w, int32_t h) {
    Picture p = blank_picture(w, h);
    const int32_t cw = (w + 1) / 2, ch = (h + 1) / 2;
    for (int32_t y = 0; y < h; y++) std::memcpy(&p.y[y * w], f.plane[0] + y * f.stride, w);
    for (int32_t y = 0; y < ch; y++) {
        std::memcpy(&p.u[y * cw], f.plane[1] + y * f.cstride, cw);
        std::memcpy(&p.v[y * cw], f.plane[2] + y * f.cstride, cw);
    }
    return p;
}

std::vector<uint8_t> flags_of(int32_t count, int32_t period, int32_t phase) {
    std::vector<uint8_t> v(static_cast<size_t>(count), 0);
    // A period of 0 leaves the plane empty. With period 3 and phase 1 the marked macroblocks are
    // 2, 5, 8 and so on.
    if (period > 0)
        for (int32_t k = 0; k < count; k++) v[k] = (k + phase) % period == 0;
    return v;
}

// Wipes the side tables, so that a picture does not predict from entries the previous one left.
// The + 2 adds the border rows; the border columns are already in the stride.
void clear_tables(Encoder* e) {
    const size_t nb = static_cast<size_t>(e->bgrid.stride) * (e->bgrid.h + 2);
    const size_t nm = static_cast<size_t>(e->mgrid.stride) * (e->mgrid.h + 2);
    e->dc_luma.assign(nb, 0);
    e->ac_luma.assign(nb * 16, 0);
    e->coded_flags.assign(nb, 0);
    e->intra_luma.assign(nb, 0);
    e->field0.assign(nb * 2, 0);
    e->field1.assign(nb * 2, 0);
    for (int32_t c = 0; c < 2; c++) {
        e->dc_chroma[c].assign(nm, 0);
        e->ac_chroma[c].assign(nm * 16, 0);
        e->intra_chroma[c].assign(nm, 0);
    }
    // A quantiser of 0 marks a macroblock with none to rescale from; rescale_dc and the AC
    // prediction leave such predictors as they are.
    e->qtab.assign(nm, 0);
    e->pattern_prev.assign(static_cast<size_t>(e->mbw), 0);
    e->pattern_cur.assign(static_cast<size_t>(e->mbw), 0);
}

// Checks a picture's choices against the sequence and the references held.
std::string check_picture(const Encoder* e, const PictureOptions& o) {
    const SequenceOptions& q = e->seq;
    const bool adv = q.profile == kAdvanced;
    std::string r;
    if ((r = range_error("picture type", o.type, kI, kSkipped)) != "") return r;
    if (o.type == kSkipped && !adv) return "skipped pictures exist only in the Advanced profile";
    if ((o.type == kB || o.type == kBI) && q.profile == kSimple) return "the Simple profile has no B or BI pictures";
    if ((o.type == kB || o.type == kBI) && !adv && q.maxbframes == 0)
        return "B and BI pictures need MAXBFRAMES > 0 in the Simple/Main profiles";
    if ((o.type == kP || o.type == kSkipped) && e->references_seen == 0)
        return "a P picture needs a reference picture before it";
    if (o.type == kB && e->references_seen < 2) return "a B picture needs a forward and a backward reference";
    // Direct prediction reads the vectors stored with the backward reference, and a skipped
    // picture stores none.
    if (o.type == kB && e->next && !e->next->colocated_known)
        return "a B picture cannot follow a skipped picture as its backward reference";
    if (o.type == kSkipped) return "";
    if ((r = range_error("PQINDEX", o.pqindex, 1, 31)) != "") return "quantiser out of range: " + r;
    if ((r = range_error("HALFQP", o.halfqp, 0, 1)) != "") return r;
    if (o.mvrange && !q.extended_mv) return "MVRANGE needs EXTENDED_MV";
    if ((r = range_error("MVRANGE", o.mvrange, 0, 3)) != "") return r;
    if (o.respic && !q.multires) return "RESPIC needs MULTIRES";
    if ((r = range_error("RESPIC", o.respic, 0, 3)) != "") return r;
    if (o.rangeredfrm && !q.rangered) return "RANGEREDFRM needs RANGERED";
    if ((r = range_error("MVMODE", o.mvmode, 0, 3)) != "") return r;
    if (o.fourmv_period && o.mvmode != 3 && o.type == kP) return "four-vector macroblocks need MVMODE 3 (mixed)";
    if ((r = range_error("LUMSCALE", o.lumscale, 0, 63)) != "") return r;
    if ((r = range_error("LUMSHIFT", o.lumshift, 0, 63)) != "") return r;
    if ((r = range_error("MVTAB", o.mvtab, 0, 3)) != "") return r;
    if ((r = range_error("CBPTAB", o.cbptab, 0, 3)) != "") return r;
    if ((r = range_error("TRANSACFRM", o.transacfrm, 0, 2)) != "") return r;
    if ((r = range_error("TRANSACFRM2", o.transacfrm2, 0, 2)) != "") return r;
    if ((r = range_error("TTFRM", o.ttfrm, 0, 3)) != "") return r;
    if (!q.vstransform && (o.ttmbf != 1 || o.ttfrm != 0 || o.ttmb_cycle))
        return "transform types other than 8x8 need VSTRANSFORM";
    if (o.type == kB) {
        if ((r = range_error("BFRACTION code", o.bfraction_code, 0, 20)) != "") return r;
    }
    if (o.type == kBI && adv && o.bfraction_code != 22 && o.bfraction_code != 0)
        return "a BI picture is written by its PTYPE, or by BFRACTION code 22";
    if (o.dquantfrm && q.dquant != 1) return "DQUANTFRM needs DQUANT 1";
    if ((r = range_error("DQPROFILE", o.dqprofile, 0, 3)) != "") return r;
    if ((r = range_error("DQSBEDGE", o.dqsbedge, 0, 3)) != "") return r;
    if ((r = range_error("PQDIFF", o.pqdiff, 0, 7)) != "") return r;
    // PQDIFF 7 means that the alternative quantiser is given outright in ABSPQ, so ABSPQ is
    // checked in that case alone.
    if (o.pqdiff == 7 && (r = range_error("ABSPQ", o.abspq, 1, 31)) != "") return "quantiser out of range: " + r;
    if (q.dquant) {
        const int32_t pquant = q.quantizer == 0 ? kImplicitPquant[o.pqindex] : o.pqindex;
        // Otherwise the alternative is relative to PQUANT: PQUANT 28 with PQDIFF 3 gives 28 + 3 +
        // 1 = 32, which is refused.
        const int32_t alt = o.pqdiff == 7 ? o.abspq : pquant + o.pqdiff + 1;
        if (alt > 31) return "quantiser out of range: ALTPQUANT " + std::to_string(alt) + " is above 31";
        if (o.dquantfrm && o.dqprofile == 3 && !o.dqbilevel && o.mquant_cycle > 31)
            return "MQUANT cycle longer than the quantiser range";
    }
    if ((r = range_error("CONDOVER", o.condover, 0, 2)) != "") return r;
    if (o.condover && (!adv || !q.overlap)) return "CONDOVER needs the Advanced profile with OVERLAP";
    for (size_t i = 0; i < o.slice_rows.size(); i++) {
        if (!adv) return "slices exist only in the Advanced profile";
        // The first slice starts at row 0 without being listed. With 9 macroblock rows {3, 6}
        // passes, while {0, 3}, {3, 3} and {3, 9} are refused.
        const int32_t prev = i ? o.slice_rows[i - 1] : 0;
        if (o.slice_rows[i] <= prev || o.slice_rows[i] >= e->mbh)
            return "slice rows must rise inside the picture (row " + std::to_string(o.slice_rows[i]) + ")";
    }
    const PlaneCoding* planes[5] = {&o.skip_plane, &o.direct_plane, &o.mvtype_plane, &o.acpred_plane,
                                    &o.overflags_plane};
    for (const PlaneCoding* p : planes)
        if ((r = range_error("bitplane mode", p->mode, 0, 6)) != "") return r;
    if (o.escape_mode < 0 || o.escape_mode > 3) return "escape mode must be 0..3";
    if (o.search < 0 || o.search > 16) return "motion search reach must be 0..16";
    return "";
}

}  // namespace

void frame_setup(Frame* f, int32_t mbw, int32_t mbh, int32_t width) {
    // Width rounded up to 16, plus 32 border samples on either side: 180 gives 192 + 64 = 256, and
    // 128 for chroma.
    f->stride = ((width + 15) & ~15) + 64;
    f->cstride = f->stride / 2;
    const int32_t rows = 16 * mbh + 64, crows = 8 * mbh + 32;
    f->buf[0].assign(static_cast<size_t>(f->stride) * rows, 128);
    f->buf[1].assign(static_cast<size_t>(f->cstride) * crows, 128);
    f->buf[2].assign(static_cast<size_t>(f->cstride) * crows, 128);
    // The plane pointers address the first picture sample, so negative offsets reach the border.
    // They point into buf, which must not be resized afterwards.
    f->plane[0] = f->buf[0].data() + 32 * f->stride + 32;
    f->plane[1] = f->buf[1].data() + 16 * f->cstride + 16;
    f->plane[2] = f->buf[2].data() + 16 * f->cstride + 16;
    f->colocated.assign(static_cast<size_t>(2 * mbw * mbh), 0);
}

void fill_borders(Encoder* e, Frame* f) {
    e->dsp.edges.fill_borders(f->plane[0], f->plane[1], f->plane[2], f->stride, e->edge_w, e->edge_h);
}

std::string check_sequence(const SequenceOptions& q) {
    std::string r;
    if (q.profile != kSimple && q.profile != kMain && q.profile != kAdvanced)
        return "profile must be simple, main or advanced";
    if (q.width <= 0 || q.height <= 0) return "picture size must be positive";
    if (q.profile == kSimple && (q.width > 352 || q.height > 288))
        return "the Simple profile allows at most 352x288, not " + std::to_string(q.width) + "x" +
               std::to_string(q.height);
    if (q.profile == kMain && (q.width > 2048 || q.height > 2048))
        return "the Main profile allows at most 2048x2048";
    if (q.profile == kAdvanced && (q.width > 8192 || q.height > 8192 || (q.width & 1) || (q.height & 1)))
        return "Advanced-profile sizes are even and at most 8192x8192";
    if (q.profile == kSimple && (q.extended_mv || !q.fastuvmc))
        return "the Simple profile needs FASTUVMC 1 and EXTENDED_MV 0";
    if (q.profile == kSimple && q.maxbframes) return "the Simple profile has no B pictures";
    if ((r = range_error("DQUANT", q.dquant, 0, 2)) != "") return r;
    if ((r = range_error("QUANTIZER", q.quantizer, 0, 3)) != "") return r;
    if ((r = range_error("MAXBFRAMES", q.maxbframes, 0, 7)) != "") return r;
    if ((r = range_error("LEVEL", q.level, 0, 4)) != "") return r;
    if ((r = range_error("HRD buckets", q.hrd_buckets, 0, 31)) != "") return r;
    if (q.profile != kAdvanced && (q.interlace || q.pulldown || q.tfcntrflag || q.postprocflag))
        return "INTERLACE, PULLDOWN, TFCNTRFLAG and POSTPROCFLAG are Advanced-profile fields";
    if (q.profile == kAdvanced && (q.multires || q.rangered || !q.rtm_flag || !q.fasttx))
        return "MULTIRES, RANGERED, RES_RTM_FLAG 0 and RES_FASTTX 0 are Simple/Main-profile fields";
    return "";
}

// Returns an encoder the caller owns and ends with encoder_close, or nullptr with the reason in
// *error. error itself must not be null.
Encoder* encoder_open(const SequenceOptions& seq, std::string* error) {
    *error = check_sequence(seq);
    if (!error->empty()) return nullptr;
    Encoder* e = new Encoder;
    e->seq = seq;
    e->out.seq = seq;
    e->out.config = sequence_config(seq);
    e->mbw = (seq.width + 15) / 16;
    e->mbh = (seq.height + 15) / 16;
    e->edge_w = seq.profile == kAdvanced ? seq.width : 16 * e->mbw;
    e->edge_h = seq.profile == kAdvanced ? seq.height : 16 * e->mbh;
    vc1_itx_dsp_init(&e->ops);
    mc_qpel_dsp_init(&e->ops);
    dsp_context_init(&e->dsp);
    // The DCT variant works on both tables, so ops and dsp have to be set up first.
    if (!seq.fasttx) vc1_itx_use_idct(&e->ops, &e->dsp.simple_idct);
    // Three frames suffice: two may be held as references, which leaves one for the picture being
    // coded.
    for (int32_t i = 0; i < 3; i++) {
        e->frames.push_back(std::make_unique<Frame>());
        frame_setup(e->frames.back().get(), e->mbw, e->mbh, seq.width);
    }
    e->edge_buffer.assign(static_cast<size_t>(e->frames[0]->stride) * 64, 0);
    e->bgrid = Grid{2 * e->mbw, 2 * e->mbh, 2 * e->mbw + 2};
    e->mgrid = Grid{e->mbw, e->mbh, e->mbw + 2};
    return e;
}

// Codes one picture and appends its unit, PSNR and output picture to the stream. Both checks run
// before any state changes, so after an error the caller can go on with another picture. source is
// kept by address and must stay alive during the call.
std::string encoder_add(Encoder* e, const Picture& source, const PictureOptions& o) {
    if (source.width != e->seq.width || source.height != e->seq.height)
        return "source picture is " + std::to_string(source.width) + "x" + std::to_string(source.height) +
               ", the stream " + std::to_string(e->seq.width) + "x" + std::to_string(e->seq.height);
    std::string r = check_picture(e, o);
    if (!r.empty()) return r;
    const SequenceOptions& q = e->seq;
    const bool adv = q.profile == kAdvanced;
    e->opt = o;
    if (o.type != kP) e->opt.intensity = 0;  // a P-picture tool
    e->src = &source;
    // Folds five picture types into the three the macroblock layer knows: BI goes as B with bi
    // set, skipped as P.
    e->type = (o.type == kBI) ? kB : (o.type == kSkipped ? kP : o.type);
    e->bi = o.type == kBI;

    // Picture-level values.
    e->pquant = q.quantizer == 0 ? kImplicitPquant[o.pqindex] : o.pqindex;
    // QUANTIZER 0 ties the uniform quantiser to PQINDEX below 9, 1 takes the picture's choice, 2
    // means non-uniform and 3 uniform.
    e->pquantizer = q.quantizer == 0 ? o.pqindex < 9 : (q.quantizer == 1 ? o.pquantizer : q.quantizer != 2);
    e->halfqp = o.pqindex < 9 ? o.halfqp : 0;
    e->dquantfrm = 0;
    e->dqprofile = o.dqprofile;
    e->dqsbedge = o.dqsbedge;
    e->dqbilevel = o.dqbilevel;
    const bool intra_pic = o.type == kI || o.type == kBI;
    const bool reads_vopdquant = q.dquant && (o.type == kP || o.type == kB || (adv && intra_pic));
    if (reads_vopdquant) {
        if (q.dquant == 1) e->dquantfrm = o.dquantfrm;
        if (q.dquant == 1 && o.dquantfrm && o.dqprofile == 3 && !o.dqbilevel) e->halfqp = 0;
        e->altpquant = o.pqdiff == 7 ? o.abspq : e->pquant + o.pqdiff + 1;
    }
    // Selects the code tables for transform types: 0 for PQUANT below 5, 1 for 5..12, 2 from 13
    // up.
    e->tt_index = e->pquant < 5 ? 0 : (e->pquant >= 13 ? 2 : 1);
    e->ttmbf = q.vstransform ? o.ttmbf : 1;
    e->ttfrm = q.vstransform && o.ttmbf ? kTtfrmToTt[o.ttfrm] : 0;
    // MVRANGE 0..3 gives 9, 10, 12, 13 bits across and 8, 9, 10, 11 down. Half of that span is the
    // limit either way: for MVRANGE 0, 256 quarter samples across, or 64 samples.
    e->k_x = o.mvrange + 9 + (o.mvrange >> 1);
    e->k_y = o.mvrange + 8;
    e->range_x = 1 << (e->k_x - 1);
    e->range_y = 1 << (e->k_y - 1);
    if (o.type == kB) {
        e->quarter = e->bicubic = o.mvmode == 1 || o.mvmode == 3;  // B: one bit, quarter-sample or not
    } else {
        // Modes 0 and 2 are half-sample, 1 and 3 quarter-sample; mode 0 alone goes without the
        // bicubic filter.
        e->quarter = !(o.mvmode == 0 || o.mvmode == 2);
        e->bicubic = o.mvmode != 0;
    }
    e->rangeredfrm = q.rangered ? o.rangeredfrm : 0;
    e->condover = adv && intra_pic && q.overlap && e->pquant < 9 ? o.condover : 0;
    e->bfraction = o.type == kB ? kVc1BfractionTable[o.bfraction_code] : 128;
    // In intra pictures luma blocks take TRANSACFRM2 while chroma stays on TRANSACFRM; other
    // pictures use one choice for both.
    const int32_t t = o.transacfrm, t2 = intra_pic ? o.transacfrm2 : o.transacfrm;
    auto intra_set = [&](int32_t i) { return i == 0 ? (o.pqindex <= 8 ? 6 : 2) : (i == 1 ? 0 : 4); };
    auto inter_set = [&](int32_t i) { return i == 0 ? (o.pqindex <= 8 ? 7 : 3) : (i == 1 ? 1 : 5); };
    e->coding_set_intra = intra_set(intra_pic ? t2 : t);
    e->coding_set_inter = inter_set(t);
    if (!adv) {
        // I P P P gives 1, 0, 1, 0. B pictures use the value the latest picture of another type
        // left.
        if (intra_pic) e->rnd = 1;
        else if (o.type == kP) e->rnd ^= 1;
        e->pic_rnd = e->rnd;
    } else {
        e->pic_rnd = o.rndctrl;
    }
    // A B picture leaves use_ic and the tables alone, since code_b_picture applies the same
    // compensation to its forward reference.
    if (o.type == kI || o.type == kP || o.type == kSkipped) e->use_ic = 0;
    if (o.type == kP && e->opt.intensity) {
        e->use_ic = 1;
        vc1_intensity_tables(o.lumscale, o.lumshift, e->luty, e->lutuv);
    }
    const int32_t count = e->mbw * e->mbh;
    e->skip_plane = flags_of(count, o.skip_period, o.skip_phase);
    e->direct_plane = flags_of(count, o.direct_period, o.direct_phase);
    e->mvtype_plane = flags_of(count, o.type == kP && o.mvmode == 3 ? o.fourmv_period : 0, o.fourmv_phase);
    e->acpred_plane = flags_of(count, intra_pic ? o.acpred_period : 0, 0);
    e->overflags_plane = flags_of(count, o.overflag_period, 0);
    if (o.type == kB)
        for (int32_t k = 0; k < count; k++)
            if (e->direct_plane[k] && e->skip_plane[k]) e->skip_plane[k] = 1;

    // Frame start: references rotate unless the picture is a B (or BI) picture.
    const bool reference = o.type == kI || o.type == kP || o.type == kSkipped;
    // With at most two references held, one of the three frames is free. It may still contain an
    // earlier B picture, which is no loss, since handed-out pictures are copies.
    Frame* cur = nullptr;
    for (auto& f : e->frames)
        if (f.get() != e->last && f.get() != e->next && (reference || f.get() != e->next)) {
            cur = f.get();
            break;
        }
    if (reference) {
        // Rotation comes before coding: a P picture then finds its reference in last, while next
        // is already the picture being coded.
        e->last = e->next;
        e->next = cur;
    }
    e->cur = cur;
    clear_tables(e);
    cur->colocated_known = true;

    UnitResult unit;
    unit.key = o.type == kI;
    static const char* kNames[5] = {"I", "P", "B", "BI", "S"};
    unit.type = kNames[o.type];
    BitWriter bw;
    if (o.type == kSkipped) {
        write_picture_header(e, &bw);
        // A skipped picture repeats its reference. Each copied row starts at the left border and
        // spans the full stride; fill_borders later adds the rows above and below.
        for (int32_t y = 0; y < 16 * e->mbh; y++)
            std::memcpy(cur->plane[0] - 32 + y * cur->stride, e->last->plane[0] - 32 + y * cur->stride, cur->stride);
        for (int32_t c = 1; c < 3; c++)
            for (int32_t y = 0; y < 8 * e->mbh; y++)
                std::memcpy(cur->plane[c] - 16 + y * cur->cstride, e->last->plane[c] - 16 + y * cur->cstride,
                            cur->cstride);
        cur->colocated_known = false;
    } else {
        write_picture_header(e, &bw);
        std::vector<int32_t> starts = {0};
        for (int32_t row : o.slice_rows) starts.push_back(row);
        starts.push_back(e->mbh);
        // slice_rows {3, 6} with 9 rows gives starts {0, 3, 6, 9}, hence three slices. The first
        // is written to bw behind the picture header, so slices[0] stays empty.
        std::vector<BitWriter> slices(starts.size() - 1);
        for (size_t s = 0; s + 1 < starts.size(); s++) {
            BitWriter* w = s == 0 ? &bw : &slices[s];
            if (s > 0) {
                w->put(static_cast<uint32_t>(starts[s]), 9);
                const bool repeat = (o.slice_header_repeat >> s) & 1;
                w->put(repeat, 1);
                if (repeat) write_picture_header(e, w);
            }
            // The first event that needs the escape lengths sends them again in each slice, so a
            // slice does not depend on the one before.
            e->level_len = 0;
            e->run_len = 0;
            const bool whole = !adv && intra_pic;  // the Simple/Main I loop ignores slices
            const int32_t r0 = whole ? 0 : starts[s], r1 = whole ? e->mbh : starts[s + 1];
            if (intra_pic) code_i_picture(e, w, r0, r1);
            else if (e->type == kP) code_p_picture(e, w, r0, r1);
            else code_b_picture(e, w, r0, r1);
        }
        if (adv) {
            bw.close_unit();
            // The start code goes in ahead of the escaped body; run through
            // add_emulation_prevention, it would be broken up itself.
            unit.bytes = {0, 0, 1, 0x0D};
            std::vector<uint8_t> body = add_emulation_prevention(bw.bytes);
            unit.bytes.insert(unit.bytes.end(), body.begin(), body.end());
            for (size_t s = 1; s < slices.size(); s++) {
                slices[s].close_unit();
                unit.bytes.insert(unit.bytes.end(), {0, 0, 1, 0x0B});
                body = add_emulation_prevention(slices[s].bytes);
                unit.bytes.insert(unit.bytes.end(), body.begin(), body.end());
            }
        }
    }
    if (o.type == kSkipped && adv) {
        bw.close_unit();
        unit.bytes = {0, 0, 1, 0x0D};
        std::vector<uint8_t> body = add_emulation_prevention(bw.bytes);
        unit.bytes.insert(unit.bytes.end(), body.begin(), body.end());
    }
    if (!adv) {
        bw.align_zero();
        unit.bytes = bw.bytes;
    }
    // Frame end.
    if (reference) {
        // Borders are filled once the rows are final, because vectors of later pictures may point
        // outside the picture.
        fill_borders(e, cur);
        // Keeps one vector per macroblock with the frame, since field1 is wiped when the next
        // picture starts.
        if (o.type != kSkipped)
            for (int32_t y = 0; y < e->mbh; y++)
                for (int32_t x = 0; x < e->mbw; x++) {
                    const int16_t* f = e->field1.data() + 2 * e->bgrid.at(2 * x, 2 * y);
                    cur->colocated[2 * (y * e->mbw + x)] = f[0];
                    cur->colocated[2 * (y * e->mbw + x) + 1] = f[1];
                }
        e->references_seen++;
    }
    e->out.psnr_y.push_back(psnr_y(visible(*cur, q.width, q.height), source));
    // The picture handed out: the current one for B pictures and low-delay
    // streams, otherwise the previous reference.
    const bool low_delay = !adv && q.maxbframes == 0;
    const Frame* due = (low_delay || !reference) ? cur : e->last;
    e->out.hands_out.push_back(due != nullptr);
    e->out.handed_out.push_back(due ? visible(*due, q.width, q.height) : Picture{});
    e->out.units.push_back(unit);
    e->frame_count++;
    return "";
}

// The reference stays good until encoder_close, and the stream behind it grows with each picture
// added.
const Stream& encoder_stream(const Encoder* e) { return e->out; }

void encoder_close(Encoder* e) { delete e; }

// Equal pictures, for which the ratio has no finite value, count as 99 dB. A difference of 1 in
// every sample gives 10 * log10(65025), about 48.1 dB.
double psnr_y(const Picture& a, const Picture& b) {
    double se = 0;
    for (size_t i = 0; i < a.y.size() && i < b.y.size(); i++) {
        const double d = static_cast<double>(a.y[i]) - b.y[i];
        se += d * d;
    }
    if (se == 0) return 99.0;
    return 10.0 * std::log10(255.0 * 255.0 * a.y.size() / se);
}

}  // namespace vc1write
