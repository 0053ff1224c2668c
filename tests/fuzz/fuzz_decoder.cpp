// Fuzz target: one codec through the decoder library's handle API, as the
// session uses it: create at the input's size, configure, decode the units
// (layout of video_input.h) and read every picture handed out. Built once per
// codec; FUZZ_CODEC_KIND names it.
#include <cstddef>
#include <cstdint>

#include "LvVC1DecAPI.h"
#include "video_input.h"

#ifndef FUZZ_CODEC_KIND
#error "FUZZ_CODEC_KIND must name the codec kind (1 to 4)"
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzvideo::Input in;
    if (!fuzzvideo::parse(data, size, 8, &in)) return 0;
    LvVC1DecHandle* handle = LvVC1DecInit(in.width, in.height, FUZZ_CODEC_KIND);
    if (!handle) return 0;
    if (LvVC1DecConfig(handle, in.config.empty() ? nullptr : in.config.data(),
                       static_cast<int32_t>(in.config.size())) == 0) {
        for (const auto& unit : in.units) {
            int32_t ret = LvVC1DecDecode(handle, unit.data(), static_cast<int32_t>(unit.size()));
            if (ret < 0) continue;
            if (ret > static_cast<int32_t>(unit.size())) __builtin_trap();  // consumed more than it was given
            uint8_t *y = nullptr, *u = nullptr, *v = nullptr;
            LvVC1DecGetFrame(handle, &y, &u, &v);
            fuzzvideo::touch_planes(y, u, v, handle->width, handle->height, handle->pitch);
        }
    }
    LvVC1DecClose(handle);
    return 0;
}
