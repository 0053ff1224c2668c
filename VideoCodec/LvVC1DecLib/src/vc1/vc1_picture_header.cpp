// VC-1 picture headers of the Simple/Main and Advanced profiles, VOPDQUANT,
// intensity-compensation tables and MQUANT.
#include <cstring>

#include "vc1/vc1_bitplane.h"
#include "vc1/vc1_mc_kernels.h"
#include "vc1/vc1_picture_header.h"

// The BFRACTION fractions scaled by 256.
const int16_t kVc1BfractionTable[21] = {128, 85,  170, 64,  192, 51,  102, 153, 204, 43, 215,
                                        37,  74,  111, 148, 185, 222, 32,  96,  160, 224};

namespace {
// PQINDEX to PQUANT with the implicit quantiser.
const uint8_t kImplicitPquant[32] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  6,  7,  8,  9,  10, 11, 12,
                                     13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 27, 29, 31};
// Unary MVMODE / MVMODE2 codes by rate (index 0: PQUANT >= 13, 1: below).
const uint8_t kMvMode[2][5] = {{VC1_MV_1MV_HPEL_BILIN, VC1_MV_1MV, VC1_MV_1MV_HPEL, VC1_MV_INTENSITY_COMP, VC1_MV_MIXED},
                               {VC1_MV_1MV, VC1_MV_MIXED, VC1_MV_1MV_HPEL, VC1_MV_INTENSITY_COMP, VC1_MV_1MV_HPEL_BILIN}};
// There is no intensity entry here, so a second mode is always a real vector mode. Three zero bits
// select the last entry of a row.
const uint8_t kMvMode2[2][4] = {{VC1_MV_1MV_HPEL_BILIN, VC1_MV_1MV, VC1_MV_1MV_HPEL, VC1_MV_MIXED},
                                {VC1_MV_1MV, VC1_MV_MIXED, VC1_MV_1MV_HPEL, VC1_MV_1MV_HPEL_BILIN}};
const int32_t kTtfrmToTt[4] = {0, 3, 6, 7};

int32_t read(BitReader* gb, int32_t n) { return static_cast<int32_t>(bitreader_read(gb, n)); }

// Count of `bit` values before the other one, reading at most `limit` bits.
int32_t read_unary(BitReader* gb, uint32_t bit, int32_t limit) {
    // The terminating bit is consumed too, but at the limit there is none to read: with bit 1 and
    // limit 3, 0 gives 0, 10 gives 1, 110 gives 2 and 111 gives 3.
    int32_t n = 0;
    while (n < limit && bitreader_read_bit(gb) == bit) n++;
    return n;
}

// 0 -> 0, 10 -> 1, 11 -> 2.
int32_t read_ternary(BitReader* gb) { return bitreader_read_bit(gb) ? 1 + read(gb, 1) : 0; }

// BFRACTION: the value, or -1 for the BI code, or -2 for the code that has no entry.
int32_t read_bfraction(BitReader* gb) {
    int32_t code = read(gb, 3);
    // Codes 0 to 6 index the table directly; 7 is a prefix for four more bits that reach entries 7
    // to 20. For example 111 0010 gives entry 9, which is 43.
    if (code < 7) return kVc1BfractionTable[code];
    code = read(gb, 4);
    if (code == 15) return -1;
    // 1111110 would index past the table: it is not a valid fraction.
    if (code == 14) return -2;
    return kVc1BfractionTable[7 + code];
}

// BFRACTION into the state; BI pictures change the picture type. 0 or -1.
int32_t parse_bfraction(Vc1DecoderState* v, BitReader* gb) {
    const int32_t f = read_bfraction(gb);
    if (f == -2) return -1;
    if (f == -1) {
        // bfraction keeps its old value here. From now on is_intra holds for the picture, so
        // callers must test the type after this call, not before it.
        v->pict_type_raw = VC1_PICTURE_BI;
        return 0;
    }
    v->bfraction = static_cast<int16_t>(f);
    return 0;
}

// PQINDEX, PQUANT, PQUANTIZER and HALFQP; -1 for PQINDEX 0.
int32_t parse_quantiser(Vc1DecoderState* v, BitReader* gb) {
    v->pqindex = read(gb, 5);
    // Index 0 fails before any further bit is read.
    if (!v->pqindex) return -1;
    if (v->quantizer_mode == 0) {
        // The step size is not monotonic in the index: index 8 gives pquant 8 and pquantizer 1,
        // while index 9 gives pquant 6 and pquantizer 0.
        v->pquant = kImplicitPquant[v->pqindex];
        v->pquantizer = v->pqindex < 9;
    } else {
        v->pquant = v->pqindex;
        v->pquantizer = v->quantizer_mode != 2;
    }
    v->halfpq = v->pqindex < 9 ? read(gb, 1) : 0;
    // The explicit bit follows the half-step bit in the stream, so it is read last and replaces
    // the value chosen above.
    if (v->quantizer_mode == 1) v->pquantizer = read(gb, 1);
    // With this cleared, read_mquant returns pquant without reading bits. vc1_parse_vopdquant may
    // set it afterwards, so the quantiser has to be parsed first.
    v->dquantfrm = 0;
    return 0;
}

void set_mv_range(Vc1DecoderState* v) {
    // mvrange 0 to 3 gives k_x 9, 10, 12, 13 and k_y 8, 9, 10, 11, hence range_x 256, 512, 2048,
    // 4096 and range_y 128, 256, 512, 1024. Both stay powers of two, which the masking in
    // vc1_mv_wrap_pow2 depends on.
    v->k_x = v->mvrange + 9 + (v->mvrange >> 1);
    v->k_y = v->mvrange + 8;
    v->range_x = 1 << (v->k_x - 1);
    v->range_y = 1 << (v->k_y - 1);
}

int32_t transform_table_index(int32_t pquant) { return pquant < 5 ? 0 : (pquant >= 13 ? 2 : 1); }

void set_transform_type(Vc1DecoderState* v, BitReader* gb) {
    if (v->vstransform) {
        v->ttmbf = read(gb, 1);
        v->ttfrm = v->ttmbf ? kTtfrmToTt[read(gb, 2)] : 0;
    } else {
        // A set ttmbf makes the macroblock code use ttfrm and read no type of its own, so no
        // transform bits are expected anywhere in the picture.
        v->ttmbf = 1;
        v->ttfrm = 0;
    }
}

// The P-picture part after the quantiser (and MVRANGE).
int32_t parse_p_tools(Vc1DecoderState* v, BitReader* gb) {
    DecoderCore* s = &v->s;
    v->tt_index = transform_table_index(v->pquant);
    const int32_t rate = v->pquant >= 13 ? 0 : 1;
    // Up to four zeros are counted. With pquant 10 the second row applies, and the bits 01 select
    // VC1_MV_MIXED.
    v->mv_mode = kMvMode[rate][read_unary(gb, 0, 4)];
    int32_t m = v->mv_mode;
    // Intensity compensation is signalled in place of a vector mode, so the real mode follows in a
    // second code. The tests below use m, because mv_mode still holds the intensity value.
    if (v->mv_mode == VC1_MV_INTENSITY_COMP) {
        v->mv_mode2 = kMvMode2[rate][read_unary(gb, 0, 3)];
        v->lumscale = static_cast<uint8_t>(read(gb, 6));
        v->lumshift = static_cast<uint8_t>(read(gb, 6));
        v->use_ic = 1;
        vc1_build_intensity_tables(v);
        m = v->mv_mode2;
    }
    v->quarter_sample = !(m == VC1_MV_1MV_HPEL_BILIN || m == VC1_MV_1MV_HPEL);
    v->bicubic = m != VC1_MV_1MV_HPEL_BILIN;
    if (m == VC1_MV_MIXED) {
        if (vc1_decode_bitplane(v->mv_type_mb_plane, &v->mv_type_is_raw, v) < 0) return -1;
    } else {
        // decode_macroblock reads this plane whenever the raw flag is 0, so entries left from an
        // earlier mixed picture would turn one-vector macroblocks into four-vector ones.
        std::memset(v->mv_type_mb_plane, 0, static_cast<size_t>(s->mb_stride) * s->mb_height);
        v->mv_type_is_raw = 0;
    }
    // When the raw flag comes back set, the plane is not consulted and each macroblock reads its
    // own skip bit.
    if (vc1_decode_bitplane(s->mbskip_table, &v->skip_is_raw, v) < 0) return -1;
    v->mvtab = read(gb, 2);
    v->cbptab = read(gb, 2);
    if (v->dquant) vc1_parse_vopdquant(v);
    set_transform_type(v, gb);
    return 0;
}

int32_t parse_b_tools(Vc1DecoderState* v, BitReader* gb) {
    DecoderCore* s = &v->s;
    v->tt_index = transform_table_index(v->pquant);
    v->mv_mode = read(gb, 1) ? VC1_MV_1MV : VC1_MV_1MV_HPEL_BILIN;
    // B pictures have just two modes, so one comparison settles both the vector precision and the
    // filter.
    v->quarter_sample = v->bicubic = v->mv_mode == VC1_MV_1MV;
    if (vc1_decode_bitplane(v->direct_mb_plane, &v->direct_mb_is_raw, v) < 0) return -1;
    if (vc1_decode_bitplane(s->mbskip_table, &v->skip_is_raw, v) < 0) return -1;
    v->mvtab = read(gb, 2);
    v->cbptab = read(gb, 2);
    if (v->dquant) vc1_parse_vopdquant(v);
    set_transform_type(v, gb);
    return 0;
}

void parse_ac_tables(Vc1DecoderState* v, BitReader* gb, bool intra) {
    v->transacfrm = read_ternary(gb);
    // Only intra pictures code a second index; the others reuse the first and spend no bits on it.
    v->transacfrm2 = intra ? read_ternary(gb) : v->transacfrm;
    v->transdctab = read(gb, 1);
}

// Valid only until finish_type runs, which rewrites BI as a B picture and leaves bi_type as the
// sole mark of it.
bool is_intra(const Vc1DecoderState* v) {
    return v->pict_type_raw == PICTURE_I || v->pict_type_raw == VC1_PICTURE_BI;
}

void finish_type(Vc1DecoderState* v) {
    if (v->pict_type_raw == VC1_PICTURE_BI) {
        v->pict_type_raw = PICTURE_B;
        v->bi_type = 1;
    }
    v->s.pict_type = v->pict_type_raw;
}
}  // namespace

void vc1_build_intensity_tables(Vc1DecoderState* v) {
    vc1_intensity_tables(v->lumscale, v->lumshift, v->luty, v->lutuv);
}

int32_t vc1_parse_vopdquant(Vc1DecoderState* v) {
    BitReader* gb = &v->s.gb;
    int32_t pqdiff;
    if (v->dquant == 2) {
        pqdiff = read(gb, 3);
    } else {
        v->dquantfrm = static_cast<uint8_t>(read(gb, 1));
        // altpquant keeps its old value on this path, which is harmless to read_mquant because it
        // tests dquantfrm first.
        if (!v->dquantfrm) return 0;
        v->dqprofile = static_cast<uint8_t>(read(gb, 2));
        if (v->dqprofile == 1 || v->dqprofile == 2) {
            v->dqsbedge = static_cast<uint8_t>(read(gb, 2));
        } else if (v->dqprofile == 3) {
            v->dqbilevel = static_cast<uint8_t>(read(gb, 1));
            // Each macroblock will code its own quantiser, so no alternative one follows in the
            // header.
            if (!v->dqbilevel) {
                v->halfpq = 0;
                return 0;
            }
        }
        pqdiff = read(gb, 3);
    }
    // 7 is the escape to an explicit 5-bit value. Otherwise the difference starts at one: pquant 8
    // with pqdiff 2 gives 11.
    v->altpquant = pqdiff == 7 ? read(gb, 5) : v->pquant + pqdiff + 1;
    return 0;
}

int32_t vc1_parse_frame_header(Vc1DecoderState* v, BitReader* gb) {
    if (v->finterpflag) v->interpfrm = static_cast<uint8_t>(read(gb, 1));
    bitreader_skip(gb, 2);  // FRMCNT
    v->rangeredfrm = v->rangered ? static_cast<uint8_t>(read(gb, 1)) : 0;
    if (v->max_b_frames == 0) {
        v->pict_type_raw = read(gb, 1) ? PICTURE_P : PICTURE_I;
    } else if (read(gb, 1)) {
        v->pict_type_raw = PICTURE_P;
    } else {
        v->pict_type_raw = read(gb, 1) ? PICTURE_I : PICTURE_B;
    }
    v->bi_type = 0;
    if (v->pict_type_raw == PICTURE_B && parse_bfraction(v, gb) < 0) return -1;
    if (is_intra(v)) {
        bitreader_skip(gb, 7);  // BF
        v->rnd = 1;
    } else if (v->pict_type_raw == PICTURE_P) {
        v->rnd ^= 1;
    }
    if (parse_quantiser(v, gb) < 0) return -1;
    if (v->extended_mv) v->mvrange = read_unary(gb, 1, 3);
    else v->mvrange = 0;
    set_mv_range(v);
    if (v->multires && v->pict_type_raw != PICTURE_B) v->respic = static_cast<uint8_t>(read(gb, 2));
    v->x8_type = v->res_x8 && is_intra(v) ? read(gb, 1) : 0;
    // This must precede parse_p_tools, which sets the flag again when the picture has intensity
    // compensation. B and BI pictures keep the current value.
    if (v->pict_type_raw == PICTURE_I || v->pict_type_raw == PICTURE_P) v->use_ic = 0;
    if (v->pict_type_raw == PICTURE_P && parse_p_tools(v, gb) < 0) return -1;
    if (v->pict_type_raw == PICTURE_B && parse_b_tools(v, gb) < 0) return -1;
    if (!v->x8_type) parse_ac_tables(v, gb, is_intra(v));
    finish_type(v);
    return 0;
}

int32_t vc1_parse_frame_header_adv(Vc1DecoderState* v, BitReader* gb) {
    v->p_frame_skipped = 0;
    if (v->interlace) {
        v->fcm = static_cast<uint8_t>(read_ternary(gb));
        // Any frame coding mode but 0 is refused, so only progressive pictures get past this
        // point.
        if (v->fcm) return -1;
    }
    static const int32_t kTypes[4] = {PICTURE_P, PICTURE_B, PICTURE_I, VC1_PICTURE_BI};
    const int32_t ptype = read_unary(gb, 1, 4);
    v->bi_type = 0;
    if (ptype == 4) {
        v->pict_type_raw = PICTURE_P;
        v->s.pict_type = PICTURE_P;
        v->p_frame_skipped = 1;
        return 0;
    }
    v->pict_type_raw = kTypes[ptype];
    if (v->tfcntrflag) bitreader_skip(gb, 8);
    if (v->pulldown) {
        if (!v->interlace) {
            v->rptfrm = static_cast<uint8_t>(read(gb, 2));
        } else {
            v->tff = static_cast<uint8_t>(read(gb, 1));
            v->rff = static_cast<uint8_t>(read(gb, 1));
        }
    }
    v->rnd = read(gb, 1);
    if (v->interlace) v->uvsamp = static_cast<uint8_t>(read(gb, 1));
    if (v->finterpflag) v->interpfrm = static_cast<uint8_t>(read(gb, 1));
    if (v->pict_type_raw == PICTURE_B && parse_bfraction(v, gb) < 0) return -1;
    if (parse_quantiser(v, gb) < 0) return -1;
    if (v->postprocflag) v->postproc = static_cast<uint8_t>(read(gb, 2));
    if (v->pict_type_raw == PICTURE_I || v->pict_type_raw == PICTURE_P) v->use_ic = 0;
    if (is_intra(v)) {
        if (vc1_decode_bitplane(v->acpred_plane, &v->acpred_is_raw, v) < 0) return -1;
        v->condover = VC1_CONDOVER_NONE;
        // The conditional overlap code is present only below pquant 9, and the per-macroblock flag
        // plane only for the select mode.
        if (v->overlap && v->pquant < 9) {
            v->condover = read_ternary(gb);
            if (v->condover == VC1_CONDOVER_SELECT &&
                vc1_decode_bitplane(v->over_flags_plane, &v->overflg_is_raw, v) < 0)
                return -1;
        }
    } else {
        v->mvrange = v->extended_mv ? read_unary(gb, 1, 3) : 0;
        set_mv_range(v);
        if (v->pict_type_raw == PICTURE_P && parse_p_tools(v, gb) < 0) return -1;
        if (v->pict_type_raw == PICTURE_B && parse_b_tools(v, gb) < 0) return -1;
    }
    parse_ac_tables(v, gb, is_intra(v));
    // Intra pictures carry this part after the AC tables; P and B pictures have already read it in
    // their tools, before the transform type.
    if (is_intra(v) && v->dquant) vc1_parse_vopdquant(v);
    finish_type(v);
    return 0;
}

// Bits are consumed only under profile 3; the other profiles decide from mb_x and mb_y, which must
// therefore be current.
int32_t read_mquant(Vc1DecoderState* v) {
    DecoderCore* s = &v->s;
    if (!v->dquantfrm) return v->pquant;
    if (v->dqprofile == 3) {
        if (v->dqbilevel) return bitreader_read_bit(&s->gb) ? v->altpquant : v->pquant;
        const int32_t mqdiff = read(&s->gb, 3);
        // Unlike altpquant, the difference has no extra one: pquant 8 with mqdiff 3 gives 11, and
        // 7 escapes to a 5-bit value.
        return mqdiff == 7 ? read(&s->gb, 5) : v->pquant + mqdiff;
    }
    int32_t mask;
    // Mask bits 1, 2, 4 and 8 stand for the left, top, right and bottom picture edges. Profile 1
    // takes two adjacent edges, and the modulo wraps the pair round: dqsbedge 0 to 3 gives 3, 6,
    // 12 and 24 % 15 = 9, bottom with left.
    if (v->dqprofile == 0) mask = 15;
    else if (v->dqprofile == 1) mask = (3 << v->dqsbedge) % 15;
    else mask = 1 << v->dqsbedge;
    const bool on_edge = ((mask & 1) && s->mb_x == 0) || ((mask & 2) && s->mb_y == 0) ||
                         ((mask & 4) && s->mb_x == s->mb_width - 1) || ((mask & 8) && s->mb_y == s->mb_height - 1);
    return on_edge ? v->altpquant : v->pquant;
}
