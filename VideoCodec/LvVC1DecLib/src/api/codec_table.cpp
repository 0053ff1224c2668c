// The four codecs: WMV1 and WMV2 go through the H.263-family driver, WMV3
// and WVC1 share the VC-1 decoder and its private-state layout.
#include "frame/codec_context.h"
#include "frame/codec_entries.h"

namespace {
const CodecEntries kWmv1Entries = {wmv1_decode_init, wmv1_decode_end, h263_decode_frame};
const CodecEntries kWmv2Entries = {wmv2_decode_init, wmv2_decode_end, h263_decode_frame};
const CodecEntries kVc1Entries = {vc1_decode_init, vc1_decode_end, vc1_decode_frame};
}  // namespace

const CodecDescriptor* codec_descriptor_for_kind(int32_t codec_kind) {
    // Built on first use: the private sizes live in the codecs' own files.
    static const CodecDescriptor table[4] = {
        {1, kWmv1PrivateSize, &kWmv1Entries},
        {2, kWmv2PrivateSize, &kWmv2Entries},
        {3, kVc1PrivateSize, &kVc1Entries},
        {4, kVc1PrivateSize, &kVc1Entries},
    };
    if (codec_kind < 1 || codec_kind > 4) return nullptr;
    return &table[codec_kind - 1];
}
