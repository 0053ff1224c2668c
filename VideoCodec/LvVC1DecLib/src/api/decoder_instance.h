// Per-handle record of the decoder library.
#pragma once

#include <cstdint>

#include "LvVC1DecAPI.h"
#include "common/codec_context.h"

struct DecoderInstance {
    CodecPacket packet;  // the access unit being decoded, not owned
    const CodecDescriptor* codec;
    CodecContext* context;
    DecodedFrame* frame;
    // Set when opening the codec failed (at Config or in the re-open after a
    // size change): its state is unusable, so decoding stays off until Close.
    int32_t open_failed;
};

// LvVC1DecInit with an explicit descriptor (null for an unknown kind).
LvVC1DecHandle* lv_handle_create(int32_t width, int32_t height, const CodecDescriptor* codec);
// Offset of the first frame start code (00 00 01 0D) in an access unit, or
// size when there is none.
int32_t lv_find_frame_start(const uint8_t* data, int32_t size);
