// WMV1 and WMV2 codec entries: both run the H.263-family frame driver.
#include "frame/codec_context.h"
#include "frame/codec_entries.h"
#include "wmv/h263_open.h"
#include "wmv/h263dec.h"
#include "wmv/wmv2dec.h"

const int32_t kWmv1PrivateSize = sizeof(DecoderCore);
const int32_t kWmv2PrivateSize = sizeof(Wmv2State);

// The size comes only from the container: a codec opened without a usable
// one (open turned it into 0 x 0) could never decode a picture.
int32_t wmv1_decode_init(CodecContext* ctx) {
    return picture_size_check(ctx->width, ctx->height) < 0 ? -1 : wmv1_open(ctx);
}
int32_t wmv1_decode_end(CodecContext* ctx) { return h263dec_close(ctx); }
int32_t wmv2_decode_init(CodecContext* ctx) {
    return picture_size_check(ctx->width, ctx->height) < 0 ? -1 : wmv2_open(ctx);
}
int32_t wmv2_decode_end(CodecContext* ctx) { return wmv2_close(ctx); }
int32_t h263_decode_frame(CodecContext* ctx, DecodedFrame* frame, int32_t* picture_produced,
                          const CodecPacket* packet) {
    return h263dec_decode_picture(ctx, frame, picture_produced, packet);
}
