// Handle API of the decoder library.
#pragma once

#include <cstdint>

struct DecoderInstance;

struct LvVC1DecHandle {
    DecoderInstance* instance;
    int32_t width;
    int32_t height;
    int32_t pitch;  // luma pitch of the output planes
};

// Codec kinds.
enum LvVC1CodecKind {
    LV_CODEC_WMV1 = 1,
    LV_CODEC_WMV2 = 2,
    LV_CODEC_WMV3 = 3,
    LV_CODEC_WVC1 = 4,
};

// Luma pitch of the output planes for a coded width.
// Computed wide so that a hostile width cannot overflow; 0 when it does not fit.
inline int32_t lv_output_pitch(int32_t width) {
    int64_t pitch = ((static_cast<int64_t>(width) + 15) & ~static_cast<int64_t>(15)) + 64;
    return pitch > INT32_MAX || pitch < INT32_MIN ? 0 : static_cast<int32_t>(pitch);
}

LvVC1DecHandle* LvVC1DecInit(int32_t width, int32_t height, int32_t codec_kind);
int32_t LvVC1DecConfig(LvVC1DecHandle* handle, const uint8_t* config, int32_t config_len);
int32_t LvVC1DecDecode(LvVC1DecHandle* handle, const uint8_t* data, int32_t length);
void LvVC1DecGetFrame(LvVC1DecHandle* handle, uint8_t** y, uint8_t** u, uint8_t** v);
// End of stream: hands out the picture the decoder still holds back for
// display order (the last reference of a stream with B pictures), so that
// LvVC1DecGetFrame gives its planes. 1 when it handed one out, 0 when none
// was held, -1 without an open codec. A later decode does not hand that
// picture out again; decoding may go on.
int32_t LvVC1DecDrain(LvVC1DecHandle* handle);
void LvVC1DecClose(LvVC1DecHandle* handle);
const char* LvVC1DecGetVersion(int32_t index);
