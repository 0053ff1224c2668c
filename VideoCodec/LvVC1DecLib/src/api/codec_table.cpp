// The four codecs: WMV1 and WMV2 go through the H.263-family driver, WMV3
// and WVC1 share the VC-1 decoder and its private-state layout.
#include "api/codec_table.h"

#include "vc1/vc1_codec.h"
#include "wmv/wmv_codec.h"

const CodecDescriptor* codec_descriptor_for_kind(int32_t codec_kind) {
    // Built on first use: the private sizes live in the codecs' own files.
    static const CodecDescriptor table[4] = {
        {CODEC_KIND_WMV1, kWmv1PrivateSize, &kWmv1Entries},
        {CODEC_KIND_WMV2, kWmv2PrivateSize, &kWmv2Entries},
        {CODEC_KIND_WMV3, kVc1PrivateSize, &kVc1Entries},
        {CODEC_KIND_WVC1, kVc1PrivateSize, &kVc1Entries},
    };
    if (codec_kind < CODEC_KIND_WMV1 || codec_kind > CODEC_KIND_WVC1) return nullptr;
    return &table[codec_kind - CODEC_KIND_WMV1];
}
