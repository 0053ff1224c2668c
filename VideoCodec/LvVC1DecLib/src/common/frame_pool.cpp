// Picture-buffer pool: allocated once per codec open and set to 128 when a buffer
// is first handed out (a buffer the stream never needs is never touched), then
// handed out and returned as a stack so that nothing allocates while decoding.
#include "common/frame_pool.h"

#include <cstdint>
#include <cstring>

#include "common/image_geometry.h"
#include "common/lib_memory.h"

// Keeps the picture buffers of a context in an array split by buffers_in_use: entries below it are
// handed out, those from it up to pool_entries are free. frame_pool_fill must run before
// frame_pool_get, which lends the entry at the boundary. frame_pool_release swaps the returned
// entry back to that boundary. Frames hold copies of the pointers while the pool keeps ownership,
// so frames should be released before a refill or frame_pool_free_all.
std::atomic<uint32_t> g_lv_picture_buffer_count{4};

namespace {
// Clearing the pointers makes a second call harmless, and a null planes[0] tells frame_pool_get
// that the entry has no buffer.
void free_entry_planes(FrameBufferEntry* entry) {
    for (int p = 0; p < 3; p++) lv_free(entry->bases[p]);
    std::memset(entry->bases, 0, sizeof(entry->bases));
    std::memset(entry->planes, 0, sizeof(entry->planes));
}

// Smallest line sizes, all multiples of 8, for a padded width.
void padded_line_sizes(int32_t line_sizes[4], int32_t width) {
    plane_line_sizes(line_sizes, width);
    // Adds the lowest set bit until each line size is a multiple of 8: width 200 has chroma 100,
    // so it grows to 208 with chroma 104.
    while ((line_sizes[0] | line_sizes[1] | line_sizes[2]) & 7) {
        width += width & -width;
        plane_line_sizes(line_sizes, width);
    }
}
}  // namespace

int32_t frame_pool_fill(CodecContext* ctx) {
    // Open has already checked the size; this only keeps the arithmetic in range.
    if (ctx->width < 0 || ctx->height < 0 || ctx->width > (1 << 20) || ctx->height > (1 << 20)) return -1;
    // A refill keeps the array and its entry count, even if the global has changed since.
    if (!ctx->pool) {
        uint32_t n = g_lv_picture_buffer_count;
        // Wide, so that the test means something where size_t has 64 bits too.
        if (static_cast<uint64_t>(n) + 1 > SIZE_MAX / sizeof(FrameBufferEntry)) return -1;
        size_t bytes = (static_cast<size_t>(n) + 1) * sizeof(FrameBufferEntry);
        ctx->pool = static_cast<FrameBufferEntry*>(lv_malloc(bytes));
        if (!ctx->pool) return -1;
        // The loop below frees each entry's old planes first, so new entries must start with null
        // pointers.
        std::memset(ctx->pool, 0, bytes);
        ctx->pool_entries = n;
        ctx->buffers_in_use = 0;
    }

    // For 176x144 the padded size is 240x208, with line sizes 240, 120, 120 and planes of 49920,
    // 12480 and 12480 bytes.
    int32_t w = ctx->width, h = ctx->height, align[4];
    align_dimensions(ctx, &w, &h, align);
    w += 2 * POOL_LUMA_MARGIN;
    h += 2 * POOL_LUMA_MARGIN;
    int32_t line_sizes[4];
    padded_line_sizes(line_sizes, w);
    int64_t offsets[4];
    if (plane_layout(offsets, h, line_sizes) < 0) return -1;
    int64_t plane_size[3] = {offsets[1] - offsets[0], offsets[2] - offsets[1], offsets[3] - offsets[2]};

    for (uint32_t i = 0; i < ctx->pool_entries; i++) {
        FrameBufferEntry* entry = &ctx->pool[i];
        free_entry_planes(entry);  // a refill must not leak the old buffers
        for (int p = 0; p < 3; p++) {
            int shift = p ? 1 : 0;
            entry->line_sizes[p] = line_sizes[p];
            size_t size = static_cast<size_t>(plane_size[p]);
            auto* base = static_cast<uint8_t*>(lv_malloc(size + 16));
            // Entries filled so far stay in the pool; core_init frees them through core_teardown.
            if (!base) return -1;
            entry->plane_bytes[p] = size;
            entry->bases[p] = base;
            // Skips the top and left margins, halved for chroma: 240 * 32 + 32 = 7712 for luma,
            // 120 * 16 + 16 = 1936 for chroma. Rounding up to 8 adds at most 7 bytes, covered by
            // the 16 spare ones.
            size_t offset = ((static_cast<size_t>(line_sizes[p]) * POOL_LUMA_MARGIN) >> shift) +
                            (POOL_LUMA_MARGIN >> shift);
            entry->planes[p] = base + ((offset + 7) & ~static_cast<size_t>(7));
        }
        entry->width = ctx->width;
        entry->height = ctx->height;
        entry->filled = false;
    }
    return 0;
}

int32_t frame_pool_get(CodecContext* ctx, DecodedFrame* frame) {
    // A frame that still has planes is refused, as overwriting them would lose track of its
    // buffer.
    if (!ctx->pool || frame->planes[0]) return -1;
    if (ctx->buffers_in_use < 0 || static_cast<uint32_t>(ctx->buffers_in_use) >= ctx->pool_entries) return -1;
    FrameBufferEntry* entry = &ctx->pool[ctx->buffers_in_use];
    if (!entry->planes[0]) return -1;
    // The context's size changed after the fill. The entry is dropped, and later calls fail on its
    // null planes until a refill.
    if (entry->width != ctx->width || entry->height != ctx->height) {
        free_entry_planes(entry);
        return -1;
    }
    // Happens once per allocation; a reused buffer keeps the samples of its previous picture.
    if (!entry->filled) {
        for (int p = 0; p < 3; p++) std::memset(entry->bases[p], POOL_FILL_VALUE, entry->plane_bytes[p]);
        entry->filled = true;
    }
    std::memcpy(frame->bases, entry->bases, sizeof(frame->bases));
    std::memcpy(frame->planes, entry->planes, sizeof(frame->planes));
    std::memcpy(frame->line_sizes, entry->line_sizes, sizeof(frame->line_sizes));
    frame->buffer_type = FRAME_BUFFER_POOL;
    ctx->buffers_in_use++;
    return 0;
}

void frame_pool_release(CodecContext* ctx, DecodedFrame* frame) {
    if (!ctx->pool || ctx->buffers_in_use <= 0) return;
    // The entry is matched by its luma pointer; without a match the last one handed out is taken.
    int32_t found = ctx->buffers_in_use - 1;
    for (int32_t i = 0; i < ctx->buffers_in_use; i++) {
        if (ctx->pool[i].planes[0] == frame->planes[0]) {
            found = i;
            break;
        }
    }
    ctx->buffers_in_use--;
    // Closes the gap in the used part: with three in use, releasing entry 0 swaps it with entry 2,
    // and the next get hands it out again.
    FrameBufferEntry tmp = ctx->pool[found];
    ctx->pool[found] = ctx->pool[ctx->buffers_in_use];
    ctx->pool[ctx->buffers_in_use] = tmp;
    std::memset(frame->planes, 0, sizeof(frame->planes));
}

void frame_pool_free_all(CodecContext* ctx) {
    if (ctx->pool) {
        for (uint32_t i = 0; i < ctx->pool_entries; i++) free_entry_planes(&ctx->pool[i]);
        lv_free(ctx->pool);
    }
    ctx->pool = nullptr;
    ctx->pool_entries = 0;
    ctx->buffers_in_use = 0;
}

int32_t frame_pool_alloc_picture(CodecContext* ctx, int32_t* luma_line_size, int32_t* chroma_line_size,
                                 DecodedFrame* frame) {
    if (frame_pool_get(ctx, frame)) return -1;
    if (frame->buffer_type != FRAME_BUFFER_POOL || !frame->planes[0]) return -1;
    const bool differs_from_core =
        *luma_line_size && (frame->line_sizes[0] != *luma_line_size || frame->line_sizes[1] != *chroma_line_size);
    // The core stores a single chroma line size, so both chroma planes must agree on it.
    if (differs_from_core || frame->line_sizes[1] != frame->line_sizes[2]) {
        // Returned here so that a rejected picture does not use up a pool entry.
        frame_pool_release(ctx, frame);
        return -1;
    }
    *luma_line_size = frame->line_sizes[0];
    *chroma_line_size = frame->line_sizes[1];
    return 0;
}
