// WMV1 and WMV2 codec entries: both run the H.263-family frame driver.
#include "wmv/wmv_codec.h"

#include "wmv/h263dec.h"
#include "wmv/wmv1dec.h"
#include "wmv/wmv2dec.h"

const int32_t kWmv1PrivateSize = sizeof(DecoderCore);
const int32_t kWmv2PrivateSize = sizeof(Wmv2State);

namespace {
int32_t wmv1_decode_init(CodecContext* ctx) { return wmv1_open(ctx, DECODER_VERSION_WMV1); }
}  // namespace

const CodecEntries kWmv1Entries = {wmv1_decode_init, h263dec_close, h263dec_decode_picture};
const CodecEntries kWmv2Entries = {wmv2_open, wmv2_close, h263dec_decode_picture};
