// VC-1 motion-compensated prediction of one macroblock: one vector for the
// whole macroblock, four luma vectors with a derived chroma vector, and the
// averaged second prediction of bidirectional macroblocks. The reference is
// read in place (its borders cover the filter reach) unless it must first be
// range-reduced or intensity-compensated, which works on an emulated copy.
#include "vc1/vc1_mc_predict.h"
#include "vc1/vc1_mc_kernels.h"

namespace {

struct ReferencePlanes {
    const uint8_t* y;
    const uint8_t* cb;
    const uint8_t* cr;
};

bool has_luma(const PictureSlot* ref) { return ref && ref->f.planes[0]; }

inline int32_t clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

bool intensity_active(const Vc1DecoderState* v) { return v->mv_mode == VC1_MV_INTENSITY_COMP; }

// Source position clamps, inlined with the plane fixed: every predicted
// macroblock runs them.
template <bool kChroma>
inline void clamp_position(const Vc1DecoderState* v, int32_t* x, int32_t* y) {
    const DecoderCore* s = &v->s;
    int32_t lo_x, hi_x, lo_y, hi_y;
    if (v->profile == VC1_PROFILE_ADVANCED) {
        // The coded size never exceeds the macroblock area the buffers hold.
        int32_t w = s->ctx ? s->ctx->coded_width : s->width, h = s->ctx ? s->ctx->coded_height : s->height;
        w = clamp(w, 0, 16 * s->mb_width);
        h = clamp(h, 0, 16 * s->mb_height);
        if (kChroma) {
            lo_x = lo_y = -8;
            hi_x = w / 2;
            hi_y = h / 2;
        } else {
            lo_x = -17;
            lo_y = -18;
            hi_x = w;
            hi_y = h + 1;
        }
    } else {
        const int32_t unit = kChroma ? 8 : 16;
        lo_x = lo_y = -unit;
        hi_x = unit * s->mb_width;
        hi_y = unit * s->mb_height;
    }
    *x = clamp(*x, lo_x, hi_x);
    *y = clamp(*y, lo_y, hi_y);
}

// Copies the w x h luma area at (x, y) into the edge scratch and transforms
// it; returns where the copy of (x, y) lies.
const uint8_t* transformed_luma(Vc1DecoderState* v, const uint8_t* src, int32_t x, int32_t y, int32_t size,
                                bool ic) {
    DecoderCore* s = &v->s;
    const int32_t ls = s->linesize;
    uint8_t* emu = s->edge_emu_buffer;
    s->dsp.edges.emulate_edges(emu, src, ls, size, size, x, y, s->h_edge_pos, s->v_edge_pos);
    if (v->rangeredfrm) vc1_range_reduce_area(emu, ls, size, size);
    if (ic) vc1_lut_area(emu, ls, size, size, v->luty);
    return emu;
}

// The same for both 9 x 9 chroma areas (Cb 19 luma lines into the scratch,
// Cr 16 bytes right of it).
void transformed_chroma(Vc1DecoderState* v, const uint8_t** cb, const uint8_t** cr, int32_t x, int32_t y, bool ic) {
    DecoderCore* s = &v->s;
    const int32_t uvls = s->uvlinesize;
    uint8_t* emu_cb = s->edge_emu_buffer + 19 * s->linesize;
    uint8_t* emu_cr = emu_cb + 16;
    const int32_t w = s->h_edge_pos >> 1, h = s->v_edge_pos >> 1;
    s->dsp.edges.emulate_edges(emu_cb, *cb, uvls, 9, 9, x, y, w, h);
    s->dsp.edges.emulate_edges(emu_cr, *cr, uvls, 9, 9, x, y, w, h);
    if (v->rangeredfrm) {
        vc1_range_reduce_area(emu_cb, uvls, 9, 9);
        vc1_range_reduce_area(emu_cr, uvls, 9, 9);
    }
    if (ic) {
        vc1_lut_area(emu_cb, uvls, 9, 9, v->lutuv);
        vc1_lut_area(emu_cr, uvls, 9, 9, v->lutuv);
    }
    *cb = emu_cb;
    *cr = emu_cr;
}

// Chroma source of a macroblock for luma vector (mx, my), clamped; the
// planes are transformed when needed.
void chroma_source(Vc1DecoderState* v, const PictureSlot* ref, int32_t mx, int32_t my, bool ic, const uint8_t** cb,
                   const uint8_t** cr, int32_t* cx, int32_t* cy) {
    DecoderCore* s = &v->s;
    *cx = vc1_chroma_mv_component(mx, v->fastuvmc);
    *cy = vc1_chroma_mv_component(my, v->fastuvmc);
    int32_t x = 8 * s->mb_x + (*cx >> 2), y = 8 * s->mb_y + (*cy >> 2);
    clamp_position<true>(v, &x, &y);
    const int32_t off = y * s->uvlinesize + x;
    *cb = ref->f.planes[1] + off;
    *cr = ref->f.planes[2] + off;
    if (v->rangeredfrm || ic) transformed_chroma(v, cb, cr, x, y, ic);
}

// Luma of a whole macroblock into dst (stride dst_stride).
void predict_luma_16x16(Vc1DecoderState* v, uint8_t* dst, int32_t dst_stride, const PictureSlot* ref, int32_t mx,
                        int32_t my, bool ic) {
    DecoderCore* s = &v->s;
    const int32_t ls = s->linesize;
    int32_t x = 16 * s->mb_x + (mx >> 2), y = 16 * s->mb_y + (my >> 2);
    clamp_position<false>(v, &x, &y);
    const uint8_t* src = ref->f.planes[0] + y * ls + x;
    if (v->rangeredfrm || ic) {
        const int32_t t = v->bicubic ? 1 : 0;
        src = transformed_luma(v, src - t * ls - t, x - t, y - t, 17 + 2 * t, ic) + t * ls + t;
    }
    const int32_t rnd = v->rnd;
    if (v->bicubic) {
        const int32_t d = (mx & 3) + 4 * (my & 3);
        if (d) {
            for (int32_t q = 0; q < 4; q++) {
                const int32_t ox = 8 * (q & 1), oy = 8 * (q >> 1);
                s->ops.mc_bicubic_qpel[d](dst + oy * dst_stride + ox, src + oy * ls + ox, ls, dst_stride, rnd);
            }
        } else {
            s->dsp.halfpel.put_16x16(dst, src, ls, dst_stride, 0, rnd);
        }
    } else {
        s->dsp.halfpel.put_16x16(dst, src, ls, dst_stride, ((mx & 2) >> 1) + (my & 2), rnd);
    }
}

void predict_chroma(Vc1DecoderState* v, uint8_t* dst_cb, uint8_t* dst_cr, int32_t dst_stride, const PictureSlot* ref,
                    int32_t mx, int32_t my, bool ic) {
    DecoderCore* s = &v->s;
    const uint8_t *cb, *cr;
    int32_t cx, cy;
    chroma_source(v, ref, mx, my, ic, &cb, &cr, &cx, &cy);
    const int32_t i = (cx & 3) + 4 * (cy & 3);
    s->ops.mc_bilinear_qpel[i](dst_cb, cb, s->uvlinesize, dst_stride, v->rnd);
    s->ops.mc_bilinear_qpel[i](dst_cr, cr, s->uvlinesize, dst_stride, v->rnd);
}

}  // namespace

void vc1_clamp_mc_position(const Vc1DecoderState* v, int32_t chroma, int32_t* x, int32_t* y) {
    if (chroma) clamp_position<true>(v, x, y);
    else clamp_position<false>(v, x, y);
}

void predict_one_vector(Vc1DecoderState* v, int32_t dir) {
    DecoderCore* s = &v->s;
    const PictureSlot* ref = dir ? s->next_picture_ptr : s->last_picture_ptr;
    if (!has_luma(ref)) return;
    const int32_t mx = s->mv[dir][0][0], my = s->mv[dir][0][1];
    if (s->pict_type == PICTURE_P) {
        int16_t* field1 = s->current_picture_ptr->f.motion_val[1][s->block_index[0]];
        field1[0] = static_cast<int16_t>(mx);
        field1[1] = static_cast<int16_t>(my);
    }
    const bool ic = intensity_active(v);
    if (!(mx | my) && !v->rangeredfrm && !ic) {
        // A still macroblock (skipped ones mostly): whole-sample copies of
        // the co-located areas, the chroma vector being zero too.
        const int32_t ls = s->linesize, uvls = s->uvlinesize;
        int32_t x = 16 * s->mb_x, y = 16 * s->mb_y;
        clamp_position<false>(v, &x, &y);
        s->dsp.halfpel.put_16x16(s->dest[0], ref->f.planes[0] + y * ls + x, ls, ls, 0, v->rnd);
        x = 8 * s->mb_x;
        y = 8 * s->mb_y;
        clamp_position<true>(v, &x, &y);
        const int32_t off = y * uvls + x;
        s->ops.mc_bilinear_qpel[0](s->dest[1], ref->f.planes[1] + off, uvls, uvls, v->rnd);
        s->ops.mc_bilinear_qpel[0](s->dest[2], ref->f.planes[2] + off, uvls, uvls, v->rnd);
        return;
    }
    predict_luma_16x16(v, s->dest[0], s->linesize, ref, mx, my, ic);
    predict_chroma(v, s->dest[1], s->dest[2], s->uvlinesize, ref, mx, my, ic);
}

void predict_four_vector_luma(Vc1DecoderState* v, int32_t n) {
    DecoderCore* s = &v->s;
    const PictureSlot* ref = s->last_picture_ptr;
    if (!has_luma(ref)) return;
    const int32_t ls = s->linesize;
    const int32_t mx = s->mv[0][n][0], my = s->mv[0][n][1];
    int32_t x = 16 * s->mb_x + 8 * (n & 1) + (mx >> 2), y = 16 * s->mb_y + 4 * (n & 2) + (my >> 2);
    clamp_position<false>(v, &x, &y);
    const uint8_t* src = ref->f.planes[0] + y * ls + x;
    const bool ic = intensity_active(v);
    if (v->rangeredfrm || ic) {
        const int32_t t = v->bicubic ? 1 : 0;
        src = transformed_luma(v, src - t * ls - t, x - t, y - t, 9 + 2 * t, ic) + t * ls + t;
    }
    uint8_t* dst = s->dest[0] + 8 * (n & 1) + 4 * (n & 2) * ls;
    s->ops.mc_bicubic_qpel[(mx & 3) + 4 * (my & 3)](dst, src, ls, ls, v->rnd);
}

void predict_four_vector_chroma(Vc1DecoderState* v) {
    DecoderCore* s = &v->s;
    const PictureSlot* ref = s->last_picture_ptr;
    if (!has_luma(ref)) return;
    uint8_t intra[4];
    for (int32_t i = 0; i < 4; i++) intra[i] = v->is_intra[0][s->block_index[i]];
    int16_t t[2] = {0, 0};
    const int32_t usable = vc1_four_vector_chroma_source(s->mv[0], intra, t);
    int16_t* field1 = s->current_picture_ptr->f.motion_val[1][s->block_index[0]];
    field1[0] = t[0];
    field1[1] = t[1];
    if (usable < 0) return;
    predict_chroma(v, s->dest[1], s->dest[2], s->uvlinesize, ref, t[0], t[1], intensity_active(v));
}

void predict_second_and_average(Vc1DecoderState* v) {
    DecoderCore* s = &v->s;
    const PictureSlot* ref = s->next_picture_ptr;
    if (!has_luma(ref)) return;
    const int32_t mx = s->mv[1][0][0], my = s->mv[1][0][1];
    predict_luma_16x16(v, v->mc_luma, 16, ref, mx, my, false);
    s->dsp.halfpel.average_16x16(s->dest[0], v->mc_luma, s->linesize);
    predict_chroma(v, v->mc_cb, v->mc_cr, 8, ref, mx, my, false);
    s->dsp.halfpel.average_8x8(s->dest[1], v->mc_cb, s->uvlinesize);
    s->dsp.halfpel.average_8x8(s->dest[2], v->mc_cr, s->uvlinesize);
}
