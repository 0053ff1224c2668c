// The VC-1 (WMV3, WVC1) codec: its entries and the size of its private
// record, for the codec table.
#pragma once

#include <cstdint>

#include "common/codec_context.h"

extern const CodecEntries kVc1Entries;
extern const int32_t kVc1PrivateSize;
