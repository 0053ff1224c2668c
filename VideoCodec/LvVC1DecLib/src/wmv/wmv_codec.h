// The WMV1 and WMV2 codecs: their entries and the sizes of their private
// records, for the codec table.
#pragma once

#include <cstdint>

#include "common/codec_context.h"

extern const CodecEntries kWmv1Entries;
extern const CodecEntries kWmv2Entries;
extern const int32_t kWmv1PrivateSize;
extern const int32_t kWmv2PrivateSize;
