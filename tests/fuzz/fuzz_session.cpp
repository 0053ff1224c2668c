// Fuzz target: one whole video session as the engine drives it, from
// arbitrary bytes in the layout of video_input.h (the first unit is Init's
// first frame; a unit of the one byte FF also resets the session).
// Every outcome is fine except a crash, a hang, a leak or a bad access.
#include <cstddef>
#include <cstdint>

#include "qorcal_plugin.h"
#include "video_input.h"
#include "wmv_cal_session.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const uint32_t kCodes[4] = {QOR_FOURCC_WMV1, QOR_FOURCC_WMV2, QOR_FOURCC_WMV3, QOR_FOURCC_WVC1};
    fuzzvideo::Input in;
    if (!fuzzvideo::parse(data, size, 64, &in)) return 0;
    g_nCALLogLevel = -1;  // quiet
    const uint32_t code = kCodes[in.codec_byte & 3];
    int32_t width = in.width, height = in.height, pitch = 0;
    size_t next = 0;
    const uint8_t* first = nullptr;
    int32_t first_len = 0;
    if (next < in.units.size()) {
        first = in.units[next].data();
        first_len = static_cast<int32_t>(in.units[next].size());
        next++;
    }
    void* session = nullptr;
    if (qorCALBody_Video_WMV_Init(code, in.config.data(), static_cast<int32_t>(in.config.size()), first, first_len, 0,
                                  &width, &height, &pitch, &session) != 0)
        return 0;
    for (uint32_t i = 0; next < in.units.size(); i++, next++) {
        const auto& unit = in.units[next];
        int32_t status = 0;
        qorCALBody_Video_WMV_Dec(unit.data(), static_cast<int32_t>(unit.size()), i, 0, 0, &status, session);
        uint32_t answer = 0;
        if (status == 30) {
            qorCALBody_Video_WMV_GetInfo(1, &answer, session);
            width = static_cast<int32_t>(answer);
            qorCALBody_Video_WMV_GetInfo(2, &answer, session);
            height = static_cast<int32_t>(answer);
            qorCALBody_Video_WMV_GetInfo(3, &answer, session);
            pitch = static_cast<int32_t>(answer);
        }
        if (status == 14 || status == 30) {
            uint8_t *y = nullptr, *u = nullptr, *v = nullptr;
            uint32_t ts = 0;
            qorCALBody_Video_WMV_GetOutput(&y, &u, &v, &ts, session);
            fuzzvideo::touch_planes(y, u, v, width, height, pitch);
        }
        if (unit.size() == 1 && unit[0] == 0xFF) qorCALBody_Video_WMV_Reset(session);
    }
    qorCALBody_Video_WMV_Close(session);
    return 0;
}
