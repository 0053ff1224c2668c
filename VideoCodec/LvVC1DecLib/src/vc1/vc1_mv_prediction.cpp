// VC-1 motion-vector differentials (MVDATA) and the motion-vector
// prediction of P macroblocks: median of the neighbours, pullback into the
// picture and hybrid prediction.
#include <bit>
#include <cstddef>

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

// Bits of a regular differential component by size class 0..5, for
// half-sample (0) and quarter-sample (1) pictures, and the base of each class.
constexpr uint8_t kMvComponentBits[2][6] = {{0, 2, 3, 4, 5, 7}, {0, 2, 3, 4, 5, 8}};
constexpr uint8_t kMvComponentBase[6] = {0, 1, 3, 7, 15, 31};

// What a differential's code index (the lookup symbol + 1, 0 for an empty
// code) stands for in either precision: the bits of both components and
// their bases, or the escape or intra case, and the coefficient flag. The
// zero differential reads no bits and gives zeros: no case of its own.
enum { MV_CODE_COEFFS = 1, MV_CODE_ESCAPE = 2, MV_CODE_INTRA = 4 };
constexpr int32_t kMvCodeIndices = 2 * MV_INDEX_COEFFS;
struct MvCode {
    uint8_t bits_x, bits_y;
    uint8_t base_x, base_y;
    uint8_t flags;
};
struct MvCodes {
    MvCode code[2][kMvCodeIndices];
};

constexpr MvCodes make_mv_codes() {
    MvCodes t{};
    for (int32_t q = 0; q < 2; q++) {
        for (int32_t index = 0; index < kMvCodeIndices; index++) {
            MvCode& c = t.code[q][index];
            int32_t i = index;
            if (i > MV_INDEX_INTRA) {
                c.flags = MV_CODE_COEFFS;
                i -= MV_INDEX_COEFFS;
            }
            if (i == MV_INDEX_ESCAPE) {
                c.flags |= MV_CODE_ESCAPE;
            } else if (i == MV_INDEX_INTRA) {
                c.flags |= MV_CODE_INTRA;
            } else {
                c.bits_x = kMvComponentBits[q][i % 6];
                c.bits_y = kMvComponentBits[q][i / 6];
                c.base_x = kMvComponentBase[i % 6];
                c.base_y = kMvComponentBase[i / 6];
            }
        }
    }
    return t;
}
constexpr MvCodes kMvCodes = make_mv_codes();

// A component from its bits: the last one is the sign.
inline int32_t mv_component(uint32_t bits, int32_t base) {
    const int32_t magnitude = base + static_cast<int32_t>(bits >> 1);
    const int32_t negative = -static_cast<int32_t>(bits & 1);
    return (magnitude ^ negative) - negative;
}

// Pullback of the predictor of a block whose corner lies at (qx, qy)
// quarter samples: one unsigned test per component, as it only acts near
// the picture's edges.
inline void pull_back(int32_t* px, int32_t* py, int32_t qx, int32_t qy, int32_t low, int32_t max_x,
                      int32_t max_y) {
    const int32_t x = qx + *px, y = qy + *py;
    if (static_cast<uint32_t>(x - low) > static_cast<uint32_t>(max_x - low)) *px = (x < low ? low : max_x) - qx;
    if (static_cast<uint32_t>(y - low) > static_cast<uint32_t>(max_y - low)) *py = (y < low ? low : max_y) - qy;
}

}  // namespace

Vc1MvData read_mvdata(Vc1DecoderState* v) {
    BitReader* gb = &v->s.gb;
    // A wide window holds the code and both components (at most 16 bits):
    // one refill after both.
    constexpr bool kOneRefill = BITREADER_REFILLED_BITS >= VC1_MV_VLC_BITS * VC1_MV_VLC_DEPTH + 16;
    // The lookup's symbols are 0..kMvCodeIndices - 2.
    const int32_t index =
        bitreader_get_vlc<!kOneRefill>(gb, vc1_mv_vlc[v->mvtab & 3], VC1_MV_VLC_BITS, VC1_MV_VLC_DEPTH) + 1;
    const MvCode c = kMvCodes.code[v->quarter_sample ? 1 : 0][index];
    Vc1MvData d{};
    d.has_coeffs = c.flags & MV_CODE_COEFFS;
    if (__builtin_expect(c.flags & (MV_CODE_ESCAPE | MV_CODE_INTRA), 0)) {
        if (kOneRefill) bitreader_refill(gb);
        if (c.flags & MV_CODE_INTRA) {
            d.intra = 1;
        } else {
            d.dmv_x = static_cast<int32_t>(bitreader_read(gb, v->k_x - 1 + v->quarter_sample));
            d.dmv_y = static_cast<int32_t>(bitreader_read(gb, v->k_y - 1 + v->quarter_sample));
        }
        return d;
    }
    // A zero differential reads nothing: where the read costs a refill of
    // its own, no read.
    if (!kOneRefill && !(c.bits_x | c.bits_y)) return d;
    // Both components in one read (at most 16 bits).
    const uint32_t both = bitreader_read_short(gb, static_cast<uint32_t>(c.bits_x + c.bits_y));
    d.dmv_x = mv_component(both >> c.bits_y, c.base_x);
    d.dmv_y = mv_component(both & ((1u << c.bits_y) - 1), c.base_y);
    return d;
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
    const int32_t low = one_mv ? -60 : -28;
    pull_back(&p[0], &p[1], 64 * mb_x + 32 * (n & 1), 64 * mb_y + 16 * (n & 2), low, 64 * mb_width - 4,
              64 * mb_height - 4);
}

namespace {

static_assert(offsetof(DecoderCore, mv) % 4 == 0, "block vectors move as words");

#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
constexpr int32_t kXShift = 16, kYShift = 0;
#else
constexpr int32_t kXShift = 0, kYShift = 16;
#endif
inline int32_t mv_x(uint32_t word) { return static_cast<int16_t>(word >> kXShift); }
inline int32_t mv_y(uint32_t word) { return static_cast<int16_t>(word >> kYShift); }
inline uint32_t pack_mv(int32_t x, int32_t y) {
    return static_cast<uint32_t>(static_cast<uint16_t>(x)) << kXShift |
           static_cast<uint32_t>(static_cast<uint16_t>(y)) << kYShift;
}

// The vector at its field position, and for one-vector macroblocks at all
// four block positions.
template <bool kOneMv>
inline void put_field(int16_t (*field)[2], int32_t xy, int32_t w, uint32_t word) {
    vc1_store_mv(field[xy], word);
    if (kOneMv) {
        vc1_store_mv(field[xy + 1], word);
        vc1_store_mv(field[xy + w], word);
        vc1_store_mv(field[xy + w + 1], word);
    }
}

// 64-bit hosts work on both components at once, in int16 lanes of the
// compiler's vector type (vectors, predictors and pullback bounds stay
// within +-16384: pictures are at most 4096 wide); 32-bit ones component by
// component, which costs them fewer instructions.
constexpr bool kLanes = sizeof(uintptr_t) == 8;
typedef int16_t Lanes16 __attribute__((vector_size(16)));
typedef uint32_t Lanes32 __attribute__((vector_size(16)));
typedef uint64_t Lanes64 __attribute__((vector_size(16)));

// Vector words a and b in lanes 0..1 and 2..3.
inline Lanes16 lanes(uint32_t a, uint32_t b = 0) { return std::bit_cast<Lanes16>(Lanes32{a, b, 0, 0}); }
inline Lanes16 lanes_min(Lanes16 a, Lanes16 b) { return a < b ? a : b; }
inline Lanes16 lanes_max(Lanes16 a, Lanes16 b) { return a > b ? a : b; }

// Offset from the upper candidate of block n to its third one (upper right
// or upper left) in motion field 0.
template <bool kOneMv>
inline int32_t third_candidate_offset(int32_t n, int32_t mb_x, int32_t mb_width) {
    const bool last_column = mb_x == mb_width - 1;
    if (kOneMv) return last_column ? -1 : 2;
    if (n == 0) return mb_x > 0 ? -1 : 1;
    if (n == 1) return last_column ? -1 : 1;
    return n == 2 ? 1 : -1;
}

// predictor() below on both components at once: the median candidates a,
// b, c (one repeated where the others are missing), the pullback bounds,
// and the hybrid test of u and l.
inline uint32_t lanes_predictor(BitReader* gb, uint32_t a, uint32_t b, uint32_t c, uint32_t lo, uint32_t hi,
                                bool hybrid, uint32_t u, uint32_t l, uint32_t mu, uint32_t ml) {
    const Lanes16 va = lanes(a), vb = lanes(b);
    Lanes16 p = lanes_max(lanes_min(va, vb), lanes_min(lanes_max(va, vb), lanes(c)));
    p = lanes_min(lanes_max(p, lanes(lo)), lanes(hi));
    const uint32_t word = std::bit_cast<Lanes32>(p)[0];
    if (!hybrid) return word;
    Lanes16 d = lanes(word, word) - lanes(mu, ml);
    d = d < 0 ? -d : d;
    // Lanes 0 and 1 hold the distance from u, 2 and 3 that from l.
    const Lanes16 far = d + __builtin_shuffle(d, Lanes16{1, 0, 3, 2, 5, 4, 7, 6});
    if (!std::bit_cast<Lanes64>(far > 32)[0]) return word;
    return bitreader_read_bit(gb) ? u : l;
}

// The predictor of block n from candidates of motion field 0 that are not
// all zero (vc1_predicts_zero said no; on the first row that means L
// exists), pulled back and with the hybrid choice made.
template <bool kOneMv>
inline uint32_t predictor(DecoderCore* s, const int16_t (*field)[2], int32_t n, int32_t xy, int32_t w,
                          const uint8_t* intra_flags) {
    const int32_t mb_x = s->mb_x;
    const bool u_available = !(s->first_slice_line && n < 2);
    const bool l_available = !(mb_x == 0 && !(n & 1));
    const uint32_t l = vc1_load_mv(field[xy - 1]);
    const uint32_t u = u_available ? vc1_load_mv(field[xy - w]) : 0;
    if constexpr (kLanes) {
        uint32_t a = l, b = l, c = l;
        if (u_available) {
            a = b = c = u;
            if (s->mb_width != 1) {
                b = vc1_load_mv(field[xy - w + third_candidate_offset<kOneMv>(n, mb_x, s->mb_width)]);
                c = l;
            }
        }
        // The pullback keeps the block's corner at (qx, qy) within the
        // picture's margins: a clamp of the predictor.
        const int32_t low = kOneMv ? -60 : -28;
        const int32_t qx = 64 * mb_x + 32 * (n & 1), qy = 64 * s->mb_y + 16 * (n & 2);
        const bool hybrid = u_available && l_available;
        return lanes_predictor(&s->gb, a, b, c, pack_mv(low - qx, low - qy),
                               pack_mv(64 * s->mb_width - 4 - qx, 64 * s->mb_height - 4 - qy), hybrid, u, l,
                               hybrid && intra_flags[xy - w] ? 0 : u, hybrid && intra_flags[xy - 1] ? 0 : l);
    }
    int32_t px, py;
    if (!u_available) {
        px = mv_x(l);
        py = mv_y(l);
    } else if (s->mb_width == 1) {
        px = mv_x(u);
        py = mv_y(u);
    } else {
        const uint32_t d = vc1_load_mv(field[xy - w + third_candidate_offset<kOneMv>(n, mb_x, s->mb_width)]);
        px = median3(mv_x(u), mv_x(d), mv_x(l));
        py = median3(mv_y(u), mv_y(d), mv_y(l));
    }
    pull_back(&px, &py, 64 * mb_x + 32 * (n & 1), 64 * s->mb_y + 16 * (n & 2), kOneMv ? -60 : -28,
              64 * s->mb_width - 4, 64 * s->mb_height - 4);
    if (u_available && l_available) {
        // Hybrid prediction: a far predictor is replaced by a signalled
        // neighbour; an intra neighbour is measured as the zero vector.
        const uint32_t mu = intra_flags[xy - w] ? 0 : u, ml = intra_flags[xy - 1] ? 0 : l;
        const int32_t far_u = iabs(px - mv_x(mu)) + iabs(py - mv_y(mu));
        const int32_t far_l = iabs(px - mv_x(ml)) + iabs(py - mv_y(ml));
        if (far_u > 32 || far_l > 32) return bitreader_read_bit(&s->gb) ? u : l;
    }
    return pack_mv(px, py);
}

// The prediction with the vector count fixed, plus the differential in
// quarter samples, stored as the block vector and in motion field 0.
template <bool kOneMv>
inline void predict_vector(Vc1DecoderState* v, int32_t n, int32_t dmv_x, int32_t dmv_y, int32_t range_x,
                           int32_t range_y, const uint8_t* intra_flags, bool intra) {
    DecoderCore* s = &v->s;
    DecodedFrame& f = s->current_picture_ptr->f;
    const int32_t xy = s->block_index[n];
    const int32_t w = s->b8_stride;
    int16_t (*field)[2] = f.motion_val[0];
    if (intra) {
        put_field<kOneMv>(field, xy, w, 0);
        put_field<kOneMv>(f.motion_val[1], xy, w, 0);
        vc1_store_mv(s->mv[0][n], 0);
        return;
    }
    const uint32_t p = vc1_predicts_zero(s, field, n, xy, w) ? 0 : predictor<kOneMv>(s, field, n, xy, w, intra_flags);
    const int32_t unit = 1 - v->quarter_sample;
    const uint32_t word = pack_mv(vc1_mv_wrap_pow2(mv_x(p) + dmv_x * (1 << unit), range_x),
                                  vc1_mv_wrap_pow2(mv_y(p) + dmv_y * (1 << unit), range_y));
    vc1_store_mv(s->mv[0][n], word);
    put_field<kOneMv>(field, xy, w, word);
}

}  // namespace

void predict_vc1_motion_vector(Vc1DecoderState* v, int32_t n, int32_t dmv_x, int32_t dmv_y, int32_t one_mv,
                               int32_t range_x, int32_t range_y, const uint8_t* intra_flags) {
    const bool intra = v->s.mb_intra != 0;
    if (one_mv) predict_vector<true>(v, n & 3, dmv_x, dmv_y, range_x, range_y, intra_flags, intra);
    else predict_vector<false>(v, n & 3, dmv_x, dmv_y, range_x, range_y, intra_flags, intra);
}

void predict_vc1_skipped_from_neighbours(Vc1DecoderState* v) {
    predict_vector<true>(v, 0, 0, 0, v->range_x, v->range_y, v->is_intra[0], false);
}

void predict_vc1_one_vector(Vc1DecoderState* v, int32_t dmv_x, int32_t dmv_y) {
    predict_vector<true>(v, 0, dmv_x, dmv_y, v->range_x, v->range_y, v->is_intra[0], v->s.mb_intra != 0);
}
