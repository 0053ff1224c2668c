// Routes one access unit to the open codec's frame decoder.
#include "frame/codec_context.h"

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
