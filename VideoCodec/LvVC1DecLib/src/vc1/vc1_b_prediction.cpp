// Second prediction of interpolated and direct B macroblocks: the backward
// vector's prediction from the next reference, formed in scratch blocks and
// averaged into the forward prediction at the destinations.
#include "core/motion_comp.h"
#include "vc1/vc1_b_macroblock.h"
#include "vc1/vc1_mc_kernels.h"

namespace {

inline int32_t clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

// Expects the forward prediction to be at s->dest already. Without a next picture it returns
// early, leaving that prediction as the result.
void predict_second_and_average(Vc1DecoderState* v) {
    DecoderCore* s = &v->s;
    const PictureSlot* ref = s->next_picture_ptr;
    if (!ref || !ref->f.planes[0]) return;
    const int32_t mx = s->mv[1][0][0], my = s->mv[1][0][1];
    const int32_t cmx = vc1_chroma_mv_component(mx, v->fastuvmc);
    const int32_t cmy = vc1_chroma_mv_component(my, v->fastuvmc);
    // Vectors are in quarter samples: the shift rounds down and the low two bits keep the
    // fraction. For mx = -5 that is -2 whole samples plus 3/4, or -1.25.
    int32_t x = 16 * s->mb_x + (mx >> 2), y = 16 * s->mb_y + (my >> 2);
    int32_t cx = 8 * s->mb_x + (cmx >> 2), cy = 8 * s->mb_y + (cmy >> 2);
    // Only the whole-sample position is clamped; the fraction still comes from the unclamped
    // vector. The advanced profile limits by the coded size, the others by whole macroblocks.
    if (v->profile == VC1_PROFILE_ADVANCED) {
        const int32_t w = s->ctx->coded_width, h = s->ctx->coded_height;
        x = clamp(x, -17, w);
        y = clamp(y, -18, h + 1);
        cx = clamp(cx, -8, w / 2);
        cy = clamp(cy, -8, h / 2);
    } else {
        x = clamp(x, -16, 16 * s->mb_width);
        y = clamp(y, -16, 16 * s->mb_height);
        cx = clamp(cx, -8, 8 * s->mb_width);
        cy = clamp(cy, -8, 8 * s->mb_height);
    }
    const int32_t ls = s->linesize, uvls = s->uvlinesize;
    const uint8_t* src_y = ref->f.planes[0] + static_cast<intptr_t>(y) * ls + x;
    const uint8_t* src_cb = ref->f.planes[1] + static_cast<intptr_t>(cy) * uvls + cx;
    const uint8_t* src_cr = ref->f.planes[2] + static_cast<intptr_t>(cy) * uvls + cx;
    const int32_t bicubic = v->bicubic;
    // Range reduction changes samples, so it works on a copy and leaves the reference picture
    // intact.
    if (v->rangeredfrm) {
        // The bicubic filter also reads one sample before the block and two after it, so the area
        // grows from 17 to 19 each way.
        const int32_t t = bicubic ? 1 : 0;
        uint8_t* emu = s->edge_emu_buffer;
        emulate_block_edges(emu, src_y - t * ls - t, ls, 17 + 2 * t, 17 + 2 * t, x - t, y - t, s->h_edge_pos,
                            s->v_edge_pos);
        vc1_range_reduce_area(emu, ls, 17 + 2 * t, 17 + 2 * t);
        src_y = emu + t * ls + t;
        // Starts below the largest luma area, 19 rows; Cr sits 16 bytes right of Cb, clear of its
        // 9 columns.
        uint8_t* emu_cb = emu + 19 * ls;
        uint8_t* emu_cr = emu_cb + 16;
        emulate_block_edges(emu_cb, src_cb, uvls, 9, 9, cx, cy, s->h_edge_pos >> 1, s->v_edge_pos >> 1);
        emulate_block_edges(emu_cr, src_cr, uvls, 9, 9, cx, cy, s->h_edge_pos >> 1, s->v_edge_pos >> 1);
        vc1_range_reduce_area(emu_cb, uvls, 9, 9);
        vc1_range_reduce_area(emu_cr, uvls, 9, 9);
        src_cb = emu_cb;
        src_cr = emu_cr;
    }
    alignas(16) uint8_t luma[16 * 16];
    alignas(16) uint8_t chroma[8 * 8];
    const int32_t rnd = v->rnd;
    const int32_t d = (mx & 3) + 4 * (my & 3);
    if (bicubic && d != 0) {
        // Four 8x8 quadrants; q = 3 is the one at (8, 8).
        for (int32_t q = 0; q < 4; q++) {
            const int32_t ox = 8 * (q & 1), oy = 8 * (q >> 1);
            s->ops.mc_bicubic_qpel[d](luma + oy * 16 + ox, src_y + oy * ls + ox, ls, 16, rnd);
        }
    } else {
        // Bilinear luma uses only the half-sample bits: horizontal in bit 0, vertical in bit 1, so
        // 2 and 2 give mode 3.
        const int32_t mode = bicubic ? 0 : ((mx & 2) >> 1) + (my & 2);
        mc_put_halfpel_16x16(luma, src_y, ls, 16, mode, rnd);
    }
    mc_average_16x16(s->dest[0], luma, ls);
    const int32_t cd = (cmx & 3) + 4 * (cmy & 3);
    s->ops.mc_bilinear_qpel[cd](chroma, src_cb, uvls, 8, rnd);
    mc_average_8x8(s->dest[1], chroma, uvls);
    // Reuses the scratch block, so Cb must have been averaged first.
    s->ops.mc_bilinear_qpel[cd](chroma, src_cr, uvls, 8, rnd);
    mc_average_8x8(s->dest[2], chroma, uvls);
}
