// VC-1 motion-vector differentials (MVDATA) and the motion-vector
// prediction of P macroblocks: median of the neighbours, pullback into the
// picture and hybrid prediction.
#include "bitstream/vc1_code_tables_generated.h"
#include "vc1/vc1_mv_prediction.h"

namespace {

inline int32_t iabs(int32_t v) { return v < 0 ? -v : v; }

inline int32_t median3(int32_t a, int32_t b, int32_t c) {
    const int32_t lo = a < b ? a : b, hi = a < b ? b : a;
    return c < lo ? lo : (c > hi ? hi : c);
}

// Index of a differential with no coefficients and no vector bits: escape
// with explicit lengths, intra.
enum { MV_INDEX_ESCAPE = 35, MV_INDEX_INTRA = 36, MV_INDEX_COEFFS = 37 };

// One component of a regular differential, i = 0..5 the size class.
int32_t read_mv_component(BitReader* gb, int32_t i, int32_t quarter_sample) {
    static const int32_t kSize[6] = {0, 2, 3, 4, 5, 8};
    static const int32_t kOffset[6] = {0, 1, 3, 7, 15, 31};
    const int32_t n = kSize[i] - (i == 5 && !quarter_sample ? 1 : 0);
    const int32_t val = n > 0 ? static_cast<int32_t>(bitreader_read(gb, n)) : 0;
    const int32_t c = kOffset[i] + (val >> 1);
    return (val & 1) ? -c : c;
}

inline void pullback(int32_t p[2], int32_t mb_x, int32_t mb_y, int32_t mb_width, int32_t mb_height, int32_t n,
                     int32_t one_mv) {
    const int32_t qx = 64 * mb_x + ((n & 1) ? 32 : 0);
    const int32_t qy = 64 * mb_y + ((n & 2) ? 32 : 0);
    const int32_t low = one_mv ? -60 : -28;
    const int32_t max_x = 64 * mb_width - 4, max_y = 64 * mb_height - 4;
    if (qx + p[0] < low) p[0] = low - qx;
    else if (qx + p[0] > max_x) p[0] = max_x - qx;
    if (qy + p[1] < low) p[1] = low - qy;
    else if (qy + p[1] > max_y) p[1] = max_y - qy;
}

}  // namespace

Vc1MvData read_mvdata(Vc1DecoderState* v) {
    BitReader* gb = &v->s.gb;
    Vc1MvData d{};
    // An empty code gives index 0: a zero differential.
    int32_t index = bitreader_get_vlc(gb, vc1_mv_vlc[v->mvtab & 3], VC1_MV_VLC_BITS, VC1_MV_VLC_DEPTH) + 1;
    if (index > MV_INDEX_INTRA) {
        d.has_coeffs = 1;
        index -= MV_INDEX_COEFFS;
    }
    if (index == 0) return d;
    if (index == MV_INDEX_ESCAPE) {
        d.dmv_x = static_cast<int32_t>(bitreader_read(gb, v->k_x - 1 + v->quarter_sample));
        d.dmv_y = static_cast<int32_t>(bitreader_read(gb, v->k_y - 1 + v->quarter_sample));
        return d;
    }
    if (index == MV_INDEX_INTRA) {
        d.intra = 1;
        return d;
    }
    d.dmv_x = read_mv_component(gb, index % 6, v->quarter_sample);
    d.dmv_y = read_mv_component(gb, index / 6, v->quarter_sample);
    return d;
}

int32_t vc1_mv_wrap(int32_t value, int32_t range) {
    if (range <= 0) return value;
    return ((value + range) & (2 * range - 1)) - range;
}

void vc1_mv_median_predictor(const Vc1MvCandidates* c, int32_t p[2]) {
    for (int32_t k = 0; k < 2; k++) {
        if (c->u_available)
            p[k] = c->one_mb_wide ? c->u[k] : median3(c->u[k], c->d[k], c->l[k]);
        else if (c->l_available)
            p[k] = c->l[k];
        else
            p[k] = 0;
    }
}

void vc1_mv_pullback(int32_t p[2], int32_t mb_x, int32_t mb_y, int32_t mb_width, int32_t mb_height, int32_t n,
                     int32_t one_mv) {
    pullback(p, mb_x, mb_y, mb_width, mb_height, n, one_mv);
}

namespace {

inline void put_vector(int16_t* d, int32_t x, int32_t y) {
    d[0] = static_cast<int16_t>(x);
    d[1] = static_cast<int16_t>(y);
}

// The vector at its field position, and for one-vector macroblocks at all
// four block positions.
template <bool kOneMv>
inline void put_field(int16_t (*field)[2], int32_t xy, int32_t w, int32_t x, int32_t y) {
    put_vector(field[xy], x, y);
    if (kOneMv) {
        put_vector(field[xy + 1], x, y);
        put_vector(field[xy + w], x, y);
        put_vector(field[xy + w + 1], x, y);
    }
}

// The prediction with the vector count fixed: every macroblock, skipped
// ones too, runs it, so the median, pullback and hybrid choice of the
// exported helpers are inlined here.
template <bool kOneMv>
inline void predict_vector(Vc1DecoderState* v, int32_t n, int32_t dmv_x, int32_t dmv_y, int32_t range_x,
                           int32_t range_y, const uint8_t* intra_flags) {
    DecoderCore* s = &v->s;
    DecodedFrame& f = s->current_picture_ptr->f;
    const int32_t xy = s->block_index[n];
    const int32_t w = s->b8_stride;
    int16_t (*field)[2] = f.motion_val[0];

    if (s->mb_intra) {
        put_field<kOneMv>(f.motion_val[0], xy, w, 0, 0);
        put_field<kOneMv>(f.motion_val[1], xy, w, 0, 0);
        put_vector(s->mv[0][n], 0, 0);
        return;
    }

    const int32_t mb_x = s->mb_x;
    const bool u_available = !(s->first_slice_line && n < 2);
    const bool l_available = !(mb_x == 0 && !(n & 1));
    const int16_t* l = field[xy - 1];
    const int16_t* u = field[xy - w];
    // Zero neighbours (most of still content) predict zero: the median of
    // two zeros and anything is zero, zero needs no pullback, and the hybrid
    // distances are all zero.
    // Only candidates that exist are read: the first row has no row above.
    const bool zero = u_available ? !(u[0] | u[1]) && !(l[0] | l[1]) : !l_available || !(l[0] | l[1]);
    int32_t px = 0, py = 0;
    if (!zero) {
        if (u_available) {
            if (s->mb_width == 1) {
                px = u[0];
                py = u[1];
            } else {
                const bool last_column = mb_x == s->mb_width - 1;
                int32_t off;
                if (kOneMv) off = last_column ? -1 : 2;
                else if (n == 0) off = mb_x > 0 ? -1 : 1;
                else if (n == 1) off = last_column ? -1 : 1;
                else if (n == 2) off = 1;
                else off = -1;
                const int16_t* d = field[xy - w + off];
                px = median3(u[0], d[0], l[0]);
                py = median3(u[1], d[1], l[1]);
            }
        } else if (l_available) {
            px = l[0];
            py = l[1];
        } else {
            px = py = 0;
        }

        // Pullback into the picture.
        const int32_t qx = 64 * mb_x + ((n & 1) ? 32 : 0);
        const int32_t qy = 64 * s->mb_y + ((n & 2) ? 32 : 0);
        const int32_t low = kOneMv ? -60 : -28;
        const int32_t max_x = 64 * s->mb_width - 4, max_y = 64 * s->mb_height - 4;
        if (qx + px < low) px = low - qx;
        else if (qx + px > max_x) px = max_x - qx;
        if (qy + py < low) py = low - qy;
        else if (qy + py > max_y) py = max_y - qy;

        if (u_available && l_available) {
            // Hybrid prediction: a far predictor is replaced by a signalled neighbour.
            int32_t sum = intra_flags[xy - w] ? iabs(px) + iabs(py) : iabs(px - u[0]) + iabs(py - u[1]);
            if (sum <= 32) sum = intra_flags[xy - 1] ? iabs(px) + iabs(py) : iabs(px - l[0]) + iabs(py - l[1]);
            if (sum > 32) {
                const int16_t* chosen = bitreader_read_bit(&s->gb) ? u : l;
                px = chosen[0];
                py = chosen[1];
            }
        }
    }

    const int32_t unit = 1 - v->quarter_sample;
    const int32_t mx = vc1_mv_wrap(px + dmv_x * (1 << unit), range_x);
    const int32_t my = vc1_mv_wrap(py + dmv_y * (1 << unit), range_y);
    put_vector(s->mv[0][n], mx, my);
    put_field<kOneMv>(field, xy, w, mx, my);
}

}  // namespace

void predict_vc1_motion_vector(Vc1DecoderState* v, int32_t n, int32_t dmv_x, int32_t dmv_y, int32_t one_mv,
                               int32_t range_x, int32_t range_y, const uint8_t* intra_flags) {
    if (one_mv) predict_vector<true>(v, n & 3, dmv_x, dmv_y, range_x, range_y, intra_flags);
    else predict_vector<false>(v, n & 3, dmv_x, dmv_y, range_x, range_y, intra_flags);
}

void predict_vc1_skipped_vector(Vc1DecoderState* v) {
    predict_vector<true>(v, 0, 0, 0, v->range_x, v->range_y, v->is_intra[0]);
}
