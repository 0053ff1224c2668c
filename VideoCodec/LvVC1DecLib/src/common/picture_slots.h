// Picture slots and reference bookkeeping: slot choice, frame start with
// reference rotation, frame end with the border fill of references.
#pragma once

#include <cstdint>

struct CodecContext;
struct DecoderCore;
struct PictureSlot;

int32_t core_find_unused_slot(DecoderCore* core, int32_t shared);
int32_t core_frame_start(DecoderCore* core, CodecContext* ctx);
void core_frame_end(DecoderCore* core);
int32_t core_alloc_picture_buffer(DecoderCore* core, PictureSlot* slot);
