// Engine-facing exports of the video codec plug-in.
#pragma once

#include <cstddef>
#include <cstdint>

// Declares the C interface between an engine and a WMV decoder. The engine gets the session calls
// and the video property calls as untyped addresses in the table passed to its registration
// callback. Init creates the session and already decodes a first frame, so GetOutput can follow it
// directly; after that each Dec leaves plane pointers in the session for GetOutput to collect,
// until Close frees it. The property, dump and service functions need no session.
#define QOR_EXPORT __attribute__((visibility("default")))

extern "C" {

// The engine's registration callback: codec code, the eight-entry video
// function table (valid only during the call) and the log-level address.
typedef int (*QorCalRegisterCallback)(uint32_t codec_code, void** function_table, int32_t* log_level);

// Slot order of the video function table.
enum QorCalVideoSlot {
    QOR_VIDEO_SLOT_INIT = 0,
    QOR_VIDEO_SLOT_CLOSE = 1,
    QOR_VIDEO_SLOT_DEC = 2,
    QOR_VIDEO_SLOT_GET_OUTPUT = 3,
    QOR_VIDEO_SLOT_RESET = 4,
    QOR_VIDEO_SLOT_GET_PROPERTY = 5,
    QOR_VIDEO_SLOT_SET_PROPERTY = 6,
    QOR_VIDEO_SLOT_GET_INFO = 7,
    QOR_VIDEO_SLOT_COUNT = 8,
};

// Reads "_WMV" from the high byte down. It names the plug-in at registration only: Init expects a
// stream code such as 0x31564D57 and returns -1 for this one.
#define QOR_CODEC_CODE_WMV 0x5F574D56u

// Session status codes handed back by Dec.
enum QorCalVideoStatus {
    QOR_STATUS_NO_SESSION = 1,
    QOR_STATUS_DECODE_FAILED = 9,
    QOR_STATUS_DECODED = 14,
    // Dec passes no sizes along with this status; GetInfo ids 1, 2 and 3 answer with the new
    // width, height and pitch.
    QOR_STATUS_DECODED_NEW_SIZE = 30,
};

// A negative value silences all log output. At 0, DebugPrintf and level 0 traces print while a
// level 1 trace is dropped. The engine holds this address, so the level can change after
// registration.
QOR_EXPORT extern int32_t g_nCALLogLevel;

QOR_EXPORT int qorCALBody_Register(QorCalRegisterCallback callback, int32_t log_level);

// Session functions (table slots 0..4 and 7).
QOR_EXPORT int qorCALBody_Video_WMV_Init(uint32_t codec_code, const uint8_t* config, int32_t config_len,
                                         const uint8_t* first_frame, int32_t first_frame_len, uint32_t ignored,
                                         int32_t* width, int32_t* height, int32_t* pitch, void** session_out);
QOR_EXPORT int qorCALBody_Video_WMV_Close(void* session);
// Returns 0 even when decoding fails or session is null, so the outcome is found in status alone.
QOR_EXPORT int qorCALBody_Video_WMV_Dec(const uint8_t* frame, int32_t frame_len, uint32_t timestamp,
                                        uint32_t ignored1, uint32_t ignored2, int32_t* status, void* session);
// Hands the planes out once: a second call with no Dec between gives null pointers but the same
// timestamp.
QOR_EXPORT int qorCALBody_Video_WMV_GetOutput(uint8_t** y, uint8_t** u, uint8_t** v, uint32_t* timestamp,
                                              void* session);
QOR_EXPORT int qorCALBody_Video_WMV_Reset(void* session);
QOR_EXPORT int qorCALBody_Video_WMV_GetInfo(int32_t info_id, uint32_t* answer, void* session);

// Property answers.
QOR_EXPORT int qorCALBody_Video_GetProperty(int32_t id, uint32_t* answer);
QOR_EXPORT int qorCALBody_Audio_GetProperty(int32_t id, uint32_t* answer);
QOR_EXPORT int qorCALBody_Text_GetProperty(int32_t id, uint32_t* answer);
QOR_EXPORT int qorCALBody_Video_SetProperty(int32_t id, int32_t arg, uint32_t value);
QOR_EXPORT int qorCALBody_Audio_SetProperty(int32_t id, int32_t arg, uint32_t value);
QOR_EXPORT int qorCALBody_Text_SetProperty(int32_t id, int32_t arg, uint32_t value);

// Debug dumps.
QOR_EXPORT int qorCALBody_Dump_VideoInit(const char* path, int32_t size, const void* data);
QOR_EXPORT int qorCALBody_Dump_Video(const char* path, int32_t size, uint32_t ignored, const void* data);
QOR_EXPORT int qorCALBody_Dump_AudioInit(const char* path, int32_t size, const void* data);
// Writes two words before the data, tag then size, so 4 bytes of audio append a 12-byte record.
// The video dumps write the size word only.
QOR_EXPORT int qorCALBody_Dump_Audio(const char* path, int32_t size, uint32_t tag, const void* data);
QOR_EXPORT int qorCALBody_Dump_Audio_Output(const char* path, int32_t size, const void* data);

// Services.
QOR_EXPORT void qorCAL_DebugPrintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
QOR_EXPORT void qorCAL_TraceCat(int32_t category, int32_t level, const char* fmt, ...)
    __attribute__((format(printf, 3, 4)));
QOR_EXPORT void qorCAL_MemDump(const void* address, int32_t size);
QOR_EXPORT void* qorCAL_MemAlloc(size_t size);
QOR_EXPORT void* qorCAL_MemCalloc(size_t count, size_t size);
QOR_EXPORT void qorCAL_MemFree(void* ptr);
// Release with qor_free2, not qorCAL_MemFree: the result is moved up to a 64-byte boundary, so it
// is not the address malloc returned.
QOR_EXPORT void* qor_malloc2(size_t size);
QOR_EXPORT void* qor_calloc2(size_t size);
QOR_EXPORT void qor_free2(void* ptr);
QOR_EXPORT uint32_t qorCAL_GetTickCount(void);
QOR_EXPORT int qorCAL_TaskSleep(uint32_t milliseconds);

}  // extern "C"
