// Fuzz target: one whole video session as the engine drives it, from
// arbitrary bytes. Layout of an input:
//   byte 0        codec (four-character code chosen modulo 4)
//   bytes 1..4    width and height hints (16 bits each, big-endian)
//   byte 5        configuration length n, then n bytes
//   then units    each a 16-bit big-endian length and that many bytes
// Every outcome is fine except a crash, a hang, a leak or a bad access.
#include <cstddef>
#include <cstdint>

#include "qorcal_plugin.h"
#include "wmv_cal_session.h"

namespace {
struct Cursor {
    const uint8_t* p;
    size_t left;
    size_t take(size_t n) {
        size_t got = n < left ? n : left;
        p += got;
        left -= got;
        return got;
    }
};

void touch_planes(const uint8_t* y, const uint8_t* u, const uint8_t* v, int32_t w, int32_t h, int32_t pitch) {
    // Reads the whole visible area, so a plane that is too small shows up.
    if (!y || !u || !v || w <= 0 || h <= 0 || pitch < w) return;
    volatile uint8_t sink = 0;
    for (int32_t r = 0; r < h; r++) sink = sink + y[static_cast<size_t>(r) * pitch + w - 1];
    for (int32_t r = 0; r < (h + 1) / 2; r++) {
        size_t at = static_cast<size_t>(r) * (pitch / 2) + (w + 1) / 2 - 1;
        sink = sink + u[at] + v[at];
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const uint32_t kCodes[4] = {QOR_FOURCC_WMV1, QOR_FOURCC_WMV2, QOR_FOURCC_WMV3, QOR_FOURCC_WVC1};
    if (size < 6) return 0;
    g_nCALLogLevel = -1;  // quiet
    Cursor in{data, size};
    const uint32_t code = kCodes[data[0] & 3];
    int32_t width = (data[1] << 8) | data[2];
    int32_t height = (data[3] << 8) | data[4];
    size_t config_len = data[5];
    in.take(6);
    const uint8_t* config = in.p;
    config_len = in.take(config_len);

    auto next_unit = [&](const uint8_t** unit) -> int32_t {
        if (in.left < 2) return -1;
        size_t n = (static_cast<size_t>(in.p[0]) << 8) | in.p[1];
        in.take(2);
        *unit = in.p;
        return static_cast<int32_t>(in.take(n));
    };

    const uint8_t* unit = nullptr;
    int32_t unit_len = next_unit(&unit);
    if (unit_len < 0) unit_len = 0;
    int32_t pitch = 0;
    void* session = nullptr;
    if (qorCALBody_Video_WMV_Init(code, config, static_cast<int32_t>(config_len), unit, unit_len, 0, &width,
                                  &height, &pitch, &session) != 0)
        return 0;
    for (int i = 0; i < 64; i++) {
        unit_len = next_unit(&unit);
        if (unit_len < 0) break;
        int32_t status = 0;
        qorCALBody_Video_WMV_Dec(unit, unit_len, static_cast<uint32_t>(i), 0, 0, &status, session);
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
            touch_planes(y, u, v, width, height, pitch);
        }
        if (unit_len == 1 && unit[0] == 0xFF) qorCALBody_Video_WMV_Reset(session);
    }
    qorCALBody_Video_WMV_Close(session);
    return 0;
}
