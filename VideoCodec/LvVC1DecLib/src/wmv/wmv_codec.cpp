// WMV1 and WMV2 codec entries: both run the H.263-family frame driver.
#include "wmv/wmv_codec.h"

#include "common/codec_context.h"
#include "wmv/h263dec.h"
#include "wmv/wmv1dec.h"
#include "wmv/wmv2dec.h"

const int32_t kWmv1PrivateSize = sizeof(DecoderCore);
const int32_t kWmv2PrivateSize = sizeof(Wmv2State);

namespace {
// The size comes only from the container: a codec opened without a usable
// one (open turned it into 0 x 0) could never decode a picture.
int32_t wmv1_decode_init(CodecContext* ctx) {
    return picture_size_check(ctx->width, ctx->height) < 0 ? -1 : wmv1_open(ctx, DECODER_VERSION_WMV1);
}
int32_t wmv2_decode_init(CodecContext* ctx) {
    return picture_size_check(ctx->width, ctx->height) < 0 ? -1 : wmv2_open(ctx);
}
}  // namespace

const CodecEntries kWmv1Entries = {wmv1_decode_init, h263dec_close, h263dec_decode_picture};
const CodecEntries kWmv2Entries = {wmv2_decode_init, wmv2_close, h263dec_decode_picture};
