// WMV2 on top of the WMV1 block layer.
#include "wmv/wmv2dec.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "dsp/sample_math.h"
#include "wmv/h263dec.h"
#include "wmv/wmv1dec.h"
#include "wmv/wmv_tables.h"

// Decodes WMV2 pictures on top of the WMV1 block layer and rebuilds their inter macroblocks.
// wmv2_open installs the functions below as hooks in the shared decoder core, then reads the
// stream's feature flags from the config bytes. For each picture the first header must set type
// and quantiser before the secondary header, which reads the skip map and picks code tables. The
// macroblock decoder then leaves the motion vector, hshift, transform types and second half-blocks
// in the state, where motion compensation and the residual step pick them up.
const uint8_t kWmv2Abt8x4Scan[64] = {0,  1,  2,  8,  3,  9,  10, 16, 4,  11, 17, 24, 18, 12, 5,  19,
                                     25, 13, 20, 26, 27, 6,  21, 28, 14, 22, 29, 7,  30, 15, 23, 31};
// Positions stay in columns 0 to 3 of an 8x8 block, for a half 4 wide and 8 high. 32 entries are
// listed; the language sets the other 32 to zero.
const uint8_t kWmv2Abt4x8Scan[64] = {0,  8,  1,  16, 9,  24, 17, 2,  32, 10, 25, 40, 18, 48, 33, 26,
                                     56, 41, 34, 3,  49, 57, 11, 42, 19, 50, 27, 58, 35, 43, 51, 59};

namespace {
// Valid only while the DecoderCore is the first member of Wmv2State and the pointer comes from
// such a state.
Wmv2State* state_of(DecoderCore* s) { return reinterpret_cast<Wmv2State*>(s); }

// Clamps c between the smaller and larger of a and b. For 5, 1, 3: min is 1, max is 5, min(5, 3)
// is 3 and max(1, 3) gives 3.
int32_t median3(int32_t a, int32_t b, int32_t c) { return std::max(std::min(a, b), std::min(std::max(a, b), c)); }

// Inter macroblock table chosen by the ternary code, by quantiser range.
int32_t inter_table_for(int32_t qscale, int32_t code) {
    // Rows are quantiser ranges 1..10, 11..20 and 21 up, columns the ternary code. Quantiser 15
    // with code 0 gives row 1, so table 1. The result is 0..2, and users add 1 to index inter_mb.
    static const uint8_t map[3][3] = {{0, 2, 1}, {1, 0, 2}, {2, 1, 0}};
    const int32_t range = qscale <= 10 ? 0 : (qscale <= 20 ? 1 : 2);
    return map[range][code];
}

// Absent tables name the first one a P picture would need.
const char* missing_p_table(const WmvCodeTables* t, int32_t inter_index, int32_t mv_index) {
    static const char* const inter_names[3] = {"WMV2 inter macroblock type 0", "WMV2 inter macroblock type 1",
                                               "WMV2 inter macroblock type 2"};
    // A negative index means the picture has not chosen its tables yet, so one present table of
    // each kind is enough to go on. The secondary header calls again with the real indices.
    if (inter_index < 0) {
        if (!t->inter_mb[1] && !t->inter_mb[2] && !t->inter_mb[3]) return "WMV2 inter macroblock type";
        if (!t->mv[0].entries && !t->mv[1].entries) return "motion vector";
        return nullptr;
    }
    if (!t->inter_mb[1 + inter_index]) return inter_names[inter_index];
    if (!t->mv[mv_index].entries) return mv_index ? "motion vector 1" : "motion vector 0";
    return nullptr;
}
}  // namespace

void wmv2_read_config(Wmv2State* w, const uint8_t* config, int32_t length) {
    DecoderCore* s = &w->s;
    uint8_t record[4] = {0, 0, 0, 0};
    // Short or null config is padded with zero bytes, so the missing flags read as off and the
    // reader stays within its 32 bits.
    if (config && length > 0) std::memcpy(record, config, static_cast<size_t>(std::min(length, 4)));
    BitReader gb;
    bitreader_init(&gb, record, 32);
    bitreader_skip(&gb, 5);
    // The rate is stored in units of 1024 bits: a field of 3 gives 3072.
    s->bit_rate = static_cast<int32_t>(bitreader_read(&gb, 11)) * 1024;
    w->mspel_bit = static_cast<int32_t>(bitreader_read_bit(&gb));
    s->loop_filter = static_cast<int32_t>(bitreader_read_bit(&gb));
    w->abt_flag = static_cast<int32_t>(bitreader_read_bit(&gb));
    w->j_type_bit = static_cast<int32_t>(bitreader_read_bit(&gb));
    w->top_left_mv_flag = static_cast<int32_t>(bitreader_read_bit(&gb));
    w->per_mb_rl_bit = static_cast<int32_t>(bitreader_read_bit(&gb));
    const int32_t code = static_cast<int32_t>(bitreader_read(&gb, 3));
    // The code is the divisor for the slice height in macroblock rows: 30 rows with code 2 give
    // slices of 15. Zero leaves the height set earlier.
    if (code) s->slice_height = s->mb_height / code;
}

int32_t wmv2_open(CodecContext* ctx) {
    // This has to come first: the private state, the coefficient permutation and the default hooks
    // used or replaced below are taken from what it sets up.
    if (wmv1_open(ctx, DECODER_VERSION_WMV2) < 0) return -1;
    Wmv2State* w = static_cast<Wmv2State*>(ctx->priv);
    DecoderCore* s = &w->s;
    scan_order_setup(s->ops.coeff_permutation, &w->abt_scantable[0], kWmv2Abt8x4Scan);
    scan_order_setup(s->ops.coeff_permutation, &w->abt_scantable[1], kWmv2Abt4x8Scan);
    if (intrax8_open(&w->x8, s) < 0) return -1;
    s->decode_mb = wmv2_decode_macroblock;
    s->read_picture_header = wmv2_read_picture_header;
    s->read_secondary_header = wmv2_read_secondary_header;
    s->predict_motion = wmv2_motion_compensate;
    s->add_residual = wmv2_add_macroblock;
    wmv2_read_config(w, ctx->config, ctx->config_len);
    return 0;
}

int32_t wmv2_close(CodecContext* ctx) {
    // The IntraX8 part lives inside the private state, so it is closed while ctx->priv can still
    // be followed. The shared close runs even when there was nothing to close here.
    if (ctx && ctx->priv) intrax8_close(&static_cast<Wmv2State*>(ctx->priv)->x8);
    return h263dec_close(ctx);
}

int32_t wmv2_read_picture_header(DecoderCore* s) {
    BitReader* gb = &s->gb;
    // The bit maps to type 1 or 2.
    s->pict_type = static_cast<int32_t>(bitreader_read_bit(gb)) + 1;
    if (s->pict_type == PICTURE_I) bitreader_skip(gb, 7);
    // Five bits give 0..31. Zero is no usable quantiser and fails the picture, so later code can
    // count on 1..31.
    const int32_t q = static_cast<int32_t>(bitreader_read(gb, 5));
    if (q < 1) return -1;
    s->qscale = s->chroma_qscale = q;
    if (s->pict_type == PICTURE_P) {
        // Fail before the picture starts when no P picture can be read.
        const char* missing = missing_p_table(s->wmv_tables, -1, 0);
        if (missing) {
            wmv_log_missing_table("WMV2 P picture", missing);
            return -1;
        }
    }
    return 0;
}

// Fills the type of every macroblock in the picture before the first one is decoded, because the
// map comes ahead of all macroblock data. wmv2_decode_macroblock later tests the skip flag set
// here.
void wmv2_read_skip_map(Wmv2State* w) {
    DecoderCore* s = &w->s;
    BitReader* gb = &s->gb;
    uint32_t* mb_type = s->current_picture_ptr->f.mb_type;
    const uint32_t coded = MB_TYPE_INTER_16X16, skipped = MB_TYPE_INTER_16X16 | MB_TYPE_SKIP;
    auto at = [&](int32_t x, int32_t y) -> uint32_t& { return mb_type[y * s->mb_stride + x]; };
    w->skip_type = static_cast<int32_t>(bitreader_read(gb, 2));
    switch (w->skip_type) {
        // Mode 0 has no further bits: no macroblock is skipped.
        case 0:
            for (int32_t y = 0; y < s->mb_height; y++)
                for (int32_t x = 0; x < s->mb_width; x++) at(x, y) = coded;
            break;
        case 1:
            for (int32_t y = 0; y < s->mb_height; y++)
                for (int32_t x = 0; x < s->mb_width; x++) at(x, y) = bitreader_read_bit(gb) ? skipped : coded;
            break;
        case 2:
            for (int32_t y = 0; y < s->mb_height; y++) {
                // A set row bit skips the whole row, and the short-circuit below then reads
                // nothing more for it. With a width of 4, bits 0 0 1 0 1 mean a mixed row whose
                // second and fourth macroblocks are skipped.
                const bool row = bitreader_read_bit(gb);
                for (int32_t x = 0; x < s->mb_width; x++) at(x, y) = (row || bitreader_read_bit(gb)) ? skipped : coded;
            }
            break;
        // Two bits leave only mode 3 here. The bits arrive column by column, so x must be the
        // outer loop.
        default:
            for (int32_t x = 0; x < s->mb_width; x++) {
                const bool column = bitreader_read_bit(gb);
                for (int32_t y = 0; y < s->mb_height; y++)
                    at(x, y) = (column || bitreader_read_bit(gb)) ? skipped : coded;
            }
            break;
    }
}

// Returns 0 when macroblocks follow, 1 when IntraX8 has already read the whole picture, and -1 on
// failure. The reads must keep this exact order, since each flag decides which bits come next.
int32_t wmv2_read_secondary_header(DecoderCore* s) {
    Wmv2State* w = state_of(s);
    BitReader* gb = &s->gb;
    if (s->pict_type == PICTURE_P) {
        w->j_type = 0;
        wmv2_read_skip_map(w);
        w->cbp_table_index = inter_table_for(s->qscale, wmv_read_ternary(gb));
        s->quarter_sample = w->mspel_bit ? static_cast<int32_t>(bitreader_read_bit(gb)) : 0;
        if (w->abt_flag) {
            // The bit is inverted: 1 means one transform type for the whole picture, read right
            // here, and 0 leaves the choice to the macroblocks.
            w->per_mb_abt = static_cast<int32_t>(bitreader_read_bit(gb)) ^ 1;
            if (!w->per_mb_abt) w->abt_type = wmv_read_ternary(gb);
        }
        s->per_mb_rl_table = w->per_mb_rl_bit ? static_cast<int32_t>(bitreader_read_bit(gb)) : 0;
        // With per-macroblock tables the index is read in wmv2_decode_macroblock instead.
        if (!s->per_mb_rl_table) {
            s->rl_table_index = wmv_read_ternary(gb);
            s->rl_chroma_table_index = s->rl_table_index;
        }
        s->dc_table_index = static_cast<int32_t>(bitreader_read_bit(gb));
        s->mv_table_index = static_cast<int32_t>(bitreader_read_bit(gb));
        s->inter_intra_pred = 0;
        s->no_rounding ^= 1;
        const char* missing = missing_p_table(s->wmv_tables, w->cbp_table_index, s->mv_table_index);
        if (missing) {
            wmv_log_missing_table("WMV2 P picture", missing);
            return -1;
        }
    } else {
        w->j_type = w->j_type_bit ? static_cast<int32_t>(bitreader_read_bit(gb)) : 0;
        if (!w->j_type) {
            s->per_mb_rl_table = w->per_mb_rl_bit ? static_cast<int32_t>(bitreader_read_bit(gb)) : 0;
            if (!s->per_mb_rl_table) {
                s->rl_chroma_table_index = wmv_read_ternary(gb);
                s->rl_table_index = wmv_read_ternary(gb);
            }
            s->dc_table_index = static_cast<int32_t>(bitreader_read_bit(gb));
        }
        s->no_rounding = 1;
        s->inter_intra_pred = 0;
    }
    // Escape lengths from the previous picture must not carry over into this one.
    s->esc3_level_length = s->esc3_run_length = 0;
    s->picture_number++;
    if (w->j_type) {
        if (!intrax8_codes_complete(w->x8.codes)) {
            wmv_log_missing_table("WMV2 IntraX8 picture", "IntraX8");
            return -1;
        }
        // The second argument is the quantiser made odd, rounding down when even: quantiser 4
        // passes 8 and 3, quantiser 5 passes 10 and 5.
        if (intrax8_read_picture(&w->x8, 2 * s->qscale, (s->qscale - 1) | 1) < 0) {
            wmv_log_unreadable("WMV2 IntraX8 picture", s->mb_x, s->mb_y);
            return -1;
        }
        return 1;
    }
    return 0;
}

// Predicts from the left, above and above-right neighbours. It may consume a bit from the stream,
// so it must run exactly once per coded inter macroblock, before the other inter fields are read.
void wmv2_predict_motion(Wmv2State* w, int32_t* mx, int32_t* my) {
    DecoderCore* s = &w->s;
    const int32_t xy = s->block_index[0], wrap = s->b8_stride;
    int16_t (*mv)[2] = s->current_picture_ptr->f.motion_val[0];
    const int16_t* a = mv[xy - 1];
    int32_t diff = 0;
    if (s->mb_x && !s->first_slice_line && !s->quarter_sample && w->top_left_mv_flag) {
        const int16_t* b = mv[xy - wrap];
        // Measures how far the left and above vectors disagree. Left (4, 0) and above (-6, 2) give
        // max(10, 2) = 10, which reaches the limit of 8, so a bit picks above (1) or left (0).
        // Below 8 no bit is read.
        diff = std::max(std::abs(a[0] - b[0]), std::abs(a[1] - b[1]));
    }
    if (diff >= 8) {
        const int16_t* pick = bitreader_read_bit(&s->gb) ? mv[xy - wrap] : a;
        *mx = pick[0];
        *my = pick[1];
    } else if (s->first_slice_line) {
        *mx = a[0];
        *my = a[1];
    } else {
        // Vectors are stored per 8x8 block, so xy + 2 is one macroblock to the right. On the first
        // line of a slice the row above is not used, which is why that case is handled before.
        const int16_t *b = mv[xy - wrap], *c = mv[xy + 2 - wrap];
        *mx = median3(a[0], b[0], c[0]);
        *my = median3(a[1], b[1], c[1]);
    }
}

namespace {
int32_t decode_inter_block(Wmv2State* w, int16_t* block, int32_t n) {
    DecoderCore* s = &w->s;
    if (w->per_block_abt) w->abt_type = wmv_read_ternary(&s->gb);
    // Kept per block because the residual step runs later and abt_type may change from block to
    // block.
    w->abt_type_table[n] = w->abt_type;
    if (w->abt_type == 0) return wmv1_decode_block(s, block, n, 1, &s->inter_scantable);
    // Maps the code to a mask of coded halves, bit 0 for the first and bit 1 for the second: code
    // 0 means second only, 1 both, 2 first only.
    static const int32_t halves[3] = {2, 3, 1};
    const ScanOrder* scan = &w->abt_scantable[w->abt_type - 1];
    const int32_t sub = halves[wmv_read_ternary(&s->gb)];
    // The residual step transforms both halves, so an uncoded second half must be all zero.
    zero_block(w->abt_block2[n]);
    if ((sub & 1) && wmv1_decode_block(s, block, n, 1, scan) < 0) return -1;
    if ((sub & 2) && wmv1_decode_block(s, w->abt_block2[n], n, 1, scan) < 0) return -1;
    // Marks the block as coded whichever half was read, since wmv2_add_residual_block skips blocks
    // with a negative index.
    s->block_last_index[n] = 63;
    return 0;
}
}  // namespace

int32_t wmv2_decode_macroblock(DecoderCore* s, int16_t (*blocks)[64]) {
    Wmv2State* w = state_of(s);
    BitReader* gb = &s->gb;
    const WmvCodeTables* t = s->wmv_tables;
    // IntraX8 has already consumed this picture's data in the secondary header.
    if (w->j_type) return 0;
    int32_t cbp;
    if (s->pict_type == PICTURE_P) {
        const uint32_t type = s->current_picture_ptr->f.mb_type[s->mb_y * s->mb_stride + s->mb_x];
        if (type & MB_TYPE_SKIP) {
            s->mb_intra = 0;
            // With -1 for all six blocks no residual is added, and the zero vector with hshift 0
            // makes motion compensation a plain copy.
            for (int i = 0; i < 6; i++) s->block_last_index[i] = -1;
            s->mv_dir = MV_DIR_FORWARD;
            s->mv_type = MV_TYPE_16X16;
            s->mv[0][0][0] = s->mv[0][0][1] = 0;
            s->mb_skipped = 1;
            w->hshift = 0;
            return 0;
        }
        const VlcEntry* table = t->inter_mb[1 + w->cbp_table_index];
        if (!table) return -1;
        const int32_t code = bitreader_get_vlc(gb, table, WMV_INTER_MB_VLC_BITS, WMV_INTER_MB_VLC_DEPTH);
        if (code < 0) return -1;
        // Bit 6 set means inter, and the low six bits are the coded pattern with block 0 highest.
        // Code 0x60 is an inter macroblock with pattern 0x20, so only block 0 is coded.
        s->mb_intra = !(code & 0x40);
        cbp = code & 0x3F;
    } else {
        s->mb_intra = 1;
        cbp = wmv1_read_intra_pattern(s);
        if (cbp < 0) return -1;
    }
    s->mb_skipped = 0;

    if (s->mb_intra) {
        s->ac_pred = static_cast<int32_t>(bitreader_read_bit(gb));
        if (s->inter_intra_pred) {
            if (!t->intra_dir) return -1;
            const int32_t d = bitreader_get_vlc(gb, t->intra_dir, WMV_INTRA_DIR_VLC_BITS, WMV_INTRA_DIR_VLC_DEPTH);
            if (d < 0 || d > 3) return -1;
            s->intra_pred_dir = d;
        }
        // The index is present only when some block is coded. Reading it for an empty pattern
        // would shift all later fields.
        if (s->per_mb_rl_table && cbp) {
            s->rl_table_index = wmv_read_ternary(gb);
            s->rl_chroma_table_index = s->rl_table_index;
        }
        zero_macroblock_blocks(blocks[0]);
        // All six blocks go through the block decoder, coded or not, with the flag telling which;
        // uncoded inter blocks further down are passed over instead.
        for (int32_t i = 0; i < 6; i++)
            if (wmv1_decode_block(s, blocks[i], i, (cbp >> (5 - i)) & 1, nullptr) < 0) return -1;
        return 0;
    }

    int32_t mx, my;
    wmv2_predict_motion(w, &mx, &my);
    if (cbp) {
        zero_macroblock_blocks(blocks[0]);
        if (s->per_mb_rl_table) {
            s->rl_table_index = wmv_read_ternary(gb);
            s->rl_chroma_table_index = s->rl_table_index;
        }
        // The type can be fixed at three levels: for the picture, for this macroblock, or in
        // decode_inter_block for each block.
        if (w->abt_flag && w->per_mb_abt) {
            w->per_block_abt = static_cast<int32_t>(bitreader_read_bit(gb));
            if (!w->per_block_abt) w->abt_type = wmv_read_ternary(gb);
        } else {
            w->per_block_abt = 0;
        }
    }
    // Takes the prediction in mx and my and replaces it with the final vector.
    if (wmv1_decode_motion(s, &mx, &my) < 0) return -1;
    // The extra bit exists only in quarter-sample pictures and when at least one component is odd,
    // meaning a half position.
    w->hshift = ((mx | my) & 1) && s->quarter_sample ? static_cast<int32_t>(bitreader_read_bit(gb)) : 0;
    s->mv_dir = MV_DIR_FORWARD;
    s->mv_type = MV_TYPE_16X16;
    s->mv[0][0][0] = static_cast<int16_t>(mx);
    s->mv[0][0][1] = static_cast<int16_t>(my);
    for (int32_t i = 0; i < 6; i++) {
        if ((cbp >> (5 - i)) & 1) {
            if (decode_inter_block(w, blocks[i], i) < 0) return -1;
        } else {
            s->block_last_index[i] = -1;
        }
    }
    return 0;
}

namespace {
using sample_math::clip_u8;

// Half-sample filter with weights -1, 9, 9, -1 over 16. Samples 10, 20, 30, 40 give (9 * 50 - 50 +
// 8) >> 4 = 25. It reads one sample before p and two after; the vertical one does the same with
// rows.
inline int32_t hfilter(const uint8_t* p) { return clip_u8((9 * (p[0] + p[1]) - (p[-1] + p[2]) + 8) >> 4); }
inline int32_t vfilter(const uint8_t* p, int32_t stride) {
    return clip_u8((9 * (p[0] + p[stride]) - (p[-stride] + p[2 * stride]) + 8) >> 4);
}
inline uint8_t avg2(int32_t a, int32_t b) { return static_cast<uint8_t>((a + b + 1) >> 1); }
}  // namespace

// The low two bits of d are the horizontal position in quarter samples, and bit 2 adds a vertical
// half. Odd d averages the half-sample result with its nearer neighbour. Source and destination
// share one stride.
void wmv2_mspel_8x8(uint8_t* dst, const uint8_t* src, int32_t stride, int32_t d) {
    const intptr_t st = stride;
    // d 5..7: H over the 11 rows from one row above, then V over that.
    uint8_t hx[11 * 8];
    // Eight output rows need one more above and two below for the vertical filter, hence 11. Row 0
    // of hx is source row -1, so output row y is found at 8 * (y + 1).
    if (d >= 5)
        for (int y = 0; y < 11; y++)
            for (int x = 0; x < 8; x++) hx[8 * y + x] = static_cast<uint8_t>(hfilter(src + (y - 1) * st + x));
    for (int y = 0; y < 8; y++) {
        const uint8_t* s = src + y * st;
        uint8_t* o = dst + y * st;
        for (int x = 0; x < 8; x++) {
            int32_t v;
            switch (d) {
                case 0: v = s[x]; break;
                case 1: v = avg2(s[x], hfilter(s + x)); break;
                case 2: v = hfilter(s + x); break;
                case 3: v = avg2(s[x + 1], hfilter(s + x)); break;
                case 4: v = vfilter(s + x, stride); break;
                case 5: v = avg2(vfilter(s + x, stride), vfilter(hx + 8 * (y + 1) + x, 8)); break;
                case 6: v = vfilter(hx + 8 * (y + 1) + x, 8); break;
                default: v = avg2(vfilter(s + x + 1, stride), vfilter(hx + 8 * (y + 1) + x, 8)); break;
            }
            o[x] = static_cast<uint8_t>(v);
        }
    }
}

void wmv2_motion_compensate(DecoderCore* s, uint8_t* dest_y, uint8_t* dest_cb, uint8_t* dest_cr,
                            uint8_t* const ref[3], int mx, int my) {
    Wmv2State* w = state_of(s);
    const int32_t ls = s->linesize, uvls = s->uvlinesize;
    // The clamp lets a block start up to 16 samples outside the top or left, or right at the far
    // edge, so the reference needs a border that also covers the filter's extra samples.
    const int32_t x = std::clamp(16 * s->mb_x + (mx >> 1), -16, s->width);
    const int32_t y = std::clamp(16 * s->mb_y + (my >> 1), -16, s->height);
    // With mx 5, my 2 and hshift 1, d is 2 * 1 + 1 = 3: whole offset 2 plus three quarters
    // horizontally, and no vertical filter.
    const int32_t d = 2 * ((mx & 1) | 2 * (my & 1)) + w->hshift;
    const uint8_t* src = ref[0] + static_cast<intptr_t>(y) * ls + x;
    for (int q = 0; q < 4; q++) {
        const intptr_t off = static_cast<intptr_t>(q >> 1) * 8 * ls + (q & 1) * 8;
        wmv2_mspel_8x8(dest_y + off, src + off, ls, d);
    }
    const int32_t cx = std::clamp(8 * s->mb_x + (mx >> 2), -8, s->width >> 1);
    const int32_t cy = std::clamp(8 * s->mb_y + (my >> 2), -8, s->height >> 1);
    const intptr_t coff = static_cast<intptr_t>(cy) * uvls + cx;
    // Chroma has half the resolution, and any remaining fraction becomes a half sample: mx 5 gives
    // whole offset 1 and hx 1, that is 1.5.
    const int hx = (mx & 3) != 0, hy = (my & 3) != 0;
    s->dsp.halfpel.put_8x8(ref[1] + coff, uvls, dest_cb, uvls, hx, hy, s->no_rounding);
    s->dsp.halfpel.put_8x8(ref[2] + coff, uvls, dest_cr, uvls, hx, hy, s->no_rounding);
}

// Adds onto the prediction already in dst. Type 1 stacks two 8x4 halves, the second four rows
// down; type 2 puts two 4x8 halves side by side.
void wmv2_add_residual_block(DecoderCore* s, int16_t* block, uint8_t* dst, int32_t stride, int32_t n) {
    if (s->block_last_index[n] < 0) return;
    Wmv2State* w = state_of(s);
    switch (w->abt_type_table[n]) {
        case 0: s->dsp.wmv_idct.idct_add(dst, stride, block); break;
        case 1:
            s->dsp.simple_idct.idct_8x4_add(dst, stride, block);
            s->dsp.simple_idct.idct_8x4_add(dst + static_cast<intptr_t>(4) * stride, stride, w->abt_block2[n]);
            zero_block(w->abt_block2[n]);
            break;
        default:
            s->dsp.simple_idct.idct_4x8_add(dst, stride, block);
            s->dsp.simple_idct.idct_4x8_add(dst + 4, stride, w->abt_block2[n]);
            zero_block(w->abt_block2[n]);
            break;
    }
}

// Blocks 0 to 3 are the luma quarters, left to right and then down; 4 and 5 are the chroma planes
// with their own stride.
void wmv2_add_macroblock(DecoderCore* s, int16_t (*blocks)[64], uint8_t* dest_y, uint8_t* dest_cb,
                         uint8_t* dest_cr) {
    const intptr_t ls = s->linesize;
    wmv2_add_residual_block(s, blocks[0], dest_y, s->linesize, 0);
    wmv2_add_residual_block(s, blocks[1], dest_y + 8, s->linesize, 1);
    wmv2_add_residual_block(s, blocks[2], dest_y + 8 * ls, s->linesize, 2);
    wmv2_add_residual_block(s, blocks[3], dest_y + 8 * ls + 8, s->linesize, 3);
    wmv2_add_residual_block(s, blocks[4], dest_cb, s->uvlinesize, 4);
    wmv2_add_residual_block(s, blocks[5], dest_cr, s->uvlinesize, 5);
}
