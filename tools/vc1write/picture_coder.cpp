// The macroblock layer: coding decisions (simple ones: a fixed quantiser,
// a small motion search, patterns for the macroblock kinds) and, for every
// choice, the reconstruction the decoder makes of it, built from the
// decoder library's kernels and following its prediction rules.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "codes.h"
#include "encoder_state.h"
#include "vc1/vc1_coefficients.h"
#include "vc1/vc1_direct_mv.h"
#include "vc1/vc1_filter_inputs.h"
#include "vc1/vc1_sequence.h"
#include "vc1/vc1_mc_predict.h"
#include "vc1/vc1_mc_kernels.h"
#include "vc1/vc1_mv_prediction.h"

namespace vc1write {
namespace {

// Codes macroblock rows of I, P and B pictures and rebuilds them as the decoder will. An inter
// macroblock gets its vectors, has its prediction put into the current frame, and has the
// quantised remainder written and added back; an intra one is predicted from neighbouring
// coefficients. Those predictions read the side tables, so a macroblock must leave its own entries
// right before the next one starts. Blocks are planned first and written later, because the coded
// pattern goes ahead of them in the stream. encoder_add sets the picture-level values beforehand.
enum Variant { kFixedQ, kAdvancedI, kInInter };
// Prediction kinds of a B macroblock. These numbers are not what is written: the code sent depends
// on BFRACTION as well and is worked out in code_b_picture.
enum BType { kBackward = 0, kForward = 1, kInterpolated = 2 };

inline int32_t clampi(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline int32_t iabs(int32_t v) { return v < 0 ? -v : v; }

// Rows of the 1-D inverse transforms: basis k sampled at n.
const int32_t kT8[8][8] = {
    {12, 12, 12, 12, 12, 12, 12, 12},     {16, 15, 9, 4, -4, -9, -15, -16},  {16, 6, -6, -16, -16, -6, 6, 16},
    {15, -4, -16, -9, 9, 16, 4, -15},     {12, -12, -12, 12, 12, -12, -12, 12}, {9, -16, 4, 15, -15, -4, 16, -9},
    {6, -16, 16, -6, -6, 16, -16, 6},     {4, -9, 15, -16, 16, -15, 9, -4}};
// Same arrangement for the 4-point transform. Its row 0 has the squared length 4 * 289 = 1156,
// near the 8 * 144 = 1152 of the 8-point one, so parts of different sizes come out at a similar
// scale.
const int32_t kT4[4][4] = {{17, 17, 17, 17}, {22, 10, -10, -22}, {17, -17, -17, 17}, {10, -22, 22, -10}};

int32_t basis(int32_t size, int32_t k, int32_t n) { return size == 8 ? kT8[k][n] : kT4[k][n]; }
// Squared length of a basis row. The rows are integers and not normalised, so forward_transform
// divides by this in each direction.
double norm2(int32_t size, int32_t k) {
    double s = 0;
    for (int32_t n = 0; n < size; n++) s += basis(size, k, n) * basis(size, k, n);
    return s;
}

// Coefficients whose inverse transform gives x (w wide, h tall, row stride
// 8) back; written into c at the same layout. gain scales them for the
// alternative (DCT) transforms, whose basis is close but larger.
void forward_transform(const int32_t* x, int32_t w, int32_t h, double* c, double gain = 1.0) {
    double tmp[8][8];
    for (int32_t kr = 0; kr < h; kr++)
        for (int32_t nc = 0; nc < w; nc++) {
            // Columns first, projected onto the vertical basis; the second pass does the rows.
            double s = 0;
            for (int32_t nr = 0; nr < h; nr++) s += basis(h, kr, nr) * x[nr * 8 + nc];
            tmp[kr][nc] = s;
        }
    for (int32_t kr = 0; kr < h; kr++)
        for (int32_t kc = 0; kc < w; kc++) {
            double s = 0;
            for (int32_t nc = 0; nc < w; nc++) s += tmp[kr][nc] * basis(w, kc, nc);
            // 1024 undoes the scale-down of the inverse transform. A flat 8x8 block of 9 gives
            // 1024 * 9 * 9216 / (1152 * 1152) = 64 at DC, and 64 * 12 * 12 / 1024 is 9 again.
            c[kr * 8 + kc] = gain * 1024.0 * s / (norm2(h, kr) * norm2(w, kc));
        }
}

// Largest level that fits the escape code and, once dequantised, stays inside 16 bits. PQUANT 4
// without half step has scale 8: 2047 by escape, 32000 / 39 = 820 by storage, so 820.
int32_t max_level(const Encoder* e, int32_t scale) {
    const int32_t by_escape = (e->pquant < 8 || e->dquantfrm) ? 2047 : 255;
    const int32_t by_store = 32000 / (scale + 31);
    return by_escape < by_store ? by_escape : by_store;
}

// Rounds up only from about 0.7 of a step, so small values drop to zero. For the non-uniform
// quantiser q comes off first, the offset that dequantise passes on. With scale 10, -28 gives -3
// when uniform, and -2 with a q of 5 taken off.
int32_t quantise(const Encoder* e, double c, int32_t scale, int32_t q) {
    double a = std::fabs(c);
    if (!e->pquantizer) a -= q;
    if (a <= 0) return 0;
    int32_t l = static_cast<int32_t>(a / scale + 0.3);
    l = clampi(l, 0, max_level(e, scale));
    return c < 0 ? -l : l;
}

// Goes through the decoder library's own function, so the reconstruction works with the
// coefficient the decoder will get.
int16_t dequantise(const Encoder* e, int32_t level, int32_t scale, int32_t q) {
    return static_cast<int16_t>(vc1_dequantise_level(level, scale, e->pquantizer ? 0 : q));
}

// Source sample with the picture edges replicated over the macroblock area.
int32_t source_at(const Picture& p, int32_t plane, int32_t x, int32_t y) {
    const int32_t w = plane ? (p.width + 1) / 2 : p.width, h = plane ? (p.height + 1) / 2 : p.height;
    // Macroblocks may reach past the picture: with width 180 the area is 192 wide, and columns
    // 180..191 read column 179.
    x = clampi(x, 0, w - 1);
    y = clampi(y, 0, h - 1);
    const std::vector<uint8_t>& v = plane == 0 ? p.y : (plane == 1 ? p.u : p.v);
    return v[static_cast<size_t>(y) * w + x];
}

// Where block n of the current macroblock lives.
struct Place {
    uint8_t* dst;
    int32_t stride;
    int32_t plane, x, y;  // source position
};
// Blocks 0..3 are luma in raster order, 4 and 5 the two chroma planes. Block 3 of macroblock (2,
// 1) starts at x = 32 + 8 = 40, y = 16 + 8 = 24. dst points into the picture being coded.
Place place_of(Encoder* e, int32_t n) {
    Frame* f = e->cur;
    if (n < 4) {
        const int32_t x = 16 * e->mb_x + 8 * (n & 1), y = 16 * e->mb_y + 8 * (n >> 1);
        return {f->plane[0] + y * f->stride + x, f->stride, 0, x, y};
    }
    const int32_t x = 8 * e->mb_x, y = 8 * e->mb_y;
    return {f->plane[n - 3] + y * f->cstride + x, f->cstride, n - 3, x, y};
}

void source_block(Encoder* e, const Place& p, int32_t* out) {
    for (int32_t y = 0; y < 8; y++)
        for (int32_t x = 0; x < 8; x++) out[y * 8 + x] = source_at(*e->src, p.plane, p.x + x, p.y + y);
}

// Per-block tables of block n of the current macroblock.
int32_t block_pos(Encoder* e, int32_t n) {
    // Luma tables are indexed by 8x8 block, chroma tables by macroblock; block_wrap gives the
    // matching distance to the row above.
    if (n < 4) return e->bgrid.at(2 * e->mb_x + (n & 1), 2 * e->mb_y + (n >> 1));
    return e->mgrid.at(e->mb_x, e->mb_y);
}
int32_t block_wrap(Encoder* e, int32_t n) { return n < 4 ? e->bgrid.stride : e->mgrid.stride; }
int16_t* dc_store(Encoder* e, int32_t n) { return n < 4 ? e->dc_luma.data() : e->dc_chroma[n - 4].data(); }
int16_t* ac_store(Encoder* e, int32_t n) { return n < 4 ? e->ac_luma.data() : e->ac_chroma[n - 4].data(); }
uint8_t* intra_store(Encoder* e, int32_t n) { return n < 4 ? e->intra_luma.data() : e->intra_chroma[n - 4].data(); }
int32_t mb_pos(Encoder* e) { return e->mgrid.at(e->mb_x, e->mb_y); }

// Blocks 2 and 3 look at the upper half of their own macroblock. The others need a row above in
// the same slice: first_row is set again at each slice start, which keeps prediction from crossing
// it.
bool intra_above(Encoder* e, int32_t n) {
    const bool exists = n == 2 || n == 3 || !e->first_row;
    return exists && intra_store(e, n)[block_pos(e, n) - block_wrap(e, n)];
}
// Blocks 1 and 3 find their left neighbour in the same macroblock; the rest need a macroblock to
// the left.
bool intra_left(Encoder* e, int32_t n) {
    const bool exists = n == 1 || n == 3 || e->mb_x > 0;
    return exists && intra_store(e, n)[block_pos(e, n) - 1];
}

// p scaled from step q2 to step q1, as the decoder rescales predictors.
int32_t rescale(int32_t p, int32_t step_q2, int32_t step_q1) {
    if (step_q1 <= 0) return p;
    // 0x20000 is half of 1 << 18, so the result rounds to nearest. A predictor of 10 from step 8
    // becomes 20 at step 4. The product is formed in 64 bits because it can outgrow 32.
    return static_cast<int32_t>((static_cast<int64_t>(p) * step_q2 * vc1_dq_scale(step_q1) + 0x20000) >> 18);
}
int32_t rescale_dc(int32_t p, int32_t q2, int32_t q1) {
    // q2 is 0 for a neighbour without a quantiser, such as a skipped macroblock; its predictor is
    // used as it is.
    if (q2 == 0 || q2 == q1) return p;
    return rescale(p, vc1_dc_step(q2), vc1_dc_step(q1));
}
// Step of the AC levels for quantiser q, with the half step counted only where q is PQUANT: 6 with
// half step gives 12 + 1 - 1 = 12.
int32_t ac_step(const Encoder* e, int32_t q) { return 2 * q + (q == e->pquant ? e->halfqp : 0) - 1; }

// One intra block: the levels the coder chose, the predictions the decoder
// makes, the bits, and the coefficients to transform.
struct IntraBlock {
    // Dequantised values, DC included; the inverse transform later works on them in place.
    int16_t coeffs[64];
    // True when an AC level is sent. The DC differential has its own code and does not count.
    bool coded;
    // What goes into the stream, written when the block's turn comes (the
    // first escape-mode-3 event of a picture carries the lengths).
    int32_t dc_diff, dc_q, luma, coding_set;
    std::vector<Event> events;
};

// The DC differential is written even for an uncoded block, whose event list is then empty.
void put_intra_block(Encoder* e, BitWriter* bw, const IntraBlock& b) {
    put_dc_differential(e, bw, b.dc_diff, b.dc_q, b.luma);
    for (const Event& ev : b.events) put_event(e, bw, b.coding_set, ev);
}

// target: the 8x8 values the transform must give (in the variant's domain).
void code_intra_block(Encoder* e, IntraBlock* b, int32_t n, const int32_t* target, Variant var, int32_t mquant,
                      int32_t ac_pred, int32_t top_avail, int32_t left_avail) {
    const int32_t q = var == kFixedQ ? e->pquant : clampi(mquant, 0, 31);
    const int32_t dcstep = vc1_dc_step(q);
    // Chroma blocks take the inter coding set even though they are intra.
    const int32_t coding_set = n < 4 ? e->coding_set_intra : e->coding_set_inter;
    double c[64];
    forward_transform(target, 8, 8, c, e->seq.fasttx ? 1.0 : 1.125);

    // DC prediction.
    const int32_t pos = block_pos(e, n), wrap = block_wrap(e, n);
    int16_t* dc = dc_store(e, n);
    // The stores keep quantised DC levels, so a neighbour coded with another quantiser has to be
    // rescaled before it can be compared.
    int32_t left = dc[pos - 1], top_left = dc[pos - 1 - wrap], top = dc[pos - wrap];
    int32_t pred, direction;  // 1 left, 0 top
    if (var == kFixedQ) {
        // Stands in for neighbours outside the slice. With overlap smoothing from PQUANT 9 on, 128
        // is already taken off the samples, so the neutral predictor is 0; otherwise it is the
        // default for the step.
        const int32_t edge = (e->pquant < 9 || !e->seq.overlap) ? vc1_default_dc_predictor(dcstep) : 0;
        if (e->first_row && n != 2 && n != 3) top = top_left = edge;
        if (e->mb_x == 0 && n != 1 && n != 3) top_left = left = edge;
        // Takes left when the step from top_left to top is no larger than the one from top_left to
        // left. With top_left 10, top 11 and left 20, 1 <= 10 holds and left is the predictor.
        direction = iabs(top - top_left) <= iabs(top_left - left);
        pred = direction ? left : top;
    } else {
        // The caller has to enter this macroblock's quantiser into qtab before the call;
        // neighbours are rescaled to it.
        const int32_t q1 = e->qtab[mb_pos(e)];
        const int32_t left_mb = -1, top_mb = -e->mgrid.stride;
        if (left_avail && n != 1 && n != 3) left = rescale_dc(left, e->qtab[mb_pos(e) + left_mb], q1);
        if (top_avail && n != 2 && n != 3) top = rescale_dc(top, e->qtab[mb_pos(e) + top_mb], q1);
        if (top_avail && left_avail && n != 3) {
            // Finds the macroblock that holds the upper-left block: above for block 1, to the left
            // for block 2, diagonal for blocks 0, 4 and 5. For block 3 it is this macroblock,
            // which needs no rescaling.
            const int32_t delta = n == 1 ? top_mb : (n == 2 ? left_mb : top_mb + left_mb);
            top_left = rescale_dc(top_left, e->qtab[mb_pos(e) + delta], q1);
        }
        if (top_avail && left_avail) {
            direction = iabs(top - top_left) <= iabs(top_left - left);
            pred = direction ? left : top;
        } else if (top_avail) {
            direction = 0;
            pred = top;
        } else {
            direction = 1;
            // Without any neighbour the predictor is 0, and the differential carries the whole
            // level.
            pred = left_avail ? left : 0;
        }
    }
    int32_t dcl = dcstep ? static_cast<int32_t>(std::lround(c[0] / dcstep)) : 0;
    const int32_t dc_max = q == 1 ? 1023 : (q == 2 ? 511 : 255);
    // The differential is kept within a fixed range, and the level is rebuilt from it, so the
    // store holds what the decoder arrives at. Level 300 with predictor 0 and quantiser 5 becomes
    // 255 in both.
    int32_t diff = clampi(dcl - pred, -dc_max, dc_max);
    dcl = pred + diff;
    dc[pos] = static_cast<int16_t>(dcl);
    b->dc_diff = diff;
    b->dc_q = q;
    b->luma = n < 4;
    b->coding_set = coding_set;
    b->events.clear();

    // AC levels and prediction.
    const int32_t scale = var == kFixedQ ? 2 * e->pquant + e->halfqp : 2 * q + (q == e->pquant ? e->halfqp : 0);
    int32_t levels[64] = {0};
    for (int32_t k = 1; k < 64; k++) levels[k] = quantise(e, c[k], scale, q);
    int32_t use_pred = ac_pred;
    if (var == kAdvancedI) use_pred = ac_pred && (top_avail || left_avail);
    // A missing neighbour forces the direction to the other side; with neither there is nothing to
    // predict from.
    if (var == kInInter) {
        if (!top_avail) direction = 1;
        if (!left_avail) direction = 0;
        if (!top_avail && !left_avail) use_pred = 0;
    }
    // The scan follows the ac_pred flag and not use_pred, so the flag counts even where no
    // neighbour allowed a prediction. Intra blocks of P and B pictures keep the inter scan
    // whatever the flag says.
    const uint8_t* scan = var == kInInter ? vc1_inter_8x8_scan
                          : ac_pred ? (direction == 0 ? vc1_intra_horizontal_scan : vc1_intra_vertical_scan)
                                    : vc1_intra_normal_scan;
    int16_t* ac = ac_store(e, n);
    // Sixteen values per block: 1..7 hold the first column for a neighbour to the right, 9..15 the
    // first row for one below.
    int16_t* own = ac + 16 * pos;
    int32_t predictor[8] = {0};
    if (use_pred) {
        const int16_t* srcp = direction ? ac + 16 * (pos - 1) : ac + 16 * (pos - wrap);
        int32_t rescaling = 0, sq2 = 0, sq1 = 0;
        if (var != kFixedQ) {
            const int32_t q1 = var == kAdvancedI ? q : e->qtab[mb_pos(e)];
            int32_t q2;
            if (direction)
                q2 = (n == 1 || n == 3) ? q1 : (left_avail ? e->qtab[mb_pos(e) - 1] : 0);
            else
                q2 = (n == 2 || n == 3) ? q1 : (top_avail ? e->qtab[mb_pos(e) - e->mgrid.stride] : 0);
            // Levels from another quantiser are brought to this one's step. A stored 0 means the
            // neighbour has none, and its levels pass unchanged.
            if (q2 != 0 && q2 != q1) {
                rescaling = 1;
                sq2 = ac_step(e, clampi(q2, 0, 31));
                sq1 = ac_step(e, clampi(q1, 0, 31));
            }
        }
        for (int32_t k = 1; k < 8; k++) {
            const int32_t raw = direction ? srcp[k] : srcp[8 + k];
            predictor[k] = rescaling ? rescale(raw, sq2, sq1) : raw;
        }
    }
    // What goes into the stream: the levels less the prediction.
    int32_t sent[64];
    std::memcpy(sent, levels, sizeof(sent));
    const int32_t limit = max_level(e, scale);
    if (use_pred)
        for (int32_t k = 1; k < 8; k++) {
            const int32_t at = direction ? 8 * k : k;
            // Sent value and level stay tied: whatever the clamp cuts from the difference also
            // leaves the level, so prediction plus sent value is exactly what gets reconstructed.
            sent[at] = clampi(levels[at] - predictor[k], -limit, limit);
            levels[at] = sent[at] + predictor[k];
        }
    b->coded = false;
    // Decided on the sent values: a block whose levels all match the prediction needs no events,
    // though it still has coefficients.
    for (int32_t k = 1; k < 64; k++) b->coded = b->coded || sent[k] != 0;
    if (b->coded) {
        // Finds the last sent value in scan order so that it can be flagged. The values 5, 0, 0,
        // -1 become the events (run 0, level 5) and (run 2, level -1, last).
        int32_t last_i = 0;
        for (int32_t i = 1; i < 64; i++)
            if (sent[scan[i]]) last_i = i;
        int32_t run = 0;
        for (int32_t i = 1; i <= last_i; i++) {
            const int32_t v = sent[scan[i]];
            if (!v) {
                run++;
                continue;
            }
            b->events.push_back(Event{run, v, i == last_i});
            run = 0;
        }
    }
    // Stored whether or not this block was predicted, since a later neighbour may predict from it.
    // These are full levels with the prediction added, still quantised.
    for (int32_t k = 1; k < 8; k++) {
        own[k] = static_cast<int16_t>(levels[8 * k]);
        own[8 + k] = static_cast<int16_t>(levels[k]);
    }
    own[0] = own[8] = 0;
    std::memset(b->coeffs, 0, sizeof(b->coeffs));
    // DC is a plain product with its own step; the half step and the non-uniform offset apply to
    // the AC levels.
    b->coeffs[0] = static_cast<int16_t>(dcl * dcstep);
    for (int32_t k = 1; k < 64; k++)
        if (levels[k]) b->coeffs[k] = dequantise(e, levels[k], scale, q);
}

// Target values of an intra block in the variant's domain, so that the
// decoder's offset, range doubling and store give back the source.
void intra_target(Encoder* e, int32_t n, bool signed_domain, int32_t unsigned_offset, int32_t* t) {
    int32_t s[64];
    source_block(e, place_of(e, n), s);
    // With range reduction the decoder doubles around 128, so the target is halved here. Sample
    // 200 gives (200 - 128) / 2 = 36, and 2 * (36 + 128) - 128 is 200 again.
    for (int32_t k = 0; k < 64; k++) {
        if (signed_domain) t[k] = e->rangeredfrm ? (s[k] - 128) / 2 : s[k] - 128;
        else t[k] = e->rangeredfrm ? (s[k] + 128) / 2 - unsigned_offset : s[k] - unsigned_offset;
    }
}

// Smooths the left and top edges and the inner luma edges, vertical ones before horizontal ones.
// The right and bottom edges wait for the neighbours there, whose samples do not exist yet.
void overlap_macroblock(Encoder* e) {
    Frame* f = e->cur;
    uint8_t* y = place_of(e, 0).dst;
    uint8_t* cb = place_of(e, 4).dst;
    uint8_t* cr = place_of(e, 5).dst;
    const int32_t s = f->stride, cs = f->cstride;
    if (e->mb_x) {
        e->dsp.vc1_lf.overlap_vert(y, s);
        e->dsp.vc1_lf.overlap_vert(y + 8 * s, s);
        e->dsp.vc1_lf.overlap_vert(cb, cs);
        e->dsp.vc1_lf.overlap_vert(cr, cs);
    }
    e->dsp.vc1_lf.overlap_vert(y + 8, s);
    e->dsp.vc1_lf.overlap_vert(y + 8 * s + 8, s);
    if (!e->first_row) {
        e->dsp.vc1_lf.overlap_horz(y, s);
        e->dsp.vc1_lf.overlap_horz(y + 8, s);
        e->dsp.vc1_lf.overlap_horz(cb, cs);
        e->dsp.vc1_lf.overlap_horz(cr, cs);
    }
    e->dsp.vc1_lf.overlap_horz(y + 8 * s, s);
    e->dsp.vc1_lf.overlap_horz(y + 8 * s + 8, s);
}

// Same rule as the flag planes follow, for choices made while the loop runs. Period 0 never hits.
bool period_hit(int32_t period, int32_t phase, int32_t k) { return period > 0 && (k + phase) % period == 0; }

// ---------------------------------------------------------------------------
// Inter blocks.

const uint8_t kScan4x4[16] = {0, 8, 16, 1, 9, 24, 17, 2, 10, 18, 25, 3, 11, 26, 19, 27};

// One inter block as coded: transform class (0 8x8, 3 8x4, 6 4x8, 7 4x4),
// coded parts (bit 0 first half / bit j sub-block j) and levels.
struct InterBlock {
    int32_t type = 0;
    int32_t parts = 0;
    // The parts share one 8x8 layout; sub_transform says where each begins.
    int32_t levels[64] = {0};
    bool coded() const { return parts != 0; }
};

struct SubTransform {
    const uint8_t* scan;
    int32_t count, off, w, h;
};
// Describes part j of a class. off places it in the 8x8 layout: the lower 8x4 half starts at 32,
// the right 4x8 half at 4, and 4x4 part 3 at 4 + 32 = 36. The halves use different scans in the
// Advanced profile than in the others.
SubTransform sub_transform(const Encoder* e, int32_t type, int32_t j) {
    if (type == 0) return {vc1_inter_8x8_scan, 64, 0, 8, 8};
    if (type == 3)
        return {e->seq.profile == kAdvanced ? kVc1Adv8x4Scan : kVc1Simple8x4Scan, 32, 32 * j, 8, 4};
    if (type == 6)
        return {e->seq.profile == kAdvanced ? kVc1Adv4x8Scan : kVc1Simple4x8Scan, 32, 4 * j, 4, 8};
    return {kScan4x4, 16, 4 * (j & 1) + 32 * (j >> 1), 4, 4};
}
int32_t part_count(int32_t type) { return type == 0 ? 1 : (type == 7 ? 4 : 2); }

// Transforms and quantises the residual part by part without writing anything, because the coded
// pattern has to be known before the block's bits are due.
void plan_inter_block(Encoder* e, InterBlock* b, int32_t type, const int32_t* residual, int32_t mquant) {
    b->type = type;
    b->parts = 0;
    std::memset(b->levels, 0, sizeof(b->levels));
    const int32_t scale = 2 * mquant + (mquant == e->pquant ? e->halfqp : 0);
    for (int32_t j = 0; j < part_count(type); j++) {
        const SubTransform st = sub_transform(e, type, j);
        int32_t x[64];
        // forward_transform works from the buffer's origin, so the part is moved there and its
        // levels are put back at st.off.
        for (int32_t r = 0; r < st.h; r++)
            for (int32_t c = 0; c < st.w; c++) x[r * 8 + c] = residual[st.off + r * 8 + c];
        double co[64];
        forward_transform(x, st.w, st.h, co, e->seq.fasttx ? 1.0 : 1.125);
        bool any = false;
        for (int32_t r = 0; r < st.h; r++)
            for (int32_t c = 0; c < st.w; c++) {
                const int32_t l = quantise(e, co[r * 8 + c], scale, mquant);
                b->levels[st.off + r * 8 + c] = l;
                any = any || l;
            }
        // A part whose levels all quantise to zero stays out of parts and costs no events; a block
        // with no part left counts as uncoded.
        if (any) b->parts |= 1 << j;
    }
}

// Pattern of the coded parts, as the loop filter sees it.
int32_t sub_pattern(const InterBlock& b) {
    // Four bits, one per 4x4 quarter: 8 upper left, 4 upper right, 2 lower left, 1 lower right. An
    // 8x4 block with its top half coded gives 0xC, a 4x4 one with parts 0 and 2 gives 8 | 2 = 0xA.
    if (b.type == 0) return b.parts ? 0xF : 0;
    if (b.type == 3) return ((b.parts & 1) ? 0xC : 0) | ((b.parts & 2) ? 0x3 : 0);
    if (b.type == 6) return ((b.parts & 1) ? 0xA : 0) | ((b.parts & 2) ? 0x5 : 0);
    int32_t p = 0;
    for (int32_t j = 0; j < 4; j++)
        if (b.parts & (1 << j)) p |= 8 >> j;
    return p;
}

// Block-level type numbers (TTBLK/TTMB rows) of a class and coded halves.
int32_t exact_type(const InterBlock& b) {
    // A type number names both the split and the coded halves. For 8x4, 3 is both, 2 the top and 1
    // the bottom; for 4x8, 6 is both, 5 the left and 4 the right.
    if (b.type == 3) return b.parts == 3 ? 3 : (b.parts == 1 ? 2 : 1);
    if (b.type == 6) return b.parts == 3 ? 6 : (b.parts == 1 ? 5 : 4);
    return b.type;
}

// Bits of one coded inter block after the macroblock header: TTBLK when
// the block reads its own type, the halves or sub-block pattern, then the
// events of each coded part.
void put_inter_block(Encoder* e, BitWriter* bw, const InterBlock& b, int32_t ttmb, bool first_block) {
    // Says whether the coded halves follow as separate bits instead of being part of the type
    // number.
    bool ternary = false;
    // -1 means that no type from the picture or the macroblock is in force, so this block sends
    // its own.
    if (ttmb == -1) {
        ternary = b.type != 0 && b.type != 7 && !e->seq.rtm_flag && !first_block;
        const int32_t t = ternary ? b.type : exact_type(b);
        // The table runs from symbol to type, so the symbol is found by searching the row for the
        // type.
        for (int32_t s = 0; s < 8; s++)
            if (vc1_ttblk_to_ttmb_row[e->tt_index][s] == t) {
                put_code(bw, ttblk_table(e->tt_index), s);
                break;
            }
    } else if (b.type != 0 && b.type != 7) {
        // A picture-level type does not say which halves are coded, and a macroblock symbol says
        // it for the first coded block only.
        ternary = e->ttmbf || ((ttmb & 8) && !first_block) || (!e->seq.rtm_flag && !first_block);
    }
    if (b.type == 7) {
        // A coded block has at least one part, so the patterns 1..15 go out as symbols 0..14.
        put_code(bw, subblkpat_table(e->tt_index), sub_pattern(b) - 1);
    } else if (ternary) {
        if (b.parts == 3) bw->put(0, 1);
        else bw->put(b.parts == 2 ? 2 : 3, 2);  // 10: second half only, 11: first half only
    }
    for (int32_t j = 0; j < part_count(b.type); j++) {
        if (!(b.parts & (1 << j))) continue;
        const SubTransform st = sub_transform(e, b.type, j);
        int32_t last_i = 0;
        // Starts at 0, unlike the intra events: an inter DC coefficient is sent as an ordinary
        // level.
        for (int32_t i = 0; i < st.count; i++)
            if (b.levels[st.off + st.scan[i]]) last_i = i;
        int32_t run = 0;
        for (int32_t i = 0; i <= last_i; i++) {
            const int32_t v = b.levels[st.off + st.scan[i]];
            if (!v) {
                run++;
                continue;
            }
            put_event(e, bw, e->coding_set_inter, Event{run, v, i == last_i});
            run = 0;
        }
    }
}

// The decoder's residual: dequantise, DC-only or full kernel per part, with
// the loop-filter steps after each part. Returns the pattern.
int32_t reconstruct_inter_block(Encoder* e, const InterBlock& b, int32_t mquant, uint8_t* dst, int32_t stride,
                                int32_t filter, uint32_t pl, uint32_t pu) {
    int16_t block[64] = {0};
    const int32_t scale = 2 * mquant + (mquant == e->pquant ? e->halfqp : 0);
    const int32_t pat = sub_pattern(b);
    // The loop filter takes the picture's quantiser, even where mquant differs.
    const int32_t pq = e->pquant;
    for (int32_t j = 0; j < part_count(b.type); j++) {
        if (!(b.parts & (1 << j))) continue;
        const SubTransform st = sub_transform(e, b.type, j);
        int32_t last_i = 0;
        for (int32_t i = 0; i < st.count; i++) {
            const int32_t l = b.levels[st.off + st.scan[i]];
            if (l) {
                block[st.off + st.scan[i]] = dequantise(e, l, scale, mquant);
                last_i = i;
            }
        }
        // True when nothing lies beyond the first scan position. The choice of kernel has to match
        // the decoder's, as the short and the full one need not round alike.
        const bool dc_only = last_i == 0;
        if (b.type == 0) {
            if (dc_only) {
                e->ops.inv_transform_8x8_dc_add(dst, stride, block);
            } else {
                e->ops.inv_transform_8x8(block);
                e->dsp.store.add_clamped(block, dst, stride);
            }
            if (filter) {
                if (pl & 0xC) e->dsp.vc1_lf.loop_filter_horz(dst, stride, 8, pq);
                if (pu & 0xA) e->dsp.vc1_lf.loop_filter_vert(dst, stride, 8, pq);
            }
        } else if (b.type == 3) {
            uint8_t* d = dst + 4 * j * stride;
            if (dc_only) e->ops.inv_transform_8x4_dc_add(d, stride, block + st.off);
            else e->ops.inv_transform_8x4_add(d, stride, block + st.off);
            // The part is filtered before the next one is added, so moving the filter steps into a
            // loop of their own would change the samples.
            if (filter) {
                if (j == 0 ? (pl & 0xC) : (pat & 0x3)) e->dsp.vc1_lf.loop_filter_horz(d, stride, 8, pq);
                if (pu & (2u << j)) e->dsp.vc1_lf.loop_filter_vert(d, stride, 4, pq);
            }
        } else if (b.type == 6) {
            uint8_t* d = dst + 4 * j;
            if (dc_only) e->ops.inv_transform_4x8_dc_add(d, stride, block + st.off);
            else e->ops.inv_transform_4x8_add(d, stride, block + st.off);
            if (filter) {
                if (pl & (2u << j)) e->dsp.vc1_lf.loop_filter_horz(d, stride, 4, pq);
                if (j == 0 ? (pu & 0xA) : (pat & 0x5)) e->dsp.vc1_lf.loop_filter_vert(d, stride, 8, pq);
            }
        } else {
            uint8_t* d = dst + 4 * (j & 1) + 4 * (j >> 1) * stride;
            if (dc_only) e->ops.inv_transform_4x4_dc_add(d, stride, block + st.off);
            else e->ops.inv_transform_4x4_add(d, stride, block + st.off);
            if (filter) {
                const bool top = j < 2 ? (pl & (1u << (j + 2))) : (pat & (1 << (j - 2)));
                const bool lft = (j & 1) == 0 ? (pu & (1u << (j + 1))) : (pat & (1 << (j - 1)));
                if (top) e->dsp.vc1_lf.loop_filter_horz(d, stride, 4, pq);
                if (lft) e->dsp.vc1_lf.loop_filter_vert(d, stride, 4, pq);
            }
        }
    }
    return pat;
}

// Transform class of block n of macroblock k under the picture's choice.
int32_t chosen_class(Encoder* e, int32_t n) {
    static const int32_t kClasses[4] = {0, 3, 6, 7};
    // A picture-level type wins. Otherwise cycle 2 picks one class per macroblock and other
    // nonzero values one per block: macroblock 5, block 2 gives kClasses[7 % 4], the 4x4 class.
    if (e->ttmbf) return e->ttfrm;
    if (e->opt.ttmb_cycle == 0) return 0;
    if (e->opt.ttmb_cycle == 2) return kClasses[e->mb_index % 4];
    return kClasses[(e->mb_index + n) % 4];
}

// ---------------------------------------------------------------------------
// Motion.

struct Mv {
    // Quarter samples, also in half-sample pictures, where search_vector makes both components
    // even.
    int32_t x = 0, y = 0;
};

// A predictor wrapped into the picture's vector range (what a skipped
// macroblock's zero differential gives).
Mv wrapped(const Encoder* e, Mv p) { return Mv{vc1_mv_wrap(p.x, e->range_x), vc1_mv_wrap(p.y, e->range_y)}; }

// The decoder's prediction source of the current picture from ref.
void fill_source(Encoder* e, Vc1McSource* c, const Frame* ref, bool ic) {
    c->ops = &e->ops;
    c->dsp = &e->dsp;
    // ref is null when no such picture is held; the source then has null planes and zero line
    // sizes.
    for (int32_t i = 0; i < 3; i++) c->planes[i] = ref ? ref->plane[i] : nullptr;
    c->linesize = ref ? ref->stride : 0;
    c->uvlinesize = ref ? ref->cstride : 0;
    c->edge_scratch = e->edge_buffer.data();
    c->edge_w = e->edge_w;
    c->edge_h = e->edge_h;
    c->mb_width = e->mbw;
    c->mb_height = e->mbh;
    c->advanced = e->seq.profile == kAdvanced;
    c->coded_width = e->seq.width;
    c->coded_height = e->seq.height;
    c->bicubic = e->bicubic;
    c->fastuvmc = e->seq.fastuvmc;
    c->rangeredfrm = e->rangeredfrm;
    c->rnd = e->pic_rnd;
    // Null tables stand for no intensity compensation. Otherwise the pointers lead into the
    // encoder, so the tables must not change while the picture is coded.
    c->luty = ic ? e->luty : nullptr;
    c->lutuv = ic ? e->lutuv : nullptr;
    // Comes last, since it works on the fields filled in above.
    vc1_mc_source_prepare(c);
}

// Forward with the picture's intensity compensation, backward without.
void prepare_sources(Encoder* e, bool ic) {
    fill_source(e, &e->mc_forward, e->last, ic);
    fill_source(e, &e->mc_backward, e->next, false);
}

void predict_macroblock(Encoder* e, const Vc1McSource* c, Mv m) {
    vc1_mc_luma_16x16(c, e->mb_x, e->mb_y, place_of(e, 0).dst, e->cur->stride, m.x, m.y);
    vc1_mc_chroma(c, e->mb_x, e->mb_y, place_of(e, 4).dst, place_of(e, 5).dst, e->cur->cstride, m.x, m.y);
}

// Second half of a two-way prediction: the first must already be in the frame. This one is built
// in local buffers and averaged into it.
void predict_average(Encoder* e, const Vc1McSource* c, Mv m) {
    uint8_t luma[256], cb[64], cr[64];
    vc1_mc_luma_16x16(c, e->mb_x, e->mb_y, luma, 16, m.x, m.y);
    e->dsp.halfpel.average_16x16(place_of(e, 0).dst, luma, e->cur->stride);
    vc1_mc_chroma(c, e->mb_x, e->mb_y, cb, cr, 8, m.x, m.y);
    e->dsp.halfpel.average_8x8(place_of(e, 4).dst, cb, e->cur->cstride);
    e->dsp.halfpel.average_8x8(place_of(e, 5).dst, cr, e->cur->cstride);
}

// Integer search around zero, then the picture's sub-sample pattern.
Mv search_vector(Encoder* e, const Frame* ref, int32_t n = -1) {
    const int32_t size = n < 0 ? 16 : 8;
    const int32_t bx = 16 * e->mb_x + (n < 0 ? 0 : 8 * (n & 1)), by = 16 * e->mb_y + (n < 0 ? 0 : 4 * (n & 2));
    int32_t best = -1;
    Mv m;
    const int32_t r = e->opt.search;
    for (int32_t dy = -r; dy <= r; dy++)
        for (int32_t dx = -r; dx <= r; dx++) {
            const int32_t x = bx + dx, y = by + dy;
            // Keeps candidates within 16 samples of the macroblock area, so that a 16x16 block
            // still fits inside the 32-sample border.
            if (x < -16 || y < -16 || x > 16 * e->mbw || y > 16 * e->mbh) continue;
            int32_t sad = 0;
            for (int32_t j = 0; j < size; j++)
                for (int32_t i = 0; i < size; i++)
                    sad += iabs(ref->plane[0][(y + j) * ref->stride + x + i] - source_at(*e->src, 0, bx + i, by + j));
            // Charges 2 per sample of distance, so a flat area settles on the zero vector instead
            // of the first one tried.
            sad += 2 * (iabs(dx) + iabs(dy));
            if (best < 0 || sad < best) {
                best = sad;
                m.x = 4 * dx;
                m.y = 4 * dy;
            }
        }
    // These offsets are not measured; the macroblock and block numbers pick the sub-sample
    // position. With quarter samples, k = 6 adds 6 % 4 = 2 across and 3 % 4 = 3 down.
    if (e->opt.fractional) {
        const int32_t step = e->quarter ? 1 : 2;
        const int32_t k = e->mb_index + (n < 0 ? 0 : n);
        m.x += step * (k % (4 / step));
        m.y += step * ((k / 2) % (4 / step));
    }
    // Replaces the vector by one close to the limit, its signs taken from two bits of the
    // macroblock number. With range_x 256 the horizontal part is -248 or 244.
    if (period_hit(e->opt.far_vectors, 0, e->mb_index + (n < 0 ? 0 : n))) {
        m.x = (e->mb_index & 2) ? -e->range_x + 8 : e->range_x - 12;
        m.y = (e->mb_index & 4) ? e->range_y - 12 : -e->range_y + 8;
        if (!e->quarter) {
            m.x &= ~1;
            m.y &= ~1;
        }
    }
    // The upper limit is odd, 255 for range_x 256, which is why half-sample vectors are made even
    // once more afterwards.
    m.x = clampi(m.x, -e->range_x, e->range_x - 1);
    m.y = clampi(m.y, -e->range_y, e->range_y - 1);
    if (!e->quarter) {
        m.x &= ~1;
        m.y &= ~1;
    }
    return m;
}

int16_t* field_at(std::vector<int16_t>& f, int32_t pos) { return f.data() + 2 * pos; }

// Vector prediction candidates (upper, left, upper-diagonal) for the
// decoder's median.
Vc1MvCandidates candidates(bool u_available, bool l_available, bool one_mb_wide, const int16_t* u, const int16_t* l,
                           const int16_t* d) {
    Vc1MvCandidates c;
    c.u_available = u_available;
    c.l_available = l_available;
    c.one_mb_wide = one_mb_wide;
    for (int32_t k = 0; k < 2; k++) {
        c.u[k] = u[k];
        c.l[k] = l[k];
        c.d[k] = d[k];
    }
    return c;
}

// The P-picture predictor of luma block n (n 0 and one_mv for a one-vector
// macroblock), with pullback; when hybrid prediction applies, *hybrid is 0
// or 1 (the bit written) and the predictor follows it, else -1.
Mv predict_p_vector(Encoder* e, Mv target, int32_t* hybrid, int32_t n = 0, bool one_mv = true) {
    const int32_t xy = e->bgrid.at(2 * e->mb_x + (n & 1), 2 * e->mb_y + (n >> 1));
    const int32_t w = e->bgrid.stride;
    const bool last_column = e->mb_x == e->mbw - 1;
    int32_t off;
    // Places the third candidate in the row above: two blocks to the right for a one-vector
    // macroblock, or one to the left in the last column, where nothing lies to the right.
    if (one_mv) off = last_column ? -1 : 2;
    else if (n == 0) off = e->mb_x > 0 ? -1 : 1;
    else if (n == 1) off = last_column ? -1 : 1;
    else if (n == 2) off = 1;
    else off = -1;
    // Blocks 2 and 3 have their upper neighbour, and 1 and 3 their left one, in the same
    // macroblock. In a four-vector macroblock the earlier blocks' vectors must therefore be stored
    // already.
    const bool u_avail = !(e->first_row && n < 2), l_avail = !(e->mb_x == 0 && (n == 0 || n == 2));
    const int16_t* L = field_at(e->field0, xy - 1);
    const int16_t* U = field_at(e->field0, xy - w);
    const int16_t* D = field_at(e->field0, xy - w + off);
    int32_t p[2];
    const Vc1MvCandidates c = candidates(u_avail, l_avail, e->mbw == 1, U, L, D);
    vc1_mv_median_predictor(&c, p);
    vc1_mv_pullback(p, e->mb_x, e->mb_y, e->mbw, e->mbh, n, one_mv);
    *hybrid = -1;
    if (u_avail && l_avail) {
        // Hybrid prediction applies when the predictor is more than 32 away from the upper or the
        // left vector, an intra neighbour counting as zero. Predictor (20, -4) against U (0, 10)
        // gives 20 + 14 = 34, so a bit is due.
        int32_t sum = e->intra_luma[xy - w] ? iabs(p[0]) + iabs(p[1]) : iabs(p[0] - U[0]) + iabs(p[1] - U[1]);
        bool decide = sum > 32;
        if (!decide) {
            sum = e->intra_luma[xy - 1] ? iabs(p[0]) + iabs(p[1]) : iabs(p[0] - L[0]) + iabs(p[1] - L[1]);
            decide = sum > 32;
        }
        if (decide) {
            int32_t use_u;
            // Either choice decodes, as the bit tells which was made. By default the neighbour
            // closer to the target wins, the upper one on a tie.
            if (e->opt.hybrid_choice == 1) use_u = 1;
            else if (e->opt.hybrid_choice == 2) use_u = 0;
            else
                use_u = iabs(target.x - U[0]) + iabs(target.y - U[1]) <= iabs(target.x - L[0]) + iabs(target.y - L[1]);
            *hybrid = use_u;
            // Replaces the median altogether; the neighbour's vector is used without pullback.
            p[0] = use_u ? U[0] : L[0];
            p[1] = use_u ? U[1] : L[1];
        }
    }
    return Mv{p[0], p[1]};
}

// Enters the macroblock's vector for later predictions. field0 takes it in all four blocks, as P
// neighbours read single blocks; for inter macroblocks field1 needs it only in the first, where
// encoder_add picks up the co-located vector.
void set_p_fields(Encoder* e, Mv m, bool intra) {
    const int32_t xy = e->bgrid.at(2 * e->mb_x, 2 * e->mb_y);
    const int32_t w = e->bgrid.stride;
    const int32_t pos[4] = {xy, xy + 1, xy + w, xy + w + 1};
    for (int32_t p : pos) {
        field_at(e->field0, p)[0] = static_cast<int16_t>(m.x);
        field_at(e->field0, p)[1] = static_cast<int16_t>(m.y);
        if (intra) field_at(e->field1, p)[0] = field_at(e->field1, p)[1] = 0;
    }
    if (!intra) {
        field_at(e->field1, xy)[0] = static_cast<int16_t>(m.x);
        field_at(e->field1, xy)[1] = static_cast<int16_t>(m.y);
    }
}

// Differential from predictor p to vector v in the picture's units.
Mv differential(const Encoder* e, Mv p, Mv v) {
    int32_t dx = v.x - p.x, dy = v.y - p.y;
    // Out-of-class differentials go through the escape, whose values wrap.
    if (!e->quarter) {
        // Half-sample pictures send half-sample units: a difference of 6 quarter samples goes out
        // as 3.
        dx /= 2;
        dy /= 2;
    }
    return Mv{dx, dy};
}

// Residual of block n against the prediction now in the picture.
void residual_of(Encoder* e, int32_t n, int32_t* res) {
    // The prediction must already be in the current frame, since it is read from there through
    // p.dst.
    const Place p = place_of(e, n);
    int32_t s[64];
    source_block(e, p, s);
    for (int32_t y = 0; y < 8; y++)
        for (int32_t x = 0; x < 8; x++) res[y * 8 + x] = s[y * 8 + x] - p.dst[y * p.stride + x];
}

// TTMB symbol for the macroblock's first coded block: the block-level row,
// or with ttmb_cycle 2 the macroblock-level one.
int32_t ttmb_symbol(Encoder* e, const InterBlock* blocks, const bool* inter) {
    // The symbol also tells the halves of the first coded block, so it is taken from that block.
    // Adding 8 gives the form that holds for the whole macroblock.
    for (int32_t i = 0; i < 6; i++)
        if (inter[i] && blocks[i].coded()) return exact_type(blocks[i]) + (e->opt.ttmb_cycle == 2 ? 8 : 0);
    // Nothing is coded, yet a symbol is due: the 8x8 one serves.
    return e->opt.ttmb_cycle == 2 ? 8 : 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Picture loops.

void code_i_picture(Encoder* e, BitWriter* bw, int32_t row0, int32_t row1) {
    const bool adv = e->seq.profile == kAdvanced;
    // Set at each call and so at each slice, because rows above row0 belong to another slice.
    e->first_row = 1;
    for (e->mb_y = row0; e->mb_y < row1; e->mb_y++) {
        for (e->mb_x = 0; e->mb_x < e->mbw; e->mb_x++) {
            e->mb_index = e->mb_y * e->mbw + e->mb_x;
            const int32_t pos = mb_pos(e);
            const int32_t mquant = adv ? mquant_of(e) : e->pquant;
            // Has to be in place before the blocks are coded, as the Advanced-profile prediction
            // reads this entry.
            e->qtab[pos] = static_cast<int8_t>(mquant);
            const int32_t ac_pred = e->acpred_plane[e->mb_index];
            // CONDOVER 2 decides by macroblock, 1 smooths all of them and 0 none. The other
            // profiles smooth from PQUANT 9 on when OVERLAP is set.
            const int32_t overlap = adv ? (e->condover == 2 ? e->overflags_plane[e->mb_index] : e->condover == 1)
                                        : (e->pquant >= 9 && e->seq.overlap);
            IntraBlock blocks[6];
            int32_t cbp = 0;
            // First pass: all six blocks are planned, because CBPCY needs their coded flags before
            // any block is written.
            for (int32_t n = 0; n < 6; n++) {
                int32_t t[64];
                const bool signed_domain = adv;
                intra_target(e, n, signed_domain, (!adv && e->pquant >= 9 && e->seq.overlap) ? 128 : 0, t);
                const int32_t top = !e->first_row || n == 2 || n == 3;
                const int32_t left = e->mb_x > 0 || n == 1 || n == 3;
                code_intra_block(e, &blocks[n], n, t, adv ? kAdvancedI : kFixedQ, mquant, ac_pred, top, left);
                int32_t bit = blocks[n].coded;
                if (n < 4) {
                    const int32_t bp = e->bgrid.at(2 * e->mb_x + (n & 1), 2 * e->mb_y + (n >> 1));
                    const int32_t wrap = e->bgrid.stride;
                    const int32_t a = e->coded_flags[bp - 1];
                    int32_t b = e->coded_flags[bp - 1 - wrap], c = e->coded_flags[bp - wrap];
                    if (adv && e->first_row && n < 2) b = c = 0;
                    // Luma flags go out as differences from a prediction: the left flag if the
                    // upper-left and upper ones agree, else the upper one. With left 1, the others
                    // 0 and the block coded, 1 ^ 1 = 0 is sent.
                    bit ^= (b == c ? a : c);
                    // The flag itself is kept, not the difference, for the blocks that predict
                    // from it.
                    e->coded_flags[bp] = blocks[n].coded;
                }
                cbp |= bit << (5 - n);
                intra_store(e, n)[block_pos(e, n)] = 1;
            }
            put_code(bw, VC1_CODE_CBPCY_I, cbp);
            // Mode 0 means that the flags are not packed in the picture header, so the bit is
            // written here. The Simple and Main profiles have it here in any case.
            if (!adv || e->opt.acpred_plane.mode == 0) bw->put(ac_pred, 1);
            if (adv && e->condover == 2 && e->opt.overflags_plane.mode == 0) bw->put(overlap, 1);
            if (adv) put_mquant_bits(e, bw, mquant);
            // Second pass, in stream order: each block is written, then transformed and stored.
            for (int32_t n = 0; n < 6; n++) {
                put_intra_block(e, bw, blocks[n]);
                int16_t* c = blocks[n].coeffs;
                e->ops.inv_transform_8x8(c);
                const bool add128 = adv || (e->pquant >= 9 && e->seq.overlap);
                for (int32_t k = 0; k < 64; k++) {
                    int32_t v = c[k] + (add128 ? 128 : 0);
                    // Undoes the range reduction around 128 before the values are clamped to
                    // samples.
                    if (e->rangeredfrm) v = 2 * v - 128;
                    c[k] = static_cast<int16_t>(v);
                }
                const Place p = place_of(e, n);
                e->dsp.store.store_clamped(c, p.dst, p.stride);
            }
            // Follows the last block, as smoothing needs finished samples on both sides of the
            // inner edges.
            if (overlap) overlap_macroblock(e);
            // Intra macroblocks leave a zero vector for the direct prediction of later B pictures.
            field_at(e->field1, e->bgrid.at(2 * e->mb_x, 2 * e->mb_y))[0] = 0;
            field_at(e->field1, e->bgrid.at(2 * e->mb_x, 2 * e->mb_y))[1] = 0;
        }
        e->first_row = 0;
    }
}

namespace {

// Codes the six blocks of an intra macroblock of a P or B picture.
void plan_intra_in_inter(Encoder* e, IntraBlock* blocks, int32_t mquant, int32_t ac_pred, int32_t* cbp) {
    *cbp = 0;
    // Marks the whole macroblock intra first, so that the availability tests below find neighbours
    // within it.
    for (int32_t n = 0; n < 6; n++) {
        dc_store(e, n)[block_pos(e, n)] = 0;
        intra_store(e, n)[block_pos(e, n)] = 1;
    }
    for (int32_t n = 0; n < 6; n++) {
        int32_t t[64];
        intra_target(e, n, true, 0, t);
        // Only intra neighbours count as available, since an inter block leaves no coefficients to
        // predict from.
        code_intra_block(e, &blocks[n], n, t, kInInter, mquant, ac_pred, intra_above(e, n), intra_left(e, n));
        *cbp |= blocks[n].coded << (5 - n);
    }
}

void reconstruct_intra_in_inter(Encoder* e, IntraBlock* b, int32_t n, const Vc1FilterInputs& fi, uint32_t pl,
                                uint32_t pu, bool p_picture) {
    const Place p = place_of(e, n);
    e->ops.inv_transform_8x8(b->coeffs);
    // These values are centred on zero and 128 comes in with the store, so plain doubling is
    // enough.
    if (e->rangeredfrm)
        for (int16_t& v : b->coeffs) v = static_cast<int16_t>(2 * v);
    e->dsp.store.store_signed_clamped(b->coeffs, p.dst, p.stride);
    // Blocks of B pictures end here, without overlap smoothing or loop filter.
    if (!p_picture) return;
    if (e->pquant >= 9 && e->seq.overlap) {
        // An edge is smoothed only between two intra blocks; the block across it is already
        // finished.
        if (intra_left(e, n)) e->dsp.vc1_lf.overlap_vert(p.dst, p.stride);
        if (intra_above(e, n)) e->dsp.vc1_lf.overlap_horz(p.dst, p.stride);
    }
    if (fi.filter) {
        if (pl & 0xC) e->dsp.vc1_lf.loop_filter_horz(p.dst, p.stride, 8, e->pquant);
        if (pu & 0xA) e->dsp.vc1_lf.loop_filter_vert(p.dst, p.stride, 8, e->pquant);
    }
}

// An intra macroblock of a P or B picture, its vector fields already
// cleared: MVDATA (the intra index), then AC prediction, CBPCY and the
// quantiser in the order the coded pattern sets, then the six blocks.
// Returns the pattern word.
uint32_t code_intra_macroblock(Encoder* e, BitWriter* bw, const Vc1FilterInputs& fi, bool p_picture) {
    const int32_t mquant = mquant_of(e);
    // Entered first, because plan_intra_in_inter rescales neighbouring predictors to it.
    e->qtab[mb_pos(e)] = static_cast<int8_t>(mquant);
    const int32_t ac_pred = period_hit(e->opt.acpred_period, 0, e->mb_index);
    IntraBlock blocks[6];
    int32_t cbp;
    plan_intra_in_inter(e, blocks, mquant, ac_pred, &cbp);
    // The intra code also tells whether a coded pattern follows, so the blocks had to be planned
    // before it.
    put_mvdata(e, bw, 0, 0, cbp != 0, true);
    if (cbp) {
        bw->put(ac_pred, 1);
        put_code(bw, cbpcy_p_table(e->opt.cbptab), cbp);
        put_mquant_bits(e, bw, mquant);
    } else {
        put_mquant_bits(e, bw, mquant);
        bw->put(ac_pred, 1);
    }
    uint32_t own = 0;
    for (int32_t n = 0; n < 6; n++) {
        uint32_t pl, pu;
        // own holds the patterns of the blocks already done, so a block adds its bits only after
        // its filter inputs are taken.
        vc1_filter_inputs_for(fi, n, own, &pl, &pu);
        put_intra_block(e, bw, blocks[n]);
        reconstruct_intra_in_inter(e, &blocks[n], n, fi, pl, pu, p_picture);
        // An intra block counts as fully coded for the loop filter, whatever its events.
        own |= 0xFu << (4 * n);
    }
    return own;
}

// The blocks of a macroblock whose prediction is in place, after its
// header: each coded inter block written and added with the loop-filter
// steps, each intra block (when is_intra says so) written and stored.
// Returns the pattern word.
uint32_t code_inter_blocks(Encoder* e, BitWriter* bw, InterBlock* blocks, int32_t mquant, int32_t ttmb,
                           const Vc1FilterInputs& fi, IntraBlock* intra = nullptr, const bool* is_intra = nullptr) {
    uint32_t own = 0;
    bool first_block = true;
    for (int32_t i = 0; i < 6; i++) {
        const Place p = place_of(e, i);
        uint32_t pl, pu;
        vc1_filter_inputs_for(fi, i, own, &pl, &pu);
        int32_t pattern = 0;
        if (is_intra && is_intra[i]) {
            put_intra_block(e, bw, intra[i]);
            reconstruct_intra_in_inter(e, &intra[i], i, fi, pl, pu, true);
            pattern = 0xF;
        } else if (blocks[i].coded()) {
            if (fi.filter) {
                if (pl & 0xC) e->dsp.vc1_lf.loop_filter_horz(p.dst, p.stride, 8, e->pquant);
                if (pu & 0xA) e->dsp.vc1_lf.loop_filter_vert(p.dst, p.stride, 8, e->pquant);
            }
            put_inter_block(e, bw, blocks[i], ttmb, first_block);
            pattern = reconstruct_inter_block(e, blocks[i], mquant, p.dst, p.stride, fi.filter, pl, pu);
            // A symbol below 8 covers the first coded block only; the blocks after it send their
            // own types.
            if (!e->ttmbf && ttmb < 8) ttmb = -1;
            first_block = false;
        }
        // Four bits per block, block 0 lowest; an uncoded block leaves zeros.
        own |= static_cast<uint32_t>(pattern & 0xF) << (4 * i);
    }
    return own;
}

// Plans the residual of the six blocks; true when any is coded.
bool plan_inter_blocks(Encoder* e, InterBlock* blocks, int32_t mquant, int32_t* cbp) {
    *cbp = 0;
    // A macroblock-level type applies to every coded block; block-level
    // types after the first are the blocks' own.
    for (int32_t i = 0; i < 6; i++) {
        int32_t res[64];
        // Measured against the bare prediction, so all six blocks are planned before any residual
        // is added to the frame.
        residual_of(e, i, res);
        int32_t cls = chosen_class(e, i);
        if (e->opt.ttmb_cycle == 2 && !e->ttmbf) cls = chosen_class(e, 0);
        plan_inter_block(e, &blocks[i], cls, res, mquant);
        *cbp |= (blocks[i].coded() ? 1 : 0) << (5 - i);
    }
    return *cbp != 0;
}

}  // namespace

namespace {

// A four-vector macroblock: each luma block with its own vector (and its
// own MVDATA when it moves off its predictor or carries coefficients), the
// chroma blocks from the vector the four give. Returns the pattern word.
uint32_t code_four_vector_macroblock(Encoder* e, BitWriter* bw, bool skipped, const Vc1FilterInputs& fi) {
    const int32_t pos = mb_pos(e);
    const int32_t first = e->bgrid.at(2 * e->mb_x, 2 * e->mb_y);
    for (int32_t n = 0; n < 6; n++) {
        dc_store(e, n)[block_pos(e, n)] = 0;
        intra_store(e, n)[block_pos(e, n)] = 0;
    }
    const int32_t mquant = mquant_of(e);
    // Intra luma blocks by the picture's pattern; the chroma blocks are intra
    // when three or four luma blocks are.
    bool intra[6] = {false, false, false, false, false, false};
    int32_t intra_count = 0;
    for (int32_t n = 0; n < 4 && !skipped; n++) {
        // Counts luma blocks across the picture, four to a macroblock, so one macroblock can mix
        // intra and inter blocks.
        intra[n] = period_hit(e->opt.intra_period, e->opt.intra_phase, 4 * e->mb_index + n);
        intra_count += intra[n];
    }
    intra[4] = intra[5] = intra_count >= 3;
    // All flags are set before any block is coded, since intra_above and intra_left read them.
    for (int32_t n = 0; n < 6; n++) intra_store(e, n)[block_pos(e, n)] = intra[n];
    // Intra blocks first: they predict only from intra neighbours, and the
    // quantiser entry is what their predictions read.
    e->qtab[pos] = static_cast<int8_t>(mquant);
    IntraBlock intra_blocks[6];
    for (int32_t n = 0; n < 6; n++) {
        if (!intra[n]) continue;
        int32_t t[64];
        intra_target(e, n, true, 0, t);
        // AC prediction stays off here, in step with the 0 bit written further down.
        code_intra_block(e, &intra_blocks[n], n, t, kInInter, mquant, 0, intra_above(e, n), intra_left(e, n));
    }
    Mv v[4];
    // Collected apart because CBPCY goes first in the stream, while its chroma bits are known only
    // once all four vectors are.
    BitWriter vectors;  // MVDATA and hybrid bits in block order
    InterBlock blocks[6];
    int32_t val[6] = {0};
    for (int32_t n = 0; n < 4; n++) {
        const int32_t xy = block_pos(e, n);
        if (intra[n]) {
            // MVDATA index 36; no hybrid bit; the block's vectors are zero.
            v[n] = Mv{};
            field_at(e->field0, xy)[0] = field_at(e->field0, xy)[1] = 0;
            field_at(e->field1, xy)[0] = field_at(e->field1, xy)[1] = 0;
            val[n] = 1;
            put_mvdata(e, &vectors, 0, 0, intra_blocks[n].coded, true);
            continue;
        }
        const Mv target = search_vector(e, e->last, n);
        int32_t hybrid;
        const Mv p = predict_p_vector(e, target, &hybrid, n, false);
        // A skipped macroblock sends no differential, so the block takes the predictor, wrapped
        // into range; the target only helped to pick the hybrid bit.
        v[n] = skipped ? wrapped(e, p) : target;
        // Stored at once, as the next block's prediction reads it.
        field_at(e->field0, xy)[0] = static_cast<int16_t>(v[n].x);
        field_at(e->field0, xy)[1] = static_cast<int16_t>(v[n].y);
        vc1_mc_luma_block(&e->mc_forward, e->mb_x, e->mb_y, n, place_of(e, n).dst, e->cur->stride, v[n].x, v[n].y);
        if (!skipped) {
            int32_t res[64];
            residual_of(e, n, res);
            int32_t cls = chosen_class(e, n);
            if (e->opt.ttmb_cycle == 2 && !e->ttmbf) cls = chosen_class(e, 0);
            plan_inter_block(e, &blocks[n], cls, res, mquant);
            const Mv d = differential(e, p, v[n]);
            // For luma the pattern bit says that MVDATA follows, so a vector off its predictor
            // sets it even without coefficients.
            val[n] = blocks[n].coded() || d.x != 0 || d.y != 0;
            if (val[n]) put_mvdata(e, &vectors, d.x, d.y, blocks[n].coded(), false);
        }
        // Goes out whether or not MVDATA did, since the decoder needs it to form the predictor.
        if (hybrid >= 0) vectors.put(hybrid, 1);
    }
    // The vector the chroma blocks use, from the inter luma blocks.
    int16_t block_vectors[4][2];
    uint8_t block_intra[4];
    for (int32_t n = 0; n < 4; n++) {
        block_vectors[n][0] = static_cast<int16_t>(v[n].x);
        block_vectors[n][1] = static_cast<int16_t>(v[n].y);
        block_intra[n] = intra[n];
    }
    int16_t chroma_vector[2] = {0, 0};
    // A result of 0 means that the chroma blocks are predicted with the vector found. The same
    // vector is then left in field1 as the macroblock's co-located one.
    const bool chroma_predicted = vc1_four_vector_chroma_source(block_vectors, block_intra, chroma_vector) == 0;
    field_at(e->field1, first)[0] = chroma_vector[0];
    field_at(e->field1, first)[1] = chroma_vector[1];
    if (chroma_predicted) {
        vc1_mc_chroma(&e->mc_forward, e->mb_x, e->mb_y, place_of(e, 4).dst, place_of(e, 5).dst, e->cur->cstride,
                      chroma_vector[0], chroma_vector[1]);
    }
    if (skipped) {
        e->qtab[pos] = 0;
        // A skipped four-vector macroblock adds at most its hybrid bits here.
        bw->append(vectors);
        return 0;
    }
    for (int32_t n = 4; n < 6; n++) {
        if (intra[n]) {
            val[n] = intra_blocks[n].coded;
            continue;
        }
        int32_t res[64];
        residual_of(e, n, res);
        int32_t cls = chosen_class(e, n);
        if (e->opt.ttmb_cycle == 2 && !e->ttmbf) cls = chosen_class(e, 0);
        plan_inter_block(e, &blocks[n], cls, res, mquant);
        val[n] = blocks[n].coded();
    }
    int32_t cbp = 0;
    bool inter_coded = false;
    for (int32_t n = 0; n < 6; n++) {
        // Block 0 lands in bit 5 and the last chroma block in bit 0.
        cbp |= val[n] << (5 - n);
        inter_coded = inter_coded || (!intra[n] && blocks[n].coded());
    }
    put_code(bw, cbpcy_p_table(e->opt.cbptab), cbp);
    bw->append(vectors);
    if (intra_count == 0 && !inter_coded) return 0;  // the macroblock ends after its vectors
    put_mquant_bits(e, bw, mquant);
    // The AC-prediction bit: present when an intra block has an intra neighbour.
    for (int32_t n = 0; n < 6; n++)
        if (intra[n] && (intra_above(e, n) || intra_left(e, n))) {
            // One bit serves the whole macroblock, hence the break.
            bw->put(0, 1);
            break;
        }
    int32_t ttmb = e->ttfrm;
    if (!e->ttmbf && inter_coded) {
        bool inter[6];
        for (int32_t n = 0; n < 6; n++) inter[n] = !intra[n];
        ttmb = ttmb_symbol(e, blocks, inter);
        put_code(bw, ttmb_table(e->tt_index), ttmb);
    }
    return code_inter_blocks(e, bw, blocks, mquant, ttmb, fi, intra_blocks, intra);
}

}  // namespace

void code_p_picture(Encoder* e, BitWriter* bw, int32_t row0, int32_t row1) {
    e->first_row = 1;
    // Cleared at each call, so patterns of an earlier slice or picture do not reach the
    // loop-filter inputs.
    std::fill(e->pattern_prev.begin(), e->pattern_prev.end(), 0u);
    std::fill(e->pattern_cur.begin(), e->pattern_cur.end(), 0u);
    prepare_sources(e, e->opt.intensity != 0);
    for (e->mb_y = row0; e->mb_y < row1; e->mb_y++) {
        for (e->mb_x = 0; e->mb_x < e->mbw; e->mb_x++) {
            e->mb_index = e->mb_y * e->mbw + e->mb_x;
            const int32_t pos = mb_pos(e);
            const bool skipped = e->skip_plane[e->mb_index];
            const bool four_mv = e->mvtype_plane[e->mb_index];
            // Flags whose plane has mode 0 are written in the macroblock itself, the vector type
            // ahead of the skip flag.
            if (e->opt.mvtype_plane.mode == 0 && e->opt.mvmode == 3) bw->put(four_mv, 1);
            if (e->opt.skip_plane.mode == 0) bw->put(skipped, 1);
            const Vc1FilterInputs fi = vc1_filter_inputs(e->seq.loopfilter, e->mb_x, e->mb_y, e->mbw, e->mbh,
                                                         e->pattern_cur.data(), e->pattern_prev.data());
            uint32_t pattern = 0;
            // Skip and four-vector marks take precedence over the intra pattern; four-vector
            // macroblocks apply it by block instead.
            const bool intra =
                !skipped && !four_mv && period_hit(e->opt.intra_period, e->opt.intra_phase, e->mb_index);
            if (four_mv) {
                pattern = code_four_vector_macroblock(e, bw, skipped, fi);
            } else if (skipped) {
                for (int32_t n = 0; n < 6; n++) {
                    dc_store(e, n)[block_pos(e, n)] = 0;
                    intra_store(e, n)[block_pos(e, n)] = 0;
                }
                e->qtab[pos] = 0;
                // Serves only to choose the hybrid bit: the vector used is the wrapped predictor.
                const Mv target = search_vector(e, e->last);
                int32_t hybrid;
                const Mv p = predict_p_vector(e, target, &hybrid);
                if (hybrid >= 0) bw->put(hybrid, 1);
                const Mv v = wrapped(e, p);
                set_p_fields(e, v, false);
                predict_macroblock(e, &e->mc_forward, v);
            } else if (intra) {
                // The vector fields are cleared before the blocks look at neighbours.
                set_p_fields(e, Mv{}, true);
                pattern = code_intra_macroblock(e, bw, fi, true);
            } else {
                for (int32_t n = 0; n < 6; n++) intra_store(e, n)[block_pos(e, n)] = 0;
                const Mv target = search_vector(e, e->last);
                int32_t hybrid;
                const Mv p = predict_p_vector(e, target, &hybrid);
                const Mv d = differential(e, p, target);
                const int32_t mquant = mquant_of(e);
                // The vector is stored and the prediction made before planning, as the residual is
                // taken against it.
                set_p_fields(e, target, false);
                predict_macroblock(e, &e->mc_forward, target);
                InterBlock blocks[6];
                int32_t cbp;
                plan_inter_blocks(e, blocks, mquant, &cbp);
                // Also true for a zero differential, so the pattern and the quantiser bits follow
                // even when cbp is 0.
                const bool has_coeffs = cbp != 0 || (d.x == 0 && d.y == 0);
                put_mvdata(e, bw, d.x, d.y, has_coeffs, false);
                if (hybrid >= 0) bw->put(hybrid, 1);
                // Without coefficients the macroblock takes PQUANT (nothing is coded).
                const int32_t mq = has_coeffs ? mquant : e->pquant;
                e->qtab[pos] = static_cast<int8_t>(mq);
                for (int32_t n = 0; n < 6; n++) dc_store(e, n)[block_pos(e, n)] = 0;
                int32_t ttmb = e->ttfrm;
                if (has_coeffs) {
                    put_code(bw, cbpcy_p_table(e->opt.cbptab), cbp);
                    put_mquant_bits(e, bw, mquant);
                    if (!e->ttmbf) {
                        bool inter[6] = {true, true, true, true, true, true};
                        ttmb = ttmb_symbol(e, blocks, inter);
                        put_code(bw, ttmb_table(e->tt_index), ttmb);
                    }
                }
                pattern = code_inter_blocks(e, bw, blocks, mq, ttmb, fi);
            }
            // Read as the left neighbour by the next macroblock and, once the row is copied to
            // pattern_prev, as the upper one by the row below.
            e->pattern_cur[e->mb_x] = pattern;
        }
        e->pattern_prev = e->pattern_cur;
        e->first_row = 0;
    }
}

namespace {

// Forward or backward predictor of a B macroblock from the field of that
// direction: the median of the first blocks of the neighbours (the left one
// counts as zero in column 0), pulled back into the picture.
Mv predict_b_direction(Encoder* e, std::vector<int16_t>& field) {
    const int32_t xy = e->bgrid.at(2 * e->mb_x, 2 * e->mb_y);
    const int32_t w = e->bgrid.stride;
    const int16_t zero[2] = {0, 0};
    // Steps of two blocks and two rows reach the first block of a neighbouring macroblock, the one
    // entry that B pictures fill.
    const int16_t* l = e->mb_x == 0 ? zero : field_at(field, xy - 2);
    const int16_t* u = zero;
    const int16_t* d = zero;
    if (!e->first_row) {
        u = field_at(field, xy - 2 * w);
        // The last column has no macroblock up and to the right, so it takes the one up and to the
        // left.
        d = field_at(field, xy - 2 * w + (e->mb_x == e->mbw - 1 ? -2 : 2));
    }
    int32_t p[2];
    const Vc1MvCandidates c = candidates(!e->first_row, e->mb_x > 0, e->mbw == 1, u, l, d);
    vc1_mv_median_predictor(&c, p);
    vc1_b_pullback(&p[0], &p[1], e->mb_x, e->mb_y, e->mbw, e->mbh, e->seq.profile == kAdvanced);
    return Mv{p[0], p[1]};
}

// Direct vector of the macroblock from the co-located vector col, with
// f = BFRACTION (forward) or BFRACTION - 256 (backward).
Mv direct_vector(const Encoder* e, const int16_t* col, int32_t f) {
    // Each component is scaled first, then clamped by the macroblock's position in the picture.
    return Mv{vc1_clamp_direct_component(vc1_scale_direct_component(col[0], f, e->quarter), e->mb_x, e->mbw),
              vc1_clamp_direct_component(vc1_scale_direct_component(col[1], f, e->quarter), e->mb_y, e->mbh)};
}

}  // namespace

void code_b_picture(Encoder* e, BitWriter* bw, int32_t row0, int32_t row1) {
    e->first_row = 1;
    // use_ic still holds the latest reference picture's choice, so the forward prediction works
    // from compensated samples when that picture did.
    prepare_sources(e, e->use_ic != 0);
    for (e->mb_y = row0; e->mb_y < row1; e->mb_y++) {
        for (e->mb_x = 0; e->mb_x < e->mbw; e->mb_x++) {
            e->mb_index = e->mb_y * e->mbw + e->mb_x;
            const int32_t pos = mb_pos(e);
            const int32_t xy = e->bgrid.at(2 * e->mb_x, 2 * e->mb_y);
            const bool direct = e->direct_plane[e->mb_index];
            const bool skipped = e->skip_plane[e->mb_index];
            if (e->opt.direct_plane.mode == 0) bw->put(direct, 1);
            if (e->opt.skip_plane.mode == 0) bw->put(skipped, 1);
            for (int32_t n = 0; n < 6; n++) {
                intra_store(e, n)[block_pos(e, n)] = 0;
                dc_store(e, n)[block_pos(e, n)] = 0;
            }
            // Stays 0 for macroblocks that end before a quantiser is entered, such as skipped
            // ones.
            e->qtab[pos] = 0;
            const bool intra = !direct && !skipped && period_hit(e->opt.intra_period, e->opt.intra_phase, e->mb_index);
            if (intra) {
                field_at(e->field0, xy)[0] = field_at(e->field0, xy)[1] = 0;
                field_at(e->field1, xy)[0] = field_at(e->field1, xy)[1] = 0;
                // The returned pattern is dropped, as B pictures keep no pattern rows.
                code_intra_macroblock(e, bw, Vc1FilterInputs{}, false);
                continue;
            }
            // Direct vectors, which every inter macroblock computes.
            const int16_t* col = e->next->colocated.data() + 2 * e->mb_index;
            const int32_t f = e->bfraction;
            // At BFRACTION 128 the factors are 128 and 128 - 256 = -128, so the two vectors point
            // opposite ways.
            Mv fwd = direct_vector(e, col, f), bwd = direct_vector(e, col, f - 256);
            int32_t type = kInterpolated;
            Mv dfwd, dbwd;
            if (!direct) {
                static const int32_t kCycle[3] = {kForward, kBackward, kInterpolated};
                // With the cycle on, macroblock numbers 0, 1, 2 mean forward, backward and
                // interpolated, then over again; with it off, all are forward.
                type = e->opt.bmv_cycle ? kCycle[e->mb_index % 3] : kForward;
                const Mv tf = search_vector(e, e->last), tb = search_vector(e, e->next);
                if (type == kForward || type == kInterpolated) {
                    const Mv p = predict_b_direction(e, e->field0);
                    Mv v = skipped ? p : tf;
                    if (skipped) v = wrapped(e, p);
                    dfwd = differential(e, p, v);
                    fwd = v;
                }
                if (type == kBackward || type == kInterpolated) {
                    const Mv p = predict_b_direction(e, e->field1);
                    Mv v = skipped ? wrapped(e, p) : tb;
                    dbwd = differential(e, p, v);
                    bwd = v;
                }
            }
            // Both fields are written for each inter macroblock. A direction not used keeps the
            // direct vector, and neighbours then predict from that.
            field_at(e->field0, xy)[0] = static_cast<int16_t>(fwd.x);
            field_at(e->field0, xy)[1] = static_cast<int16_t>(fwd.y);
            field_at(e->field1, xy)[0] = static_cast<int16_t>(bwd.x);
            field_at(e->field1, xy)[1] = static_cast<int16_t>(bwd.y);
            // Prediction.
            if (direct || type == kInterpolated) {
                predict_macroblock(e, &e->mc_forward, fwd);
                // The forward prediction has to be in the frame first, as this averages into it.
                predict_average(e, &e->mc_backward, bwd);
            } else if (type == kForward) {
                predict_macroblock(e, &e->mc_forward, fwd);
            } else {
                predict_macroblock(e, &e->mc_backward, bwd);
            }
            // Code 0, the shortest, goes to forward for BFRACTION below 128 and to backward from
            // 128 up. Code 0 is written as 0, 1 as 10 and 2 as 11.
            const int32_t code = type == kInterpolated ? 2 : ((type == kForward) == (e->bfraction < 128) ? 0 : 1);
            if (skipped) {
                // Direct macroblocks name no prediction type, so a skipped one adds nothing here.
                if (!direct) {
                    if (code == 0) bw->put(0, 1);
                    else bw->put(code == 1 ? 2 : 3, 2);
                }
                continue;
            }
            const int32_t mquant = mquant_of(e);
            InterBlock blocks[6];
            int32_t cbp;
            plan_inter_blocks(e, blocks, mquant, &cbp);
            // Shared tail of the macroblock header: pattern, quantiser, transform type. It also
            // enters the quantiser into qtab for the neighbours that rescale from it.
            auto put_residual_header = [&](int32_t* ttmb) {
                put_code(bw, cbpcy_p_table(e->opt.cbptab), cbp);
                put_mquant_bits(e, bw, mquant);
                e->qtab[pos] = static_cast<int8_t>(mquant);
                *ttmb = e->ttfrm;
                if (!e->ttmbf) {
                    bool inter[6] = {true, true, true, true, true, true};
                    *ttmb = ttmb_symbol(e, blocks, inter);
                    put_code(bw, ttmb_table(e->tt_index), *ttmb);
                }
            };
            int32_t ttmb = e->ttfrm;
            if (direct) {
                // A direct macroblock has no MVDATA to say that coefficients are missing, so the
                // pattern is written even when it is 0.
                put_residual_header(&ttmb);
                code_inter_blocks(e, bw, blocks, mquant, ttmb, Vc1FilterInputs{});
                continue;
            }
            // An interpolated macroblock sends its backward differential first; the forward one
            // follows the prediction type.
            const Mv first = type == kInterpolated ? dbwd : (type == kForward ? dfwd : dbwd);
            const bool coeffs = cbp != 0;
            // A zero differential without coefficients has no MVDATA code:
            // it carries the coefficient flag with an empty pattern instead.
            const bool first_flag = coeffs || (type == kInterpolated) || (first.x == 0 && first.y == 0);
            // For an interpolated macroblock the flag is set even without coefficients, because a
            // second MVDATA follows and settles the question.
            put_mvdata(e, bw, first.x, first.y, first_flag, false);
            if (code == 0) bw->put(0, 1);
            else bw->put(code == 1 ? 2 : 3, 2);
            if (type == kInterpolated) {
                put_mvdata(e, bw, dfwd.x, dfwd.y, coeffs || (dfwd.x == 0 && dfwd.y == 0), false);
                // Ends the macroblock without a pattern. A zero forward differential does not stop
                // here and goes on to an empty pattern.
                if (!coeffs && !(dfwd.x == 0 && dfwd.y == 0)) continue;
            } else if (!first_flag) {
                continue;
            }
            put_residual_header(&ttmb);
            code_inter_blocks(e, bw, blocks, mquant, ttmb, Vc1FilterInputs{});
        }
        // From the second row of the slice on, neighbours above may be used.
        e->first_row = 0;
    }
}

}  // namespace vc1write
