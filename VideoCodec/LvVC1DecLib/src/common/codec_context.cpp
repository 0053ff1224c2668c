// Creation of contexts and frame descriptors, the shared size rules, and
// opening, closing and decoding through the open codec's entries.
#include "common/codec_context.h"

#include <cstring>

#include "LvVC1DecAPI.h"
#include "common/frame_pool.h"
#include "common/lib_memory.h"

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
    // Refused before anything is allocated: every buffer of a codec is sized
    // from this picture, so a hostile size must not get that far.
    if (width > LV_MAX_PICTURE_SIDE || height > LV_MAX_PICTURE_SIDE) return -1;
    if (static_cast<int64_t>(width) * height > LV_MAX_PICTURE_SAMPLES) return -1;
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

namespace {
// Coded and working size agree after this; an unusable size becomes 0 x 0
// and the codec then reads its size from the stream.
void reconcile_picture_size(CodecContext* ctx) {
    if (ctx->coded_width && ctx->coded_height) {
        ctx->width = ctx->coded_width;
        ctx->height = ctx->coded_height;
    } else if (ctx->width && ctx->height) {
        ctx->coded_width = ctx->width;
        ctx->coded_height = ctx->height;
    } else if (!ctx->width && !ctx->height && !ctx->coded_width && !ctx->coded_height) {
        return;
    }
    if (picture_size_check(ctx->coded_width, ctx->coded_height) ||
        picture_size_check(ctx->width, ctx->height)) {
        codec_set_dimensions(ctx, 0, 0);
    }
}
}  // namespace

int32_t codec_open(CodecContext* ctx, const CodecDescriptor* codec) {
    if (!ctx || ctx->codec || !codec) return -1;
    if (codec->private_size > 0 && !ctx->priv) {
        ctx->priv = lv_malloc(static_cast<size_t>(codec->private_size));
        if (!ctx->priv) return -1;
        std::memset(ctx->priv, 0, static_cast<size_t>(codec->private_size));
    }
    reconcile_picture_size(ctx);
    // Stored before the id check: a clash still leaves the context open.
    ctx->codec = codec;
    if (ctx->codec_id == 0) ctx->codec_id = codec->codec_id;
    if (ctx->codec_id != codec->codec_id) return -1;
    ctx->frame_count = 0;
    int32_t ret = codec->entries && codec->entries->init ? codec->entries->init(ctx) : -1;
    return ret < 0 ? ret : 0;
}

int32_t codec_close(CodecContext* ctx) {
    if (!ctx) return 0;
    if (ctx->codec && ctx->codec->entries && ctx->codec->entries->end) ctx->codec->entries->end(ctx);
    if (ctx->pool) frame_pool_free_all(ctx);
    ctx->current_picture = nullptr;
    lv_free(ctx->priv);
    ctx->priv = nullptr;
    ctx->codec = nullptr;
    return 0;
}

// Routes one access unit to the open codec's frame decoder.
int32_t codec_decode(CodecContext* ctx, DecodedFrame* frame, int32_t* picture_produced, const CodecPacket* packet) {
    *picture_produced = 0;
    if (packet->size == 0) return 0;
    if (packet->size < 0 || !packet->data) return -1;
    // No codec (never opened, or a failed re-open closed it): nothing to run.
    if (!ctx->codec || !ctx->codec->entries || !ctx->codec->entries->decode_frame) return -1;
    int32_t ret = ctx->codec->entries->decode_frame(ctx, frame, picture_produced, packet);
    if (*picture_produced) ctx->frame_count++;
    return ret;
}
