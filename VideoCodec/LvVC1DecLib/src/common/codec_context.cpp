// Creation of contexts and frame descriptors, and the shared size rules.
#include "frame/codec_context.h"

#include <cstring>

#include "frame/lib_memory.h"

CodecContext* codec_context_create() {
    auto* ctx = static_cast<CodecContext*>(lv_malloc(sizeof(CodecContext)));
    if (ctx) std::memset(ctx, 0, sizeof(*ctx));
    return ctx;
}

void codec_context_free(CodecContext* ctx) { lv_free(ctx); }

void decoded_frame_reset(DecodedFrame* frame) {
    std::memset(frame, 0, sizeof(*frame));
    frame->key_frame = 1;
}

DecodedFrame* decoded_frame_create() {
    auto* frame = static_cast<DecodedFrame*>(lv_malloc(sizeof(DecodedFrame)));
    if (frame) decoded_frame_reset(frame);
    return frame;
}

void decoded_frame_free(DecodedFrame* frame) { lv_free(frame); }

int32_t picture_size_check(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) return -1;
    // 64-bit product: both factors are below 2^31 + 128.
    int64_t area = (static_cast<int64_t>(width) + 128) * (static_cast<int64_t>(height) + 128);
    return area < 0x0FFFFFFF ? 0 : -1;
}

void codec_set_dimensions(CodecContext* ctx, int32_t width, int32_t height) {
    ctx->coded_width = width;
    ctx->coded_height = height;
    ctx->width = width;
    ctx->height = height;
}
