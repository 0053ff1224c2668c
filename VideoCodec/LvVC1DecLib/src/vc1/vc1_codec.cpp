// VC-1 (WMV3, WVC1) codec entries. The decoder is not built yet: opening
// the codec fails, so nothing can reach decode.
#include "frame/codec_entries.h"
#include "vc1/vc1_state.h"

const int32_t kVc1PrivateSize = static_cast<int32_t>(sizeof(Vc1DecoderState));

int32_t vc1_decode_init(CodecContext*) { return -1; }
int32_t vc1_decode_end(CodecContext*) { return 0; }
int32_t vc1_decode_frame(CodecContext*, DecodedFrame*, int32_t* picture_produced, const CodecPacket*) {
    if (picture_produced) *picture_produced = 0;
    return -1;
}
