// What the decoder element needs from the caps of a WMV stream: the codec
// kind, the configuration bytes the library opens with and the size to start
// at. Kept apart from the element so that the checks are plain functions.
#pragma once

#include <gst/gst.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qorgst {

struct WmvStream {
    int32_t kind = 0;  // LV_CODEC_*
    std::vector<uint8_t> config;
    int32_t width = 0, height = 0;
};

// Reads video/x-wmv caps; false with a message for caps the library cannot take.
bool wmv_stream_from_caps(const GstStructure* s, WmvStream* out, std::string* error);

// The largest access unit taken for a picture of this size: twice the raw
// 4:2:0 picture and 64 KiB more. Anything larger is damage.
size_t max_unit_bytes(int32_t width, int32_t height);

}  // namespace qorgst
