// Picture slots at the start and end of each picture: buffer release and
// reuse, reference rotation and placeholder references.
#include "common/decoder_core.h"
#include "common/frame_pool.h"

namespace {
// An empty slot is one without a first plane. A null slot counts as empty too, so reference
// pointers can be tested before they have ever been set.
bool holds_planes(const PictureSlot* slot) { return slot && slot->f.planes[0]; }

void release(DecoderCore* core, PictureSlot* slot) { frame_pool_release(core->ctx, &slot->f); }

// A missing reference gets a slot with a buffer of its own, so prediction
// reads whatever that buffer holds (128 for a never-used one). It is marked
// as a reference so that the B-picture release at the next start keeps it
// while it still serves.
PictureSlot* placeholder_reference(DecoderCore* core) {
    // Runs after the current picture has its buffer, so the search cannot hand back that same
    // slot.
    int32_t i = core_find_unused_slot(core, 0);
    if (i < 0) return nullptr;
    PictureSlot* slot = &core->picture[i];
    if (core_alloc_picture_buffer(core, slot) < 0) return nullptr;
    slot->f.reference = PICTURE_REFERENCE;
    return slot;
}
}  // namespace

// Returns an index, or -1 when every slot is taken. A shared request accepts only slots whose
// buffer type is still FRAME_BUFFER_NONE; otherwise slots with a buffer type already set are
// preferred and any empty one is the fallback.
int32_t core_find_unused_slot(DecoderCore* core, int32_t shared) {
    if (shared) {
        for (uint32_t i = 0; i < core->picture_count; i++)
            if (!core->picture[i].f.planes[0] && core->picture[i].f.buffer_type == FRAME_BUFFER_NONE)
                return static_cast<int32_t>(i);
        return -1;
    }
    for (uint32_t i = 0; i < core->picture_count; i++)
        if (!core->picture[i].f.planes[0] && core->picture[i].f.buffer_type != FRAME_BUFFER_NONE)
            return static_cast<int32_t>(i);
    for (uint32_t i = 0; i < core->picture_count; i++)
        if (!core->picture[i].f.planes[0]) return static_cast<int32_t>(i);
    return -1;
}

int32_t core_frame_start(DecoderCore* core, CodecContext*) {
    core->mb_skipped = 0;
    const bool b_picture = core->pict_type == PICTURE_B;

    // The old last reference goes before the rotation below overwrites its pointer. It stays if it
    // is also the next reference, because that slot is about to become the new last one.
    if (!b_picture) {
        PictureSlot* last = core->last_picture_ptr;
        if (last != core->next_picture_ptr && holds_planes(last)) release(core, last);
        for (uint32_t i = 0; i < core->picture_count; i++) {
            PictureSlot* slot = &core->picture[i];
            if (holds_planes(slot) && slot->f.reference && slot != core->next_picture_ptr) release(core, slot);
        }
    }
    // B pictures were marked with reference 0, so they live only until the next start, whatever
    // type that picture has.
    for (uint32_t i = 0; i < core->picture_count; i++) {
        PictureSlot* slot = &core->picture[i];
        if (holds_planes(slot) && !slot->f.reference) release(core, slot);
    }

    PictureSlot* cur = core->current_picture_ptr;
    if (!cur || holds_planes(cur)) {
        int32_t i = core_find_unused_slot(core, 0);
        if (i < 0) return -1;
        cur = &core->picture[i];
    }
    core->current_picture_ptr = cur;

    // The picture number is used up even if the allocation that follows fails.
    cur->f.reference = b_picture ? 0 : PICTURE_REFERENCE;
    cur->f.coded_picture_number = core->picture_number++;
    if (core_alloc_picture_buffer(core, cur) < 0) return -1;
    cur->f.picture_type = core->pict_type;
    cur->f.key_frame = core->pict_type == PICTURE_I;

    // I0 P1 B2: I0 becomes next; P1 moves I0 to last and becomes next; B2 rotates nothing and
    // predicts from I0 and P1.
    if (!b_picture) {
        core->last_picture_ptr = core->next_picture_ptr;
        core->next_picture_ptr = cur;
    }
    // Reached, for example, when decoding begins with a P picture: the rotation has just moved an
    // unset next pointer into last.
    if (core->pict_type != PICTURE_I && !holds_planes(core->last_picture_ptr)) {
        core->last_picture_ptr = placeholder_reference(core);
        if (!core->last_picture_ptr) return -1;
    }
    if (b_picture && !holds_planes(core->next_picture_ptr)) {
        core->next_picture_ptr = placeholder_reference(core);
        if (!core->next_picture_ptr) return -1;
    }
    return 0;
}

void core_frame_end(DecoderCore* core) {
    PictureSlot* cur = core->current_picture_ptr;
    if (!cur) return;
    // Only references get borders; B pictures are not predicted from, so the fill would be wasted.
    if (cur->f.reference && holds_planes(cur))
        core->dsp.edges.fill_borders(cur->f.planes[0], cur->f.planes[1], cur->f.planes[2], core->linesize,
                                     core->h_edge_pos, core->v_edge_pos);
    core->ctx->current_picture = cur;
}

int32_t core_alloc_picture_buffer(DecoderCore* core, PictureSlot* slot) {
    return frame_pool_alloc_picture(core->ctx, &core->linesize, &core->uvlinesize, &slot->f);
}
