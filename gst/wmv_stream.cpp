// Caps checks of the decoder element.
#include "wmv_stream.h"

#include "LvVC1DecAPI.h"

namespace qorgst {
namespace {

// Offset of the first sequence-header start code (00 00 01 0F), or -1.
long find_sequence_header(const std::vector<uint8_t>& b) {
    // The sum on the left avoids computing size() - 4, which would wrap to a huge value for fewer
    // than 4 bytes.
    for (size_t i = 0; i + 4 <= b.size(); i++)
        if (b[i] == 0 && b[i + 1] == 0 && b[i + 2] == 1 && b[i + 3] == 0x0F) return static_cast<long>(i);
    return -1;
}

// Returns false so that a check can store its message and leave in one statement.
bool fail(std::string* error, const std::string& text) {
    *error = text;
    return false;
}

}  // namespace

// On failure out may be partly filled, so callers should use it only after a true result.
bool wmv_stream_from_caps(const GstStructure* s, WmvStream* out, std::string* error) {
    *out = WmvStream();
    if (!gst_structure_has_name(s, "video/x-wmv")) return fail(error, "not video/x-wmv");
    int version = 0;
    if (!gst_structure_get_int(s, "wmvversion", &version)) return fail(error, "caps without wmvversion");
    const char* format = gst_structure_get_string(s, "format");
    const std::string fmt = format ? format : "";
    // Versions 1 and 2 each name one codec, so the format may be missing. Version 3 covers both
    // WMV3 and WVC1 and therefore needs it.
    if (version == 1 && (fmt.empty() || fmt == "WMV1")) {
        out->kind = LV_CODEC_WMV1;
    } else if (version == 2 && (fmt.empty() || fmt == "WMV2")) {
        out->kind = LV_CODEC_WMV2;
    } else if (version == 3 && fmt == "WMV3") {
        out->kind = LV_CODEC_WMV3;
    } else if (version == 3 && fmt == "WVC1") {
        out->kind = LV_CODEC_WVC1;
    } else {
        return fail(error, "wmvversion " + std::to_string(version) + " format " + (fmt.empty() ? "(none)" : fmt) +
                               " is not decoded here (WMV1, WMV2, and for wmvversion 3 the formats WMV3 and WVC1)");
    }
    // A missing field leaves the 0 set by the reset above, which the range check at the end turns
    // into an error unless WVC1 replaces it from its header.
    gst_structure_get_int(s, "width", &out->width);
    gst_structure_get_int(s, "height", &out->height);

    const GValue* v = gst_structure_get_value(s, "codec_data");
    // A codec_data field of another type counts as absent; the size checks per codec then decide
    // whether that matters.
    GstBuffer* cd = v && G_VALUE_HOLDS(v, GST_TYPE_BUFFER) ? gst_value_get_buffer(v) : nullptr;
    if (cd) {
        GstMapInfo map;
        if (!gst_buffer_map(cd, &map, GST_MAP_READ)) return fail(error, "codec_data cannot be read");
        // Copied so that the configuration outlives the caps; the element needs it again to
        // re-open the library after a flush.
        out->config.assign(map.data, map.data + map.size);
        gst_buffer_unmap(cd, &map);
    }
    const size_t n = out->config.size();
    switch (out->kind) {
        case LV_CODEC_WMV1:
            break;
        case LV_CODEC_WMV2:
            if (n < 4) return fail(error, "WMV2 needs its 4-byte codec_data record, got " + std::to_string(n) + " bytes");
            out->config.resize(4);
            break;
        case LV_CODEC_WMV3:
            // The 4-byte sequence header; newer encoders append a byte.
            if (n < 4) return fail(error, "WMV3 needs the 4-byte sequence header as codec_data, got " +
                                              std::to_string(n) + " bytes");
            // Extra bytes are cut off, so a 5-byte record reaches the library as 4.
            out->config.resize(4);
            break;
        case LV_CODEC_WVC1: {
            // The sequence header (behind a leading byte as the ASF demuxer hands it) and
            // the entry point; the coded size sits 6 to 8 bytes past the start code.
            const long sc = find_sequence_header(out->config);
            if (sc < 0) return fail(error, "WVC1 codec_data (" + std::to_string(n) + " bytes) holds no sequence header");
            // The last byte read is b[8], so at least 9 bytes must remain from the start code on.
            if (static_cast<size_t>(sc) + 9 > n)
                return fail(error, "WVC1 codec_data ends inside the sequence header (" + std::to_string(n) + " bytes)");
            const uint8_t* b = out->config.data() + sc;
            // Each size is a 12-bit field holding half the size less one. Bytes 27 F1 67 (hex)
            // give (39 * 16 + 15 + 1) * 2 = 1280 and (1 * 256 + 103 + 1) * 2 = 720. These replace
            // any size from the caps.
            out->width = ((b[6] * 16) + (b[7] >> 4) + 1) * 2;
            out->height = (((b[7] & 15) * 256) + b[8] + 1) * 2;
            break;
        }
    }
    if (out->width <= 0 || out->height <= 0 || out->width > 8192 || out->height > 8192)
        return fail(error, "picture size " + std::to_string(out->width) + "x" + std::to_string(out->height) +
                               " is missing or out of range");
    return true;
}

size_t max_unit_bytes(int32_t width, int32_t height) {
    // Widened before multiplying, so the product is not computed in 32-bit integers. 640x480 gives
    // 921600 + 65536 = 987136 bytes.
    return static_cast<size_t>(width) * static_cast<size_t>(height) * 3 + 65536;
}

}  // namespace qorgst
