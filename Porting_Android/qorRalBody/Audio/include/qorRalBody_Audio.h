// The audio renderer plug-in's exported C interface: registration with the
// engine, the host's create/delete and track hand-over, the thirteen table
// functions, software volume and the effect controls.
#pragma once

#include <cstdint>

// Declares the C boundary of an audio renderer used from two sides. The engine reaches it through
// a QorRalAudioFunctions table, passed as an untyped pointer to its registration callback, and the
// host calls the exports by name. Per-stream calls carry a userData pointer, which init takes as
// void** and the later calls as void*. Volume, effect and create/delete calls have no such
// argument, so they cannot select a stream.
#define QOR_RAL_EXPORT __attribute__((visibility("default")))

extern "C" {

// Engine event callback: an event code and five values.
typedef int32_t (*QorRalEventCallback)(uint32_t event, uint32_t v1, uint32_t v2, uint32_t v3,
                                       uint32_t v4, uint32_t v5);
// Engine registration callback: (64, table, 0x30000001).
typedef int32_t (*QorRalRegisterCallback)(uint32_t kind, void* table, uint32_t id);

// The fixed uint32_t base matches the callbacks' parameters, so these constants pass without a
// sign conversion. Event codes, registration values and the table size share this one unnamed
// enum.
enum : uint32_t {
    QOR_RAL_EVENT_OPEN_TRACK = 0x60001,
    QOR_RAL_EVENT_CLOSE_TRACK = 0x60002,
    QOR_RAL_REGISTER_KIND = 64,
    QOR_RAL_REGISTER_ID = 0x30000001,
    // Has to equal the number of pointers in QorRalAudioFunctions: slots 0 to 12 make 13, or 52
    // bytes with 4-byte pointers and 104 with 8-byte ones. Nothing in this header ties the two
    // together, so a new slot means changing both.
    QOR_RAL_TABLE_ENTRIES = 13,
};

// The only table function without userData, so a query needs no stream.
typedef int32_t (*QorRalGetPropertyFn)(uint32_t id, uint32_t* answer);
typedef int32_t (*QorRalInitFn)(uint32_t codecType, uint32_t samplingRate, uint32_t channels,
                                uint32_t bitsPerSample, uint32_t samplesPerChannel, void** userData);
typedef int32_t (*QorRalDeinitFn)(void* userData);
typedef int32_t (*QorRalGetEmptyBufferFn)(uint32_t timeStamp, uint8_t** buffer, uint32_t* size,
                                          void* userData);
typedef int32_t (*QorRalConsumeBufferFn)(uint8_t* buffer, uint32_t size, uint32_t unused1,
                                         uint32_t unused2, void* userData);
// Takes the size by address, while consumeBuffer takes it by value; the two calls cannot be given
// the same argument.
typedef int32_t (*QorRalSetBufferMuteFn)(uint8_t* buffer, uint32_t* size, void* userData);
typedef int32_t (*QorRalGetCurrentCTSFn)(uint32_t* time, void* userData);
// The same type as QorRalDeinitFn, so the compiler accepts deinit, clearBuffer and pause in each
// other's slots. Check slots 2, 7 and 8 by eye when filling the table.
typedef int32_t (*QorRalUserDataFn)(void* userData);
// userData comes first here, whereas flush, setTime and setPlaybackRate take it last.
typedef int32_t (*QorRalResumeFn)(void* userData, uint32_t unused1, uint32_t unused2);
typedef int32_t (*QorRalFlushFn)(uint32_t unused, void* userData);
// Identical to QorRalFlushFn as a type, so swapping slots 10 and 11 would also compile without a
// warning.
typedef int32_t (*QorRalSetTimeFn)(uint32_t timeStamp, void* userData);
typedef int32_t (*QorRalSetPlaybackRateFn)(int32_t rate, void* userData);

// The table handed to the engine, slot order fixed.
struct QorRalAudioFunctions {
    // The engine receives the table as void* and finds entries by position alone. With 4-byte
    // pointers getEmptyBuffer sits at offset 12, so inserting or reordering a member would shift
    // the later calls onto the wrong functions.
    QorRalGetPropertyFn getProperty;          // 0
    QorRalInitFn init;                        // 1
    QorRalDeinitFn deinit;                    // 2
    QorRalGetEmptyBufferFn getEmptyBuffer;    // 3
    QorRalConsumeBufferFn consumeBuffer;      // 4
    QorRalSetBufferMuteFn setBufferMute;      // 5
    QorRalGetCurrentCTSFn getCurrentCTS;      // 6
    QorRalUserDataFn clearBuffer;             // 7
    QorRalUserDataFn pause;                   // 8
    QorRalResumeFn resume;                    // 9
    QorRalFlushFn flush;                      // 10
    QorRalSetTimeFn setTime;                  // 11
    QorRalSetPlaybackRateFn setPlaybackRate;  // 12
};

// Passes the table to the engine only through the callback; the int32_t result carries no pointer
// to it.
QOR_RAL_EXPORT int32_t qorRALBody_Register(QorRalRegisterCallback callback);

QOR_RAL_EXPORT int32_t qorRALBody_Audio_create(int32_t debugLevel, uint32_t effectsSupported,
                                QorRalEventCallback callback);
// Takes no handle, so it cannot name which renderer to end; create likewise returns only an
// int32_t.
QOR_RAL_EXPORT int32_t qorRALBody_Audio_delete(void);
QOR_RAL_EXPORT int32_t qorRALBody_Audio_SALInit(int32_t debugLevel);
QOR_RAL_EXPORT int32_t qorRALBody_Audio_SALDeinit(void);
// track: the host's android::AudioTrack.
QOR_RAL_EXPORT int32_t qorRALBody_Audio_prepareAudioTrack(void* track);

QOR_RAL_EXPORT int32_t qorRALBody_Audio_getProperty(uint32_t id, uint32_t* answer);
// Has no slot in the table, unlike getProperty, so it can be reached only by its exported name.
QOR_RAL_EXPORT int32_t qorRALBody_Audio_setProperty(uint32_t id, uint32_t value);
// This and the other table exports must keep the exact signature of their slot's typedef, here
// QorRalInitFn, to be stored without a cast.
QOR_RAL_EXPORT int32_t qorRALBody_Audio_init(uint32_t codecType, uint32_t samplingRate, uint32_t channels,
                              uint32_t bitsPerSample, uint32_t samplesPerChannel, void** userData);
QOR_RAL_EXPORT int32_t qorRALBody_Audio_deinit(void* userData);
QOR_RAL_EXPORT int32_t qorRALBody_Audio_getEmptyBuffer(uint32_t timeStamp, uint8_t** buffer, uint32_t* size,
                                        void* userData);
QOR_RAL_EXPORT int32_t qorRALBody_Audio_consumeBuffer(uint8_t* buffer, uint32_t size, uint32_t unused1,
                                       uint32_t unused2, void* userData);
QOR_RAL_EXPORT int32_t qorRALBody_Audio_setBufferMute(uint8_t* buffer, uint32_t* size, void* userData);
QOR_RAL_EXPORT int32_t qorRALBody_Audio_getCurrentCTS(uint32_t* time, void* userData);
QOR_RAL_EXPORT int32_t qorRALBody_Audio_clearBuffer(void* userData);
QOR_RAL_EXPORT int32_t qorRALBody_Audio_pause(void* userData);
QOR_RAL_EXPORT int32_t qorRALBody_Audio_resume(void* userData, uint32_t unused1, uint32_t unused2);
QOR_RAL_EXPORT int32_t qorRALBody_Audio_flush(uint32_t unused, void* userData);
QOR_RAL_EXPORT int32_t qorRALBody_Audio_setTime(uint32_t timeStamp, void* userData);
QOR_RAL_EXPORT int32_t qorRALBody_Audio_setPlaybackRate(int32_t rate, void* userData);

// Has no userData: the gain is kept in globals for the whole process, not per stream.
QOR_RAL_EXPORT int32_t qorRALBody_Audio_SetVolume(float gain);
QOR_RAL_EXPORT int32_t qorRALBody_Audio_SetAudioEnable(uint32_t enable);

// Effect controls: 0 on success, 1 without effect support or a missing argument.
QOR_RAL_EXPORT int32_t qorRALBody_Audio_VireoSetParam(uint32_t mode, uint32_t effectStrength, uint32_t bassStrength);
// The pointer carries no length; the expected count of seven values appears only in the parameter
// name.
QOR_RAL_EXPORT int32_t qorRALBody_Audio_VireoSEQSetParam(uint32_t eqMode, const uint32_t* params7);
// Elements are 16-bit here, so ten of them take 20 bytes; a uint32_t array as used by the
// neighbouring calls has the wrong layout.
QOR_RAL_EXPORT int32_t qorRALBody_Audio_VireoVMS2SetParam(const int16_t* params10);
QOR_RAL_EXPORT int32_t qorRALBody_Audio_VireoVMS2FilterSetMode(const uint32_t* modes4);
// Expects an array of row pointers, by its name four rows of five values. A contiguous
// uint32_t[4][5] does not convert to this type, so the caller has to build the four pointers
// first.
QOR_RAL_EXPORT int32_t qorRALBody_Audio_VireoVMS2FilterSetParam(const uint32_t* const* params4x5);
// Failure is the positive value 1, so compare the result with 0; a test for a negative result
// would miss it.
QOR_RAL_EXPORT int32_t qorRALBody_Audio_VireoSetOutput(uint32_t outputPath);
QOR_RAL_EXPORT int32_t qorRALBody_Audio_VireoSetVolume(float volume);
QOR_RAL_EXPORT int32_t qorRALBody_Audio_VireoInit(void);

// Process-wide software gain, set by SetVolume.
QOR_RAL_EXPORT extern float g_fGain;
QOR_RAL_EXPORT extern uint32_t g_uiGain8;
QOR_RAL_EXPORT extern uint32_t g_uiGain16;

}  // extern "C"
