// VC-1 intra blocks: DC differential and prediction, AC coefficients with
// AC prediction and rescaling, dequantisation, and coded-flag prediction.
//
// Predictor stores are addressed through the core's block indices from
// dc_val[0] / ac_val[0] / coded_block; the top neighbour is one block row
// up (block stride for luma, macroblock stride for chroma), the left one the
// entry before.
#include "vc1/vc1_intra_block.h"

#include <cstring>

#include "bitstream/vc1_code_tables_generated.h"
#include "dsp/sample_math.h"
#include "vc1/vc1_coefficients.h"
#include "vc1/vc1_inter_picture_blocks.h"

namespace {

constexpr int32_t kDcEscape = 119;

inline int32_t clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline int32_t block_wrap(const DecoderCore& s, int32_t n) { return n < 4 ? s.b8_stride : s.mb_stride; }
inline int32_t mb_pos(const DecoderCore& s) { return s.mb_x + s.mb_y * s.mb_stride; }

// Quantiser-table entry at offset delta from the current macroblock.
inline int32_t qscale_at(const DecoderCore& s, int32_t delta) {
    return s.current_picture_ptr->f.qscale_table[mb_pos(s) + delta];
}

// p scaled from quantiser step q2 to q1: (p * q2 * 2^18 / q1 + 2^17) >> 18.
inline int32_t rescale(int32_t p, int32_t step_q2, int32_t step_q1) {
    if (step_q1 <= 0) return p;  // a zero quantiser has no inverse: keep the value
    return static_cast<int32_t>((static_cast<int64_t>(p) * step_q2 * vc1_dq_scale(step_q1) + 0x20000) >> 18);
}

// Rescales a DC predictor taken from a macroblock of quantiser q2.
inline int32_t rescale_dc(int32_t p, int32_t q2, int32_t q1) {
    if (q2 == 0 || q2 == q1) return p;
    return rescale(p, vc1_dc_step(q2), vc1_dc_step(q1));
}

// Doubled quantiser step of the AC rescaling: 2q - 1, plus HALFQP at PQUANT.
inline int32_t ac_step(const Vc1DecoderState* v, int32_t q) {
    return 2 * q + (q == v->pquant ? v->halfpq : 0) - 1;
}

// DC code table of block n.
inline const VlcEntry* dc_table(const Vc1DecoderState* v, int32_t n) {
    static constexpr const VlcEntry* const* kFamily[2] = {vc1_dc_chroma_vlc, vc1_dc_luma_vlc};
    return kFamily[n < 4][v->transdctab ? 1 : 0];
}

// Reads the DC differential with the reader; -1 for an empty code.
int32_t read_dc_differential(Vc1DecoderState* v, const VlcEntry* table, int32_t q, int32_t* diff) {
    BitReader* gb = &v->s.gb;
    int32_t value = bitreader_get_vlc(gb, table, VC1_DC_VLC_BITS, VC1_DC_VLC_DEPTH);
    if (value < 0) return -1;
    if (value) {
        if (value == kDcEscape) {
            value = static_cast<int32_t>(bitreader_read(gb, q == 1 ? 10 : (q == 2 ? 9 : 8)));
        } else if (q == 1) {
            value = value * 4 + static_cast<int32_t>(bitreader_read(gb, 2)) - 3;
        } else if (q == 2) {
            value = value * 2 + static_cast<int32_t>(bitreader_read_bit(gb)) - 1;
        }
        if (bitreader_read_bit(gb)) value = -value;
    }
    *diff = value;
    return 0;
}

// The same through a cursor. A code of the root table that is not the
// escape (nearly every one) is read with its refinement and sign bits in
// one look at the window: at most 9 + 3 bits, which every window holds
// after a refill. The rest go through the reader.
inline int32_t read_dc_differential(BitCursor* c, Vc1DecoderState* v, const VlcEntry* table, int32_t q,
                                    int32_t* diff) {
    const VlcEntry& entry = table[bitcursor_index(c, VC1_DC_VLC_BITS)];
    const int32_t symbol = entry.symbol, code_length = entry.length;
    if (__builtin_expect(code_length > 0 && symbol != kDcEscape, 1)) {
        const uint32_t length = static_cast<uint32_t>(code_length);
        if (symbol == 0) {
            *diff = 0;
            bitcursor_skip_code(c, &v->s.gb, length);
            return 0;
        }
        const int32_t extra = q == 1 ? 2 : (q == 2 ? 1 : 0);
        const uint32_t tail = static_cast<uint32_t>((c->window << length) >> (BITREADER_WINDOW_BITS - 1 - extra));
        const int32_t value = (symbol << extra) + static_cast<int32_t>(tail >> 1) - ((1 << extra) - 1);
        *diff = tail & 1 ? -value : value;
        bitcursor_skip_code(c, &v->s.gb, length + static_cast<uint32_t>(extra) + 1);
        return 0;
    }
    bitreader_set_cursor(&v->s.gb, *c);
    const int32_t r = read_dc_differential(v, table, q, diff);
    *c = bitreader_cursor(&v->s.gb);
    return r;
}

// vc1_dequantise_level with the step chosen after the sign: the first row
// and column's sixteen calls compile to fewer instructions this way.
inline int16_t dequantise(const Vc1DecoderState* v, int32_t level, int32_t scale, int32_t q) {
    const int32_t x = level * scale;
    const int32_t sign = (x > 0) - (x < 0);
    return static_cast<int16_t>(x + (v->pquantizer ? 0 : sign * q));
}

// The AC predictor store of a block to zero. Written out: a loop or a
// 32-byte memset is a library call on ARM.
inline void clear_ac_store(int16_t* own) {
    own[0] = own[1] = own[2] = own[3] = own[4] = own[5] = own[6] = own[7] = 0;
    own[8] = own[9] = own[10] = own[11] = own[12] = own[13] = own[14] = own[15] = 0;
}

// What the AC part of a block needs from its variant.
struct AcParams {
    const uint8_t* scan;
    int32_t scale;     // dequantisation multiplier
    int32_t q;         // non-uniform offset
    int32_t use_pred;  // AC prediction applies to this block
    int32_t rescale;   // predictor step differs: scale by step_q2 / step_q1
    int32_t step_q2, step_q1;
};

// Coefficient loop, AC prediction, store update and dequantisation shared by
// the three variants, on a cleared block that holds its DC. Returns the scan
// position after the last coefficient.
int32_t decode_ac(Vc1DecoderState* v, int16_t* block, int32_t n, int32_t coded, int32_t direction,
                  int32_t coding_set, const AcParams& p) {
    DecoderCore& s = v->s;
    int16_t* own = s.ac_val[0][s.block_index[n]];
    const int16_t* src = direction == VC1_DC_FROM_LEFT ? s.ac_val[0][s.block_index[n] - 1]
                                                       : s.ac_val[0][s.block_index[n] - block_wrap(s, n)];
    auto predictor = [&](int32_t k) {
        const int32_t raw = direction == VC1_DC_FROM_LEFT ? src[k] : src[8 + k];
        return p.rescale ? rescale(raw, p.step_q2, p.step_q1) : raw;
    };
    int32_t i = 1;
    if (coded) {
        // The first row and column stay raw levels until the prediction and
        // the store have them; every other coefficient is dequantised as it
        // is read.
        const int32_t set = vc1_ac_coding_set(coding_set);
        const Vc1AcFastEntry* fast = vc1_ac_fast[set];
        const int32_t add = v->pquantizer ? 0 : p.q;
        BitCursor c = bitreader_cursor(&s.gb);
        for (;;) {
            const Vc1AcEvent e = read_run_level(&c, v, fast, set);
            if (i + e.run > 63) {
                // An empty code ends the block where it is.
                if (e.run != VC1_AC_EMPTY_CODE_RUN) i += e.run;
                break;
            }
            i += e.run;
            const int32_t pos = p.scan[i];
            const int32_t x = vc1_dequantise_level(e.level, p.scale, add);
            // Bits 0..7 and 8, 16, ..: the first row and column, selected
            // without a branch.
            const int32_t edge = -static_cast<int32_t>((0x01010101010101FFull >> pos) & 1);
            block[pos] = static_cast<int16_t>((e.level & edge) | (x & ~edge));
            i++;
            if (e.last) break;
        }
        bitreader_set_cursor(&s.gb, c);
        if (p.use_pred) {
            for (int32_t k = 1; k < 8; k++) {
                int16_t& c = direction == VC1_DC_FROM_LEFT ? block[8 * k] : block[k];
                c = static_cast<int16_t>(c + predictor(k));
            }
        }
        for (int32_t k = 1; k < 8; k++) {
            own[k] = block[8 * k];
            own[8 + k] = block[k];
            block[8 * k] = dequantise(v, block[8 * k], p.scale, p.q);
            block[k] = dequantise(v, block[k], p.scale, p.q);
        }
        return i;
    }
    // Not coded: the block's first column or row is the prediction alone.
    clear_ac_store(own);
    if (p.use_pred) {
        for (int32_t k = 1; k < 8; k++) {
            const int32_t value = predictor(k);
            const int32_t entry = direction == VC1_DC_FROM_LEFT ? k : 8 + k;
            own[entry] = static_cast<int16_t>(value);
            block[direction == VC1_DC_FROM_LEFT ? 8 * k : k] = dequantise(v, value, p.scale, p.q);
        }
    }
    return i;
}

// Outside the picture: the default level, or 0 when overlap smoothing runs
// on this picture (its blocks carry the +128 offset).
inline int32_t predict_dc_fixed(const Vc1DecoderState* v, int32_t n, int32_t* direction, int16_t** dc_slot) {
    const DecoderCore& s = v->s;
    const int32_t wrap = block_wrap(s, n);
    int16_t* dc = s.dc_val[0] + s.block_index[n];
    int32_t left = dc[-1], top_left = dc[-1 - wrap], top = dc[-wrap];
    const int32_t scale = n < 4 ? s.y_dc_scale : s.c_dc_scale;
    const int32_t edge = (v->pquant < 9 || !v->overlap) ? vc1_default_dc_predictor(scale) : 0;
    if (s.first_slice_line && n != 2 && n != 3) top = top_left = edge;
    if (s.mb_x == 0 && n != 1 && n != 3) top_left = left = edge;
    *dc_slot = dc;
    const int32_t a = top - top_left, b = top_left - left;
    if ((a < 0 ? -a : a) <= (b < 0 ? -b : b)) {
        *direction = VC1_DC_FROM_LEFT;
        return left;
    }
    *direction = VC1_DC_FROM_TOP;
    return top;
}

// The three neighbours from macroblocks of other quantisers, rescaled.
[[gnu::noinline]] void rescale_neighbours(int32_t* left, int32_t* top, int32_t* top_left, int32_t ql, int32_t qu,
                                          int32_t qd, int32_t q1) {
    *left = rescale_dc(*left, ql, q1);
    *top = rescale_dc(*top, qu, q1);
    *top_left = rescale_dc(*top_left, qd, q1);
}

// DC prediction from rescaled neighbours. Blocks 1 and 3 find their left
// neighbour, blocks 2 and 3 their upper one inside their own macroblock,
// whose quantiser needs no rescale; the upper-left one lies in the
// macroblock both offsets together point at. same_quantiser: the caller
// knows every neighbour macroblock shares this one's quantiser.
inline int32_t predict_dc_scaled(const DecoderCore& s, int32_t n, int32_t top_available, int32_t left_available,
                                 int32_t same_quantiser, int32_t* direction, int16_t** dc_slot) {
    const int32_t wrap = block_wrap(s, n);
    int16_t* dc = s.dc_val[0] + s.block_index[n];
    *dc_slot = dc;
    int32_t left = dc[-1], top_left = dc[-1 - wrap], top = dc[-wrap];
    const int8_t* qt = nullptr;
    int32_t q1 = 0, left_mb = 0, top_mb = 0;
    if (!same_quantiser) {
        qt = s.current_picture_ptr->f.qscale_table + mb_pos(s);
        q1 = qt[0];
        left_mb = (0x35 >> n) & 1 ? -1 : 0;
        top_mb = (0x33 >> n) & 1 ? -s.mb_stride : 0;
    }
    if (top_available && left_available) {
        if (!same_quantiser) {
            const int32_t ql = qt[left_mb], qu = qt[top_mb], qd = qt[left_mb + top_mb];
            if ((ql ^ q1) | (qu ^ q1) | (qd ^ q1)) rescale_neighbours(&left, &top, &top_left, ql, qu, qd, q1);
        }
        const int32_t a = top - top_left, b = top_left - left;
        if ((a < 0 ? -a : a) <= (b < 0 ? -b : b)) {
            *direction = VC1_DC_FROM_LEFT;
            return left;
        }
        *direction = VC1_DC_FROM_TOP;
        return top;
    }
    if (top_available) {
        *direction = VC1_DC_FROM_TOP;
        return same_quantiser ? top : rescale_dc(top, qt[top_mb], q1);
    }
    *direction = VC1_DC_FROM_LEFT;
    if (!left_available) return 0;
    return same_quantiser ? left : rescale_dc(left, qt[left_mb], q1);
}

// AC prediction rescaling for the Advanced-profile and in-inter variants:
// q2 is the quantiser of the macroblock holding the predicting block.
void set_ac_rescale(const Vc1DecoderState* v, int32_t n, int32_t direction, int32_t q1, AcParams* p) {
    const DecoderCore& s = v->s;
    int32_t q2;
    if (direction == VC1_DC_FROM_LEFT)
        q2 = (n == 1 || n == 3) ? q1 : (v->left_available ? qscale_at(s, -1) : 0);
    else
        q2 = (n == 2 || n == 3) ? q1 : (v->top_available ? qscale_at(s, -s.mb_stride) : 0);
    if (q2 != 0 && q2 != q1) {
        p->rescale = 1;
        p->step_q2 = ac_step(v, clamp(q2, 0, 31));
        p->step_q1 = ac_step(v, clamp(q1, 0, 31));
    }
}

enum Variant { kFixedQ, kAdvancedI, kInInter };

// 8x8 samples of one value: a word per row where registers are 64 bits,
// else two aligned words, or bytes where the place is not word aligned (no
// library call for eight bytes, and ARMv5 has no unaligned stores).
inline void fill_block(uint8_t* dst, int32_t stride, uint8_t value) {
#if UINTPTR_MAX > 0xFFFFFFFFu
    const uint64_t word = 0x0101010101010101ull * value;
    for (int32_t y = 0; y < 8; y++, dst += stride) std::memcpy(dst, &word, 8);
#else
    const uint32_t word = 0x01010101u * value;
    if (((reinterpret_cast<uintptr_t>(dst) | static_cast<uint32_t>(stride)) & 3) == 0) {
        for (int32_t y = 0; y < 8; y++, dst += stride) {
            uint8_t* row = static_cast<uint8_t*>(__builtin_assume_aligned(dst, 4));
            std::memcpy(row, &word, 4);
            std::memcpy(row + 4, &word, 4);
        }
        return;
    }
    for (int32_t y = 0; y < 8; y++, dst += stride) {
        dst[0] = dst[1] = dst[2] = dst[3] = value;
        dst[4] = dst[5] = dst[6] = dst[7] = value;
    }
#endif
}

// The coefficients of a block with AC coefficients or AC prediction: the
// cleared block with its DC, the AC part, the last index and row hint.
template <Variant kVariant>
[[gnu::noinline]] int32_t decode_coefficients(Vc1DecoderState* v, int16_t* block, int32_t n, int32_t coded,
                                              int32_t coding_set, int32_t q, int32_t dc, int32_t direction) {
    DecoderCore& s = v->s;
    s.dsp.store.clear(block);
    block[0] = static_cast<int16_t>(dc);
    AcParams p{};
    p.q = q;
    p.use_pred = s.ac_pred;
    if (kVariant == kInInter) {
        p.scan = vc1_inter_8x8_scan;
    } else {
        p.scan = s.ac_pred ? (direction == VC1_DC_FROM_TOP ? vc1_intra_horizontal_scan : vc1_intra_vertical_scan)
                           : vc1_intra_normal_scan;
    }
    if (kVariant == kFixedQ) {
        p.scale = 2 * q + v->halfpq;
    } else {
        p.scale = 2 * q + (q == v->pquant ? v->halfpq : 0);
        p.use_pred = s.ac_pred && (v->top_available || v->left_available);
        if (p.use_pred) set_ac_rescale(v, n, direction, kVariant == kInInter ? qscale_at(s, 0) : q, &p);
    }
    int32_t i = decode_ac(v, block, n, coded, direction, coding_set, p);
    if (kVariant != kInInter) {
        s.block_last_index[n] = s.ac_pred ? 63 : (coded ? (i > 63 ? 63 : i) : (kVariant == kFixedQ ? 0 : 1));
        v->coeff_row_hint = 8;
        return VC1_INTRA_COEFFICIENTS;
    }
    if (i > 63) i = 63;
    s.block_last_index[n] = p.use_pred ? 63 : i;
    if (p.use_pred && direction == VC1_DC_FROM_LEFT) {
        v->coeff_row_hint = 8;
    } else if (!coded) {
        v->coeff_row_hint = 1;
    } else {
        int32_t rows = 1;
        for (int32_t k = 0; k < i; k++) rows = rows > vc1_inter_8x8_scan[k] / 8 + 1 ? rows : vc1_inter_8x8_scan[k] / 8 + 1;
        v->coeff_row_hint = rows;
    }
    return VC1_INTRA_COEFFICIENTS;
}

// One intra block of the variant: DC prediction, the DC differential into
// the DC store and block[0], then the coefficients. A block without AC
// coefficients or prediction (most of them) only clears its AC store.
template <Variant kVariant>
[[gnu::always_inline]] inline int32_t decode_intra_block(Vc1DecoderState* v, int16_t* block, int32_t n, int32_t coded,
                                                         int32_t coding_set, int32_t mquant,
                                                         int32_t same_quantiser = 0) {
    DecoderCore& s = v->s;
    int32_t q, dc_scale, direction, use_pred;
    int16_t* slot;
    int32_t predictor;
    if (kVariant == kFixedQ) {
        q = v->pquant;
        dc_scale = n < 4 ? s.y_dc_scale : s.c_dc_scale;
        predictor = predict_dc_fixed(v, n, &direction, &slot);
        use_pred = s.ac_pred;
    } else {
        q = clamp(mquant, 0, 31);
        if (kVariant == kInInter) {
            dc_scale = vc1_dc_step(q);
            s.y_dc_scale = s.c_dc_scale = dc_scale;
        } else {
            dc_scale = n < 4 ? s.y_dc_scale : s.c_dc_scale;
        }
        const int32_t top = v->top_available, left = v->left_available;
        predictor = predict_dc_scaled(s, n, top, left, same_quantiser, &direction, &slot);
        if (kVariant == kInInter) {
            if (!top) direction = VC1_DC_FROM_LEFT;
            if (!left) direction = VC1_DC_FROM_TOP;
        }
        use_pred = s.ac_pred && (top || left);
    }
    BitCursor c = bitreader_cursor(&s.gb);
    int32_t diff;
    const int32_t empty = read_dc_differential(&c, v, dc_table(v, n), q, &diff);
    bitreader_set_cursor(&s.gb, c);
    if (empty) return VC1_INTRA_EMPTY_DC;
    const int32_t level = diff + predictor;
    *slot = static_cast<int16_t>(level);
    const int32_t dc = static_cast<int16_t>(level * dc_scale);
    if (coded || use_pred) return decode_coefficients<kVariant>(v, block, n, coded, coding_set, q, dc, direction);
    block[0] = static_cast<int16_t>(dc);
    clear_ac_store(s.ac_val[0][s.block_index[n]]);
    if (kVariant == kInInter) {
        s.block_last_index[n] = 1;
        v->coeff_row_hint = 1;
    } else {
        s.block_last_index[n] = s.ac_pred ? 63 : (kVariant == kFixedQ ? 0 : 1);
        v->coeff_row_hint = 8;
    }
    return VC1_INTRA_DC_ONLY;
}

inline int32_t coded_flag_prediction(Vc1DecoderState* v, int32_t n, uint8_t** coded_slot) {
    DecoderCore& s = v->s;
    const int32_t wrap = s.b8_stride;
    uint8_t* slot = s.coded_block + s.block_index[n];
    const int32_t a = slot[-1];
    int32_t b = slot[-1 - wrap], c = slot[-wrap];
    if (v->profile == VC1_PROFILE_ADVANCED && s.first_slice_line && n < 2) b = c = 0;
    *coded_slot = slot;
    return b == c ? a : c;
}

}  // namespace

int32_t predict_dc_default(Vc1DecoderState* v, int32_t n, int32_t* direction, int16_t** dc_slot) {
    return predict_dc_fixed(v, n, direction, dc_slot);
}

int32_t predict_dc_rescaled(Vc1DecoderState* v, int32_t q, int32_t n, int32_t top_available,
                            int32_t left_available, int32_t* direction, int16_t** dc_slot) {
    (void)q;  // the macroblock's own quantiser comes from the quantiser table
    return predict_dc_scaled(v->s, n, top_available, left_available, 0, direction, dc_slot);
}

int32_t predict_coded_flag(Vc1DecoderState* v, int32_t n, uint8_t** coded_slot) {
    return coded_flag_prediction(v, n, coded_slot);
}

int32_t decode_intra_block_fixed_q(Vc1DecoderState* v, int16_t block[64], int32_t n, int32_t coded,
                                   int32_t coding_set) {
    return decode_intra_block<kFixedQ>(v, block, n, coded, coding_set, 0);
}

int32_t decode_intra_block_adv_i(Vc1DecoderState* v, int16_t block[64], int32_t n, int32_t coded,
                                 int32_t coding_set, int32_t mquant) {
    return decode_intra_block<kAdvancedI>(v, block, n, coded, coding_set, mquant);
}

int32_t decode_intra_block_in_inter(Vc1DecoderState* v, int16_t block[64], int32_t n, int32_t coded,
                                    int32_t mquant, int32_t coding_set) {
    return decode_intra_block<kInInter>(v, block, n, coded, coding_set, mquant);
}

namespace {

// The value of every sample of a block left with its DC alone.
inline uint8_t dc_only_sample(const Vc1DecoderState* v, int32_t dc, int32_t offset) {
    int32_t x = vc1_dc_only_transform(dc) + offset;
    if (v->rangeredfrm) x = 2 * x - 128;
    return sample_math::clip_u8(x);
}

// A block without coefficients made whole for the transform.
inline void expand_dc_only_block(const DecoderCore& s, int16_t* block, int32_t result) {
    const int16_t dc = result == VC1_INTRA_DC_ONLY ? block[0] : 0;
    s.dsp.store.clear(block);
    block[0] = dc;
}

}  // namespace

bool vc1_store_dc_only_block(Vc1DecoderState* v, int16_t block[64], int32_t result, int32_t offset, uint8_t* dst,
                             int32_t stride) {
    DecoderCore& s = v->s;
    if (s.ops.inv_transform_8x8 == s.dsp.simple_idct.idct) {
        expand_dc_only_block(s, block, result);
        return false;
    }
    fill_block(dst, stride, dc_only_sample(v, result == VC1_INTRA_DC_ONLY ? block[0] : 0, offset));
    return true;
}

namespace {

// Pixels of an I-picture block through the transform: the offset as a
// 16-bit add (the levels wrap there), range reduction, the clamped store.
[[gnu::noinline]] void store_transformed_block(Vc1DecoderState* v, int16_t* block, int32_t offset,
                                               const Vc1BlockPlace& place) {
    DecoderCore& s = v->s;
    if (offset && !v->rangeredfrm && s.ops.inv_transform_8x8_store_signed) {
        s.ops.inv_transform_8x8_store_signed(place.dst, place.stride, block);
        return;
    }
    s.ops.inv_transform_8x8(block);
    if (offset)
        for (int32_t i = 0; i < 64; i++) block[i] = static_cast<int16_t>(block[i] + 128);
    if (v->rangeredfrm)
        for (int32_t i = 0; i < 64; i++) block[i] = static_cast<int16_t>(2 * block[i] - 128);
    s.dsp.store.store_clamped(block, place.dst, place.stride);
}

template <Variant kVariant>
void decode_intra_blocks(Vc1DecoderState* v, int32_t cbp, int32_t offset) {
    DecoderCore& s = v->s;
    // Neighbour macroblocks of this one's quantiser (nearly always all of
    // them) need no DC rescale: one test for the six blocks.
    int32_t same = 0;
    if (kVariant == kAdvancedI) {
        const int8_t* qt = s.current_picture_ptr->f.qscale_table + mb_pos(s);
        const int32_t q1 = qt[0];
        const bool left = s.mb_x > 0, top = !s.first_slice_line;
        same = (!left || qt[-1] == q1) && (!top || qt[-s.mb_stride] == q1) &&
               (!left || !top || qt[-1 - s.mb_stride] == q1);
    }
    for (int32_t k = 0; k < 6; k++) {
        int32_t coded = (cbp >> (5 - k)) & 1;
        if (k < 4) {
            uint8_t* slot;
            coded ^= coded_flag_prediction(v, k, &slot);
            *slot = static_cast<uint8_t>(coded);
        }
        if (kVariant == kAdvancedI) {
            v->top_available = !s.first_slice_line || k == 2 || k == 3;
            v->left_available = s.mb_x > 0 || k == 1 || k == 3;
        }
        int16_t* block = s.blocks[k];
        const int32_t set = k < 4 ? v->coding_set_intra : v->coding_set_inter;
        const int32_t result = decode_intra_block<kVariant>(v, block, k, coded, set, v->mquant, same);
        const Vc1BlockPlace place = vc1_block_place(&s, k);
        if (result != VC1_INTRA_COEFFICIENTS && vc1_store_dc_only_block(v, block, result, offset, place.dst, place.stride))
            continue;
        store_transformed_block(v, block, offset, place);
    }
}

// The same for an intra block of a P or B picture: range reduction doubles
// the transform's output, the store adds the 128 with saturation.
[[gnu::noinline]] void store_transformed_block_in_inter(Vc1DecoderState* v, int16_t* block,
                                                        const Vc1BlockPlace& place) {
    DecoderCore& s = v->s;
    if (!v->rangeredfrm && s.ops.inv_transform_8x8_store_signed) {
        s.ops.inv_transform_8x8_store_signed(place.dst, place.stride, block);
        return;
    }
    s.ops.inv_transform_8x8(block);
    if (v->rangeredfrm)
        for (int32_t k = 0; k < 64; k++) block[k] = static_cast<int16_t>(2 * block[k]);
    s.dsp.store.store_signed_clamped(block, place.dst, place.stride);
}

}  // namespace

void vc1_decode_intra_blocks_fixed_q(Vc1DecoderState* v, int32_t cbp, int32_t offset) {
    decode_intra_blocks<kFixedQ>(v, cbp, offset);
}

void vc1_decode_intra_blocks_adv(Vc1DecoderState* v, int32_t cbp) { decode_intra_blocks<kAdvancedI>(v, cbp, 128); }

void reconstruct_intra_block_in_inter(Vc1DecoderState* v, int16_t block[64], int32_t n, int32_t coded,
                                      int32_t mquant, const Vc1BlockPlace& place) {
    v->top_available = vc1_intra_above(v, n);
    v->left_available = vc1_intra_left(v, n);
    const int32_t set = n < 4 ? v->coding_set_intra : v->coding_set_inter;
    const int32_t result = decode_intra_block<kInInter>(v, block, n, coded, set, mquant);
    if (result != VC1_INTRA_COEFFICIENTS && vc1_store_dc_only_block(v, block, result, 128, place.dst, place.stride))
        return;
    store_transformed_block_in_inter(v, block, place);
}
