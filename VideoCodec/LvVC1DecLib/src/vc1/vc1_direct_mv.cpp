// B vector types, direct vectors from the co-located vector, and forward /
// backward vector prediction of B macroblocks.
#include "vc1/vc1_direct_mv.h"

namespace {

// Works out the forward and backward vectors of a B macroblock and stores them in s->mv and in the
// current picture's motion_val. predict_b_vectors and vc1_moving_skipped_b_vectors both lead to
// inter_b_vectors, which starts from direct vectors scaled from the next picture and, unless the
// macroblock is direct, replaces the directions in use with neighbour predictions. Such a
// prediction is a median of candidates, pulled back towards the picture, with the differential
// added last. The macroblock position and block_index[0] must be set beforehand.
inline int32_t median3(int32_t a, int32_t b, int32_t c) {
    const int32_t hi = a > b ? a : b, lo = a > b ? b : a;
    return c > hi ? hi : (c < lo ? lo : c);
}

// The predictor from moving candidates (with the upper-right one), pulled
// back towards the picture, plus the differential.
void moving_prediction(Vc1DecoderState* v, const Vc1BCandidates& c, int32_t dmv_x, int32_t dmv_y, int32_t* mx,
                       int32_t* my) {
    const DecoderCore* s = &v->s;
    int32_t px, py;
    // The first row of a slice uses the left candidate alone, without touching the row above.
    if (s->first_slice_line) {
        px = c.l[0];
        py = c.l[1];
    } else if (s->mb_width == 1) {
        // This case must come before the median: a single column is also the last column, so the
        // offset of -2 below would step outside the picture.
        px = c.u[0];
        py = c.u[1];
    } else {
        // Two block rows up is the macroblock above; +2 moves to its right neighbour. The last
        // column has none and takes the upper-left one instead.
        const int16_t* d = c.field[s->block_index[0] - 2 * s->b8_stride + (s->mb_x == s->mb_width - 1 ? -2 : 2)];
        px = median3(c.u[0], d[0], c.l[0]);
        py = median3(c.u[1], d[1], c.l[1]);
    }
    // Only the predictor is pulled back; the differential added afterwards can point further out
    // and is merely wrapped to the range.
    vc1_b_pullback(&px, &py, s->mb_x, s->mb_y, s->mb_width, s->mb_height, v->profile == VC1_PROFILE_ADVANCED);
    *mx = vc1_wrap_mv(px, dmv_x, v->range_x);
    *my = vc1_wrap_mv(py, dmv_y, v->range_y);
}

// Predicted vector of direction dir plus the differential.
inline void predict_direction(Vc1DecoderState* v, int32_t dir, int32_t dmv_x, int32_t dmv_y, int32_t* mx,
                              int32_t* my) {
    const Vc1BCandidates c = vc1_b_candidates(v, dir);
    if (!vc1_b_predicts_zero(v, c)) {
        moving_prediction(v, c, dmv_x, dmv_y, mx, my);
        return;
    }
    *mx = vc1_wrap_mv(0, dmv_x, v->range_x);
    *my = vc1_wrap_mv(0, dmv_y, v->range_y);
}

// Direct vectors scaled from a moving co-located vector (cx, cy):
// forward x, y, backward x, y.
void moving_direct_vectors(const Vc1DecoderState* v, int32_t cx, int32_t cy, int32_t d[4]) {
    const DecoderCore* s = &v->s;
    // The two factors always lie 256 apart: a bfraction of 64 scales forward by 64 and backward by
    // -192, hence the opposite direction.
    const int32_t f = v->bfraction, q = v->quarter_sample;
    d[0] = vc1_clamp_direct_component(vc1_scale_direct_component(cx, f, q), s->mb_x, s->mb_width);
    d[1] = vc1_clamp_direct_component(vc1_scale_direct_component(cy, f, q), s->mb_y, s->mb_height);
    d[2] = vc1_clamp_direct_component(vc1_scale_direct_component(cx, f - 256, q), s->mb_x, s->mb_width);
    d[3] = vc1_clamp_direct_component(vc1_scale_direct_component(cy, f - 256, q), s->mb_y, s->mb_height);
}

// The vectors of a macroblock that is not intra, differentials already in
// quarter samples (element 0 forward).
inline void inter_b_vectors(Vc1DecoderState* v, const int32_t dmv_x[2], const int32_t dmv_y[2], int32_t direct,
                            int32_t type) {
    DecoderCore* s = &v->s;
    DecodedFrame& cur = s->current_picture_ptr->f;
    const int32_t xy = s->block_index[0];
    int32_t cx = 0, cy = 0;
    const PictureSlot* next = s->next_picture_ptr;
    // Without a next picture or its vectors, the co-located vector counts as still.
    if (next && next->f.motion_val[1]) {
        cx = next->f.motion_val[1][xy][0];
        cy = next->f.motion_val[1][xy][1];
    }
    // A still co-located block gives zero direct vectors, inside every clamp.
    int32_t d[4] = {0, 0, 0, 0};
    if (cx | cy) moving_direct_vectors(v, cx, cy, d);
    // A direction that the type leaves out keeps its direct vector, and that value is stored below
    // as well. A type that is neither forward nor backward predicts both.
    if (!direct) {
        if (type != VC1_BMV_BACKWARD) predict_direction(v, 0, dmv_x[0], dmv_y[0], &d[0], &d[1]);
        if (type != VC1_BMV_FORWARD) predict_direction(v, 1, dmv_x[1], dmv_y[1], &d[2], &d[3]);
    }
    int16_t* f = cur.motion_val[0][xy];
    int16_t* b = cur.motion_val[1][xy];
    s->mv[0][0][0] = f[0] = static_cast<int16_t>(d[0]);
    s->mv[0][0][1] = f[1] = static_cast<int16_t>(d[1]);
    s->mv[1][0][0] = b[0] = static_cast<int16_t>(d[2]);
    s->mv[1][0][1] = b[1] = static_cast<int16_t>(d[3]);
}

}  // namespace

void vc1_b_pullback(int32_t* px, int32_t* py, int32_t column, int32_t row, int32_t columns, int32_t rows,
                    int32_t advanced) {
    // A macroblock spans unit steps, and low is 4 - unit, so the predicted position overlaps the
    // picture by at least 4 steps on each side. Advanced, column 0: -100 becomes -60. Advanced,
    // column 2 of 20: 128 + 1200 exceeds 1276, so 1200 becomes 1148.
    const int32_t unit = advanced ? 64 : 32;
    const int32_t low = advanced ? -60 : -28;
    const int32_t qx = unit * column, qy = unit * row;
    const int32_t x_max = unit * columns - 4, y_max = unit * rows - 4;
    if (qx + *px < low) *px = low - qx;
    else if (qx + *px > x_max) *px = x_max - qx;
    if (qy + *py < low) *py = low - qy;
    else if (qy + *py > y_max) *py = y_max - qy;
}

// Scales the differentials in the caller's arrays, so a second call with the same arrays would
// scale them again. Without quarter_sample, 3 becomes 6.
void predict_b_vectors(Vc1DecoderState* v, int32_t dmv_x[2], int32_t dmv_y[2], int32_t direct, int32_t type) {
    DecoderCore* s = &v->s;
    const int32_t scale = v->quarter_sample ? 1 : 2;
    for (int32_t i = 0; i < 2; i++) {
        dmv_x[i] *= scale;
        dmv_y[i] *= scale;
    }
    // Intra macroblocks clear both stored vectors, so no older value stays in the picture's slot;
    // s->mv is left as it was.
    if (s->mb_intra) {
        DecodedFrame& cur = s->current_picture_ptr->f;
        const int32_t xy = s->block_index[0];
        cur.motion_val[0][xy][0] = cur.motion_val[0][xy][1] = 0;
        cur.motion_val[1][xy][0] = cur.motion_val[1][xy][1] = 0;
        return;
    }
    inter_b_vectors(v, dmv_x, dmv_y, direct, type);
}

// Zero differentials need no scaling, so this goes straight to the shared path; a direction that
// is not direct ends up with its wrapped predictor. mb_intra is not checked here.
void vc1_moving_skipped_b_vectors(Vc1DecoderState* v, int32_t direct, int32_t type) {
    static const int32_t kNone[2] = {0, 0};
    inter_b_vectors(v, kNone, kNone, direct, type);
}
