// VC-1 sequence and entry-point headers, the configuration bytes at open
// and the size candidates of headers inside access units.
#include <cstring>

#include "vc1/vc1_sequence.h"
#include "dsp/vc1_itx.h"

// Turns VC-1 sequence and entry-point headers into fields of the decoder state. The sequence
// header comes first: it stores the profile, which selects the scans and the size handling, and
// the leaky-bucket settings that the entry-point reader needs to find its later fields. At codec
// open, vc1_parse_config feeds both readers from the configuration bytes. For units inside the
// stream, the two peek functions pick out a size candidate without touching the context. Headers
// found behind start codes are unescaped into a small local buffer before their bits are read.
const uint8_t kVc1Simple8x4Scan[32] = {0,  1,  2,  8,  3,  9,  10, 16, 4,  11, 17, 24, 18, 12, 5,  19,
                                       25, 13, 20, 26, 27, 6,  21, 28, 14, 22, 29, 7,  30, 15, 23, 31};
// Entries are row * 8 + column within four rows of eight. It differs from the Simple/Main scan
// only in the first twelve places: here the second coefficient is 8 (row 1, column 0), there it is
// 1 (row 0, column 1).
const uint8_t kVc1Adv8x4Scan[32] = {0,  8,  1,  16, 2,  9,  10, 3,  24, 17, 4,  11, 18, 12, 5,  19,
                                    25, 13, 20, 26, 27, 6,  21, 28, 14, 22, 29, 7,  30, 15, 23, 31};
// The 4x8 scans also count eight positions per row although only columns 0 to 3 are used, so the
// last entry, 59, is row 7, column 3.
const uint8_t kVc1Simple4x8Scan[32] = {0, 8,  1,  16, 9,  24, 17, 2,  32, 10, 25, 40, 18, 48, 33, 26,
                                       56, 41, 34, 3, 49, 57, 11, 42, 19, 50, 27, 58, 35, 43, 51, 59};
const uint8_t kVc1Adv4x8Scan[32] = {0,  1,  8,  2,  9,  16, 17, 24, 10, 32, 25, 18, 40, 3,  33, 26,
                                    48, 11, 56, 41, 34, 49, 57, 42, 19, 50, 27, 58, 35, 43, 51, 59};

namespace {
// Header units are short; their fields never lie beyond this many bytes
// (the largest, an entry point with 31 leaky buckets, needs under 40).
constexpr int32_t kHeaderPeekBytes = 256;

int32_t read(BitReader* gb, int32_t n) { return static_cast<int32_t>(bitreader_read(gb, n)); }

// Partial macroblocks count as whole ones: 1920x1080 gives 120 x 68, since (1080 + 15) / 16 = 68.
// The profile must already be set, because the edge positions follow the size only for Advanced.
void set_core_size(Vc1DecoderState* v, int32_t width, int32_t height) {
    DecoderCore* s = &v->s;
    s->width = width;
    s->height = height;
    s->mb_width = (width + 15) / 16;
    s->mb_height = (height + 15) / 16;
    if (v->profile == VC1_PROFILE_ADVANCED) {
        s->h_edge_pos = width;
        s->v_edge_pos = height;
    }
}

// Unescapes the head of a header unit into buf (kHeaderPeekBytes long).
int32_t unescape_head(const uint8_t* payload, int32_t size, uint8_t* buf) {
    // The limit applies to the escaped bytes. Unescaping only removes bytes, so the result fits
    // the buffer. An empty payload yields 0 bytes.
    int32_t n = size < kHeaderPeekBytes ? size : kHeaderPeekBytes;
    return n > 0 ? remove_emulation_prevention(payload, n, buf) : 0;
}

// LOOPFILTER to QUANTIZER and the HRD_FULLNESS bytes, shared by both entry-point readers.
void read_entry_tools(Vc1DecoderState* v, BitReader* gb) {
    v->s.loop_filter = read(gb, 1);
    v->fastuvmc = read(gb, 1);
    v->extended_mv = read(gb, 1);
    v->dquant = read(gb, 2);
    v->vstransform = read(gb, 1);
    v->overlap = read(gb, 1);
    v->quantizer_mode = read(gb, 2);
    // The bucket count comes from the last sequence header. With a wrong count, the coded-size
    // flag and all later fields would be read from the wrong bits.
    if (v->hrd_param_flag)
        for (int32_t i = 0; i < v->hrd_num_leaky_buckets; i++) bitreader_skip(gb, 8);
}
}  // namespace

// Fields are stored as they are read, so a return of -1 leaves the state partly updated. Simple
// and Main headers carry no size here and leave the core's size alone; Advanced takes it from the
// context. Profile value 2 follows the Simple/Main branch without the two checks made for Simple.
int32_t vc1_parse_sequence_header(CodecContext* ctx, Vc1DecoderState* v, BitReader* gb) {
    v->profile = read(gb, 2);
    if (v->profile != VC1_PROFILE_ADVANCED) {
        v->zz_8x4 = kVc1Simple8x4Scan;
        v->zz_4x8 = kVc1Simple4x8Scan;
        const int32_t res_y411 = read(gb, 1);
        const int32_t res_sprite = read(gb, 1);
        if (res_y411 || res_sprite) return -1;
        v->frmrtq_postproc = read(gb, 3);
        v->bitrtq_postproc = read(gb, 5);
        v->s.loop_filter = read(gb, 1);
        v->res_x8 = read(gb, 1);
        v->multires = read(gb, 1);
        v->res_fasttx = read(gb, 1);
        if (!v->res_fasttx) vc1_itx_use_idct(&v->s.ops, &v->s.dsp.simple_idct);
        v->fastuvmc = read(gb, 1);
        // Simple profile requires fast chroma motion and, below, forbids extended vectors; a
        // stream that breaks either rule is rejected.
        if (v->profile == VC1_PROFILE_SIMPLE && !v->fastuvmc) return -1;
        v->extended_mv = read(gb, 1);
        if (v->profile == VC1_PROFILE_SIMPLE && v->extended_mv) return -1;
        v->dquant = read(gb, 2);
        v->vstransform = read(gb, 1);
        if (read(gb, 1)) return -1;  // RES_TRANSTAB
        v->overlap = read(gb, 1);
        v->syncmarker = read(gb, 1);
        v->rangered = read(gb, 1);
        v->max_b_frames = read(gb, 3);
        v->quantizer_mode = read(gb, 2);
        v->finterpflag = read(gb, 1);
        v->res_rtm_flag = read(gb, 1);
    } else {
        v->zz_8x4 = kVc1Adv8x4Scan;
        v->zz_4x8 = kVc1Adv4x8Scan;
        // The Advanced header has no bit for this flag, so it is fixed at 1.
        v->res_rtm_flag = 1;
        v->level = read(gb, 3);
        v->colordiff_format = read(gb, 2);
        // Only 4:2:0 chroma, code 1, is accepted.
        if (v->colordiff_format != 1) return -1;
        v->frmrtq_postproc = read(gb, 3);
        v->bitrtq_postproc = read(gb, 5);
        v->postprocflag = read(gb, 1);
        bitreader_skip(gb, 24);  // MAX_CODED_WIDTH, MAX_CODED_HEIGHT: the size came from them already
        v->pulldown = read(gb, 1);
        v->interlace = read(gb, 1);
        v->tfcntrflag = read(gb, 1);
        v->finterpflag = read(gb, 1);
        bitreader_skip(gb, 1);
        set_core_size(v, ctx->coded_width, ctx->coded_height);
        v->psf = read(gb, 1);
        if (v->psf) return -1;
        // The Advanced header has no B-frame count either, so the largest value of the 3-bit
        // Simple/Main field stands in.
        v->max_b_frames = 7;
        if (read(gb, 1)) bitreader_skip(gb, 28);  // DISPLAY_EXT: display size
        if (read(gb, 1)) {                        // ASPECT_RATIO_FLAG
            // Code 15 means an explicit ratio follows in two bytes; the other codes carry nothing
            // more.
            if (read(gb, 4) == 15) bitreader_skip(gb, 16);
        }
        if (read(gb, 1)) bitreader_skip(gb, read(gb, 1) ? 16 : 12);  // FRAMERATE_FLAG
        if (read(gb, 1)) {                                           // COLOR_FORMAT_FLAG
            v->color_prim = read(gb, 8);
            v->transfer_char = read(gb, 8);
            v->matrix_coef = read(gb, 8);
        }
        v->hrd_param_flag = read(gb, 1);
        if (v->hrd_param_flag) {
            // The count is kept because each entry point has one fullness byte per bucket. The
            // rate and size of each bucket, 32 bits together, are skipped.
            v->hrd_num_leaky_buckets = read(gb, 5);
            bitreader_skip(gb, 8);
            for (int32_t i = 0; i < v->hrd_num_leaky_buckets; i++) bitreader_skip(gb, 32);
        }
    }
    ctx->b_frame_count = v->max_b_frames;
    return 0;
}

// On -2 the context already holds the new size, but the core keeps its old one and the fields
// after the size are unread. The caller has to set up for the new size and parse again; the sizes
// then match and parsing goes through.
int32_t vc1_parse_entry_point(CodecContext* ctx, Vc1DecoderState* v, BitReader* gb) {
    v->broken_link = static_cast<uint8_t>(read(gb, 1));
    v->closed_entry = static_cast<uint8_t>(read(gb, 1));
    v->panscan_flag = read(gb, 1);
    v->refdist_flag = read(gb, 1);
    read_entry_tools(v, gb);
    if (read(gb, 1)) {  // CODED_SIZE_FLAG
        // Sizes are coded as half the size minus one: 959 gives (959 + 1) * 2 = 1920.
        const int32_t w = (read(gb, 12) + 1) * 2;
        const int32_t h = (read(gb, 12) + 1) * 2;
        if (w != ctx->coded_width || h != ctx->coded_height) {
            ctx->coded_width = w;
            ctx->coded_height = h;
            return -2;
        }
        set_core_size(v, ctx->coded_width, ctx->coded_height);
    }
    // The bit is present only with extended vectors; otherwise the earlier value stays.
    if (v->extended_mv) v->extended_dmv = read(gb, 1);
    v->range_mapy_flag = static_cast<uint8_t>(read(gb, 1));
    if (v->range_mapy_flag) v->range_mapy = static_cast<uint8_t>(read(gb, 3));
    v->range_mapuv_flag = static_cast<uint8_t>(read(gb, 1));
    if (v->range_mapuv_flag) v->range_mapuv = static_cast<uint8_t>(read(gb, 3));
    return 0;
}

// Codec id 4 stores its headers as units behind start codes, while the other ids hold a bare
// sequence header. In the first case both a sequence header and an entry point must be found.
int32_t vc1_parse_config(CodecContext* ctx, Vc1DecoderState* v) {
    BitReader gb;
    if (ctx->codec_id != 4) {
        // The length in bits must fit in 32 bits.
        if (ctx->config_len > INT32_MAX / 8) return -1;
        bitreader_init(&gb, ctx->config, ctx->config_len * 8);
        return vc1_parse_sequence_header(ctx, v, &gb) < 0 ? -1 : 0;
    }
    if (ctx->config_len < 16) return -1;
    const uint8_t* end = ctx->config + ctx->config_len;
    const uint8_t* sc = find_start_code(ctx->config, end);
    if (sc == end) return -1;
    bool have_sequence = false, have_entry = false;
    uint8_t buf[kHeaderPeekBytes];
    while (sc < end) {
        const uint8_t* next = find_next_start_code(sc, end);
        // The four bytes taken off are the start code, whose last byte is the unit type. Empty
        // units and other types are passed over.
        const int32_t payload = static_cast<int32_t>(next - sc) - 4;
        const uint8_t suffix = sc[3];
        if (payload > 0 && (suffix == VC1_SC_SEQUENCE_HEADER || suffix == VC1_SC_ENTRY_POINT)) {
            const int32_t n = unescape_head(sc + 4, payload, buf);
            bitreader_init(&gb, buf, n * 8);
            if (suffix == VC1_SC_SEQUENCE_HEADER) {
                if (vc1_parse_sequence_header(ctx, v, &gb) < 0) return -1;
                have_sequence = true;
            } else {
                // A result of -2 fails the open as well, so a coded size in the entry point has to
                // agree with the context's.
                if (vc1_parse_entry_point(ctx, v, &gb) < 0) return -1;
                have_entry = true;
            }
        }
        sc = next;
    }
    return have_sequence && have_entry ? 0 : -1;
}

void vc1_peek_sequence_size(const uint8_t* payload, int32_t size, int32_t* width, int32_t* height,
                            int32_t* has_size) {
    uint8_t buf[kHeaderPeekBytes];
    BitReader gb;
    bitreader_init(&gb, buf, unescape_head(payload, size, buf) * 8);
    // These 16 bits are the fields from the profile to the postprocessing flag: 2 + 3 + 2 + 3 + 5
    // + 1. The layout is that of the Advanced profile, and the profile bits are not checked.
    bitreader_skip(&gb, 16);
    *width = (read(&gb, 12) + 1) * 2;
    *height = (read(&gb, 12) + 1) * 2;
    *has_size = 1;
}

// Stores the tool fields in the state but stops after the size, so the extended-vector and
// range-mapping fields keep their values. The sequence header must have been parsed before, for
// its bucket count.
void vc1_peek_entry_point(Vc1DecoderState* v, const uint8_t* payload, int32_t size, int32_t* width,
                          int32_t* height, int32_t* has_size) {
    uint8_t buf[kHeaderPeekBytes];
    BitReader gb;
    bitreader_init(&gb, buf, unescape_head(payload, size, buf) * 8);
    // Passes over the broken-link, closed-entry, pan-scan and reference-distance flags without
    // storing them.
    bitreader_skip(&gb, 4);
    read_entry_tools(v, &gb);
    if (read(&gb, 1)) {
        *width = (read(&gb, 12) + 1) * 2;
        *height = (read(&gb, 12) + 1) * 2;
        *has_size = 1;
    }
}
