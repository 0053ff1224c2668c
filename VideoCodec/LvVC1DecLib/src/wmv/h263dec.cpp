// H.263-family frame driver shared by WMV1 and WMV2.
#include "wmv/h263dec.h"

#include "wmv/macroblock_reconstruct.h"

#include <algorithm>
#include <cstdlib>

#include "common/codec_context.h"
#include "wmv/wmv_tables.h"

namespace {
// For 5, -3 and 2: max(-3, min(5, 2)) = 2.
int32_t median3(int32_t a, int32_t b, int32_t c) { return std::max(std::min(a, b), std::min(std::max(a, b), c)); }

// The clamp keeps the index within the 32 quantiser values.
int32_t chroma_q(const DecoderCore* s, int32_t q) { return s->chroma_qscale_table[std::clamp(q, 0, 31)]; }

const char* picture_name(const DecoderCore* s) {
    if (s->decoder_version == DECODER_VERSION_WMV2) return s->pict_type == PICTURE_I ? "WMV2 I picture" : "WMV2 P picture";
    return s->pict_type == PICTURE_I ? "WMV1 I picture" : "WMV1 P picture";
}

}  // namespace

int32_t h263dec_close(CodecContext* ctx) {
    if (ctx && ctx->priv) core_teardown(static_cast<DecoderCore*>(ctx->priv));
    return 0;
}

// Reads the header, starts the frame, then lets the secondary-header hook or the slice loop decode
// the macroblocks. The picture is handed out only when every row was reached. Once
// core_frame_start has succeeded, each way out passes through core_frame_end.
int32_t h263dec_decode_picture(CodecContext* ctx, DecodedFrame* pict, int32_t* got_picture,
                               const CodecPacket* packet) {
    auto* s = static_cast<DecoderCore*>(ctx->priv);
    *got_picture = 0;
    const int32_t buf_size = packet->size;
    if (buf_size == 0) return 0;
    // The bit count must fit the reader's 32-bit size.
    if (buf_size < 0 || buf_size > INT32_MAX / 8 || !packet->data || !s) return -1;

    // A header may change the picture size. The first pass then tears the core down, updates the
    // context and goes round again to set the core up and reread the header from the first bit.
    // The second pass leaves the loop whatever the size, so there is no third.
    for (int attempt = 0;; attempt++) {
        bitreader_init(&s->gb, packet->data, buf_size * 8);
        if (!s->context_initialized && core_init(s) < 0) return -1;
        // WMV1/WMV2 headers carry no size: a stream opened without a usable
        // one has no macroblocks to decode.
        if (s->mb_width <= 0 || s->mb_height <= 0) return -1;
        // A current slot without sample planes was never filled, for example after a failed
        // header, and is used again; otherwise another slot is looked up.
        if (!s->current_picture_ptr || s->current_picture_ptr->f.planes[0]) {
            const int32_t i = core_find_unused_slot(s, 0);
            s->current_picture_ptr = i < 0 ? nullptr : &s->picture[i];
        }
        if (s->read_picture_header(s) < 0) return -1;
        ctx->has_b_frames = 0;
        if ((s->width == ctx->coded_width && s->height == ctx->coded_height) || attempt > 0) break;
        core_teardown(s);
        codec_set_dimensions(ctx, s->width, s->height);
    }

    if (s->current_picture_ptr) {
        s->current_picture_ptr->f.picture_type = s->pict_type;
        s->current_picture_ptr->f.key_frame = s->pict_type == PICTURE_I;
    }
    if (core_frame_start(s, ctx) < 0) return -1;

    // From here on the slot is the newest reference: whatever happens, its
    // borders are filled so that later pictures predict from defined samples.
    bool whole = false;
    // The hook returns 1 when it has decoded the whole picture itself, a negative value on
    // failure, and anything else when the slices are still to be decoded.
    if (s->read_secondary_header) {
        const int32_t ret = s->read_secondary_header(s);
        if (ret < 0) {
            core_frame_end(s);
            return -1;
        }
        whole = ret == 1;
    }
    if (!whole) {
        s->mb_x = s->mb_y = 0;
        // The result is ignored because finishing the last row also returns -1; progress is judged
        // by mb_y instead.
        h263dec_decode_slice(s);
        while (s->mb_y < s->mb_height) {
            // Another slice starts only at the beginning of a row that is a multiple of the slice
            // height, with the reader still inside the packet. With 30 rows and slice height 15,
            // that is row 15. An error in the middle of a row leaves mb_x nonzero and ends the
            // picture.
            const bool next = s->slice_height && s->mb_x == 0 && s->mb_y % s->slice_height == 0 &&
                              bitreader_bits_read(&s->gb) <= buf_size * 8;
            if (!next) break;
            const int32_t start_x = s->mb_x, start_y = s->mb_y, start_bits = bitreader_bits_read(&s->gb);
            // A slice that fails on its first macroblock without reading a
            // bit would be retried at the same place for ever: it ends the
            // picture instead.
            if (h263dec_decode_slice(s) < 0 && s->mb_x == start_x && s->mb_y == start_y &&
                bitreader_bits_read(&s->gb) == start_bits)
                break;
        }
        whole = s->mb_y >= s->mb_height;
    }

    core_frame_end(s);
    // Macroblocks that could not be read keep stale samples: such a picture
    // is not handed out as decoded.
    if (!whole) {
        wmv_log_unreadable(picture_name(s), s->mb_x, s->mb_y);
        return -1;
    }
    *pict = s->current_picture_ptr->f;
    *got_picture = 1;

    // Rounds the bits up to whole bytes: 81 bits count as 11 bytes. The sum is 64-bit so that
    // adding 7 cannot overflow.
    int64_t pos = (static_cast<int64_t>(bitreader_bits_read(&s->gb)) + 7) / 8;
    if (pos == 0) pos = 1;
    // A tail of fewer than 10 bytes counts as consumed: in a packet of 100 bytes, position 91
    // becomes 100, while 90 stays.
    if (pos + 10 > buf_size) pos = buf_size;
    return static_cast<int32_t>(pos);
}

// Decodes from mb_x, mb_y onwards. On an error these stay at the macroblock that failed, which the
// caller uses to detect a lack of progress and to log the place.
int32_t h263dec_decode_slice(DecoderCore* s) {
    s->first_slice_line = 1;
    s->resync_mb_x = s->mb_x;
    s->resync_mb_y = s->mb_y;
    core_set_qscale(s, s->qscale);
    if (s->mb_y >= s->mb_height) return -1;

    for (; s->mb_y < s->mb_height; s->mb_y++) {
        // Slice height 0 means the whole picture is one slice.
        if (s->slice_height && s->mb_y == s->resync_mb_y + s->slice_height) return 0;
        core_init_block_index(s);
        for (; s->mb_x < s->mb_width; s->mb_x++) {
            core_update_block_index(s);
            // The first line ends one row below the slice start, at the same column, because from
            // there the macroblock above belongs to this slice.
            if (s->resync_mb_x == s->mb_x && s->resync_mb_y + 1 == s->mb_y) s->first_slice_line = 0;
            // Defaults for decode_mb, which may replace them; the motion store looks at mv_type
            // afterwards.
            s->mv_dir = MV_DIR_FORWARD;
            s->mv_type = MV_TYPE_16X16;
            const int32_t ret = s->decode_mb(s, s->blocks);
            // Done before the error check, so a failed macroblock also leaves its motion and skip
            // flag in the tables.
            if (s->pict_type != PICTURE_B) store_macroblock_motion(s);
            // Past the end of the packet the reader only supplies padding: a
            // macroblock that needed it was not in the data.
            if (ret < 0 || bitreader_bits_left(&s->gb) < 0) return -1;
            h263_reconstruct_macroblock(s, s->blocks);
            if (s->loop_filter) deblock_macroblock(s);
        }
        s->mb_x = 0;
    }
    return -1;
}

// Records the skip flag for deblocking and spreads the macroblock's single vector over its four
// 8x8 entries, where later predictions find it. With four vectors the entries are left alone,
// since one vector would overwrite them.
void store_macroblock_motion(DecoderCore* s) {
    DecodedFrame& f = s->current_picture_ptr->f;
    const int32_t mb_xy = s->mb_y * s->mb_stride + s->mb_x;
    f.skip_table[mb_xy] = static_cast<uint8_t>(s->mb_skipped);
    if (s->mv_type == MV_TYPE_8X8) return;
    // Intra macroblocks store a zero vector, so neighbours predict from zero instead of an old
    // value.
    const int16_t mx = s->mb_intra ? 0 : s->mv[0][0][0];
    const int16_t my = s->mb_intra ? 0 : s->mv[0][0][1];
    const int32_t xy = s->block_index[0], wrap = s->b8_stride;
    const int32_t at[4] = {xy, xy + 1, xy + wrap, xy + 1 + wrap};
    for (int32_t i : at) {
        f.motion_val[0][i][0] = mx;
        f.motion_val[0][i][1] = my;
    }
}

// Takes the median of the left, upper and upper-right neighbours, with special cases on the first
// line of a slice, where some of these lie outside it. The returned entry is where the caller can
// store the final vector.
int16_t* predict_h263_motion_vector(DecoderCore* s, int32_t block, int32_t dir, int32_t* px, int32_t* py) {
    // Column of the third neighbour in the row above, in blocks: the next macroblock for blocks 0
    // and 1, block 1 for block 2, and block 0 for block 3.
    static const int32_t off[4] = {2, 1, 1, -1};
    const int32_t wrap = s->b8_stride;
    int16_t (*table)[2] = s->current_picture_ptr->f.motion_val[dir];
    int16_t* m = table[s->block_index[block]];
    const int16_t* a = m - 2;
    // B and C are only looked at where the slice rules allow it, so that
    // the first row never reads above the table.
    auto above = [&]() { return m - 2 * wrap; };
    auto above_right = [&]() { return m + 2 * (off[block] - wrap); };

    // Block 3 needs no special case, as its three neighbours are blocks 2, 1 and 0 of the same
    // macroblock.
    if (s->first_slice_line && block < 3) {
        if (block == 0) {
            if (s->mb_x == s->resync_mb_x) {
                *px = *py = 0;
            } else if (s->mb_x + 1 == s->resync_mb_x) {
                // One column before the slice start, the upper-right macroblock is the slice's
                // first one and may be used. The one above is not in the slice and counts as zero.
                const int16_t* c = above_right();
                if (s->mb_x == 0) {
                    *px = c[0];
                    *py = c[1];
                } else {
                    *px = median3(a[0], 0, c[0]);
                    *py = median3(a[1], 0, c[1]);
                }
            } else {
                *px = a[0];
                *py = a[1];
            }
        } else if (block == 1) {
            if (s->mb_x + 1 == s->resync_mb_x) {
                const int16_t* c = above_right();
                *px = median3(a[0], 0, c[0]);
                *py = median3(a[1], 0, c[1]);
            } else {
                *px = a[0];
                *py = a[1];
            }
        } else {
            if (s->mb_x == s->resync_mb_x) {
                // Clears the left entry in the table itself; a points to it, so the median below
                // sees zero.
                m[-2] = 0;
                m[-1] = 0;
            }
            const int16_t *b = above(), *c = above_right();
            *px = median3(a[0], b[0], c[0]);
            *py = median3(a[1], b[1], c[1]);
        }
    } else {
        const int16_t *b = above(), *c = above_right();
        *px = median3(a[0], b[0], c[0]);
        *py = median3(a[1], b[1], c[1]);
    }
    return m;
}

// Vertical edges are filtered after the horizontal edges that touch the same samples. The lower
// half of a macroblock therefore waits until the row below has filtered the shared edge, and the
// last row finishes its own lower half at once. A skipped macroblock has quantiser 0, and an edge
// is left alone only when both sides have 0.
void deblock_macroblock(DecoderCore* s) {
    const DecodedFrame& f = s->current_picture_ptr->f;
    const int32_t ls = s->linesize, uvls = s->uvlinesize;
    uint8_t *y = s->dest[0], *cb = s->dest[1], *cr = s->dest[2];
    const int32_t mb_xy = s->mb_y * s->mb_stride + s->mb_x;
    const bool last_row = s->mb_y == s->mb_height - 1;
    auto q_of = [&](int32_t xy) { return f.skip_table[xy] ? 0 : static_cast<int32_t>(f.qscale_table[xy]); };
    const int32_t qc = f.skip_table[mb_xy] ? 0 : s->qscale;

    if (qc) {
        s->dsp.h263.deblock_horz(y + 8 * ls, ls, qc);
        s->dsp.h263.deblock_horz(y + 8 * ls + 8, ls, qc);
    }
    if (s->mb_y) {
        const int32_t top = mb_xy - s->mb_stride;
        const int32_t qtt = q_of(top);
        // The current macroblock's quantiser wins; with 0 here and 6 above, the shared edge is
        // filtered with 6.
        const int32_t qtc = qc ? qc : qtt;
        if (qtc) {
            s->dsp.h263.deblock_horz(y, ls, qtc);
            s->dsp.h263.deblock_horz(y + 8, ls, qtc);
            const int32_t chroma = chroma_q(s, qtc);
            s->dsp.h263.deblock_horz(cb, uvls, chroma);
            s->dsp.h263.deblock_horz(cr, uvls, chroma);
        }
        // The inner vertical edge in the lower half of the macroblock above, held back until now.
        if (qtt) s->dsp.h263.deblock_vert(y - 8 * ls + 8, ls, qtt);
        if (s->mb_x) {
            // The same choice for the left edge of the macroblock above: its own quantiser, or its
            // left neighbour's if it was skipped.
            const int32_t qdt = (qtt || f.skip_table[top - 1]) ? qtt : f.qscale_table[top - 1];
            if (qdt) {
                const int32_t chroma = chroma_q(s, qdt);
                s->dsp.h263.deblock_vert(y - 8 * ls, ls, qdt);
                s->dsp.h263.deblock_vert(cb - 8 * uvls, uvls, chroma);
                s->dsp.h263.deblock_vert(cr - 8 * uvls, uvls, chroma);
            }
        }
    }
    if (qc) {
        s->dsp.h263.deblock_vert(y + 8, ls, qc);
        if (last_row) s->dsp.h263.deblock_vert(y + 8 + 8 * ls, ls, qc);
    }
    if (s->mb_x) {
        const int32_t left = mb_xy - 1;
        const int32_t qlc = (qc || f.skip_table[left]) ? qc : f.qscale_table[left];
        if (qlc) {
            s->dsp.h263.deblock_vert(y, ls, qlc);
            // No later row will come back for the lower luma half and the chroma edges, so they
            // are filtered here.
            if (last_row) {
                const int32_t chroma = chroma_q(s, qlc);
                s->dsp.h263.deblock_vert(y + 8 * ls, ls, qlc);
                s->dsp.h263.deblock_vert(cb, uvls, chroma);
                s->dsp.h263.deblock_vert(cr, uvls, chroma);
            }
        }
    }
}
