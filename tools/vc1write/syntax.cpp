// Header, bitplane and macroblock-layer syntax: the bits the decoder reads,
// written from the values the coder chose.
#include <cstdlib>

#include "codes.h"
#include "encoder_state.h"

namespace vc1write {
namespace {

// Unary count of `bit` values closed by the other one, unless count reaches limit.
void put_unary(BitWriter* bw, int32_t count, int32_t bit, int32_t limit) {
    // With bit 1 and limit 3, a count of 2 gives 110 and a count of 3 gives 111, with no closing
    // bit because no longer code exists.
    for (int32_t i = 0; i < count; i++) bw->put(bit, 1);
    if (count < limit) bw->put(bit ^ 1, 1);
}

// 0 -> 0, 1 -> 10, 2 -> 11.
void put_ternary(BitWriter* bw, int32_t v) {
    if (v == 0) bw->put(0, 1);
    else bw->put(v == 1 ? 2 : 3, 2);
}

// Unary MVMODE / MVMODE2 codes by rate (index 0: PQUANT >= 13, 1: below),
// as the decoder maps them.
const int32_t kMvMode[2][5] = {{0, 1, 2, 4, 3}, {1, 3, 2, 4, 0}};
const int32_t kMvMode2[2][4] = {{0, 1, 2, 3}, {1, 3, 2, 0}};

// The position of mode in the row for this PQUANT is the number of zeros to send. At PQUANT 5,
// mode 3 stands at position 1 and gives 01; at PQUANT 20 it stands at position 4, the limit, and
// gives 0000. A mode not in the row aborts, as mode 4 does in the second table.
void put_mvmode(BitWriter* bw, int32_t pquant, int32_t mode, bool second) {
    const int32_t rate = pquant >= 13 ? 0 : 1;
    const int32_t n = second ? 4 : 5;
    for (int32_t c = 0; c < n; c++)
        if ((second ? kMvMode2[rate][c] : kMvMode[rate][c]) == mode) {
            put_unary(bw, c, 0, n - 1);
            return;
        }
    std::abort();
}

// Codes 0 to 6 take three bits, which leaves 111 free as the prefix of the long form. Code 7
// becomes 1110000.
void put_bfraction(BitWriter* bw, int32_t code) {
    if (code < 7) bw->put(code, 3);
    else bw->put(0x70 | (code - 7), 7);  // code 22 (1111111) is the BI code
}

void put_transform_type(Encoder* e, BitWriter* bw) {
    if (!e->seq.vstransform) return;
    bw->put(e->ttmbf, 1);
    if (e->ttmbf) bw->put(e->opt.ttfrm, 2);
}

// What P and B picture headers end with: the skip bitplane, MVTAB, CBPTAB,
// the quantiser choice and the transform type.
void put_inter_tail(Encoder* e, BitWriter* bw) {
    // The order of these writes is the order in the bitstream, so none of them can be moved.
    const PictureOptions& o = e->opt;
    write_bitplane(e, bw, e->skip_plane, o.skip_plane);
    bw->put(o.mvtab, 2);
    bw->put(o.cbptab, 2);
    if (e->seq.dquant) write_vopdquant(e, bw);
    put_transform_type(e, bw);
}

void put_p_tools(Encoder* e, BitWriter* bw) {
    const PictureOptions& o = e->opt;
    // Mode 4 only announces intensity compensation. The real motion vector mode follows from the
    // second table, which has no entry for 4, and then come the scale and shift.
    if (o.intensity) {
        put_mvmode(bw, e->pquant, 4, false);
        put_mvmode(bw, e->pquant, o.mvmode, true);
        bw->put(o.lumscale, 6);
        bw->put(o.lumshift, 6);
    } else {
        put_mvmode(bw, e->pquant, o.mvmode, false);
    }
    // Mode 3 mixes one and four vectors per macroblock, so it alone needs the plane that tells
    // them apart.
    if (o.mvmode == 3) write_bitplane(e, bw, e->mvtype_plane, o.mvtype_plane);
    put_inter_tail(e, bw);
}

void put_b_tools(Encoder* e, BitWriter* bw) {
    const PictureOptions& o = e->opt;
    // B pictures have a single mode bit, set for modes 1 and 3 and clear for the others.
    bw->put(o.mvmode == 1 || o.mvmode == 3 ? 1 : 0, 1);
    write_bitplane(e, bw, e->direct_plane, o.direct_plane);
    put_inter_tail(e, bw);
}

void put_quantiser(Encoder* e, BitWriter* bw) {
    bw->put(e->opt.pqindex, 5);
    // The half step is sent only for indexes up to 8, and the quantiser choice only when the
    // sequence leaves it to each picture.
    if (e->opt.pqindex < 9) bw->put(e->opt.halfqp, 1);
    if (e->seq.quantizer == 1) bw->put(e->opt.pquantizer, 1);
}

void put_ac_tables(Encoder* e, BitWriter* bw, bool intra) {
    put_ternary(bw, e->opt.transacfrm);
    if (intra) put_ternary(bw, e->opt.transacfrm2);
    bw->put(e->opt.transdctab, 1);
}

}  // namespace

// Sends how the quantiser varies inside a picture. With dquant 2 there is no enabling flag or
// profile, just the alternative quantiser. Otherwise each early return marks a point where the
// decoder expects no further fields.
void write_vopdquant(Encoder* e, BitWriter* bw) {
    const PictureOptions& o = e->opt;
    if (e->seq.dquant == 2) {
        bw->put(o.pqdiff, 3);
    } else {
        bw->put(o.dquantfrm, 1);
        if (!o.dquantfrm) return;
        bw->put(o.dqprofile, 2);
        if (o.dqprofile == 1 || o.dqprofile == 2) bw->put(o.dqsbedge, 2);
        if (o.dqprofile == 3) {
            bw->put(o.dqbilevel, 1);
            // Here each macroblock sends its own quantiser through put_mquant_bits, so the picture
            // has no alternative one to announce.
            if (!o.dqbilevel) return;
        }
        bw->put(o.pqdiff, 3);
    }
    // A difference of 7 is an escape: the alternative quantiser follows as an absolute five-bit
    // value.
    if (o.pqdiff == 7) bw->put(o.abspq, 5);
}

// Simple and main profile headers are written in the first branch, which returns; advanced profile
// headers follow below it. Both share the helpers for quantiser, motion and tables, but they order
// the fields differently.
void write_picture_header(Encoder* e, BitWriter* bw) {
    const SequenceOptions& q = e->seq;
    const PictureOptions& o = e->opt;
    const bool intra = o.type == kI || o.type == kBI;
    // Outside the advanced profile a BI picture can only be sent as a B picture with fraction code
    // 22. In the advanced profile that form is used when the options ask for code 22; otherwise BI
    // has its own picture type.
    const bool bi_by_fraction = o.type == kBI && (q.profile != kAdvanced || o.bfraction_code == 22);
    if (q.profile != kAdvanced) {
        if (q.finterpflag) bw->put(o.interpfrm, 1);
        bw->put(e->frame_count & 3, 2);
        if (q.rangered) bw->put(o.rangeredfrm, 1);
        if (q.maxbframes == 0) bw->put(o.type == kP ? 1 : 0, 1);
        else if (o.type == kP) bw->put(1, 1);
        else bw->put(o.type == kI ? 1 : 0, 2);
        if (o.type == kB) put_bfraction(bw, o.bfraction_code);
        if (o.type == kBI) put_bfraction(bw, 22);
        if (intra) bw->put(0, 7);  // BF
        put_quantiser(e, bw);
        if (q.extended_mv) put_unary(bw, o.mvrange, 1, 3);
        if (q.multires && o.type != kB) bw->put(o.respic, 2);
        if (o.type == kP) put_p_tools(e, bw);
        if (o.type == kB) put_b_tools(e, bw);
        put_ac_tables(e, bw, intra);
        return;
    }
    if (q.interlace) bw->put(0, 1);  // FCM: progressive
    static const int32_t kPtype[5] = {2, 0, 1, 3, 4};  // by PictureType: I, P, B, BI, skipped
    // The table holds counts of ones: P is 0, B 10, I 110, BI 1110 and skipped 1111. A BI sent by
    // fraction takes the B code, 10.
    put_unary(bw, bi_by_fraction ? 1 : kPtype[o.type], 1, 4);
    if (o.type == kSkipped) return;
    if (q.tfcntrflag) bw->put(e->frame_count & 255, 8);
    if (q.pulldown) bw->put(0, 2);  // RPTFRM, or TFF and RFF
    bw->put(o.rndctrl, 1);
    if (q.interlace) bw->put(0, 1);  // UVSAMP
    if (q.finterpflag) bw->put(o.interpfrm, 1);
    if (o.type == kB) put_bfraction(bw, o.bfraction_code);
    if (bi_by_fraction) put_bfraction(bw, 22);
    put_quantiser(e, bw);
    if (q.postprocflag) bw->put(0, 2);
    if (intra) {
        write_bitplane(e, bw, e->acpred_plane, o.acpred_plane);
        // Conditional overlap is signalled only at PQUANT 8 and below. The per-macroblock plane
        // follows only for value 2.
        if (q.overlap && e->pquant < 9) {
            put_ternary(bw, o.condover);
            if (o.condover == 2) write_bitplane(e, bw, e->overflags_plane, o.overflags_plane);
        }
    } else {
        if (q.extended_mv) put_unary(bw, o.mvrange, 1, 3);
        if (o.type == kP) put_p_tools(e, bw);
        else put_b_tools(e, bw);
    }
    put_ac_tables(e, bw, intra);
    // Intra pictures carry these fields last, while P and B pictures already sent them from
    // put_inter_tail.
    if (intra && q.dquant) write_vopdquant(e, bw);
}

// Sends the invert bit, the mode and then the plane in that mode's form. The plane holds one value
// of 0 or 1 per macroblock in raster order, mbw * mbh in all.
void write_bitplane(Encoder* e, BitWriter* bw, const std::vector<uint8_t>& plane, const PlaneCoding& c) {
    const int32_t w = e->mbw, h = e->mbh;
    bw->put(c.invert, 1);
    put_code(bw, VC1_CODE_BITPLANE_IMODE, c.mode);
    if (c.mode == 0) return;  // raw: one bit per macroblock in the macroblock layer
    // The values the decoder's tile and skip coders must produce.
    std::vector<uint8_t> r(plane);
    // Modes 2 and 4 are the differential forms of 1 and 3: they code the XOR with a prediction,
    // which is mostly zero in smooth planes.
    const bool diff = c.mode == 2 || c.mode == 4;
    if (diff) {
        for (int32_t y = 0; y < h; y++)
            for (int32_t x = 0; x < w; x++) {
                const int32_t i = y * w + x;
                int32_t pred;
                if (x == 0 && y == 0) pred = c.invert;
                else if (y == 0) pred = plane[i - 1];
                else if (x == 0) pred = plane[i - w];
                else pred = plane[i - w] == plane[i - 1] ? plane[i - 1] : c.invert;
                // Predictions read plane, not r, because the decoder predicts from values it has
                // already restored. Where left and above disagree, the invert bit is the
                // prediction: left 1, above 0, invert 0 and value 1 leave a residual of 1.
                r[i] = static_cast<uint8_t>(plane[i] ^ pred);
            }
    } else if (c.invert) {
        // In the plain modes invert flips the whole plane, which helps when most values are one.
        // The differential modes do not flip, since invert already serves as their prediction.
        for (uint8_t& v : r) v ^= 1;
    }
    auto at = [&](int32_t x, int32_t y) -> uint32_t { return r[y * w + x]; };
    // A row of zeros costs a single 0 bit; any other row costs a 1 and then all its values.
    // colskip does the same by columns.
    auto rowskip = [&](int32_t x0, int32_t width, int32_t y0, int32_t height) {
        for (int32_t y = y0; y < y0 + height; y++) {
            bool any = false;
            for (int32_t x = x0; x < x0 + width; x++) any = any || at(x, y);
            bw->put(any, 1);
            if (any)
                for (int32_t x = x0; x < x0 + width; x++) bw->put(at(x, y), 1);
        }
    };
    auto colskip = [&](int32_t width, int32_t height) {
        for (int32_t x = 0; x < width; x++) {
            bool any = false;
            for (int32_t y = 0; y < height; y++) any = any || at(x, y);
            bw->put(any, 1);
            if (any)
                for (int32_t y = 0; y < height; y++) bw->put(at(x, y), 1);
        }
    };
    switch (c.mode) {
        case 1:
        case 2: {
            const int32_t total = w * h;
            int32_t i = 0;
            // An odd total leaves one value without a partner, so it goes first as a plain bit. In
            // each pair the earlier value is the low bit: 1 then 0 gives symbol 1, and 0 then 1
            // gives symbol 2.
            if (total & 1) bw->put(r[i++], 1);
            for (; i < total; i += 2) put_code(bw, VC1_CODE_BITPLANE_NORM2, r[i] | (r[i + 1] << 1));
            break;
        }
        case 3:
        case 4:
            // Tiles are two wide and three high only if the height divides by three and the width
            // does not; otherwise they are three wide and two high. An 11x9 plane takes the first
            // form and leaves column 0 for colskip.
            if (h % 3 == 0 && w % 3 != 0) {
                for (int32_t y = 0; y < h; y += 3)
                    for (int32_t x = w & 1; x < w; x += 2)
                        put_code(bw, VC1_CODE_BITPLANE_NORM6,
                                 at(x, y) | at(x + 1, y) << 1 | at(x, y + 1) << 2 | at(x + 1, y + 1) << 3 |
                                     at(x, y + 2) << 4 | at(x + 1, y + 2) << 5);
                if (w & 1) colskip(1, h);
            } else {
                // Leftovers lie at the left and top. A 10x7 plane has tiles from x = 1, y = 1,
                // then column 0 in full height, then row 0 from x = 1, so the corner is sent once.
                const int32_t x0 = w % 3;
                for (int32_t y = h & 1; y < h; y += 2)
                    for (int32_t x = x0; x < w; x += 3)
                        put_code(bw, VC1_CODE_BITPLANE_NORM6,
                                 at(x, y) | at(x + 1, y) << 1 | at(x + 2, y) << 2 | at(x, y + 1) << 3 |
                                     at(x + 1, y + 1) << 4 | at(x + 2, y + 1) << 5);
                if (x0) colskip(x0, h);
                if (h & 1) rowskip(x0, w - x0, 0, 1);
            }
            break;
        case 5:
            rowskip(0, w, 0, h);
            break;
        case 6:
            colskip(w, h);
            break;
        default:
            std::abort();
    }
}

// Gives the quantiser of the current macroblock from its index or its place at the picture edge.
// put_mquant_bits must follow the same rules, or the decoder would scale coefficients differently.
int32_t mquant_of(Encoder* e) {
    if (!e->dquantfrm) return e->pquant;
    if (e->dqprofile == 3) {
        if (e->dqbilevel) return (e->mb_index & 1) ? e->altpquant : e->pquant;
        const int32_t cycle = e->opt.mquant_cycle;
        if (cycle <= 0) return e->pquant;
        const int32_t k = e->mb_index % cycle;
        // The first seven steps of the cycle rise by one from PQUANT, to reach the short
        // differences. Later steps, or those past 31, wrap into 1..31: PQUANT 30 with k = 3 gives
        // 33 % 31 + 1 = 3.
        if (k < 7 && e->pquant + k <= 31) return e->pquant + k;
        return (e->pquant + k) % 31 + 1;
    }
    int32_t mask;
    // Mask bits 1, 2, 4 and 8 mean left, top, right and bottom. Profile 1 takes two neighbouring
    // edges, and the modulo wraps the last pair: 3 << 3 = 24 becomes 9, bottom and left.
    if (e->dqprofile == 0) mask = 15;
    else if (e->dqprofile == 1) mask = (3 << e->dqsbedge) % 15;
    else mask = 1 << e->dqsbedge;
    const bool edge = ((mask & 1) && e->mb_x == 0) || ((mask & 2) && e->mb_y == 0) ||
                      ((mask & 4) && e->mb_x == e->mbw - 1) || ((mask & 8) && e->mb_y == e->mbh - 1);
    return edge ? e->altpquant : e->pquant;
}

void put_mquant_bits(Encoder* e, BitWriter* bw, int32_t mquant) {
    if (!e->dquantfrm || e->dqprofile != 3) return;
    if (e->dqbilevel) {
        bw->put(e->mb_index & 1, 1);
        return;
    }
    const int32_t d = mquant - e->pquant;
    const int32_t k = e->opt.mquant_cycle > 0 ? e->mb_index % e->opt.mquant_cycle : 0;
    // Differences 0 to 6 fit in three bits, and 7 escapes to the absolute value. From k = 7 on the
    // escape is used even for a small difference: PQUANT 5 with k = 30 gives quantiser 5, sent as
    // 111 00101.
    if (k < 7 && d >= 0 && d < 7) {
        bw->put(d, 3);
    } else {
        bw->put(7, 3);
        bw->put(mquant, 5);
    }
}

// Codes one run, level and last triple. It tries the escape mode the options force, then the
// direct code and escapes 1 to 3 in turn. A mode returns false only before writing a bit, so a
// failed try leaves no trace, and mode 3 always succeeds.
void put_event(Encoder* e, BitWriter* bw, int32_t coding_set, const Event& ev) {
    const Vc1AcCodingSet& cs = vc1_ac_coding_sets[coding_set];
    const Vc1CodeTableId table = ac_table(coding_set);
    const int32_t mag = ev.level < 0 ? -ev.level : ev.level;
    const int32_t sign = ev.level < 0;
    const int32_t last = ev.last ? 1 : 0;
    auto try_mode = [&](int32_t mode) -> bool {
        if (mode == 0) {
            const int32_t i = ac_index(coding_set, ev.run, mag, last);
            if (i < 0) return false;
            put_code(bw, table, i);
            bw->put(sign, 1);
            return true;
        }
        if (mode == 1) {
            const int32_t limit = last ? VC1_DELTA_LEVEL_LAST1 : VC1_DELTA_LEVEL_LAST0;
            if (ev.run >= limit) return false;
            // Escape 1 lowers the level by the table's delta for this run, and the decoder adds it
            // back. With a delta of 4, level 6 is sent as the code for level 2.
            const int32_t dl = last ? cs.delta_level_last1[ev.run] : cs.delta_level_last0[ev.run];
            if (dl <= 0 || mag - dl < 1) return false;
            const int32_t i = ac_index(coding_set, ev.run, mag - dl, last);
            if (i < 0) return false;
            put_code(bw, table, cs.escape_index);
            bw->put(1, 1);
            put_code(bw, table, i);
            bw->put(sign, 1);
            return true;
        }
        if (mode == 2) {
            const int32_t limit = last ? VC1_DELTA_RUN_LAST1 : VC1_DELTA_RUN_LAST0;
            if (mag >= limit) return false;
            const int32_t dr = last ? cs.delta_run_last1[mag] : cs.delta_run_last0[mag];
            // Escape 2 shortens the run by the delta plus one. Run 9 with a delta of 5 is sent as
            // run 3.
            const int32_t run2 = ev.run - dr - 1;
            if (run2 < 0) return false;
            const int32_t i = ac_index(coding_set, run2, mag, last);
            if (i < 0) return false;
            put_code(bw, table, cs.escape_index);
            bw->put(1, 2);  // 01: mode 2
            put_code(bw, table, i);
            bw->put(sign, 1);
            return true;
        }
        put_code(bw, table, cs.escape_index);
        bw->put(0, 2);
        bw->put(last, 1);
        // The field widths travel only with the first mode 3 event, while level_len is 0. They are
        // then kept in the encoder state for later events, so the state must be cleared exactly
        // where the decoder forgets its widths.
        if (e->level_len == 0) {
            if (e->pquant < 8 || e->dquantfrm) {
                bw->put(0, 3);  // 000 then 2 bits + 8
                bw->put(3, 2);
                e->level_len = 11;
            } else {
                bw->put(0, 6);  // six zeros without a closing 1
                e->level_len = 8;
            }
            // The two bits add to 3, which gives the run width of 6, enough for runs up to 63.
            bw->put(3, 2);
            e->run_len = 6;
        }
        bw->put(ev.run, e->run_len);
        bw->put(sign, 1);
        bw->put(mag, e->level_len);
        return true;
    };
    const int32_t forced = e->opt.escape_mode;
    if (forced > 0 && try_mode(forced)) return;
    for (int32_t m = 0; m < 4; m++)
        if (try_mode(m)) return;
}

void put_dc_differential(Encoder* e, BitWriter* bw, int32_t diff, int32_t q, bool luma) {
    const Vc1CodeTableId table = dc_table(e->opt.transdctab, luma);
    if (diff == 0) {
        put_code(bw, table, 0);
        return;
    }
    const int32_t m = diff < 0 ? -diff : diff;
    // At quantisers 1 and 2 the table index covers only the upper part of the size and the rest
    // follows as plain bits. For q = 1, a size of 5 gives 8: index 2 and low bits 00. Adding 3, or
    // 1 for q = 2, keeps the index above 0, which means no difference and has no sign.
    if (q == 1 && (m + 3) / 4 <= 118) {
        put_code(bw, table, (m + 3) >> 2);
        bw->put((m + 3) & 3, 2);
    } else if (q == 2 && (m + 1) / 2 <= 118) {
        put_code(bw, table, (m + 1) >> 1);
        bw->put((m + 1) & 1, 1);
    } else if (q > 2 && m <= 118) {
        put_code(bw, table, m);
    } else {
        // Index 119 is the escape; the whole size follows, in more bits the finer the quantiser.
        put_code(bw, table, 119);
        bw->put(m, q == 1 ? 10 : (q == 2 ? 9 : 8));
    }
    bw->put(diff < 0, 1);
}

void put_mvdata(Encoder* e, BitWriter* bw, int32_t dx, int32_t dy, bool has_coeffs, bool intra) {
    static const int32_t kSize[6] = {0, 2, 3, 4, 5, 8};
    static const int32_t kOffset[6] = {0, 1, 3, 7, 15, 31};
    // The sizes include the sign bit. Class 5 covers 31 to 158 with quarter-sample vectors and,
    // one bit shorter, 31 to 94 without.
    auto size_of = [&](int32_t i) { return kSize[i] - (i == 5 && !e->quarter ? 1 : 0); };
    auto class_of = [&](int32_t d) {
        const int32_t m = d < 0 ? -d : d;
        for (int32_t i = 0; i < 6; i++)
            if (m >= kOffset[i] && m <= kOffset[i] + (i ? (1 << (size_of(i) - 1)) - 1 : 0)) return i;
        return -1;
    };
    int32_t index;
    const int32_t ix = class_of(dx), iy = class_of(dy);
    if (intra) index = 36;
    else if (ix < 0 || iy < 0) index = 35;
    else index = ix + 6 * iy;
    // Index 0 without coefficients has no code in the table. That is why 1 is subtracted below,
    // and why the 37 entries with coefficients start at 36.
    if (index == 0 && !has_coeffs) std::abort();  // a zero vector without coefficients is a skipped macroblock
    // Index 0 without coefficients never gets here, so 1 is subtracted to close the gap. Entries
    // without coefficients take 0 to 35 and those with them 36 to 72.
    put_code(bw, mv_table(e->opt.mvtab), index - 1 + (has_coeffs ? 37 : 0));
    if (index == 36) return;
    // Index 35 also arises when both components fall in class 5, since 5 + 6 * 5 = 35, so such
    // pairs go out raw too. Masking keeps the low two's complement bits: -1 in 9 bits is 511.
    if (index == 35) {
        const int32_t bx = e->k_x - 1 + e->quarter, by = e->k_y - 1 + e->quarter;
        bw->put(static_cast<uint32_t>(dx) & ((1u << bx) - 1), bx);
        bw->put(static_cast<uint32_t>(dy) & ((1u << by) - 1), by);
        return;
    }
    const int32_t d[2] = {dx, dy}, c[2] = {ix, iy};
    for (int32_t k = 0; k < 2; k++) {
        if (c[k] == 0) continue;
        const int32_t m = d[k] < 0 ? -d[k] : d[k];
        // The offset within the class goes above the sign in the lowest bit. For -5, class 2
        // starts at 3, so (2 << 1) | 1 = 5 is sent in three bits.
        bw->put(static_cast<uint32_t>(((m - kOffset[c[k]]) << 1) | (d[k] < 0)), size_of(c[k]));
    }
}

// For simple and main profiles the result is exactly 32 bits without a start code. For the
// advanced profile it is a sequence header followed by an entry-point header, each with its start
// code.
std::vector<uint8_t> sequence_config(const SequenceOptions& q) {
    BitWriter bw;
    if (q.profile != kAdvanced) {
        bw.put(q.profile, 2);
        bw.put(0, 2);  // RES_Y411, RES_SPRITE
        bw.put(0, 3);  // FRMRTQ_POSTPROC
        bw.put(0, 5);  // BITRTQ_POSTPROC
        bw.put(q.loopfilter, 1);
        bw.put(0, 1);  // RES_X8
        bw.put(q.multires, 1);
        bw.put(q.fasttx, 1);
        bw.put(q.fastuvmc, 1);
        bw.put(q.extended_mv, 1);
        bw.put(q.dquant, 2);
        bw.put(q.vstransform, 1);
        bw.put(0, 1);  // RES_TRANSTAB
        bw.put(q.overlap, 1);
        bw.put(q.syncmarker, 1);
        bw.put(q.rangered, 1);
        bw.put(q.maxbframes, 3);
        bw.put(q.quantizer, 2);
        bw.put(q.finterpflag, 1);
        bw.put(q.rtm_flag, 1);
        return bw.bytes;
    }
    bw.put(0x0000010F, 32);
    bw.put(3, 2);
    bw.put(q.level, 3);
    bw.put(1, 2);  // COLORDIFF_FORMAT 4:2:0
    bw.put(0, 3);
    bw.put(0, 5);
    bw.put(q.postprocflag, 1);
    // Sizes are sent in units of two, less one: 352 becomes 175. Twelve bits reach 8192.
    bw.put(q.width / 2 - 1, 12);
    bw.put(q.height / 2 - 1, 12);
    bw.put(q.pulldown, 1);
    bw.put(q.interlace, 1);
    bw.put(q.tfcntrflag, 1);
    bw.put(q.finterpflag, 1);
    bw.put(1, 1);  // reserved
    bw.put(0, 1);  // PSF
    bw.put(q.display_ext, 1);
    if (q.display_ext) {
        bw.put(q.width - 1, 14);
        bw.put(q.height - 1, 14);
        bw.put(1, 1);  // ASPECT_RATIO_FLAG
        bw.put(1, 4);  // square samples
        bw.put(1, 1);  // FRAMERATE_FLAG
        bw.put(0, 1);  // FRAMERATEIND
        bw.put(2, 8);  // 25
        bw.put(1, 4);  // /1000 * 1000
        bw.put(0, 1);  // COLOR_FORMAT_FLAG
    }
    bw.put(q.hrd_buckets > 0, 1);
    if (q.hrd_buckets > 0) {
        bw.put(q.hrd_buckets, 5);
        bw.put(4, 4);
        bw.put(4, 4);
        for (int32_t i = 0; i < q.hrd_buckets; i++) {
            bw.put(1000 + i, 16);
            bw.put(2000 + i, 16);
        }
    }
    bw.close_unit();
    bw.put(0x0000010E, 32);
    // The entry point gets its own writer so that its payload can be escaped without its start
    // code.
    BitWriter ep;
    ep.put(0, 1);  // BROKEN_LINK
    ep.put(q.closed_entry, 1);
    ep.put(0, 1);  // PANSCAN_FLAG
    ep.put(0, 1);  // REFDIST_FLAG
    ep.put(q.loopfilter, 1);
    ep.put(q.fastuvmc, 1);
    ep.put(q.extended_mv, 1);
    ep.put(q.dquant, 2);
    ep.put(q.vstransform, 1);
    ep.put(q.overlap, 1);
    ep.put(q.quantizer, 2);
    // The entry-point header carries no count. The decoder takes it from the sequence header, so
    // both loops must run over the same hrd_buckets.
    for (int32_t i = 0; i < q.hrd_buckets; i++) ep.put(0x80 + i, 8);
    ep.put(q.coded_size_in_entry, 1);
    if (q.coded_size_in_entry) {
        ep.put(q.width / 2 - 1, 12);
        ep.put(q.height / 2 - 1, 12);
    }
    if (q.extended_mv) ep.put(q.extended_dmv, 1);
    // A negative range map value means none: only the 0 flag is written.
    ep.put(q.range_mapy >= 0, 1);
    if (q.range_mapy >= 0) ep.put(q.range_mapy, 3);
    ep.put(q.range_mapuv >= 0, 1);
    if (q.range_mapuv >= 0) ep.put(q.range_mapuv, 3);
    ep.close_unit();
    std::vector<uint8_t> out = bw.bytes;
    const std::vector<uint8_t> body = add_emulation_prevention(ep.bytes);
    out.insert(out.end(), body.begin(), body.end());
    // The sequence header payload itself is escaped too.
    std::vector<uint8_t> seq_payload(out.begin() + 4, out.begin() + static_cast<long>(bw.bytes.size()) - 4);
    // Escaping must see the payload alone, since it would break up the 0, 0, 1 of a start code.
    // The slice above therefore drops four bytes at each end of bw: its own start code and the
    // entry-point one written after it.
    std::vector<uint8_t> escaped = add_emulation_prevention(seq_payload);
    std::vector<uint8_t> result = {0, 0, 1, 0x0F};
    result.insert(result.end(), escaped.begin(), escaped.end());
    result.insert(result.end(), {0, 0, 1, 0x0E});
    result.insert(result.end(), body.begin(), body.end());
    return result;
}

}  // namespace vc1write
