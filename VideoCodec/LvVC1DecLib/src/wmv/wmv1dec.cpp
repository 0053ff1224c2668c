// WMV1 picture header, macroblocks, blocks and their prediction.
#include "wmv/wmv1dec.h"

#include <cstdlib>

#include "wmv/h263dec.h"
#include "wmv/wmv_tables.h"

// 0 for quantiser 0, else max(8, q / 2 + 6).
const uint8_t kWmv1LumaDcScale[32] = {0,  8,  8,  8,  8,  8,  9,  9,  10, 10, 11, 11, 12, 12, 13, 13,
                                      14, 14, 15, 15, 16, 16, 17, 17, 18, 18, 19, 19, 20, 20, 21, 21};
// 0 for quantiser 0, else max(8, (q + 1) / 2 + 6).
const uint8_t kWmv1ChromaDcScale[32] = {0,  8,  8,  8,  8,  9,  9,  10, 10, 11, 11, 12, 12, 13, 13, 14,
                                        14, 15, 15, 16, 16, 17, 17, 18, 18, 19, 19, 20, 20, 21, 21, 22};
// Scan tables map coefficient order to raster position, row * 8 + column. This one serves inter
// blocks here and is also scan 0 of IntraX8.
const uint8_t kWmv1InterScan[64] = {0,  8,  1,  2,  9,  16, 24, 17, 10, 3,  4,  11, 18, 25, 32, 40,
                                    48, 56, 41, 33, 26, 19, 12, 5,  6,  13, 20, 27, 34, 49, 57, 58,
                                    50, 42, 35, 28, 21, 14, 7,  15, 22, 29, 36, 43, 51, 59, 60, 52,
                                    44, 37, 30, 23, 31, 38, 45, 53, 61, 62, 54, 46, 39, 47, 55, 63};
const uint8_t kWmv1IntraScan[64] = {0,  8,  1,  2,  9,  16, 24, 17, 10, 3,  4,  11, 18, 25, 32, 40,
                                    33, 48, 26, 19, 12, 5,  6,  13, 20, 27, 34, 41, 56, 49, 57, 42,
                                    35, 28, 21, 14, 7,  15, 22, 29, 36, 43, 50, 58, 51, 59, 44, 37,
                                    30, 23, 31, 38, 45, 52, 60, 53, 61, 46, 39, 47, 54, 62, 55, 63};
// Visits the start of the first row early; wmv1_decode_block uses it when AC is predicted from
// above.
const uint8_t kWmv1IntraHorizontalScan[64] = {0,  1,  8,  2,  3,  9,  16, 24, 17, 10, 4,  5,  11, 18, 25, 32,
                                              40, 48, 33, 26, 19, 12, 6,  7,  13, 20, 27, 34, 41, 56, 49, 57,
                                              42, 35, 28, 21, 14, 15, 22, 29, 36, 43, 50, 58, 51, 44, 37, 30,
                                              23, 31, 38, 45, 52, 59, 60, 53, 46, 39, 47, 54, 61, 62, 55, 63};
// Runs down the first column early; used when AC is predicted from the left.
const uint8_t kWmv1IntraVerticalScan[64] = {0,  8,  16, 1,  24, 32, 40, 9,  2,  3,  10, 17, 25, 48, 56, 41,
                                            33, 26, 18, 11, 4,  5,  12, 19, 27, 34, 49, 57, 50, 42, 35, 28,
                                            20, 13, 6,  7,  14, 21, 29, 36, 43, 51, 58, 59, 52, 44, 37, 30,
                                            22, 15, 23, 31, 38, 45, 60, 53, 46, 39, 47, 54, 61, 62, 55, 63};

namespace {
// Table symbol meaning that the DC difference follows as 8 plain bits and a sign.
constexpr int32_t kDcEscape = 119;

int32_t mb_xy(const DecoderCore* s) { return s->mb_y * s->mb_stride + s->mb_x; }

int32_t sign_bit(BitReader* gb, int32_t level) { return bitreader_read_bit(gb) ? -level : level; }

// Rounded DC of the 8x8 samples at p, in units of scale.
int32_t block_dc(const uint8_t* p, int32_t stride, int32_t scale) {
    // Eight times the mean sample, divided by scale. A block of 128 sums to 8192, so scale 8 gives
    // (8192 + 32) / 64 = 128, the same as the flat value 1024 / 8 used at picture borders.
    int32_t sum = 0;
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) sum += p[static_cast<intptr_t>(y) * stride + x];
    return (sum + 4 * scale) / (8 * scale);
}

// DC predictor of block n and its direction (0 left, 1 above).
int32_t dc_predict(DecoderCore* s, int32_t n, int32_t scale, int16_t** dc_slot, int32_t* dir) {
    // Chroma blocks start from dc_val[0] too, so their block_index must already include the offset
    // to their plane.
    const int32_t wrap = n < 4 ? s->b8_stride : s->mb_stride;
    int16_t* dc = s->dc_val[0] + s->block_index[n];
    *dc_slot = dc;
    // Stored DC values are multiplied by the scale of their own macroblock; dividing by the
    // current scale, rounded, makes them comparable. a is left, b above left and c above.
    int32_t a = (dc[-1] + scale / 2) / scale;
    int32_t b = (dc[-1 - wrap] + scale / 2) / scale;
    int32_t c = (dc[-wrap] + scale / 2) / scale;

    auto by_gradient = [&]() {
        // Predicts along the direction of least change. With left 100, corner 100 and above 120
        // the left column is steady, so the value above is taken. A tie goes to the left.
        if (std::abs(a - b) < std::abs(b - c)) {
            *dir = 1;
            return c;
        }
        *dir = 0;
        return a;
    };
    if (!s->inter_intra_pred) return by_gradient();
    // Blocks 1 and 2 predict from block 0, which lies to the left of one and above the other;
    // block 3 keeps the gradient rule.
    if (n == 1) {
        *dir = 0;
        return a;
    }
    if (n == 2) {
        *dir = 1;
        return c;
    }
    if (n == 3) return by_gradient();

    // Blocks 0, 4 and 5 measure their neighbours in the picture itself.
    const int32_t stride = n < 4 ? s->linesize : s->uvlinesize;
    // Reads decoded samples, so the neighbouring macroblocks must be reconstructed and s->dest set
    // before this block is parsed.
    const uint8_t* dest = s->dest[n < 4 ? 0 : n - 3];
    const int32_t flat = (1024 + scale / 2) / scale;
    a = s->mb_x == 0 ? flat : block_dc(dest - 8, stride, scale);
    c = s->mb_y == 0 ? flat : block_dc(dest - static_cast<intptr_t>(8) * stride, stride, scale);
    bool from_above;
    // 0 predicts from the left and 3 from above for the three measured blocks. 1 takes luma from
    // above and chroma from the left, 2 the reverse.
    switch (s->intra_pred_dir) {
        case 0: from_above = false; break;
        case 1: from_above = n == 0; break;
        case 2: from_above = n != 0; break;
        default: from_above = true; break;
    }
    *dir = from_above ? 1 : 0;
    return from_above ? c : a;
}

// Converts a level from quantiser q_from to q, rounding halves away from zero: -7 from 6 to 4 is
// -42 / 4 and gives -11.
int32_t round_scaled(int32_t v, int32_t q_from, int32_t q) {
    const int32_t a = v * q_from;
    return a > 0 ? (a + q / 2) / q : (a - q / 2) / q;
}
}  // namespace

int32_t wmv1_open(CodecContext* ctx, int32_t decoder_version) {
    if (core_open(ctx, decoder_version) < 0) return -1;
    auto* core = static_cast<DecoderCore*>(ctx->priv);
    core->y_dc_scale_table = kWmv1LumaDcScale;
    core->c_dc_scale_table = kWmv1ChromaDcScale;
    core->slice_height = core->mb_height;
    wmv1_setup(core);
    return 0;
}

// Builds the scans in the transform's coefficient order and installs the WMV1 callbacks, so
// core->ops must be filled in beforehand.
void wmv1_setup(DecoderCore* s) {
    const uint8_t* perm = s->ops.coeff_permutation;
    scan_order_setup(perm, &s->inter_scantable, kWmv1InterScan);
    scan_order_setup(perm, &s->intra_scantable, kWmv1IntraScan);
    scan_order_setup(perm, &s->intra_h_scantable, kWmv1IntraHorizontalScan);
    scan_order_setup(perm, &s->intra_v_scantable, kWmv1IntraVerticalScan);
    s->wmv_tables = wmv_link_code_tables();
    s->decode_mb = wmv1_decode_macroblock;
    s->read_picture_header = wmv1_decode_picture_header;
    s->read_secondary_header = nullptr;
}

void wmv1_read_extension(DecoderCore* s, int32_t left) {
    // The extension takes 17 bits: 5, 11 and 1. More than 24 bits left changes nothing, fewer than
    // 17 switches alternating rounding off, and the earlier bit rate is kept in both cases.
    if (left >= 17 && left <= 24) {
        bitreader_skip(&s->gb, 5);  // frame rate
        s->bit_rate = static_cast<int32_t>(bitreader_read(&s->gb, 11)) * 1024;
        s->flipflop_rounding = static_cast<int32_t>(bitreader_read_bit(&s->gb));
    } else if (left < 17) {
        s->flipflop_rounding = 0;
    }
}

int32_t wmv1_decode_picture_header(DecoderCore* s) {
    BitReader* gb = &s->gb;
    s->pict_type = static_cast<int32_t>(bitreader_read(gb, 2)) + 1;
    if (s->pict_type != PICTURE_I && s->pict_type != PICTURE_P) return -1;
    const int32_t q = static_cast<int32_t>(bitreader_read(gb, 5));
    if (q == 0) return -1;
    s->qscale = s->chroma_qscale = q;

    if (s->pict_type == PICTURE_I) {
        const int32_t code = static_cast<int32_t>(bitreader_read(gb, 5));
        if (code < 23) return -1;
        // Code 23 means one slice of full height, 24 two slices of half height, and so on.
        s->slice_height = s->mb_height / (code - 22);
        wmv1_read_extension(s, 32 - bitreader_bits_read(gb));
        s->per_mb_rl_table = s->bit_rate > 50 * 1024 ? static_cast<int32_t>(bitreader_read_bit(gb)) : 0;
        if (!s->per_mb_rl_table) {
            // The chroma index comes before the luma one in the stream; a P picture sends one
            // index for both.
            s->rl_chroma_table_index = wmv_read_ternary(gb);
            s->rl_table_index = wmv_read_ternary(gb);
        }
        s->dc_table_index = static_cast<int32_t>(bitreader_read_bit(gb));
        s->inter_intra_pred = 0;
        s->no_rounding = 1;
    } else {
        s->use_skip_mb_code = static_cast<int32_t>(bitreader_read_bit(gb));
        s->per_mb_rl_table = s->bit_rate > 50 * 1024 ? static_cast<int32_t>(bitreader_read_bit(gb)) : 0;
        if (!s->per_mb_rl_table) {
            s->rl_table_index = wmv_read_ternary(gb);
            s->rl_chroma_table_index = s->rl_table_index;
        }
        s->dc_table_index = static_cast<int32_t>(bitreader_read_bit(gb));
        s->mv_table_index = static_cast<int32_t>(bitreader_read_bit(gb));
        // Enabled for pictures under 76800 samples at up to 131072 bits per second; 320x240 itself
        // is not under the limit. The product is taken in 64 bits so that large sizes cannot
        // overflow.
        s->inter_intra_pred = static_cast<int64_t>(s->width) * s->height < 320 * 240 && s->bit_rate <= 128 * 1024;
        s->no_rounding = s->flipflop_rounding ? s->no_rounding ^ 1 : 0;

        const WmvCodeTables* t = s->wmv_tables;
        const char* missing = nullptr;
        // Tables are checked here so that a P picture is refused whole rather than failing partway
        // through its macroblocks.
        if (!t->inter_mb[0]) missing = "WMV1 inter macroblock type";
        else if (!t->mv[s->mv_table_index].entries) missing = s->mv_table_index ? "motion vector 1" : "motion vector 0";
        else if (s->inter_intra_pred && !t->intra_dir) missing = "intra prediction direction";
        if (missing) {
            wmv_log_missing_table("WMV1 P picture", missing);
            return -1;
        }
    }
    // Zero marks the escape lengths as not yet read; wmv1_decode_block fetches them at the first
    // third-type escape of the picture.
    s->esc3_level_length = s->esc3_run_length = 0;
    return 0;
}

// Predicts whether a luma block is coded from its left (a), above left (b) and above (c)
// neighbours. The caller must write the real flag through slot, as later blocks depend on it.
int32_t wmv1_coded_block_pred(DecoderCore* s, int32_t n, uint8_t** slot) {
    const int32_t xy = s->block_index[n], wrap = s->b8_stride;
    const int32_t a = s->coded_block[xy - 1];
    const int32_t b = s->coded_block[xy - 1 - wrap];
    const int32_t c = s->coded_block[xy - wrap];
    *slot = &s->coded_block[xy];
    return b == c ? a : c;
}

int32_t wmv1_read_intra_pattern(DecoderCore* s) {
    const int32_t code = bitreader_get_vlc(&s->gb, s->wmv_tables->intra_cbp, 9, 2);
    if (code < 0) return -1;
    int32_t cbp = 0;
    for (int32_t i = 0; i < 6; i++) {
        int32_t val = (code >> (5 - i)) & 1;
        // Luma bits are sent as the difference from the prediction: a bit of 1 with prediction 1
        // means not coded. The result is stored at once because the next luma block of this
        // macroblock reads it. Chroma bits are sent directly.
        if (i < 4) {
            uint8_t* slot;
            val ^= wmv1_coded_block_pred(s, i, &slot);
            *slot = static_cast<uint8_t>(val);
        }
        cbp |= val << (5 - i);
    }
    return cbp;
}

// Reads the macroblock type, then its vector or intra settings, then six blocks. The order of
// reads is the order in the stream, so no optional field may be moved.
int32_t wmv1_decode_macroblock(DecoderCore* s, int16_t (*blocks)[64]) {
    BitReader* gb = &s->gb;
    const WmvCodeTables* t = s->wmv_tables;
    uint32_t* mb_type = &s->current_picture_ptr->f.mb_type[mb_xy(s)];
    int32_t cbp;

    if (s->pict_type == PICTURE_P) {
        if (s->use_skip_mb_code && bitreader_read_bit(gb)) {
            s->mb_intra = 0;
            // An index of -1 marks a block without residual. The blocks are not cleared on this
            // path, so reconstruction has to respect that index.
            for (int i = 0; i < 6; i++) s->block_last_index[i] = -1;
            s->mv_dir = MV_DIR_FORWARD;
            s->mv_type = MV_TYPE_16X16;
            s->mv[0][0][0] = s->mv[0][0][1] = 0;
            s->mb_skipped = 1;
            *mb_type = 0x3808;
            return 0;
        }
        if (!t->inter_mb[0]) return -1;
        const int32_t code = bitreader_get_vlc(gb, t->inter_mb[0], WMV_INTER_MB_VLC_BITS, WMV_INTER_MB_VLC_DEPTH);
        if (code < 0) return -1;
        s->mb_intra = !(code & 0x40);
        cbp = code & 0x3F;
    } else {
        s->mb_intra = 1;
        cbp = wmv1_read_intra_pattern(s);
        if (cbp < 0) return -1;
    }
    s->mb_skipped = 0;

    if (!s->mb_intra) {
        // The table selector is sent only if at least one block is coded.
        if (s->per_mb_rl_table && cbp) {
            s->rl_table_index = wmv_read_ternary(gb);
            s->rl_chroma_table_index = s->rl_table_index;
        }
        int32_t mx, my;
        predict_h263_motion_vector(s, 0, 0, &mx, &my);
        if (wmv1_decode_motion(s, &mx, &my) < 0) return -1;
        s->mv_dir = MV_DIR_FORWARD;
        s->mv_type = MV_TYPE_16X16;
        s->mv[0][0][0] = static_cast<int16_t>(mx);
        s->mv[0][0][1] = static_cast<int16_t>(my);
        *mb_type = MB_TYPE_INTER_16X16;
    } else {
        s->ac_pred = static_cast<int32_t>(bitreader_read_bit(gb));
        *mb_type = 1;
        if (s->inter_intra_pred) {
            if (!t->intra_dir) return -1;
            const int32_t d = bitreader_get_vlc(gb, t->intra_dir, WMV_INTRA_DIR_VLC_BITS, WMV_INTRA_DIR_VLC_DEPTH);
            if (d < 0 || d > 3) return -1;
            s->intra_pred_dir = d;
        }
        if (s->per_mb_rl_table && cbp) {
            s->rl_table_index = wmv_read_ternary(gb);
            s->rl_chroma_table_index = s->rl_table_index;
        }
    }

    // wmv1_decode_block writes nonzero positions only, so old coefficients must be cleared first.
    zero_macroblock_blocks(blocks[0]);
    // Bit 5 of the pattern belongs to block 0 and bit 0 to block 5.
    for (int32_t i = 0; i < 6; i++)
        if (wmv1_decode_block(s, blocks[i], i, (cbp >> (5 - i)) & 1, nullptr) < 0) return -1;
    return 0;
}

// On entry mx and my hold the predicted vector, on success the final one; they are untouched on
// failure.
int32_t wmv1_decode_motion(DecoderCore* s, int32_t* mx, int32_t* my) {
    const WmvMvCodes& mv = s->wmv_tables->mv[s->mv_table_index & 1];
    if (!mv.entries) return -1;
    const int32_t code = bitreader_get_vlc(&s->gb, mv.entries, WMV_MV_VLC_BITS, WMV_MV_VLC_DEPTH);
    if (code < 0 || code > mv.escape) return -1;
    int32_t dx, dy;
    // The escape sends both components as 6-bit values with the same bias of 32 as the table. A
    // prediction of 50 with dx 60 gives 78, which wraps to 14.
    if (code == mv.escape) {
        dx = static_cast<int32_t>(bitreader_read(&s->gb, 6));
        dy = static_cast<int32_t>(bitreader_read(&s->gb, 6));
    } else {
        dx = mv.x[code];
        dy = mv.y[code];
    }
    auto wrap = [](int32_t v) {
        if (v <= -64) return v + 64;
        if (v >= 64) return v - 64;
        return v;
    };
    *mx = wrap(*mx + dx - 32);
    *my = wrap(*my + dy - 32);
    return 0;
}

// Decodes one block into coefficient order. `i` is the current scan position, and a last
// coefficient is marked by adding 192 to it. Passing a scan overrides the choice made here from
// the prediction mode.
int32_t wmv1_decode_block(DecoderCore* s, int16_t* block, int32_t n, int32_t coded, const ScanOrder* scan) {
    BitReader* gb = &s->gb;
    const WmvCodeTables* t = s->wmv_tables;
    int32_t qmul, qadd, i, dir = 0;
    const Wmv1RlTable* rl;

    if (s->mb_intra) {
        // Intra levels stay quantised because predict_ac works on levels; dequantise_intra scales
        // them during reconstruction. Inter levels are scaled here.
        qmul = 1;
        qadd = 0;
        const VlcEntry* dc_vlc = n < 4 ? t->dc_luma[s->dc_table_index & 1] : t->dc_chroma[s->dc_table_index & 1];
        int32_t level = bitreader_get_vlc(gb, dc_vlc, 9, 3);
        if (level < 0) {
            // A DC code the table does not hold is not an error.
            level = -1;
        } else {
            if (level == kDcEscape) {
                level = static_cast<int32_t>(bitreader_read(gb, 8));
                level = sign_bit(gb, level);
            } else if (level) {
                level = sign_bit(gb, level);
            }
            const int32_t scale = n < 4 ? s->y_dc_scale : s->c_dc_scale;
            int16_t* dc_slot;
            level += dc_predict(s, n, scale, &dc_slot, &dir);
            *dc_slot = static_cast<int16_t>(level * scale);
            if (level > 256 * scale && !s->inter_intra_pred) return -1;
        }
        block[0] = static_cast<int16_t>(level);
        // Intra AC starts after the DC. Inter starts at -1, so that a step of 1 reaches position
        // 0.
        i = 0;
        // Tables 0-2 serve intra luma; 3-5 serve intra chroma and all inter blocks.
        rl = n < 4 ? t->rl[s->rl_table_index % 3] : t->rl[3 + s->rl_chroma_table_index % 3];
        if (!scan) scan = s->ac_pred ? (dir == 0 ? &s->intra_v_scantable : &s->intra_h_scantable) : &s->intra_scantable;
    } else {
        qmul = 2 * s->qscale;
        qadd = (s->qscale - 1) | 1;
        i = -1;
        rl = t->rl[3 + s->rl_table_index % 3];
        if (!scan) scan = &s->inter_scantable;
        if (!coded) {
            s->block_last_index[n] = -1;
            return 0;
        }
    }

    if (coded) {
        const uint8_t* st = scan->permuted;
        for (;;) {
            Wmv1RlEntry e;
            if (!wmv_read_rl(gb, rl, &e)) return -1;
            int32_t level;
            if (e.level != 0) {
                // The table's run already includes the step to the coefficient itself, plus 192 if
                // it is the last. From position 5, a last coefficient with step 3 gives 5 + 195 =
                // 200, and 200 - 192 = 8.
                i += e.run;
                level = sign_bit(gb, e.level);
            } else if (bitreader_read_bit(gb)) {
                // First escape: the level continues past the table's largest.
                if (!wmv_read_rl(gb, rl, &e) || e.level == 0) return -1;
                i += e.run;
                const int32_t last = e.run >> 7, run = (e.run & 63) - 1;
                level = sign_bit(gb, e.level + rl->max_level[last][run < 0 ? 0 : run]);
            } else if (bitreader_read_bit(gb)) {
                // Second escape: the run continues past the table's longest.
                if (!wmv_read_rl(gb, rl, &e) || e.level == 0) return -1;
                const int32_t last = e.run >> 7;
                // The limit is looked up for the same level and last flag, and the extra 1 starts
                // counting just beyond it. Levels above 64 share the final entry.
                i += e.run + rl->max_run[last][e.level < 65 ? e.level : 64] + 1;
                level = sign_bit(gb, e.level);
            } else {
                // Third escape: run and level in full; their lengths are
                // sent once per picture.
                const int32_t last = static_cast<int32_t>(bitreader_read_bit(gb));
                if (!s->esc3_level_length) {
                    int32_t len;
                    // Low quantisers allow longer levels: three bits give 1 to 7, and zero means 8
                    // plus one more bit. Otherwise the length counts zero bits up from 2, stopping
                    // at 8, so 001 means 4.
                    if (s->qscale < 8) {
                        len = static_cast<int32_t>(bitreader_read(gb, 3));
                        if (len == 0) len = 8 + static_cast<int32_t>(bitreader_read_bit(gb));
                    } else {
                        len = 2;
                        while (len < 8 && !bitreader_read_bit(gb)) len++;
                    }
                    s->esc3_level_length = len;
                    s->esc3_run_length = static_cast<int32_t>(bitreader_read(gb, 2)) + 3;
                }
                const int32_t run = static_cast<int32_t>(bitreader_read(gb, s->esc3_run_length));
                const bool negative = bitreader_read_bit(gb);
                level = static_cast<int32_t>(bitreader_read(gb, s->esc3_level_length));
                if (negative) level = -level;
                i += run + 1 + (last ? 192 : 0);
            }
            level = level > 0 ? level * qmul + qadd : level * qmul - qadd;
            // A coefficient that is not last must leave room for another, so 62 is its highest
            // position. Anything above is either marked with 192 or damaged.
            if (i <= 62) {
                block[st[i]] = static_cast<int16_t>(level);
                continue;
            }
            i -= 192;
            if (i >= 0 && i <= 63) {
                block[st[i]] = static_cast<int16_t>(level);
                break;
            }
            // A damaged last code: an error only once the reader has run
            // past the packet.
            if (bitreader_bits_left(gb) < 0) return -1;
            break;
        }
    }

    if (s->mb_intra) {
        // Called even when AC prediction is off, because it also saves this block's levels for its
        // neighbours.
        predict_ac(s, block, n, dir);
        if (s->ac_pred) i = 63;
        // Reconstruction indexes a 64-entry table with the last index.
        s->block_last_index[n] = i > 0 ? 63 : 0;
    } else {
        s->block_last_index[n] = i > 0 ? 63 : (i < 0 ? -1 : 0);
    }
    return 0;
}

// Adds the neighbour's first column (dir 0) or first row (dir 1) to this block's levels, then
// saves the result. ac_val keeps the column in entries 1-7 and the row in 9-15.
void predict_ac(DecoderCore* s, int16_t* block, int32_t n, int32_t dir) {
    const int32_t index = s->block_index[n];
    const int32_t wrap = n < 4 ? s->b8_stride : s->mb_stride;
    int16_t* p = s->ac_val[0][index];
    if (s->ac_pred) {
        const int8_t* qtab = s->current_picture_ptr->f.qscale_table;
        const int32_t xy = mb_xy(s), q = s->qscale;
        if (dir == 0) {
            const int16_t* l = s->ac_val[0][index - 1];
            // Neighbours inside the same macroblock share its quantiser, and at the picture's left
            // border there is no macroblock to take one from. Otherwise a different quantiser
            // means the levels must be rescaled.
            const bool same = s->mb_x == 0 || n == 1 || n == 3 || q == qtab[xy - 1];
            for (int k = 1; k < 8; k++)
                block[8 * k] = static_cast<int16_t>(block[8 * k] + (same ? l[k] : round_scaled(l[k], qtab[xy - 1], q)));
        } else {
            // Row 0 has no macroblock above to take a quantiser from.
            const int16_t* top = s->ac_val[0][index - wrap];
            const bool same = s->mb_y == 0 || n == 2 || n == 3 || q == qtab[xy - s->mb_stride];
            for (int k = 1; k < 8; k++)
                block[k] = static_cast<int16_t>(
                    block[k] + (same ? top[8 + k] : round_scaled(top[8 + k], qtab[xy - s->mb_stride], q)));
        }
    }
    // Saved after the prediction was added, so neighbours predict from complete levels and not
    // from the transmitted differences.
    for (int k = 1; k < 8; k++) {
        p[k] = block[8 * k];
        p[8 + k] = block[k];
    }
}
