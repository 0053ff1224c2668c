// VC-1 motion-compensated prediction of one macroblock: one vector for the
// whole macroblock, four luma vectors with a derived chroma vector, and the
// averaged second prediction of bidirectional macroblocks. The reference is
// read in place (its borders cover the filter reach) unless it must first be
// range-reduced or intensity-compensated, which works on an emulated copy.
#include <cstddef>
#include <cstring>

#include "vc1/vc1_mc_predict.h"
#include "vc1/vc1_mc_kernels.h"

namespace {

inline int32_t clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Both chroma blocks of one fraction i: one call where pointers have 64
// bits (the arguments but one in registers); 32-bit ABIs pass four in
// registers, and there two calls of the 8x8 kernel cost less.
inline void chroma_blocks(const PixelOps* ops, int32_t i, uint8_t* dst_cb, uint8_t* dst_cr, const uint8_t* cb,
                          const uint8_t* cr, int32_t src_stride, int32_t dst_stride, int32_t rnd) {
    if constexpr (sizeof(void*) == 8) {
        ops->mc_bilinear_qpel_pair[i](dst_cb, dst_cr, cb, cr, src_stride, dst_stride, rnd);
    } else {
        ops->mc_bilinear_qpel[i](dst_cb, cb, src_stride, dst_stride, rnd);
        ops->mc_bilinear_qpel[i](dst_cr, cr, src_stride, dst_stride, rnd);
    }
}

// Copies the size x size luma area at (x, y) into the edge scratch and
// transforms it; returns where the copy of (x, y) lies.
const uint8_t* transformed_luma(const Vc1McSource* c, const uint8_t* src, int32_t x, int32_t y, int32_t size) {
    const int32_t ls = c->linesize;
    uint8_t* emu = c->edge_scratch;
    c->dsp->edges.emulate_edges(emu, src, ls, size, size, x, y, c->edge_w, c->edge_h);
    if (c->rangeredfrm) vc1_range_reduce_area(emu, ls, size, size);
    if (c->luty) vc1_lut_area(emu, ls, size, size, c->luty);
    return emu;
}

// The same for both 9 x 9 chroma areas (Cb 19 luma lines into the scratch,
// Cr 16 bytes right of it).
void transformed_chroma(const Vc1McSource* c, const uint8_t** cb, const uint8_t** cr, int32_t x, int32_t y) {
    const int32_t uvls = c->uvlinesize;
    uint8_t* emu_cb = c->edge_scratch + 19 * c->linesize;
    uint8_t* emu_cr = emu_cb + 16;
    const int32_t w = c->edge_w >> 1, h = c->edge_h >> 1;
    c->dsp->edges.emulate_edges(emu_cb, *cb, uvls, 9, 9, x, y, w, h);
    c->dsp->edges.emulate_edges(emu_cr, *cr, uvls, 9, 9, x, y, w, h);
    if (c->rangeredfrm) {
        vc1_range_reduce_area(emu_cb, uvls, 9, 9);
        vc1_range_reduce_area(emu_cr, uvls, 9, 9);
    }
    if (c->lutuv) {
        vc1_lut_area(emu_cb, uvls, 9, 9, c->lutuv);
        vc1_lut_area(emu_cr, uvls, 9, 9, c->lutuv);
    }
    *cb = emu_cb;
    *cr = emu_cr;
}

// The prediction source of the current picture from ref, with intensity
// compensation when ic; no reference leaves the planes null.
void fill_source(const Vc1DecoderState* v, Vc1McSource* c, const PictureSlot* ref, bool ic) {
    const DecoderCore* s = &v->s;
    c->ops = &s->ops;
    c->dsp = &s->dsp;
    for (int32_t i = 0; i < 3; i++) c->planes[i] = ref ? ref->f.planes[i] : nullptr;
    c->linesize = s->linesize;
    c->uvlinesize = s->uvlinesize;
    c->edge_scratch = s->edge_emu_buffer;
    c->edge_w = s->h_edge_pos;
    c->edge_h = s->v_edge_pos;
    c->mb_width = s->mb_width;
    c->mb_height = s->mb_height;
    c->advanced = v->profile == VC1_PROFILE_ADVANCED;
    c->coded_width = s->ctx ? s->ctx->coded_width : s->width;
    c->coded_height = s->ctx ? s->ctx->coded_height : s->height;
    c->bicubic = v->bicubic;
    c->fastuvmc = v->fastuvmc;
    c->rangeredfrm = v->rangeredfrm;
    c->rnd = v->rnd;
    c->luty = ic ? v->luty : nullptr;
    c->lutuv = ic ? v->lutuv : nullptr;
    vc1_mc_source_prepare(c);
}

}  // namespace

void vc1_mc_source_prepare(Vc1McSource* c) {
    c->transformed = c->rangeredfrm || c->luty;
    for (int32_t chroma = 0; chroma < 2; chroma++) {
        int32_t* b = c->bounds[chroma];
        if (c->advanced) {
            // The coded size never exceeds the macroblock area the buffers hold.
            const int32_t w = clamp(c->coded_width, 0, 16 * c->mb_width);
            const int32_t h = clamp(c->coded_height, 0, 16 * c->mb_height);
            if (chroma) {
                b[0] = b[1] = -8;
                b[2] = w / 2;
                b[3] = h / 2;
            } else {
                b[0] = -17;
                b[1] = -18;
                b[2] = w;
                b[3] = h + 1;
            }
        } else {
            const int32_t unit = chroma ? 8 : 16;
            b[0] = b[1] = -unit;
            b[2] = unit * c->mb_width;
            b[3] = unit * c->mb_height;
        }
    }
    const int32_t* l = c->bounds[0];
    const int32_t* ch = c->bounds[1];
    c->colocated_in_bounds = l[0] <= 0 && l[1] <= 0 && l[2] >= 16 * (c->mb_width - 1) &&
                             l[3] >= 16 * (c->mb_height - 1) && ch[0] <= 0 && ch[1] <= 0 &&
                             ch[2] >= 8 * (c->mb_width - 1) && ch[3] >= 8 * (c->mb_height - 1);
}

void vc1_prepare_motion_sources(Vc1DecoderState* v) {
    // The forward prediction of a B picture sees the intensity compensation
    // of the P picture before it; the backward one never does.
    const bool ic = v->mv_mode == VC1_MV_INTENSITY_COMP || (v->s.pict_type == PICTURE_B && v->use_ic);
    fill_source(v, &v->mc_forward, v->s.last_picture_ptr, ic);
    fill_source(v, &v->mc_backward, v->s.next_picture_ptr, false);
    v->still_count = 0;
}

bool vc1_defer_still_macroblock(Vc1DecoderState* v) {
    DecoderCore* s = &v->s;
    if ((s->mv[0][0][0] | s->mv[0][0][1]) || !vc1_copies_still(&v->mc_forward)) return false;
    int16_t* field1 = s->current_picture_ptr->f.motion_val[1][s->block_index[0]];
    field1[0] = field1[1] = 0;
    if (!v->still_count) v->still_first = s->mb_x;
    v->still_count++;
    return true;
}

void vc1_copy_still_run(Vc1DecoderState* v) {
    const int32_t n = v->still_count;
    if (!n) return;
    v->still_count = 0;
    const DecoderCore* s = &v->s;
    const Vc1McSource* c = v->still_backward ? &v->mc_backward : &v->mc_forward;
    v->still_backward = 0;
    const int32_t ls = c->linesize, uvls = c->uvlinesize;
    const ptrdiff_t luma = static_cast<ptrdiff_t>(16) * s->mb_y * ls + 16 * v->still_first;
    const ptrdiff_t chroma = static_cast<ptrdiff_t>(8) * s->mb_y * uvls + 8 * v->still_first;
    uint8_t* const* cur = s->current_picture_ptr->f.planes;
    // Line copies pay for their calls only over long runs.
    enum { LINE_COPY_RUN = 8 };
    if (n < LINE_COPY_RUN) {
        for (int32_t i = 0; i < n; i++) {
            s->dsp.halfpel.put_16x16(cur[0] + luma + 16 * i, c->planes[0] + luma + 16 * i, ls, ls, 0, c->rnd);
            chroma_blocks(&s->ops, 0, cur[1] + chroma + 8 * i, cur[2] + chroma + 8 * i, c->planes[1] + chroma + 8 * i,
                          c->planes[2] + chroma + 8 * i, uvls, uvls, c->rnd);
        }
        return;
    }
    for (int32_t y = 0; y < 16; y++)
        std::memcpy(cur[0] + luma + y * ls, c->planes[0] + luma + y * ls, 16 * static_cast<size_t>(n));
    for (int32_t p = 1; p < 3; p++)
        for (int32_t y = 0; y < 8; y++)
            std::memcpy(cur[p] + chroma + y * uvls, c->planes[p] + chroma + y * uvls, 8 * static_cast<size_t>(n));
}

namespace {

inline void luma_16x16_from(const Vc1McSource* c, const uint8_t* src, uint8_t* dst, int32_t dst_stride, int32_t mx,
                            int32_t my) {
    const int32_t ls = c->linesize, rnd = c->rnd;
    if (c->bicubic) {
        const int32_t d = (mx & 3) + 4 * (my & 3);
        if (d)
            c->ops->mc_bicubic_qpel_16x16[d](dst, src, ls, dst_stride, rnd);
        else
            c->dsp->halfpel.put_16x16(dst, src, ls, dst_stride, 0, rnd);
    } else {
        c->dsp->halfpel.put_16x16(dst, src, ls, dst_stride, ((mx & 2) >> 1) + (my & 2), rnd);
    }
}

// The transformed references, out of line: the usual path then keeps
// nothing across a call and ends in the kernel's.
__attribute__((noinline)) void luma_16x16_transformed(const Vc1McSource* c, const uint8_t* src, int32_t x, int32_t y,
                                                      uint8_t* dst, int32_t dst_stride, int32_t mx, int32_t my) {
    const int32_t t = c->bicubic ? 1 : 0, ls = c->linesize;
    src = transformed_luma(c, src - t * ls - t, x - t, y - t, 17 + 2 * t) + t * ls + t;
    luma_16x16_from(c, src, dst, dst_stride, mx, my);
}

// The bodies of vc1_mc_luma_16x16 and vc1_mc_chroma, inline in the
// macroblock predictions: a one-vector macroblock then passes its
// position and vector once instead of through two calls.
inline __attribute__((always_inline)) void luma_16x16(const Vc1McSource* c, int32_t mb_x, int32_t mb_y, uint8_t* dst,
                                                      int32_t dst_stride, int32_t mx, int32_t my) {
    int32_t x = 16 * mb_x + (mx >> 2), y = 16 * mb_y + (my >> 2);
    vc1_mc_clamp_position(c, 0, &x, &y);
    const uint8_t* src = c->planes[0] + y * c->linesize + x;
    if (c->transformed) return luma_16x16_transformed(c, src, x, y, dst, dst_stride, mx, my);
    luma_16x16_from(c, src, dst, dst_stride, mx, my);
}

__attribute__((noinline)) void chroma_transformed(const Vc1McSource* c, const uint8_t* cb, const uint8_t* cr,
                                                  int32_t x, int32_t y, uint8_t* dst_cb, uint8_t* dst_cr,
                                                  int32_t dst_stride, int32_t i) {
    transformed_chroma(c, &cb, &cr, x, y);
    chroma_blocks(c->ops, i, dst_cb, dst_cr, cb, cr, c->uvlinesize, dst_stride, c->rnd);
}

inline __attribute__((always_inline)) void chroma_8x8(const Vc1McSource* c, int32_t mb_x, int32_t mb_y,
                                                      uint8_t* dst_cb, uint8_t* dst_cr, int32_t dst_stride,
                                                      int32_t mx, int32_t my) {
    const int32_t cx = vc1_chroma_mv_component(mx, c->fastuvmc);
    const int32_t cy = vc1_chroma_mv_component(my, c->fastuvmc);
    int32_t x = 8 * mb_x + (cx >> 2), y = 8 * mb_y + (cy >> 2);
    vc1_mc_clamp_position(c, 1, &x, &y);
    const int32_t off = y * c->uvlinesize + x;
    const uint8_t* cb = c->planes[1] + off;
    const uint8_t* cr = c->planes[2] + off;
    const int32_t i = (cx & 3) + 4 * (cy & 3);
    if (c->transformed) return chroma_transformed(c, cb, cr, x, y, dst_cb, dst_cr, dst_stride, i);
    chroma_blocks(c->ops, i, dst_cb, dst_cr, cb, cr, c->uvlinesize, dst_stride, c->rnd);
}

}  // namespace

void vc1_mc_luma_16x16(const Vc1McSource* c, int32_t mb_x, int32_t mb_y, uint8_t* dst, int32_t dst_stride,
                       int32_t mx, int32_t my) {
    luma_16x16(c, mb_x, mb_y, dst, dst_stride, mx, my);
}

void vc1_mc_luma_block(const Vc1McSource* c, int32_t mb_x, int32_t mb_y, int32_t n, uint8_t* dst,
                       int32_t dst_stride, int32_t mx, int32_t my) {
    const int32_t ls = c->linesize;
    int32_t x = 16 * mb_x + 8 * (n & 1) + (mx >> 2), y = 16 * mb_y + 4 * (n & 2) + (my >> 2);
    vc1_mc_clamp_position(c, 0, &x, &y);
    const uint8_t* src = c->planes[0] + y * ls + x;
    if (c->transformed) {
        const int32_t t = c->bicubic ? 1 : 0;
        src = transformed_luma(c, src - t * ls - t, x - t, y - t, 9 + 2 * t) + t * ls + t;
    }
    c->ops->mc_bicubic_qpel[(mx & 3) + 4 * (my & 3)](dst, src, ls, dst_stride, c->rnd);
}

void vc1_mc_chroma(const Vc1McSource* c, int32_t mb_x, int32_t mb_y, uint8_t* dst_cb, uint8_t* dst_cr,
                   int32_t dst_stride, int32_t mx, int32_t my) {
    chroma_8x8(c, mb_x, mb_y, dst_cb, dst_cr, dst_stride, mx, my);
}

void predict_one_vector(Vc1DecoderState* v, int32_t dir) {
    DecoderCore* s = &v->s;
    const Vc1McSource* c = dir ? &v->mc_backward : &v->mc_forward;
    if (!c->planes[0]) return;
    const int32_t mx = s->mv[dir][0][0], my = s->mv[dir][0][1];
    if (s->pict_type == PICTURE_P) {
        int16_t* field1 = s->current_picture_ptr->f.motion_val[1][s->block_index[0]];
        field1[0] = static_cast<int16_t>(mx);
        field1[1] = static_cast<int16_t>(my);
    }
    if (!(mx | my) && !c->transformed) {
        // A still macroblock (skipped ones mostly): whole-sample copies of
        // the co-located areas, the chroma vector being zero too.
        const int32_t ls = c->linesize, uvls = c->uvlinesize;
        int32_t x = 16 * s->mb_x, y = 16 * s->mb_y;
        if (!c->colocated_in_bounds) vc1_mc_clamp_position(c, 0, &x, &y);
        s->dsp.halfpel.put_16x16(s->dest[0], c->planes[0] + y * ls + x, ls, ls, 0, c->rnd);
        x = 8 * s->mb_x;
        y = 8 * s->mb_y;
        if (!c->colocated_in_bounds) vc1_mc_clamp_position(c, 1, &x, &y);
        const int32_t off = y * uvls + x;
        chroma_blocks(&s->ops, 0, s->dest[1], s->dest[2], c->planes[1] + off, c->planes[2] + off, uvls, uvls, c->rnd);
        return;
    }
    luma_16x16(c, s->mb_x, s->mb_y, s->dest[0], s->linesize, mx, my);
    chroma_8x8(c, s->mb_x, s->mb_y, s->dest[1], s->dest[2], s->uvlinesize, mx, my);
}

void predict_four_vector_luma(Vc1DecoderState* v, int32_t n) {
    DecoderCore* s = &v->s;
    const Vc1McSource* c = &v->mc_forward;
    if (!c->planes[0]) return;
    const int32_t ls = s->linesize;
    vc1_mc_luma_block(c, s->mb_x, s->mb_y, n, s->dest[0] + 8 * (n & 1) + 4 * (n & 2) * ls, ls, s->mv[0][n][0],
                      s->mv[0][n][1]);
}

void predict_four_vector_chroma(Vc1DecoderState* v) {
    DecoderCore* s = &v->s;
    const Vc1McSource* c = &v->mc_forward;
    if (!c->planes[0]) return;
    uint8_t intra[4];
    for (int32_t i = 0; i < 4; i++) intra[i] = v->is_intra[0][s->block_index[i]];
    int16_t t[2] = {0, 0};
    const int32_t usable = vc1_four_vector_chroma_source(s->mv[0], intra, t);
    int16_t* field1 = s->current_picture_ptr->f.motion_val[1][s->block_index[0]];
    field1[0] = t[0];
    field1[1] = t[1];
    if (usable < 0) return;
    vc1_mc_chroma(c, s->mb_x, s->mb_y, s->dest[1], s->dest[2], s->uvlinesize, t[0], t[1]);
}

void predict_second_and_average(Vc1DecoderState* v) {
    DecoderCore* s = &v->s;
    const Vc1McSource* c = &v->mc_backward;
    if (!c->planes[0]) return;
    const int32_t mx = s->mv[1][0][0], my = s->mv[1][0][1];
    luma_16x16(c, s->mb_x, s->mb_y, v->mc_luma, 16, mx, my);
    s->dsp.halfpel.average_16x16(s->dest[0], v->mc_luma, s->linesize);
    chroma_8x8(c, s->mb_x, s->mb_y, v->mc_cb, v->mc_cr, 8, mx, my);
    s->dsp.halfpel.average_8x8(s->dest[1], v->mc_cb, s->uvlinesize);
    s->dsp.halfpel.average_8x8(s->dest[2], v->mc_cr, s->uvlinesize);
}
