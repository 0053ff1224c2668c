// Opening and closing a codec on a context.
#include <cstring>

#include "frame/codec_context.h"
#include "frame/frame_pool.h"
#include "frame/lib_memory.h"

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
