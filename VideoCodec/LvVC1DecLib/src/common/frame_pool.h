// The picture-buffer pool of a codec context: N buffers filled once per open,
// handed out and returned as a stack.
#pragma once

#include <atomic>
#include <cstdint>

#include "common/codec_context.h"

// Process-wide number of buffers per pool; set to 4 by LvVC1DecConfig.
// Atomic: every Config writes it, and sessions may run in threads of their own.
extern std::atomic<uint32_t> g_lv_picture_buffer_count;

// Margins around the visible area: luma 32 samples, chroma 16.
enum { POOL_LUMA_MARGIN = 32, POOL_CHROMA_MARGIN = 16, POOL_FILL_VALUE = 128 };

int32_t frame_pool_fill(CodecContext* ctx);
int32_t frame_pool_get(CodecContext* ctx, DecodedFrame* frame);
void frame_pool_release(CodecContext* ctx, DecodedFrame* frame);
void frame_pool_free_all(CodecContext* ctx);

// Get plus the line-size checks against the decoder core's line sizes
// (0 means not yet known; they are set from the first picture).
int32_t frame_pool_alloc_picture(CodecContext* ctx, int32_t* luma_line_size, int32_t* chroma_line_size,
                                 DecodedFrame* frame);
