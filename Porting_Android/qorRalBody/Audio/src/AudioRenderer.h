// Renderer records shared by the lifecycle, the buffer flow and the effect
// and speed stages. Tests include it to look at the state they drive.
#pragma once

#include <cstdint>

#include "qorRalBody_Audio.h"

namespace android {
class AudioTrack;
}

// One record per init; the engine's user data.
struct AudioRendererInfo {
    android::AudioTrack* m_pTrack;
    float m_fLeftVolume;
    float m_fRightVolume;
    uint32_t m_uLatency;
    uint32_t m_uCodecType;
    uint32_t m_uSamplingRate;
    uint32_t m_uNumOfChannels;
    uint32_t m_uBitsPerSample;
    uint32_t m_uNumOfSamplesPerChannel;
    uint32_t m_uBufferSize;
    uint32_t m_uBaseCTS;
    uint32_t m_uLastWriteTick;
    uint32_t m_uPauseOrSeekTimeStamp;
    uint32_t m_uLastCTS;
    uint8_t* m_pBuffer;
    uint8_t m_bTrackStarted;
};

// Process-wide renderer state; create clears everything after the first field.
struct RalControlBlock {
    AudioRendererInfo* m_pCurrent;
    uint32_t m_uEffectsSupported;
    uint32_t m_uSpeedReady;
    uint32_t m_uRateChanged;
    int16_t m_sRequestedRate;
    uint16_t m_usBlockBytes;
    uint16_t m_usStagedBytes;
    uint8_t* m_pStaging;     // 2 x m_uBufferSize
    uint8_t* m_pSpeedOut;    // m_uBufferSize
    uint32_t m_uEffectChanged;
    float m_fEffectVolume;
    uint32_t m_uOutputPath;
    uint32_t m_uEffectMode;
    uint32_t m_uEffectStrength;
    uint32_t m_uBassStrength;
    uint32_t m_uEqMode;
    uint32_t m_auEqParams[7];
    int16_t m_asMultiParams[10];
    uint32_t m_auFilterModes[4];
    uint32_t m_auFilterParams[4][5];
};

extern RalControlBlock g_stRalControl;
extern QorRalEventCallback g_fnCallback;

constexpr uint32_t kRalUnset = 0xFFFFFFFFu;

// 5.1 streams reach the speed stage and the track mixed down to stereo, a
// third of their bytes.
constexpr uint32_t kFiveOneChannels = 6;
constexpr uint32_t kStereoChannels = 2;
constexpr uint32_t kFiveOneToStereo = kFiveOneChannels / kStereoChannels;
constexpr uint32_t kPcm16Bytes = 2;
// Full-scale gain words of the software gain (gain 1.0).
constexpr uint32_t kGain16Unity = 32767;
constexpr uint32_t kGain8Unity = 127;

// Trace categories of the renderer.
enum : int32_t { kRalCatLifecycle = 3, kRalCatHandle = 11, kRalCatState = 16 };

// Platform services, reached only through the adaptation layer's tables.
//
// The number that every renderer message carries as its first value ("[AudioRenderer %d]",
// 237, 1099 ...) is written as a literal at the message. These numbers are the product's
// stable log identifiers, as the message texts are: field tools and support scripts match
// on them, so neither a number nor a text ever changes when code moves.
void* ral_mem_alloc(uint32_t size, int32_t line);
void ral_mem_free(void* block, int32_t line);
uint32_t ral_tick();
void ral_print(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void ral_trace(int32_t category, int32_t level, const char* fmt, ...)
    __attribute__((format(printf, 3, 4)));

// The two stages between the gain pass and the track (effects supported).
int32_t qorRALBody_Audio_internalVireoEffectControl(uint8_t* buffer, uint32_t size,
                                                   AudioRendererInfo* info);
int32_t qorRALBody_Audio_internalVireoSpeedControl(uint8_t* buffer, uint32_t size,
                                                  AudioRendererInfo* info);

// Block bytes for a speed-control input size of n samples per channel.
uint16_t ral_block_bytes(uint32_t n, uint32_t channels);
