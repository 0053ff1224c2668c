// The decoder core: its constant tables, defaults, quantiser state, and the
// initialisation and teardown. Everything a decoder needs while decoding is
// allocated here, once per codec open.
#include <cstdint>
#include <cstring>

#include "common/decoder_core.h"
#include "common/frame_pool.h"
#include "common/lib_memory.h"

// Builds and dismantles the state a codec decodes with. core_open copies the coded size from the
// context into the record at ctx->priv, installs the default tables and runs core_init, which
// derives the macroblock geometry, allocates the side tables and picture slots, and fills the
// buffer pool last. The record must start zeroed, as codec_open leaves it, because a failure
// midway goes to core_teardown, which frees whatever pointers are set. core_set_qscale reads
// through the installed tables, so it has to follow core_set_defaults.
const uint8_t kDefaultDcScale[32] = {8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8,
                                     8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8};

const uint8_t kIdentityQscale[32] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                                     16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31};

// Alternate scans of MPEG-4 Visual (ISO/IEC 14496-2).
const uint8_t kAlternateHorizontalScan[64] = {
    0,  1,  2,  3,  8,  9,  16, 17, 10, 11, 4,  5,  6,  7,  15, 14, 13, 12, 19, 18, 24, 25,
    32, 33, 26, 27, 20, 21, 22, 23, 28, 29, 30, 31, 34, 35, 40, 41, 48, 49, 42, 43, 36, 37,
    38, 39, 44, 45, 46, 47, 50, 51, 56, 57, 58, 59, 52, 53, 54, 55, 60, 61, 62, 63,
};

const uint8_t kAlternateVerticalScan[64] = {
    0,  8,  16, 24, 1,  9,  2,  10, 17, 25, 32, 40, 48, 56, 57, 49, 41, 33, 26, 18, 3,  11,
    4,  12, 19, 27, 34, 42, 50, 58, 35, 43, 51, 59, 20, 28, 5,  13, 6,  14, 21, 29, 36, 44,
    52, 60, 37, 45, 53, 61, 22, 30, 7,  15, 23, 31, 38, 46, 54, 62, 39, 47, 55, 63,
};

namespace {
// Cleared block of at least one byte, so that a 0 x 0 core still owns
// valid tables; null only when memory runs out.
void* alloc_cleared(size_t bytes) { return lv_calloc(bytes ? bytes : 1); }

// A count of 0 still yields a valid block. A byte count that would wrap is refused with out left
// null, which lv_free accepts.
template <typename T>
bool alloc_array(T*& out, size_t count) {
    out = nullptr;
    if (count > SIZE_MAX / sizeof(T)) return false;
    out = static_cast<T*>(alloc_cleared(count * sizeof(T)));
    return out != nullptr;
}

// Stops at the first failure and leaves the earlier tables in the slot. core_teardown frees them;
// the rest are still null from the cleared picture array.
bool alloc_slot_tables(DecoderCore* core, PictureSlot* slot) {
    const size_t positions = static_cast<size_t>(core->mb_positions);
    const size_t stride = static_cast<size_t>(core->mb_stride);
    // One vector per 8x8 block, two block rows per macroblock row, plus four leading pairs:
    // 176x144 has 11x9 macroblocks and b8_stride 23, so 23 * 9 * 2 + 4 = 418.
    const size_t mv_pairs = static_cast<size_t>(core->b8_stride) * core->mb_height * 2 + 4;
    if (!alloc_array(slot->qscale_table_base, positions)) return false;
    if (!alloc_array(slot->skip_table_base, positions + 2)) return false;
    // Leaves room in front of mb_type for two rows and one entry, so lookups above and to the left
    // of the first macroblock stay inside the block. With stride 12 and 120 positions that is 157
    // entries, and mb_type starts at entry 25.
    if (!alloc_array(slot->mb_type_base, positions + 2 * stride + 1 + stride)) return false;
    for (int list = 0; list < 2; list++) {
        if (!alloc_array(slot->motion_val_base[list], mv_pairs)) return false;
        if (!alloc_array(slot->ref_index_base[list], 4 * positions)) return false;
        slot->f.motion_val[list] = slot->motion_val_base[list] + 4;
        slot->f.ref_index[list] = slot->ref_index_base[list];
    }
    slot->f.qscale_table = slot->qscale_table_base;
    slot->f.skip_table = slot->skip_table_base;
    slot->f.mb_type = slot->mb_type_base + 2 * stride + 1;
    slot->f.mb_stride = core->mb_stride;
    slot->f.motion_subsample_log2 = 3;
    return true;
}

// Takes the bases, since motion_val and mb_type in the head point inside their blocks. The slot's
// pointers stay set because core_teardown frees the whole array next.
void free_slot_tables(PictureSlot* slot) {
    lv_free(slot->qscale_table_base);
    lv_free(slot->skip_table_base);
    lv_free(slot->mb_type_base);
    for (int list = 0; list < 2; list++) {
        lv_free(slot->motion_val_base[list]);
        lv_free(slot->ref_index_base[list]);
    }
}

void build_scan(DecoderCore* core, ScanOrder* scan, const uint8_t* source) {
    scan_order_setup(core->ops.coeff_permutation, scan, source);
}
}  // namespace

int32_t core_init(DecoderCore* core) {
    core->mb_height = (core->height + 15) / 16;
    // 0 x 0 is let through for a codec that learns its size from the stream; the tables then get
    // their minimum sizes.
    if ((core->width || core->height) && picture_size_check(core->width, core->height)) return -1;
    if (core->width < 0 || core->height < 0) return -1;

    dsp_context_init(&core->dsp);
    pixel_ops_setup(&core->ops, core->ctx);
    // The scans are built through ops.coeff_permutation, so pixel_ops_setup has to come first.
    build_scan(core, &core->inter_scantable, kAlternateVerticalScan);
    build_scan(core, &core->intra_scantable, kAlternateVerticalScan);
    build_scan(core, &core->intra_h_scantable, kAlternateHorizontalScan);
    build_scan(core, &core->intra_v_scantable, kAlternateVerticalScan);

    core->mb_width = (core->width + 15) / 16;
    // The extra column makes index - 1 at the left edge land on a spare entry, not on the last
    // macroblock of the row above.
    core->mb_stride = core->mb_width + 1;
    core->b8_stride = 2 * core->mb_width + 1;
    core->mb_num = core->mb_width * core->mb_height;
    core->h_edge_pos = core->mb_width * 16;
    core->v_edge_pos = core->mb_height * 16;
    core->chroma_x_shift = 1;
    core->chroma_y_shift = 1;
    // A spare row below the last one keeps neighbour lookups in bounds.
    core->mb_positions = core->mb_stride * (core->mb_height + 1);

    const int32_t s = core->mb_stride, s2 = core->b8_stride;
    // The extra row and column give each plane a border above and to the left. For 11x9
    // macroblocks that is 23 * 19 = 437 luma entries and 12 * 10 = 120 per chroma plane, 677 in
    // all.
    const size_t luma_blocks = static_cast<size_t>(s2) * (2 * core->mb_height + 1);
    const size_t chroma_blocks = static_cast<size_t>(s) * (core->mb_height + 1);
    const size_t pred_entries = luma_blocks + 2 * chroma_blocks;

    bool ok = alloc_array(core->mb_index2xy, static_cast<size_t>(core->mb_num) + 1);
    if (ok) {
        for (int32_t y = 0; y < core->mb_height; y++)
            for (int32_t x = 0; x < core->mb_width; x++) core->mb_index2xy[x + y * core->mb_width] = y * s + x;
        // The extra entry maps mb_num to the position just past the last macroblock: 8 * 12 + 11 =
        // 107 for 11x9.
        core->mb_index2xy[core->mb_num] = (core->mb_height - 1) * s + core->mb_width;
    }

    // Read once, so that the allocation and the loops over the slots agree even if the global
    // changes.
    core->picture_count = g_lv_picture_buffer_count;
    ok = ok && alloc_array(core->picture, core->picture_count);
    for (uint32_t i = 0; ok && i < core->picture_count; i++) {
        core->picture[i].f.key_frame = 1;
        ok = alloc_slot_tables(core, &core->picture[i]);
    }

    const size_t positions = static_cast<size_t>(core->mb_positions);
    ok = ok && alloc_array(core->coded_block_base, luma_blocks);
    ok = ok && alloc_array(core->cbp_table, positions);
    ok = ok && alloc_array(core->pred_dir_table, positions);
    ok = ok && alloc_array(core->mbintra_table, positions);
    ok = ok && alloc_array(core->mbskip_table, positions + 2);
    if (ok) {
        std::memset(core->mbintra_table, 1, positions);
        core->coded_block = core->coded_block_base + s2 + 1;
    }

    // Two scratch areas in one block: width 176 gives 84 * 240 = 20160 bytes, with the second half
    // starting at 10080.
    const size_t edge_bytes = 84 * (static_cast<size_t>(core->width) + 64);
    ok = ok && alloc_array(core->edge_emu_buffer, edge_bytes);
    ok = ok && alloc_array(core->blocks, 6);
    ok = ok && alloc_array(core->ac_val_base, pred_entries);
    ok = ok && alloc_array(core->dc_val_base, pred_entries);
    // Once ok is false the later allocations are skipped, so this one test covers them all.
    if (!ok) {
        core_teardown(core);
        return -1;
    }
    core->edge_emu_second = core->edge_emu_buffer + edge_bytes / 2;
    // Borders included, the DC predictors start at 1024, while the AC predictors keep the zeros of
    // allocation.
    for (size_t i = 0; i < pred_entries; i++) core->dc_val_base[i] = 1024;
    // Luma and both chroma planes share one block, each pointer set one row and one column in. For
    // 11x9 macroblocks they start at entries 24, 450 and 570.
    core->dc_val[0] = core->dc_val_base + s2 + 1;
    core->dc_val[1] = core->dc_val_base + luma_blocks + s + 1;
    core->dc_val[2] = core->dc_val[1] + chroma_blocks;
    core->ac_val[0] = core->ac_val_base + s2 + 1;
    core->ac_val[1] = core->ac_val_base + luma_blocks + s + 1;
    core->ac_val[2] = core->ac_val[1] + chroma_blocks;

    core->start_mb_y = 0;
    core->end_mb_y = core->mb_height;
    core->context_initialized = 1;

    if (frame_pool_fill(core->ctx) < 0) {
        core_teardown(core);
        return -1;
    }
    return 0;
}

// Works on a partly built core and may be repeated, since each freed pointer is cleared.
void core_teardown(DecoderCore* core) {
    lv_free(core->edge_emu_buffer);
    lv_free(core->blocks);
    lv_free(core->ac_val_base);
    lv_free(core->dc_val_base);
    lv_free(core->coded_block_base);
    lv_free(core->mbintra_table);
    lv_free(core->cbp_table);
    lv_free(core->pred_dir_table);
    lv_free(core->mbskip_table);
    lv_free(core->mb_index2xy);
    core->edge_emu_buffer = core->edge_emu_second = nullptr;
    core->blocks = nullptr;
    core->ac_val_base = nullptr;
    core->dc_val_base = nullptr;
    core->coded_block_base = core->coded_block = nullptr;
    core->mbintra_table = core->cbp_table = core->pred_dir_table = core->mbskip_table = nullptr;
    core->mb_index2xy = nullptr;
    for (int i = 0; i < 3; i++) {
        core->dc_val[i] = nullptr;
        core->ac_val[i] = nullptr;
    }
    if (core->picture) {
        for (uint32_t i = 0; i < core->picture_count; i++) {
            PictureSlot* slot = &core->picture[i];
            // The buffer goes back while the slot's head is still readable; a non-null planes[0]
            // marks a slot that holds one.
            if (slot->f.planes[0] && core->ctx) frame_pool_release(core->ctx, &slot->f);
            // The context must not keep pointing at a freed slot.
            if (core->ctx && core->ctx->current_picture == slot) core->ctx->current_picture = nullptr;
            free_slot_tables(slot);
        }
        lv_free(core->picture);
    }
    core->picture = nullptr;
    core->picture_count = 0;
    core->current_picture_ptr = core->last_picture_ptr = core->next_picture_ptr = nullptr;
    // Back to "not yet known", so that the first picture after another core_init may bring
    // different line sizes.
    core->linesize = core->uvlinesize = 0;
    core->context_initialized = 0;
    // Comes after the slots, because frame_pool_release does nothing once the pool is gone.
    if (core->ctx) frame_pool_free_all(core->ctx);
}

void core_set_defaults(DecoderCore* core) {
    core->y_dc_scale_table = kDefaultDcScale;
    core->c_dc_scale_table = kDefaultDcScale;
    core->chroma_qscale_table = kIdentityQscale;
}

// Clamps to 1..31, so 0 becomes 1 and 40 becomes 31, which keeps the lookups inside the 32-entry
// tables.
void core_set_qscale(DecoderCore* core, int32_t qscale) {
    if (qscale < 1) qscale = 1;
    if (qscale > 31) qscale = 31;
    core->qscale = qscale;
    core->chroma_qscale = core->chroma_qscale_table[qscale];
    core->y_dc_scale = core->y_dc_scale_table[qscale];
    // Indexed by the mapped chroma quantiser, so a replacement chroma table must also hold values
    // within 0..31.
    core->c_dc_scale = core->c_dc_scale_table[core->chroma_qscale];
}

// The cast relies on the core being the first member of the codec's private record.
int32_t core_open(CodecContext* ctx, int32_t decoder_version) {
    if (!ctx || !ctx->priv) return -1;
    auto* core = static_cast<DecoderCore*>(ctx->priv);
    core->ctx = ctx;
    core->width = ctx->coded_width;
    core->height = ctx->coded_height;
    core->flags = ctx->flags;
    core->decoder_version = decoder_version;
    core_set_defaults(core);
    core->low_delay = 1;
    return core_init(core) < 0 ? -1 : 0;
}
