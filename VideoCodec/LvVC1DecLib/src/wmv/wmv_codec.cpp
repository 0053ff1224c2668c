// WMV1 and WMV2 codec entries. The decoders are not built yet: opening
// either codec fails, so nothing can reach decode.
#include "frame/codec_entries.h"

const int32_t kWmv1PrivateSize = 64;
const int32_t kWmv2PrivateSize = 64;

int32_t wmv1_decode_init(CodecContext*) { return -1; }
int32_t wmv1_decode_end(CodecContext*) { return 0; }
int32_t wmv2_decode_init(CodecContext*) { return -1; }
int32_t wmv2_decode_end(CodecContext*) { return 0; }
int32_t h263_decode_frame(CodecContext*, DecodedFrame*, int32_t* picture_produced, const CodecPacket*) {
    if (picture_produced) *picture_produced = 0;
    return -1;
}
