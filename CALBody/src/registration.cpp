// Registration with the engine.
#include "qorcal_plugin.h"

namespace {
// The processor string that registration logs, set per build variant by the
// build system: "ARMV5", "ARMV6", "CORETEX A8", or one naming the host build.
constexpr const char* kCpuString = QOR_CPU_STRING;
}  // namespace

extern "C" {

int32_t g_nCALLogLevel = 0;

int qorCALBody_Register(QorCalRegisterCallback callback, int32_t log_level) {
    // Printed under the level the engine had before, so a silenced engine
    // never sees it.
    qorCAL_DebugPrintf("[qorCALBody_Register:WMV] CPU Info : %s\n", kCpuString);
    g_nCALLogLevel = log_level;

    // The engine copies the addresses before the callback returns.
    void* table[QOR_VIDEO_SLOT_COUNT];
    table[QOR_VIDEO_SLOT_INIT] = reinterpret_cast<void*>(&qorCALBody_Video_WMV_Init);
    table[QOR_VIDEO_SLOT_CLOSE] = reinterpret_cast<void*>(&qorCALBody_Video_WMV_Close);
    table[QOR_VIDEO_SLOT_DEC] = reinterpret_cast<void*>(&qorCALBody_Video_WMV_Dec);
    table[QOR_VIDEO_SLOT_GET_OUTPUT] = reinterpret_cast<void*>(&qorCALBody_Video_WMV_GetOutput);
    table[QOR_VIDEO_SLOT_RESET] = reinterpret_cast<void*>(&qorCALBody_Video_WMV_Reset);
    table[QOR_VIDEO_SLOT_GET_PROPERTY] = reinterpret_cast<void*>(&qorCALBody_Video_GetProperty);
    table[QOR_VIDEO_SLOT_SET_PROPERTY] = reinterpret_cast<void*>(&qorCALBody_Video_SetProperty);
    table[QOR_VIDEO_SLOT_GET_INFO] = reinterpret_cast<void*>(&qorCALBody_Video_WMV_GetInfo);
    if (callback) callback(QOR_CODEC_CODE_WMV, table, &g_nCALLogLevel);
    return 0;
}

}  // extern "C"
