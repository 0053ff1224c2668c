// Engine registration, the host's create/delete and track hand-over, and
// the host-facing effect controls.
#include <cstring>

#include "AudioRenderer.h"
#include "qor_sal.h"
#include "vireo.h"

// Shared by the setters below, which store values and raise a changed flag, and by the effect and
// speed stages, which act on the flags and clear them.
RalControlBlock g_stRalControl;
// Set by create and cleared by delete; null means that no host is listening.
QorRalEventCallback g_fnCallback = nullptr;

namespace {

// Gate of the effect setters: they answer 1 and store nothing unless create was told that effects
// are supported.
bool effects_supported() { return g_stRalControl.m_uEffectsSupported != 0; }

}  // namespace

extern "C" {

int32_t qorRALBody_Register(QorRalRegisterCallback callback) {
    // The engine copies the addresses before the callback returns.
    QorRalAudioFunctions table = {
        qorRALBody_Audio_getProperty,   qorRALBody_Audio_init,          qorRALBody_Audio_deinit,
        qorRALBody_Audio_getEmptyBuffer, qorRALBody_Audio_consumeBuffer, qorRALBody_Audio_setBufferMute,
        qorRALBody_Audio_getCurrentCTS, qorRALBody_Audio_clearBuffer,   qorRALBody_Audio_pause,
        qorRALBody_Audio_resume,        qorRALBody_Audio_flush,         qorRALBody_Audio_setTime,
        qorRALBody_Audio_setPlaybackRate,
    };
    // The table is filled by position, so its entries must keep the field order of
    // QorRalAudioFunctions. Without a callback nothing is registered, and the answer is still 0.
    if (callback) callback(QOR_RAL_REGISTER_KIND, &table, QOR_RAL_REGISTER_ID);
    return 0;
}

int32_t qorRALBody_Audio_SALInit(int32_t debugLevel) {
    qorSALBODY_SyncObjectsInit();
    SalRegisterServices(debugLevel);
    return 0;
}

int32_t qorRALBody_Audio_SALDeinit(void) {
    qorSALBODY_SyncObjectsDeinit();
    return 0;
}

// Resets the control block for a new session and can be called again without a delete in between.
// The old speed buffers are released first, then the services are registered, then the block is
// cleared and refilled; settings made before this call are lost.
int32_t qorRALBody_Audio_create(int32_t debugLevel, uint32_t effectsSupported,
                                QorRalEventCallback callback) {
    // The clear below would lose the speed buffers of an earlier init; they
    // can only exist when an earlier create filled the tables.
    RalControlBlock& block = g_stRalControl;
    if (block.m_pStaging) ral_mem_free(block.m_pStaging, 480);
    if (block.m_pSpeedOut) ral_mem_free(block.m_pSpeedOut, 481);
    block.m_pStaging = nullptr;
    block.m_pSpeedOut = nullptr;
    // Comes before the banner because ral_print goes through the service tables, and an empty slot
    // prints nothing.
    qorRALBody_Audio_SALInit(debugLevel);
    ral_print("========================================================\n");
    ral_print("QorRALBody Audio Information %s %d.%d.%d.%d\n", "Jan  5 2012", 4, 0, 0, 3843);
    ral_print("SDK Information : %s\n", "Official Release");
    ral_print("========================================================\n");
    g_fnCallback = callback;
    RalControlBlock& cb = g_stRalControl;
    // The current record is carried across the clear, so a record made by init before this call
    // can still be found by prepareAudioTrack.
    AudioRendererInfo* current = cb.m_pCurrent;
    // Zeroing also turns the speed stage off, with no bytes staged and no rate pending; it answers
    // 1 until m_uSpeedReady is set again.
    std::memset(&cb, 0, sizeof cb);
    cb.m_pCurrent = current;
    cb.m_uEffectsSupported = effectsSupported;
    if (effectsSupported) {
        // The cleared value would be a volume of 0, which the effect stage would pass to the
        // engine in mode 9.
        cb.m_fEffectVolume = 1.0f;
        // The engine keeps the settings of an earlier stream; the cleared
        // ones reach it with the next buffer.
        cb.m_uEffectChanged = 1;
    } else
        ral_print("[AudioRenderer %d] Don't support AudioEffect!", 1239);
    ral_print("[qorRALBody_Audio_create %d] done \n", 1242);
    return 0;
}

// Drops the callback and the sync objects but leaves the control block alone: the current record,
// the settings and any speed buffers stay, and the next create frees those buffers. The messages
// are printed before the layer is shut down.
int32_t qorRALBody_Audio_delete(void) {
    ral_print("[qorRALBody_Audio_delete %d] \n", 1249);
    g_fnCallback = nullptr;
    ral_print("[qorRALBody_Audio_delete %d] done \n", 1251);
    qorRALBody_Audio_SALDeinit();
    return 0;
}

// Must follow init, and answers 1 for a null track or when there is no record. Only the pointer is
// kept, so the track has to outlive its use by the speed stage, which writes to it.
int32_t qorRALBody_Audio_prepareAudioTrack(void* track) {
    ral_print("[qorRALBody_Audio_prepareAudioTrack %d] 0x%x", 1259,
              static_cast<unsigned>(reinterpret_cast<uintptr_t>(track)));
    if (!track) return 1;
    // Without a record made by init there is nowhere to keep the track.
    AudioRendererInfo* info = g_stRalControl.m_pCurrent;
    if (!info) return 1;
    info->m_pTrack = static_cast<android::AudioTrack*>(track);
    return 0;
}

// Answers 0 for every property id; a null answer pointer is accepted.
int32_t qorRALBody_Audio_getProperty(uint32_t, uint32_t* answer) {
    if (answer) *answer = 0;
    return 0;
}

// Accepts every id and value and stores nothing.
int32_t qorRALBody_Audio_setProperty(uint32_t, uint32_t) { return 0; }

// Only leaves a trace message; no state changes, and the caller gets 0 either way.
int32_t qorRALBody_Audio_SetAudioEnable(uint32_t enable) {
    if (enable)
        ral_trace(kRalCatState, 0, "[AudioRenderer %d] setAudioEnable not Supported.\n", 1196);
    else
        ral_trace(kRalCatLifecycle, 0,
                  "[AudioRenderer %d] static_enableAudio bEnable. Renderer NULL!! = %d\n", 1193, 0);
    return 0;
}

// Stores the three values for the effect stage, which sends them to the engine with the next
// buffer. An engine failure therefore shows up there, not in this answer.
int32_t qorRALBody_Audio_VireoSetParam(uint32_t mode, uint32_t effectStrength, uint32_t bassStrength) {
    RalControlBlock& cb = g_stRalControl;
    if (!effects_supported()) {
        ral_print("[Audiorenderer %d] Don't support qorRALBody_Audio_VireoSetParam!", 1363);
        return 1;
    }
    ral_print("[AudioRenderer %d] qorRALBody_Audio_VireoSetParam(%d %d %d)", 1346, static_cast<int>(mode),
              static_cast<int>(effectStrength), static_cast<int>(bassStrength));
    // Unchanged values return before the flag is raised, which spares the engine a full resend.
    // The other setters that raise the flag do so even for equal values.
    if (cb.m_uEffectMode == mode && cb.m_uEffectStrength == effectStrength &&
        cb.m_uBassStrength == bassStrength)
        return 0;
    cb.m_uEffectMode = mode;
    cb.m_uEffectStrength = effectStrength;
    cb.m_uBassStrength = bassStrength;
    cb.m_uEffectChanged = 1;
    return 0;
}

// The values take effect only in mode 5, as the effect stage passes them on in no other mode.
int32_t qorRALBody_Audio_VireoSEQSetParam(uint32_t eqMode, const uint32_t* params7) {
    RalControlBlock& cb = g_stRalControl;
    if (!effects_supported()) {
        ral_print("[Audiorenderer %d]  Don't support qorRALBody_Audio_VireoSEQSetParam!", 1390);
        return 1;
    }
    ral_print("[AudioRenderer %d] qorRALBody_Audio_VireoSEQSetParam(%d 0x%x)", 1373, static_cast<int>(eqMode),
              static_cast<unsigned>(reinterpret_cast<uintptr_t>(params7)));
    if (!params7) return 1;
    cb.m_uEqMode = eqMode;
    // The length comes from the destination field, so the caller's array must be at least that
    // long.
    std::memcpy(cb.m_auEqParams, params7, sizeof cb.m_auEqParams);
    cb.m_uEffectChanged = 1;
    return 0;
}

// The values are sent only in mode 9, where the effect stage divides them among three engine
// calls. The refusal of the first of these keeps the whole change pending.
int32_t qorRALBody_Audio_VireoVMS2SetParam(const int16_t* params10) {
    RalControlBlock& cb = g_stRalControl;
    if (!effects_supported()) {
        ral_print("[Audiorenderer %d] Don't support qorRALBody_Audio_VireoVMS2SetParam!", 1418);
        return 1;
    }
    ral_print("[AudioRenderer %d] qorRALBody_Audio_VireoVMS2SetParam(0x%x)", 1399,
              static_cast<unsigned>(reinterpret_cast<uintptr_t>(params10)));
    if (!params10) return 1;
    std::memcpy(cb.m_asMultiParams, params10, sizeof cb.m_asMultiParams);
    cb.m_uEffectChanged = 1;
    return 0;
}

// Stores the modes and raises the flag; in mode 9 the effect stage then calls
// VIREO_Multi_VMS2_FILTER_SetMode, which takes no arguments.
int32_t qorRALBody_Audio_VireoVMS2FilterSetMode(const uint32_t* modes4) {
    RalControlBlock& cb = g_stRalControl;
    if (!effects_supported()) {
        ral_print("[Audiorenderer %d] Don't support qorRALBody_Audio_VireoVMS2FilterSetMode!", 1440);
        return 1;
    }
    ral_print("[AudioRenderer %d] qorRALBody_Audio_VireoVMS2FilterSetMode(0x%x)", 1427,
              static_cast<unsigned>(reinterpret_cast<uintptr_t>(modes4)));
    if (!modes4) return 1;
    std::memcpy(cb.m_auFilterModes, modes4, sizeof cb.m_auFilterModes);
    cb.m_uEffectChanged = 1;
    return 0;
}

// Takes four pointers, one for each group, and each must reach at least one full row of
// m_auFilterParams.
int32_t qorRALBody_Audio_VireoVMS2FilterSetParam(const uint32_t* const* params4x5) {
    RalControlBlock& cb = g_stRalControl;
    if (!effects_supported()) return 1;
    ral_print("[AudioRenderer %d] qorRALBody_Audio_VireoVMS2FilterSetParam(0x%x)", 1449,
              static_cast<unsigned>(reinterpret_cast<uintptr_t>(params4x5)));
    if (!params4x5) return 1;
    // Check every group first so a missing one stores nothing.
    for (int g = 0; g < 4; ++g)
        if (!params4x5[g]) return 1;
    for (int g = 0; g < 4; ++g)
        std::memcpy(cb.m_auFilterParams[g], params4x5[g], sizeof cb.m_auFilterParams[g]);
    cb.m_uEffectChanged = 1;
    return 0;
}

// Unlike the parameter setters, this calls the engine at once and does not raise the flag. The
// path is stored before the call, so even a refused one is sent again with the next pending
// change.
int32_t qorRALBody_Audio_VireoSetOutput(uint32_t outputPath) {
    RalControlBlock& cb = g_stRalControl;
    if (!effects_supported()) {
        ral_print("[Audiorenderer %d] Don't support qorRALBody_Audio_VireoSetOutput!", 1337);
        return 1;
    }
    ral_print("[AudioRenderer %d] qorRALBody_Audio_VireoSetOutput(%d)", 1326, static_cast<int>(outputPath));
    cb.m_uOutputPath = outputPath;
    if (VireoSetOutputPath(static_cast<int32_t>(outputPath)) != 0) {
        ral_print("[AudioRenderer %d] qorRALBody_Audio_VireoSetOutput failed", 1330);
        return 1;
    }
    return 0;
}

// Goes to the engine at once, like the output path. The stored copy is sent again by the effect
// stage only when a change is pending in mode 9.
int32_t qorRALBody_Audio_VireoSetVolume(float volume) {
    RalControlBlock& cb = g_stRalControl;
    if (!effects_supported()) {
        ral_print("[AudioRenderer %d] Don't support  qorRALBody_Audio_VireoSetVolume ", 1317);
        return 1;
    }
    ral_print("[AudioRenderer %d] qorRALBody_Audio_VireoSetVolume(%f)", 1306, static_cast<double>(volume));
    cb.m_fEffectVolume = volume;
    if (VireoSetVolumeProperty(volume) != 0) {
        ral_print("[AudioRenderer %d] qorRALBody_Audio_VireoSetVolume failed", 1310);
        return 1;
    }
    return 0;
}

// Does not raise the changed flag, so stored settings are not sent again on account of this call.
int32_t qorRALBody_Audio_VireoInit(void) {
    if (!effects_supported()) {
        ral_print("[AudioRenderer %d ] Don't support qorRALBody_Audio_VireoInit ", 1296);
        return 1;
    }
    ral_print("[AudioRenderer %d] qorRALBody_Audio_VireoInit", 1290);
    VireoInit();
    return 0;
}

}  // extern "C"
