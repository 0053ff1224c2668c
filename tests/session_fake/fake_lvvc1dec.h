// A scriptable stand-in for the decoder library's handle API, so the session
// logic can be driven through every outcome the library can report.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "LvVC1DecAPI.h"

struct FakeLvVC1Dec {
    // Behaviour.
    bool fail_init = false;
    int32_t config_result = 0;
    // Result of each decode call (call index from 0); by default the length.
    // A positive result hands out a new picture.
    std::function<int32_t(LvVC1DecHandle*, int call, int32_t length)> decode;

    // What the session did.
    int init_calls = 0, config_calls = 0, decode_calls = 0, close_calls = 0;
    int32_t init_width = 0, init_height = 0, init_kind = 0;
    const uint8_t* config_ptr = nullptr;
    int32_t config_len = -1;
    std::vector<std::vector<uint8_t>> decoded;  // bytes of every decode call
    std::vector<const uint8_t*> decoded_ptrs;
    int pictures = 0;  // pictures handed out so far
    int live_handles = 0;
};

extern FakeLvVC1Dec g_fake;
void fake_reset();

// Planes of the n-th picture handed out (n from 1).
uint8_t* fake_plane(int picture, int plane);

// Changes the handle's coded size as the library does after a size change.
void fake_set_size(LvVC1DecHandle* handle, int32_t width, int32_t height);
