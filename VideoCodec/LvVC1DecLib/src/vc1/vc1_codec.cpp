// VC-1 (WMV3, WVC1) codec entries: open, close and the frame driver that
// splits an access unit into its units, parses the picture header, runs the
// picture loops and hands out the picture due for display.
#include <cstring>

#include "vc1/vc1_codec.h"

#include "common/lib_memory.h"
#include "vc1/vc1_b_macroblock.h"
#include "vc1/vc1_picture_header.h"
#include "vc1/vc1_sequence.h"
#include "vc1/vc1_loops.h"
#include "vc1/vc1_state.h"

const int32_t kVc1PrivateSize = static_cast<int32_t>(sizeof(Vc1DecoderState));

namespace {

// DC scale by quantiser, luma and chroma alike: max(8, q / 2 + 6), except
// 2 and 4 for quantisers 1 and 2.
const uint8_t kVc1DcScale[32] = {0,  2,  4,  8,  8,  8,  9,  9,  10, 10, 11, 11, 12, 12, 13, 13,
                                 14, 14, 15, 15, 16, 16, 17, 17, 18, 18, 19, 19, 20, 20, 21, 21};
template <typename T>
T* alloc_cleared(size_t count) {
    if (count == 0) count = 1;
    if (count > SIZE_MAX / sizeof(T)) return nullptr;
    return static_cast<T*>(lv_calloc(count * sizeof(T)));
}

bool holds_planes(const PictureSlot* slot) { return slot && slot->f.planes[0]; }

bool starts_with_start_code(const uint8_t* p, int32_t n) { return n >= 4 && p[0] == 0 && p[1] == 0 && p[2] == 1; }

// Unescapes one unit's payload into the state's buffer; -1 when it does not fit.
int32_t unescape(Vc1DecoderState* v, const uint8_t* payload, int32_t size) {
    if (size < 0 || size > v->unescape_size) return -1;
    return remove_emulation_prevention(payload, size, v->unescape_buf);
}

// SLICE_ADDR of the slice unit at sc, as a macroblock row inside the picture.
int32_t slice_row(const Vc1DecoderState* v, const uint8_t* sc, const uint8_t* end) {
    BitReader gb;
    bitreader_init(&gb, sc + 4, static_cast<int32_t>(end - sc - 4) * 8);
    int32_t row = static_cast<int32_t>(bitreader_read(&gb, 9));
    return row > v->s.mb_height ? v->s.mb_height : row;
}

// The next slice start code at or after p, moving past other units.
const uint8_t* next_slice(const uint8_t* p, const uint8_t* end) {
    while (p < end && p[3] != VC1_SC_SLICE) p = find_next_start_code(p, end);
    return p;
}

// Decodes rows start..end-1 of the current picture; -1 for a damaged one.
// Slices follow each other down the picture: one that starts above the end
// of the rows before it is damage (and would decode rows again), so every
// row is decoded at most once per access unit.
int32_t decode_rows(Vc1DecoderState* v) {
    DecoderCore* s = &v->s;
    if (v->end_mb_row < v->start_mb_row) return -1;
    s->start_mb_y = v->start_mb_row;
    s->end_mb_y = v->end_mb_row;
    return decode_picture_blocks(v);
}

int32_t parse_picture_header(Vc1DecoderState* v) {
    if (v->profile == VC1_PROFILE_ADVANCED) return vc1_parse_frame_header_adv(v, &v->s.gb);
    return vc1_parse_frame_header(v, &v->s.gb);
}
}  // namespace

namespace {

int32_t vc1_decode_init(CodecContext* ctx) {
    if (!ctx->config || !ctx->config_len) return -1;
    // The coded size never comes from a WMV3 stream, and a WVC1 one only
    // replaces a usable size: without one no picture could match the handle.
    if (picture_size_check(ctx->width, ctx->height) < 0) return -1;
    auto* v = static_cast<Vc1DecoderState*>(ctx->priv);
    DecoderCore* s = &v->s;
    s->ctx = ctx;
    if (ctx->codec_id == CODEC_KIND_WVC1) {
        const int64_t bytes = static_cast<int64_t>(ctx->width) * ctx->height * 3 / 2;
        if (bytes < 0 || bytes > INT32_MAX) return -1;
        v->unescape_size = static_cast<int32_t>(bytes);
        v->unescape_buf = alloc_cleared<uint8_t>(static_cast<size_t>(bytes));
        if (!v->unescape_buf) return -1;
    }
    if (core_open(ctx, DECODER_VERSION_NONE) < 0) return -1;
    s->y_dc_scale_table = kVc1DcScale;
    s->c_dc_scale_table = kVc1DcScale;
    s->slice_height = s->mb_height;
    v->decode_b_picture = decode_b_picture;
    ctx->coded_width = ctx->width;
    ctx->coded_height = ctx->height;
    if (vc1_parse_config(ctx, v) < 0) return -1;
    ctx->has_b_frames = ctx->b_frame_count != 0;
    s->low_delay = !ctx->has_b_frames;

    s->mb_width = (ctx->coded_width + 15) / 16;
    s->mb_height = (ctx->coded_height + 15) / 16;
    const size_t plane = static_cast<size_t>(s->mb_stride) * s->mb_height;
    const size_t luma_blocks = static_cast<size_t>(s->b8_stride) * (2 * s->mb_height + 1);
    const size_t chroma_blocks = static_cast<size_t>(s->mb_stride) * (s->mb_height + 1);
    v->mv_type_mb_plane = alloc_cleared<uint8_t>(plane);
    v->direct_mb_plane = alloc_cleared<uint8_t>(plane);
    v->acpred_plane = alloc_cleared<uint8_t>(plane);
    v->over_flags_plane = alloc_cleared<uint8_t>(plane);
    v->cbp_base = alloc_cleared<uint32_t>(2 * static_cast<size_t>(s->mb_stride));
    v->is_intra_base = alloc_cleared<uint8_t>(luma_blocks + 2 * chroma_blocks);
    if (!v->mv_type_mb_plane || !v->direct_mb_plane || !v->acpred_plane || !v->over_flags_plane || !v->cbp_base ||
        !v->is_intra_base)
        return -1;
    v->cbp = v->cbp_base + s->mb_stride;
    v->is_intra[0] = v->is_intra_base + s->b8_stride + 1;
    v->is_intra[1] = v->is_intra_base + luma_blocks + s->mb_stride + 1;
    v->is_intra[2] = v->is_intra[1] + chroma_blocks;
    return 0;
}

int32_t vc1_decode_end(CodecContext* ctx) {
    auto* v = static_cast<Vc1DecoderState*>(ctx->priv);
    if (!v) return 0;
    core_teardown(&v->s);
    lv_free(v->mv_type_mb_plane);
    lv_free(v->direct_mb_plane);
    lv_free(v->acpred_plane);
    lv_free(v->over_flags_plane);
    lv_free(v->cbp_base);
    lv_free(v->is_intra_base);
    lv_free(v->unescape_buf);
    v->mv_type_mb_plane = v->direct_mb_plane = v->acpred_plane = v->over_flags_plane = nullptr;
    v->cbp_base = v->cbp = nullptr;
    v->is_intra_base = v->is_intra[0] = v->is_intra[1] = v->is_intra[2] = nullptr;
    v->unescape_buf = nullptr;
    v->unescape_size = 0;
    return 0;
}

int32_t vc1_decode_frame(CodecContext* ctx, DecodedFrame* frame, int32_t* picture_produced,
                         const CodecPacket* packet) {
    *picture_produced = 0;
    auto* v = static_cast<Vc1DecoderState*>(ctx->priv);
    DecoderCore* s = &v->s;
    const uint8_t* data = packet->data;
    const int32_t n = packet->size;
    if (n <= 0 || !data || n > INT32_MAX / 8) return -1;
    const uint8_t* end = data + n;

    if (!s->current_picture_ptr || holds_planes(s->current_picture_ptr)) {
        const int32_t i = core_find_unused_slot(s, 0);
        if (i >= 0) s->current_picture_ptr = &s->picture[i];
    }
    v->start_mb_row = 0;
    v->end_mb_row = s->mb_height;
    v->slices_present = 0;
    const uint8_t* slice = end;  // first slice unit

    if (ctx->codec_id != 4) {
        bitreader_init(&s->gb, data, n * 8);
    } else if (!starts_with_start_code(data, n)) {
        // A field pair begins with FCM 11; field pictures are not decoded.
        if (v->interlace && data[0] >= 0xC0) return -1;
        const int32_t len = unescape(v, data, n);
        if (len < 0) return -1;
        bitreader_init(&s->gb, v->unescape_buf, len * 8);
    } else {
        int32_t frame_len = 0;
        int32_t cand_w = 0, cand_h = 0, has_size = 0;
        for (const uint8_t* sc = data; sc < end;) {
            const uint8_t* next = find_next_start_code(sc, end);
            const int32_t payload = static_cast<int32_t>(next - sc) - 4;
            const uint8_t suffix = sc[3];
            if (suffix == VC1_SC_SLICE && payload > 0) {
                slice = sc;
                break;
            }
            if (payload > 0) {
                if (suffix == VC1_SC_FRAME) {
                    frame_len = unescape(v, sc + 4, payload);
                    if (frame_len < 0) return -1;
                } else if (suffix == VC1_SC_SEQUENCE_HEADER) {
                    vc1_peek_sequence_size(sc + 4, payload, &cand_w, &cand_h, &has_size);
                } else if (suffix == VC1_SC_ENTRY_POINT) {
                    vc1_peek_entry_point(v, sc + 4, payload, &cand_w, &cand_h, &has_size);
                    if (has_size && (cand_w != ctx->coded_width || cand_h != ctx->coded_height)) {
                        ctx->coded_width = cand_w;
                        ctx->coded_height = cand_h;
                        return -2;
                    }
                }
            }
            sc = next;
        }
        if (slice != end) {
            v->slices_present = 1;
            v->end_mb_row = slice_row(v, slice, end);
        }
        bitreader_init(&s->gb, v->unescape_buf, frame_len * 8);
    }

    if (parse_picture_header(v) < 0) return -1;
    PictureSlot* cur = s->current_picture_ptr;
    if (cur) {
        cur->f.picture_type = s->pict_type;
        cur->f.key_frame = s->pict_type == PICTURE_I;
    }
    if (s->pict_type == PICTURE_B && !holds_planes(s->last_picture_ptr)) return -1;
    if (!vc1_picture_supported(v)) return -1;
    if (core_frame_start(s, ctx) < 0) return -1;

    // From here on the slot is a reference: a damaged picture still gets its
    // borders filled, so that later pictures predict from defined samples.
    if (decode_rows(v) < 0) {
        core_frame_end(s);
        return -1;
    }
    if (v->slices_present) {
        for (const uint8_t* sc = slice; sc < end;) {
            const uint8_t* next = find_next_start_code(sc, end);
            v->start_mb_row = v->end_mb_row;
            const int32_t len = unescape(v, sc + 4, static_cast<int32_t>(next - sc) - 4);
            if (len < 0) return -1;
            const uint8_t* following = next_slice(next, end);
            v->end_mb_row = following < end ? slice_row(v, following, end) : s->mb_height;
            bitreader_init(&s->gb, v->unescape_buf, len * 8);
            bitreader_skip(&s->gb, 9);
            if (bitreader_read_bit(&s->gb)) vc1_parse_frame_header_adv(v, &s->gb);
            s->esc3_level_length = 0;
            // A repeated header that runs past its slice is damage too; its
            // bitplanes cost work a slice of a few bytes must not buy.
            if (bitreader_bits_left(&s->gb) < 0 || decode_rows(v) < 0) {
                core_frame_end(s);
                return -1;
            }
            sc = following;
        }
    }
    core_frame_end(s);

    const PictureSlot* due = s->pict_type == PICTURE_B || s->low_delay ? s->current_picture_ptr : s->last_picture_ptr;
    if (s->pict_type != PICTURE_B && v->drained_reference) {
        // The reference rotation just let the drained picture go; it was handed out already.
        const bool drained = due == v->drained_reference;
        v->drained_reference = nullptr;
        if (drained) return n;
    }
    if (!holds_planes(due)) return n;
    *frame = due->f;
    *picture_produced = 1;
    return n;
}

}  // namespace

const CodecEntries kVc1Entries = {vc1_decode_init, vc1_decode_end, vc1_decode_frame};
