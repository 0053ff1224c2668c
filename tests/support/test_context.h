// A codec context of a given size with the plug-in's buffer count, as the
// codec open leaves it before the decoder core or the pool is built.
#pragma once

#include "common/codec_context.h"
#include "common/frame_pool.h"

inline CodecContext* new_test_context(int32_t width, int32_t height) {
    g_lv_picture_buffer_count = 4;
    CodecContext* ctx = codec_context_create();
    if (ctx) codec_set_dimensions(ctx, width, height);
    return ctx;
}
