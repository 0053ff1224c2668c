// VC-1 B vectors: the vector types, direct vectors scaled from the
// co-located vector, and forward / backward vector prediction.
#pragma once

#include <cstdint>

#include "vc1/vc1_mv_prediction.h"
#include "vc1/vc1_state.h"

// B vector types; direct is a flag of its own.
enum { VC1_BMV_BACKWARD = 0, VC1_BMV_FORWARD = 1, VC1_BMV_INTERPOLATED = 2 };

// Type of the 0/10/11 code value (0..2): the first two depend on which
// reference is nearer (BFRACTION below or from the middle, 128).
inline int32_t vc1_b_mv_type(int32_t code, int32_t bfraction) {
    if (code == 2) return VC1_BMV_INTERPOLATED;
    const bool near_forward = bfraction < 128;
    return (code == 0) == near_forward ? VC1_BMV_FORWARD : VC1_BMV_BACKWARD;
}

// One component of a direct vector from the co-located component c, with
// f = BFRACTION (forward) or BFRACTION - 256 (backward); half-sample
// pictures give even results.
inline int32_t vc1_scale_direct_component(int32_t c, int32_t f, int32_t quarter_sample) {
    if (quarter_sample) return (f * c + 128) >> 8;
    return ((f * c + 255) >> 9) * 2;
}

// Keeps a direct vector component of the macroblock at position pos (column
// or row) of count (columns or rows) within 60 quarter samples left/above
// the picture and 4 quarter samples short of its far edge.
inline int32_t vc1_clamp_direct_component(int32_t m, int32_t pos, int32_t count) {
    const int32_t lo = -60 - 64 * pos, hi = 64 * (count - pos) - 4;
    return m < lo ? lo : (m > hi ? hi : m);
}

// Pulls a B predictor back towards the picture. Advanced profile works in
// quarter samples (64 per macroblock), Simple and Main in 32 per macroblock.
void vc1_b_pullback(int32_t* px, int32_t* py, int32_t column, int32_t row, int32_t columns, int32_t rows,
                    int32_t advanced);

// Predictor plus differential wrapped into -range .. range - 1.
inline int32_t vc1_wrap_mv(int32_t p, int32_t dmv, int32_t range) { return vc1_mv_wrap(p + dmv, range); }

// Forward and backward block vectors of the current macroblock, written to
// the core's mv[dir][0] and to motion fields 0 and 1 of the current picture.
// Element 0 of the differentials is the forward one.
void predict_b_vectors(Vc1DecoderState* v, int32_t dmv_x[2], int32_t dmv_y[2], int32_t direct, int32_t type);

// Left and upper candidates of direction dir, at the first block of the
// macroblock and of its left and upper neighbours in the current picture's
// motion field.
struct Vc1BCandidates {
    int16_t (*field)[2];
    const int16_t* l;
    const int16_t* u;
};

inline Vc1BCandidates vc1_b_candidates(Vc1DecoderState* v, int32_t dir) {
    DecoderCore* s = &v->s;
    int16_t(*field)[2] = s->current_picture_ptr->f.motion_val[dir];
    const int32_t xy = s->block_index[0];
    // The left candidate of column 0 lies on the row above: it counts as zero.
    if (s->mb_x == 0) field[xy - 2][0] = field[xy - 2][1] = 0;
    return {field, field[xy - 2], field[xy - 2 * s->b8_stride]};
}

// Zero left and upper candidates (still content) predict zero, the median
// of two zeros and anything, which needs no pullback.
inline bool vc1_b_predicts_zero(const Vc1DecoderState* v, const Vc1BCandidates& c) {
    const bool l_zero = !vc1_load_mv(c.l);
    return v->s.first_slice_line ? l_zero : l_zero && !vc1_load_mv(c.u);
}

// predict_b_vectors of a skipped macroblock (not intra, no differentials)
// whose vectors are not all zero.
void vc1_moving_skipped_b_vectors(Vc1DecoderState* v, int32_t direct, int32_t type);

// The same for any skipped macroblock; true when every vector is zero.
// colocated is the next reference's motion field 1 (null: none, all zero).
// Inline: most skipped macroblocks are still, and this is all their vector
// work.
inline bool predict_skipped_b_vectors(Vc1DecoderState* v, const int16_t (*colocated)[2], int32_t direct,
                                      int32_t type) {
    DecoderCore* s = &v->s;
    const int32_t xy = s->block_index[0];
    bool still = !colocated || !vc1_load_mv(colocated[xy]);
    if (still && !direct) {
        if (type != VC1_BMV_BACKWARD) still = vc1_b_predicts_zero(v, vc1_b_candidates(v, 0));
        if (still && type != VC1_BMV_FORWARD) still = vc1_b_predicts_zero(v, vc1_b_candidates(v, 1));
    }
    if (!still) {
        vc1_moving_skipped_b_vectors(v, direct, type);
        return false;
    }
    DecodedFrame& cur = s->current_picture_ptr->f;
    vc1_store_mv(s->mv[0][0], 0);
    vc1_store_mv(s->mv[1][0], 0);
    vc1_store_mv(cur.motion_val[0][xy], 0);
    vc1_store_mv(cur.motion_val[1][xy], 0);
    return true;
}
