/*
 * Answers the decoder library's calls without decoding anything: init, config and decode record
 * their arguments in the global g_fake and return what the test scripted. A decode result above
 * zero advances the picture count, which selects the planes that LvVC1DecGetFrame hands out.
 * Sessions must be closed before fake_reset, or the count of live handles goes negative.
 */
#include "fake_lvvc1dec.h"

#include <cstdlib>

FakeLvVC1Dec g_fake;

namespace {
constexpr int kPictures = 64;
// Tests compare the addresses, not the contents. The planes repeat after 64 pictures, so picture
// 65 gets those of picture 1.
uint8_t g_planes[kPictures][3][4];
}  // namespace

void fake_reset() { g_fake = FakeLvVC1Dec{}; }

uint8_t* fake_plane(int picture, int plane) { return g_planes[picture % kPictures][plane]; }

void fake_set_size(LvVC1DecHandle* handle, int32_t width, int32_t height) {
    handle->width = width;
    handle->height = height;
    handle->pitch = lv_output_pitch(width);
}

LvVC1DecHandle* LvVC1DecInit(int32_t width, int32_t height, int32_t codec_kind) {
    ++g_fake.init_calls;
    g_fake.init_width = width;
    g_fake.init_height = height;
    g_fake.init_kind = codec_kind;
    if (g_fake.fail_init) return nullptr;
    auto* h = static_cast<LvVC1DecHandle*>(std::calloc(1, sizeof(LvVC1DecHandle)));
    fake_set_size(h, width, height);
    ++g_fake.live_handles;
    return h;
}

int32_t LvVC1DecConfig(LvVC1DecHandle*, const uint8_t* config, int32_t config_len) {
    ++g_fake.config_calls;
    g_fake.config_ptr = config;
    g_fake.config_len = config_len;
    return g_fake.config_result;
}

int32_t LvVC1DecDecode(LvVC1DecHandle* handle, const uint8_t* data, int32_t length) {
    int call = g_fake.decode_calls++;
    g_fake.decoded_ptrs.push_back(data);
    // Null data or a length of zero or less is recorded as an empty vector, without reading any
    // bytes.
    g_fake.decoded.emplace_back(data, data + (data && length > 0 ? length : 0));
    int32_t result = g_fake.decode ? g_fake.decode(handle, call, length) : length;
    if (result > 0) ++g_fake.pictures;
    return result;
}

void LvVC1DecGetFrame(LvVC1DecHandle*, uint8_t** y, uint8_t** u, uint8_t** v) {
    bool any = g_fake.pictures > 0;
    *y = any ? fake_plane(g_fake.pictures, 0) : nullptr;
    *u = any ? fake_plane(g_fake.pictures, 1) : nullptr;
    *v = any ? fake_plane(g_fake.pictures, 2) : nullptr;
}

void LvVC1DecClose(LvVC1DecHandle* handle) {
    ++g_fake.close_calls;
    if (handle) --g_fake.live_handles;
    std::free(handle);
}

const char* LvVC1DecGetVersion(int32_t index) { return index == 1 ? "0.0.15" : "?"; }
