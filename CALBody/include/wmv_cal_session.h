// One open WMV video session as the engine sees it.
#pragma once

#include <cstdint>

struct LvVC1DecHandle;

struct WmvCalSession {
    LvVC1DecHandle* decoder;  // owned
    // Planes waiting for GetOutput; they point into the library's picture
    // buffers and are null when nothing is waiting.
    uint8_t* y;
    uint8_t* u;
    uint8_t* v;
    uint32_t timestamp;       // of the most recent Dec
    uint8_t* config_copy;     // owned; null without configuration bytes
    int32_t config_length;
    int32_t codec_kind;       // 1 WMV1, 2 WMV2, 3 WMV3, 4 WVC1
    int32_t probed_width;     // from a WVC1 sequence header, else 0
    int32_t probed_height;
    int32_t reset_pending;    // set by Reset, consumed by the next Dec
    // The size the engine was last told (by Init or a status of 30): a change
    // made by a failed Dec is reported by the next one that decodes.
    int32_t reported_width;
    int32_t reported_height;
    int32_t reported_pitch;
};

// Four-character codes as the engine passes them (little-endian bytes spell the code).
#define QOR_FOURCC_WMV1 0x31564D57u
#define QOR_FOURCC_WMV2 0x32564D57u
#define QOR_FOURCC_WMV3 0x33564D57u
#define QOR_FOURCC_WVC1 0x31435657u

// Codec kind for a four-character code, 0 for one the plug-in does not decode.
int32_t wmv_codec_kind(uint32_t fourcc);

// Size from the first WVC1 sequence header in the configuration bytes.
// Returns false, leaving width and height alone, when the bytes hold no
// complete header start.
bool wmv_probe_vc1_size(const uint8_t* config, int32_t length, int32_t* width, int32_t* height);
