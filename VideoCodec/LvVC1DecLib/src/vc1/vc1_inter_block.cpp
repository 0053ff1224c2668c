// VC-1 inter blocks: transform type and coded parts, run/level decoding
// per transform, the inverse transform added to the prediction, and the
// loop-filter edges of each transform chosen from the sub-block patterns.
#include "bitstream/vc1_code_tables_generated.h"
#include "vc1/vc1_coefficients.h"
#include "vc1/vc1_inter_block.h"

namespace {

const uint8_t kScan4x4[16] = {0, 8, 16, 1, 9, 24, 17, 2, 10, 18, 25, 3, 11, 26, 19, 27};

// Transform types (the TTMB and TTBLK values 0..7): 8x8; 8x4 bottom, top,
// both; 4x8 right, left, both; 4x4. Each has a shape and the halves it codes
// when no half code follows (bit 0 the top or left half, bit 1 the other).
enum : uint8_t { SHAPE_8X8, SHAPE_8X4, SHAPE_4X8, SHAPE_4X4 };
struct TransformType {
    uint8_t shape;
    uint8_t halves;
};
constexpr TransformType kTransformTypes[8] = {
    {SHAPE_8X8, 3}, {SHAPE_8X4, 2}, {SHAPE_8X4, 1}, {SHAPE_8X4, 3},
    {SHAPE_4X8, 2}, {SHAPE_4X8, 1}, {SHAPE_4X8, 3}, {SHAPE_4X4, 0},
};
// Sub-block pattern (bit 3 top left .. bit 0 bottom right) of the coded
// halves, by shape.
constexpr uint8_t kHalvesPattern[3][4] = {{0xF, 0xF, 0xF, 0xF}, {0, 0xC, 0x3, 0xF}, {0, 0xA, 0x5, 0xF}};

// 0 -> 0, 10 -> 1, 11 -> 2.
int32_t read_ternary(BitReader* gb) {
    if (!bitreader_read_bit(gb)) return 0;
    return 1 + static_cast<int32_t>(bitreader_read_bit(gb));
}

// What the events of every transform of a block are read and dequantised with.
struct EventSource {
    const Vc1AcFastEntry* fast;
    int32_t set;
    int32_t scale;
    int32_t add;
};

EventSource event_source(const Vc1DecoderState* v, int32_t mquant) {
    const int32_t set = vc1_ac_coding_set(v->coding_set_inter);
    return {vc1_ac_fast[set], set, 2 * mquant + (mquant == v->pquant ? v->halfpq : 0), v->pquantizer ? 0 : mquant};
}

// After a refill the window holds a second-step code and the one-step
// index of the next: the loop refills after every second event, off the
// path from one code to the next, and before a second step of the second.
static_assert(BITREADER_REFILLED_BITS >= VC1_AC_LONG_BITS + VC1_AC_FAST_BITS);

// Coefficients of one transform into out (scan positions 0..last_pos).
// Returns one past the lowest row (of the 8-wide block) holding a
// coefficient, or 0 when the events ended with only position 0 coded (the
// DC form applies).
inline __attribute__((always_inline)) int32_t decode_coefficients(Vc1DecoderState* v, const EventSource& src,
                                                                  int16_t* out, const uint8_t* scan,
                                                                  int32_t last_pos) {
    BitReader* gb = &v->s.gb;
    BitCursor c = bitreader_cursor(gb);
    // The largest position decoded, for the row count.
    int32_t i = 0, max_pos = 0;
    // One event; false when the block ends. fresh: nothing dropped since
    // the last refill.
    auto event = [&](bool fresh) __attribute__((always_inline)) {
        int32_t run, last, value;
        auto take = [&](const Vc1AcFastEntry* f) __attribute__((always_inline)) {
            bitcursor_drop(&c, f->length);
            run = f->run;
            last = f->last;
            // Table levels are never zero: the sign alone picks the step.
            const int32_t sign = f->level >> 31;
            value = f->level * src.scale + ((src.add ^ sign) - sign);
        };
        const Vc1AcFastEntry* f = &src.fast[bitcursor_index(&c, VC1_AC_FAST_BITS)];
        if (__builtin_expect(f->length != 0, 1)) {
            take(f);
        } else {
            if (!fresh) bitcursor_refill(&c, gb);
            if ((f = vc1_ac_long_entry(c.window, src.set))) {
                take(f);
            } else {
                bitreader_set_cursor(gb, c);
                const Vc1AcEvent e = read_run_level_full(v, src.set);
                c = bitreader_cursor(gb);
                run = e.run;
                last = e.last;
                value = vc1_dequantise_level(e.level, src.scale, src.add);
            }
        }
        i += run;
        // An empty code or a run past the end: what was decoded stays.
        if (i > last_pos) return false;
        const int32_t pos = scan[i];
        max_pos = pos > max_pos ? pos : max_pos;
        out[pos] = static_cast<int16_t>(value);
        i++;
        return !last;
    };
    while (event(true) && event(false)) bitcursor_refill(&c, gb);
    bitcursor_refill(&c, gb);
    bitreader_set_cursor(gb, c);
    // i is 1 only after a last event at position 0 (a run past the end
    // leaves i beyond every last_pos).
    return i == 1 ? 0 : (max_pos >> 3) + 1;
}

}  // namespace

int32_t decode_inter_block(Vc1DecoderState* v, int16_t block[64], int32_t n, int32_t mquant, int32_t ttmb,
                           int32_t first_block, uint8_t* dst, int32_t stride, int32_t filter, uint32_t pl,
                           uint32_t pu) {
    (void)n;
    DecoderCore* s = &v->s;
    BitReader* gb = &s->gb;
    const int32_t tt = vc1_tt_table(v);
    s->dsp.store.clear(block);

    int32_t type = ttmb & 7;
    if (ttmb == -1) {
        const int32_t sym = bitreader_get_vlc(gb, vc1_ttblk_vlc[tt], VC1_TTBLK_VLC_BITS, VC1_TTBLK_VLC_DEPTH);
        type = sym < 0 ? 0 : vc1_ttblk_to_ttmb_row[tt][sym & 7] & 7;
    }
    const TransformType t = kTransformTypes[type];
    int32_t halves = t.halves;
    int32_t pat;
    if (t.shape == SHAPE_4X4) {
        const int32_t sym = bitreader_get_vlc(gb, vc1_subblkpat_vlc[tt], VC1_SUBBLKPAT_VLC_BITS, VC1_SUBBLKPAT_VLC_DEPTH);
        pat = sym < 0 ? 0 : (sym + 1) & 0xF;
    } else {
        if (t.shape != SHAPE_8X8 && (v->ttmbf || (ttmb != -1 && (ttmb & 8) && !first_block) ||
                                     (!v->res_rtm_flag && !first_block))) {
            static const uint8_t kHalves[3] = {3, 2, 1};
            halves = kHalves[read_ternary(gb)];
        }
        pat = kHalvesPattern[t.shape][halves];
    }

    const EventSource src = event_source(v, mquant);
    const int32_t pq = v->pquant;
    const PixelOps& ops = s->ops;
    const Vc1LoopFilterDSPContext& lf = s->dsp.vc1_lf;

    if (t.shape == SHAPE_8X8) {
        const int32_t rows = decode_coefficients(v, src, block, vc1_inter_8x8_scan, 63);
        if (!rows) {
            ops.inv_transform_8x8_dc_add(dst, stride, block);
        } else {
            v->coeff_row_hint = rows;
            ops.inv_transform_8x8_add(dst, stride, block);
        }
        if (filter) {
            if (pl & 0xC) lf.loop_filter_horz(dst, stride, 8, pq);
            if (pu & 0xA) lf.loop_filter_vert(dst, stride, 8, pq);
        }
    } else if (t.shape == SHAPE_8X4) {
        for (int32_t j = 0; j < 2; j++) {
            if (!(halves & (1 << j))) continue;
            const int32_t off = 32 * j;
            uint8_t* d = dst + 4 * j * stride;
            const int32_t rows = decode_coefficients(v, src, block + off, v->zz_8x4, 31);
            if (!rows) {
                ops.inv_transform_8x4_dc_add(d, stride, block + off);
            } else {
                v->coeff_row_hint = rows;
                ops.inv_transform_8x4_add(d, stride, block + off);
            }
            if (filter) {
                if (j == 0 ? (pl & 0xC) : (pat & 0x3)) lf.loop_filter_horz(d, stride, 8, pq);
                if (pu & (2u << j)) lf.loop_filter_vert(d, stride, 4, pq);
            }
        }
    } else if (t.shape == SHAPE_4X8) {
        for (int32_t j = 0; j < 2; j++) {
            if (!(halves & (1 << j))) continue;
            const int32_t off = 4 * j;
            uint8_t* d = dst + 4 * j;
            const int32_t rows = decode_coefficients(v, src, block + off, v->zz_4x8, 31);
            if (!rows) {
                ops.inv_transform_4x8_dc_add(d, stride, block + off);
            } else {
                v->coeff_row_hint = rows;
                ops.inv_transform_4x8_add(d, stride, block + off);
            }
            if (filter) {
                if (pl & (2u << j)) lf.loop_filter_horz(d, stride, 4, pq);
                if (j == 0 ? (pu & 0xA) : (pat & 0x5)) lf.loop_filter_vert(d, stride, 8, pq);
            }
        }
    } else {
        for (int32_t j = 0; j < 4; j++) {
            if (!(pat & (8 >> j))) continue;
            const int32_t off = 4 * (j & 1) + 32 * (j >> 1);
            uint8_t* d = dst + 4 * (j & 1) + 4 * (j >> 1) * stride;
            const int32_t rows = decode_coefficients(v, src, block + off, kScan4x4, 15);
            if (!rows) {
                ops.inv_transform_4x4_dc_add(d, stride, block + off);
            } else {
                v->coeff_row_hint = rows;
                ops.inv_transform_4x4_add(d, stride, block + off);
            }
            if (filter) {
                const bool top = j < 2 ? (pl & (1u << (j + 2))) : (pat & (1 << (j - 2)));
                const bool left = (j & 1) == 0 ? (pu & (1u << (j + 1))) : (pat & (1 << (j - 1)));
                if (top) lf.loop_filter_horz(d, stride, 4, pq);
                if (left) lf.loop_filter_vert(d, stride, 4, pq);
            }
        }
    }
    return pat;
}
