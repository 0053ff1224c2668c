// VC-1 motion vectors of P and B pictures: the differential (MVDATA) and
// the prediction of block vectors. The block vectors of the current
// macroblock live in the core's mv[direction][block] (quarter samples).
#pragma once

#include <cstdint>

#include "vc1/vc1_state.h"

// Macroblock type entries of the picture's table.
enum { VC1_MB_TYPE_INTRA = 1, VC1_MB_TYPE_INTER = 8 };

// One motion-vector differential (MVDATA), in the picture's units (half or
// quarter samples), with the coefficient and intra flags it carries.
struct Vc1MvData {
    int32_t dmv_x, dmv_y;
    int32_t has_coeffs;
    int32_t intra;
};
Vc1MvData read_mvdata(Vc1DecoderState* v);

// Predicts the vector of luma block n (0 for a one-vector macroblock) with
// pullback and hybrid prediction, adds the differential and stores it as
// the block vector and in motion field 0 (all four positions for one_mv).
// The ranges are the picture's powers of two. intra_flags names the
// per-block intra flags of the picture (luma plane); an intra macroblock
// (the core's mb_intra) stores zero vectors in both fields.
void predict_vc1_motion_vector(Vc1DecoderState* v, int32_t n, int32_t dmv_x, int32_t dmv_y, int32_t one_mv,
                               int32_t range_x, int32_t range_y, const uint8_t* intra_flags);
// The one-vector case with the picture's ranges and intra flags: every
// coded one-vector macroblock, with few arguments to pass.
void predict_vc1_one_vector(Vc1DecoderState* v, int32_t dmv_x, int32_t dmv_y);
// Motion-field entries and block vectors are int16 pairs on 4-byte
// boundaries (the tables hold pairs only): one word moves a vector.
typedef uint32_t __attribute__((may_alias)) Vc1MvWord;
inline uint32_t vc1_load_mv(const int16_t* p) { return *reinterpret_cast<const Vc1MvWord*>(p); }
inline void vc1_store_mv(int16_t* p, uint32_t word) { *reinterpret_cast<Vc1MvWord*>(p) = word; }

// Whether the predictor of block n (its index xy in motion field 0, w the
// field's stride) is zero without further work: the median of two zeros and
// anything is zero, and zero needs no pullback and reads no hybrid bit. Only
// candidates that exist are read: the first row has no row above, column 0
// no left neighbour.
inline bool vc1_predicts_zero(const DecoderCore* s, const int16_t (*field)[2], int32_t n, int32_t xy, int32_t w) {
    const uint32_t l = vc1_load_mv(field[xy - 1]);
    if (!(s->first_slice_line && n < 2)) return !(vc1_load_mv(field[xy - w]) | l);
    return (s->mb_x == 0 && !(n & 1)) || !l;
}

// predict_vc1_skipped_vector where the neighbours are not all zero.
void predict_vc1_skipped_from_neighbours(Vc1DecoderState* v);
// The same for a skipped one-vector macroblock (no differential, not
// intra); true when the vector is zero. Inline for most macroblocks of
// still content: a zero predictor gives the zero vector (a zero sum wraps
// to zero).
inline bool predict_vc1_skipped_vector(Vc1DecoderState* v) {
    DecoderCore* s = &v->s;
    int16_t (*field)[2] = s->current_picture_ptr->f.motion_val[0];
    const int32_t xy = s->block_index[0];
    const int32_t w = s->b8_stride;
    if (!vc1_predicts_zero(s, field, 0, xy, w)) {
        predict_vc1_skipped_from_neighbours(v);
        return false;
    }
    vc1_store_mv(s->mv[0][0], 0);
    vc1_store_mv(field[xy], 0);
    vc1_store_mv(field[xy + 1], 0);
    vc1_store_mv(field[xy + w], 0);
    vc1_store_mv(field[xy + w + 1], 0);
    return true;
}

// Pure parts of the prediction, for tests: the candidate median with the
// availability rules, and the pullback of a predictor into the picture.
struct Vc1MvCandidates {
    int32_t u_available, l_available;
    int32_t one_mb_wide;
    int16_t u[2], l[2], d[2];
};
void vc1_mv_median_predictor(const Vc1MvCandidates* c, int32_t p[2]);
void vc1_mv_pullback(int32_t p[2], int32_t mb_x, int32_t mb_y, int32_t mb_width, int32_t mb_height, int32_t n,
                     int32_t one_mv);
// Wraps a vector component into -range .. range - 1, range a power of two
// above 0 (a picture's ranges are: the P prediction wraps without a test).
inline int32_t vc1_mv_wrap_pow2(int32_t value, int32_t range) {
    return ((value + range) & (2 * range - 1)) - range;
}
// The same for any range: none for range <= 0.
inline int32_t vc1_mv_wrap(int32_t value, int32_t range) {
    return range <= 0 ? value : vc1_mv_wrap_pow2(value, range);
}
