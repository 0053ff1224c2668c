// Per-stream lifecycle, buffer flow, clock and transport controls.
#include "AudioRenderer.h"

#include <cstring>

#include "android_log/android_log.h"
#include "audio_track/audio_track.h"
#include "vireo_psc.h"
#include "vireo.h"

extern "C" {
// The software gain in three forms, written together by qorRALBody_Audio_SetVolume and shared by
// all streams. The float decides whether the gain pass runs at all; the two words are the same
// gain scaled for 16-bit and 8-bit samples. A gain of 0.5 gives 16383 and 63.
float g_fGain = 1.0f;
uint32_t g_uiGain8 = kGain8Unity;
uint32_t g_uiGain16 = kGain16Unity;
}

namespace {

constexpr uint32_t kMaxSamplingRate = 48000;

// Keeps only the low 32 bits of the pointer, enough for the %x in the traces; on a 64-bit build
// the result cannot be turned back into a pointer.
uint32_t track_address(const AudioRendererInfo* info) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(info->m_pTrack));
}

// Frees the speed stage's two buffers, reporting the given free lines.
void free_speed_buffers(int32_t stagingLine, int32_t outLine) {
    RalControlBlock& cb = g_stRalControl;
    if (cb.m_pStaging) ral_mem_free(cb.m_pStaging, stagingLine);
    if (cb.m_pSpeedOut) ral_mem_free(cb.m_pSpeedOut, outLine);
    // The null pointers make a second call harmless and tell the speed stage that its buffers are
    // gone, on which it turns itself off.
    cb.m_pStaging = nullptr;
    cb.m_pSpeedOut = nullptr;
}

// Sets up the process-wide speed stage for a new stream. Only a refused format sets *result to 1;
// if the initial speed or the allocation fails, *result stays as it was and m_uSpeedReady is 0, so
// the stream plays at normal speed.
void prepare_speed_stage(AudioRendererInfo* info, int32_t* result) {
    RalControlBlock& cb = g_stRalControl;
    const uint32_t channels = info->m_uNumOfChannels;
    const uint16_t pscChannels = static_cast<uint16_t>(channels == kFiveOneChannels ? kStereoChannels : channels);
    // A block length that does not fit 16 bits must not wrap into an accepted one.
    const uint32_t spc = info->m_uNumOfSamplesPerChannel;
    const uint16_t block = static_cast<uint16_t>(spc > 0xFFFFu ? 0xFFFFu : spc);
    // The same guard for the channel count: 65538 would wrap to 2 and pass as stereo. The test
    // comes first so that the speed engine never sees a wrapped count.
    const bool channelsFit = channels <= 0xFFFFu;
    if (!channelsFit || InitVireoPSC(info->m_uSamplingRate, pscChannels, block) == 0) {
        cb.m_uSpeedReady = 0;
        cb.m_sRequestedRate = 0;
        ral_trace(kRalCatLifecycle, 0,
                  "[AudioRenderer %d] Init PlaySpeed control Failed(%d) (%d) (%d)\n", 336,
                  static_cast<int>(info->m_uSamplingRate), static_cast<int>(channels),
                  static_cast<int>(info->m_uBufferSize));
        *result = 1;
        return;
    }
    // The buffers belong to the control block, not to the record, so those of an earlier init may
    // still be here and would leak when the pointers are overwritten below.
    free_speed_buffers(340, 341);
    cb.m_sRequestedRate = 0;
    // Returns the input block length in samples per channel, with 0 for failure. The stream starts
    // at rate 0, which matches the m_sRequestedRate just stored, so a later request for rate 0
    // counts as no change.
    const uint32_t n = static_cast<uint32_t>(SetVireoPSC_Speed(0));
    if (n == 0) {
        ral_trace(kRalCatLifecycle, 0, "[AudioRenderer %d] SetVireoPSC_Speed Failed\n", 347);
        cb.m_uSpeedReady = 0;
        return;
    }
    cb.m_usBlockBytes = ral_block_bytes(n, channels);
    // Staging carries input bytes left over from one buffer to the next until a block is complete;
    // the other buffer receives the scaled block that goes to the track.
    cb.m_pStaging = static_cast<uint8_t*>(ral_mem_alloc(2 * info->m_uBufferSize, 357));
    cb.m_pSpeedOut = static_cast<uint8_t*>(ral_mem_alloc(info->m_uBufferSize, 358));
    if (cb.m_pStaging && cb.m_pSpeedOut) {
        cb.m_usStagedBytes = 0;
        cb.m_uSpeedReady = 1;
        ral_trace(kRalCatLifecycle, 0,
                  "[AudioRenderer %d] Init PlaySpeed control Successed BufferSize(%d)\n", 364,
                  static_cast<int>(cb.m_usBlockBytes));
    } else {
        // One of the two allocations may have succeeded, so both pointers go through the
        // null-checking free.
        free_speed_buffers(368, 369);
        cb.m_uSpeedReady = 0;
        ral_trace(kRalCatLifecycle, 0,
                  "[AudioRenderer %d] Init PlaySpeed control Failed(reason Memory)\n", 371);
    }
}

}  // namespace

// Turns samples per channel into bytes of 16-bit PCM. 1024 samples give 4096 bytes in stereo, and
// also 4096 for six channels, not 12288.
uint16_t ral_block_bytes(uint32_t n, uint32_t channels) {
    // Six channels reach the speed stage already mixed down to stereo.
    const uint32_t bytes = channels == kFiveOneChannels ? n * kStereoChannels * kPcm16Bytes : n * channels * kPcm16Bytes;
    return static_cast<uint16_t>(bytes);
}

extern "C" {

// Returns -1 when no record was made, leaving *userData untouched. A return of 1 means that the
// speed engine refused the format, yet the record is valid, is handed out and needs a deinit like
// any other.
int32_t qorRALBody_Audio_init(uint32_t codecType, uint32_t samplingRate, uint32_t channels,
                              uint32_t bitsPerSample, uint32_t samplesPerChannel, void** userData) {
    RalControlBlock& cb = g_stRalControl;
    ral_trace(kRalCatLifecycle, 0, "[AudioRenderer %d] Renderer init!!\n", 237);
    auto* info = static_cast<AudioRendererInfo*>(ral_mem_alloc(sizeof(AudioRendererInfo), 238));
    if (!info) {
        ral_trace(kRalCatLifecycle, 0, "[RalBody, %d] Ral_Audio_init - malloc() Fail\n", 241);
        return -1;
    }
    // The zeroes matter later: a null m_pTrack means that no track has been handed over, and a
    // latency of 0 leaves the clock uncorrected.
    std::memset(info, 0, sizeof(*info));
    if (samplingRate > kMaxSamplingRate) {
        ral_trace(kRalCatLifecycle, 0,
                  "[RalBody, %d] Ral_Audio_init SamplingRate(%d) is not supported\n", 249,
                  static_cast<int>(samplingRate));
        ral_mem_free(info, 250);
        return -1;
    }
    info->m_fLeftVolume = 1.0f;
    info->m_fRightVolume = 1.0f;
    info->m_uCodecType = codecType;
    info->m_uSamplingRate = samplingRate;
    info->m_uNumOfChannels = channels;
    info->m_uBitsPerSample = bitsPerSample;
    info->m_uNumOfSamplesPerChannel = samplesPerChannel;
    // A size that wraps in 32 bits would leave a buffer smaller than the format.
    const uint64_t size =
        static_cast<uint64_t>(channels) * ((bitsPerSample >> 3) * static_cast<uint64_t>(samplesPerChannel));
    // Bytes of one full buffer: 2 channels of 16 bits with 1024 samples each make 2 * (2 * 1024) =
    // 4096.
    info->m_uBufferSize = size > 0xFFFFFFFFu ? 0 : static_cast<uint32_t>(size);
    // Zero would read as a clock frozen at time 0, so the running state needs its own value.
    info->m_uPauseOrSeekTimeStamp = kRalUnset;
    info->m_pBuffer = static_cast<uint8_t*>(ral_mem_alloc(info->m_uBufferSize, 277));
    if (!info->m_pBuffer) {
        ral_trace(kRalCatLifecycle, 0, "[RalBody, %d] Ral_Audio_init - malloc() Fail\n", 280);
        ral_mem_free(info, 281);
        return -1;
    }
    std::memset(info->m_pBuffer, 0, info->m_uBufferSize);
    ral_trace(kRalCatLifecycle, 0,
              "[AudioRenderer %d] CodecType = %d, SamplingRate = %d, NumOfChannels = %d, "
              "BitsPerSample = %d, NumOfSamplesPerChannel = %d\n",
              289, static_cast<int>(codecType), static_cast<int>(samplingRate),
              static_cast<int>(channels), static_cast<int>(bitsPerSample),
              static_cast<int>(samplesPerChannel));
    info->m_uLastWriteTick = ral_tick();
    info->m_uPauseOrSeekTimeStamp = kRalUnset;
    info->m_uBaseCTS = 0;
    info->m_bTrackStarted = 0;

    int32_t result = 0;
    // Failures of the effect calls below are traced but do not stop init; playback goes on.
    if (cb.m_uEffectsSupported) {
        VireoInit();
        int32_t n = VireoContentProperty(samplingRate, channels);
        if (n != 0)
            ral_trace(kRalCatLifecycle, 0, "[AudioRenderer %d] VireoContentProperty Failed(%d)", 312,
                      static_cast<int>(n));
        n = VireoSetOutputPath(cb.m_uOutputPath);
        if (n != 0)
            ral_trace(kRalCatLifecycle, 0, "[AudioRenderer %d] VireoSetOutputPath Failed(%d)", 318,
                      static_cast<int>(n));
        n = VireoSetVolumeProperty(cb.m_fEffectVolume);
        if (n != 0)
            ral_trace(kRalCatLifecycle, 0, "[AudioRenderer %d] VireoSetVolumeProperty Failed(%d)", 324,
                      static_cast<int>(n));
        prepare_speed_stage(info, &result);
    }

    // Must be set before the callback, because the track hand-over writes through the current
    // instance and has to find this record.
    cb.m_pCurrent = info;
    if (g_fnCallback) g_fnCallback(QOR_RAL_EVENT_OPEN_TRACK, samplingRate, channels, 0, 0, 0);
    // The callback may have re-entered init; the track belongs to this record.
    if (info->m_pTrack) info->m_uLatency = info->m_pTrack->latency();
    ral_trace(kRalCatLifecycle, 0, "[AudioRenderer %d] Audio Latency(%d)\n", 392,
              static_cast<int>(info->m_uLatency));
    if (userData) *userData = info;
    return result;
}

// Stops the track first, then announces the close, and frees the memory last. The result is 0 in
// every case, also for a null handle.
int32_t qorRALBody_Audio_deinit(void* userData) {
    RalControlBlock& cb = g_stRalControl;
    auto* info = static_cast<AudioRendererInfo*>(userData);
    ral_print("[AudioRenderer %d] qorRALBody_Audio_deinit!!\n", 450);
    if (!info) {
        ral_trace(kRalCatState, 0, "[AudioRenderer %d] static_deinit NULL!!\n", 454);
        return 0;
    }
    if (info->m_pTrack) {
        // AudioTrack discards queued data only when it is not playing, so stop comes before flush.
        info->m_pTrack->stop();
        info->m_pTrack->flush();
        // Only the pointer is dropped, the object is not deleted here; the close event that
        // follows tells the other side to let go of it.
        info->m_pTrack = nullptr;
    }
    if (g_fnCallback) {
        ral_trace(kRalCatState, 0, "[AudioRenderer %d(%d)] Java Audio Close Start.\n", 468, 0);
        g_fnCallback(QOR_RAL_EVENT_CLOSE_TRACK, 0, 0, 0, 0, 0);
        ral_trace(kRalCatState, 0, "[AudioRenderer %d(%d)] Java Audio Close Done.\n", 470, 0);
    }
    if (cb.m_uEffectsSupported) {
        VireoInit();
        free_speed_buffers(480, 481);
    }
    if (info->m_pBuffer) ral_mem_free(info->m_pBuffer, 484);
    info->m_pBuffer = nullptr;
    // The track hand-over writes through the current instance: never leave it dangling.
    if (cb.m_pCurrent == info) cb.m_pCurrent = nullptr;
    ral_mem_free(info, 485);
    ral_trace(kRalCatState, 0, "[AudioRenderer %d(%d)] qorRALBody_Audio_deinit Done.n", 486, 0);
    return 0;
}

// Hands out the record's single buffer, the same one at each call, so its data must be consumed
// before it is filled again. The time stamp passed in becomes the base of the clock.
int32_t qorRALBody_Audio_getEmptyBuffer(uint32_t timeStamp, uint8_t** buffer, uint32_t* size,
                                        void* userData) {
    auto* info = static_cast<AudioRendererInfo*>(userData);
    if (!info) {
        if (buffer) *buffer = nullptr;
        if (size) *size = 0;
        return 0;
    }
    // The track is started on first use, not in init. consumeBuffer makes the same test, so
    // whichever call comes first starts it and the flag prevents a second start.
    if (info->m_pTrack && !info->m_bTrackStarted) {
        __android_log_print(ANDROID_LOG_ERROR, "QorAudioRenderer", "[AudioRenderer %d]TEST  AUDIOTRACK",
                            503);
        info->m_pTrack->start();
        info->m_bTrackStarted = 1;
    }
    if (buffer) *buffer = info->m_pBuffer;
    if (size) *size = info->m_uBufferSize;
    info->m_uBaseCTS = timeStamp;
    return 0;
}

int32_t qorRALBody_Audio_getCurrentCTS(uint32_t* time, void* userData) {
    auto* info = static_cast<AudioRendererInfo*>(userData);
    if (!info) {
        if (time) *time = 0;
        return 0;
    }
    // A frozen time wins over the running one and is returned without latency correction. Running,
    // a base of 1000 with a latency of 80 gives 920; a base of 50 gives 0, since the unsigned
    // subtraction would wrap to a huge time.
    uint32_t answer;
    if (info->m_uPauseOrSeekTimeStamp != kRalUnset) {
        answer = info->m_uPauseOrSeekTimeStamp;
        ral_trace(kRalCatState, 1, "pARI->m_uPauseOrSeekTimeStamp = 0x%x", answer);
    } else {
        // With or without a write tick the clock follows the engine's time stamps.
        answer = info->m_uBaseCTS < info->m_uLatency ? 0 : info->m_uBaseCTS - info->m_uLatency;
    }
    info->m_uLastCTS = answer;
    if (time) *time = answer;
    return 0;
}

// Sends one buffer through gain, effects and speed to the track, changing the caller's data in
// place. Returns 1 only for the buffer in which the speed stage was lost; a failed write is logged
// and does not change the result.
int32_t qorRALBody_Audio_consumeBuffer(uint8_t* buffer, uint32_t size, uint32_t, uint32_t,
                                       void* userData) {
    RalControlBlock& cb = g_stRalControl;
    auto* info = static_cast<AudioRendererInfo*>(userData);
    if (!info) {
        ral_trace(kRalCatHandle, 0, "[AudioRenderer %d] Handle is NULL.", 823);
        return 0;
    }
    if (info->m_pTrack) {
        // Nothing to play without data; the renderer's buffer never holds more than its size.
        const bool fullBuffer = size == info->m_uBufferSize;
        // The stages below still run for a null buffer, so that pending effect and rate changes
        // are applied.
        if (!buffer) size = 0;
        if (size > info->m_uBufferSize) size = info->m_uBufferSize;

        // The exact comparison works because SetVolume stores exactly 1.0 for full gain; the
        // samples then pass untouched.
        if (g_fGain != 1.0f && buffer) {
            if (info->m_uBitsPerSample == 8) {
                const uint32_t g = g_uiGain8;
                for (uint32_t i = 0; i < size; ++i)
                    buffer[i] = static_cast<uint8_t>((static_cast<uint32_t>(buffer[i]) * g) / kGain8Unity);
            } else if (info->m_uBitsPerSample == 16) {
                // Signed on purpose: an unsigned factor would turn negative samples into large
                // positive numbers. With the word 16383, a sample of -20000 becomes -9999, and the
                // largest product, 32768 * 32767, still fits 32 bits.
                const int32_t g = static_cast<int32_t>(g_uiGain16);
                const uint32_t count = size / 2;
                for (uint32_t i = 0; i < count; ++i) {
                    int16_t s;
                    // Copied through memcpy because the buffer may start at an odd address.
                    std::memcpy(&s, buffer + 2 * i, 2);
                    s = static_cast<int16_t>((static_cast<int32_t>(s) * g) / static_cast<int32_t>(kGain16Unity));
                    std::memcpy(buffer + 2 * i, &s, 2);
                }
            }
        }

        // The effect and speed stages work on 16-bit PCM only; other widths play directly.
        int32_t result = 0;
        if (cb.m_uEffectsSupported && info->m_uBitsPerSample == 16) {
            qorRALBody_Audio_internalVireoEffectControl(buffer, size, info);
            // Read before the call, since the speed stage clears the flag when it fails.
            const bool speedWasReady = cb.m_uSpeedReady != 0;
            // Zero means that the speed stage has written or staged the data and updated the
            // clock; writing here as well would play it twice.
            if (qorRALBody_Audio_internalVireoSpeedControl(buffer, size, info) == 0) return 0;
            // Without the speed stage the buffer plays at normal speed, with its
            // effects (5.1 is stereo by now); a speed stage lost in this very
            // buffer is reported once, here.
            if (info->m_uNumOfChannels == kFiveOneChannels) size /= kFiveOneToStereo;
            result = speedWasReady ? 1 : 0;
        }

        if (!info->m_bTrackStarted) {
            info->m_pTrack->start();
            info->m_bTrackStarted = 1;
        }
        const ssize_t e = info->m_pTrack->write(buffer, size);
        if (e < 0) {
            // fullBuffer was taken before the size was limited and only selects the log number.
            ral_print("[AudioRenderer %d] Write Error!!(%d)!!\n", fullBuffer ? 903 : 895,
                      static_cast<int>(e));
            return result;
        }
        info->m_uLastWriteTick = ral_tick();
        uint32_t scratch;
        // Called for its side effect of refreshing m_uLastCTS; the returned time is not used.
        qorRALBody_Audio_getCurrentCTS(&scratch, info);
        return result;
    }
    // Without a track the data is dropped, but the write tick and the clock still move on.
    info->m_uLastWriteTick = ral_tick();
    uint32_t scratch;
    qorRALBody_Audio_getCurrentCTS(&scratch, info);
    return 0;
}

// Clears a whole m_uBufferSize, so the caller's buffer must be at least that long; *size is output
// only and is not read as a limit. With a null size the buffer is still silenced, though 1 is
// returned.
int32_t qorRALBody_Audio_setBufferMute(uint8_t* buffer, uint32_t* size, void* userData) {
    auto* info = static_cast<AudioRendererInfo*>(userData);
    if (!info) {
        ral_trace(kRalCatHandle, 0, "[AudioRenderer %d] Handle is NULL.", 950);
        return 0;
    }
    if (!buffer) return 1;
    std::memset(buffer, 0, info->m_uBufferSize);
    if (!size) return 1;
    *size = info->m_uBufferSize;
    return 0;
}

int32_t qorRALBody_Audio_clearBuffer(void* userData) {
    auto* info = static_cast<AudioRendererInfo*>(userData);
    if (!info) {
        ral_trace(kRalCatHandle, 0, "[AudioRenderer %d] Handle is NULL.", 969);
        return 0;
    }
    if (info->m_pBuffer) {
        std::memset(info->m_pBuffer, 0, info->m_uBufferSize);
        ral_trace(kRalCatState, 0, "[AudioRenderer %d] static_clearBuffer\n", 976);
    } else {
        ral_trace(kRalCatState, 0, "[AudioRenderer %d] static_clearBuffer Error!\n", 981);
    }
    return 0;
}

int32_t qorRALBody_Audio_pause(void* userData) {
    auto* info = static_cast<AudioRendererInfo*>(userData);
    if (!info) {
        ral_trace(kRalCatHandle, 0, "[AudioRenderer %d] Handle is NULL.", 991);
        return 0;
    }
    // Only the first pause reaches the track; later ones find the clock already frozen.
    if (info->m_uPauseOrSeekTimeStamp == kRalUnset) {
        if (info->m_uCodecType != 0 && info->m_pTrack) info->m_pTrack->pause();
        ral_trace(kRalCatState, 0, "[AudioRenderer %d] static_pause track %x\n", 1006,
                  track_address(info));
    }
    // A first pause freezes the clock; a repeated one keeps the frozen value.
    uint32_t frozen;
    qorRALBody_Audio_getCurrentCTS(&frozen, info);
    info->m_uPauseOrSeekTimeStamp = frozen;
    // Marks the write tick as stopped; resume looks for this value and takes a fresh tick.
    info->m_uLastWriteTick = kRalUnset;
    return 0;
}

int32_t qorRALBody_Audio_resume(void* userData, uint32_t, uint32_t) {
    auto* info = static_cast<AudioRendererInfo*>(userData);
    if (!info) {
        ral_trace(kRalCatHandle, 0, "[AudioRenderer %d] Handle is NULL.", 1021);
        return 0;
    }
    if (info->m_uCodecType != 0 && info->m_pTrack) {
        if (info->m_uLastWriteTick == kRalUnset) info->m_uLastWriteTick = ral_tick();
        // Silences samples left from before the pause so that they cannot be heard again.
        if (info->m_pBuffer) std::memset(info->m_pBuffer, 0, info->m_uBufferSize);
        ral_print("[AudioRenderer %d] Resume. clearBuffer!! \n", 1032);
        // The volume is set before the start, so the first samples already play at the record's
        // level.
        info->m_pTrack->setVolume(info->m_fLeftVolume, info->m_fRightVolume);
        info->m_pTrack->start();
    }
    ral_trace(kRalCatState, 0, "[AudioRenderer %d] static_resume track %x\n", 1040, track_address(info));
    // Releases the clock even when there is no track to start.
    info->m_uPauseOrSeekTimeStamp = kRalUnset;
    return 0;
}

int32_t qorRALBody_Audio_flush(uint32_t, void* userData) {
    auto* info = static_cast<AudioRendererInfo*>(userData);
    if (!info) {
        ral_trace(kRalCatHandle, 0, "[AudioRenderer %d] Handle is NULL.", 1052);
        return 0;
    }
    if (info->m_pTrack) info->m_pTrack->flush();
    ral_trace(kRalCatState, 0, "[AudioRenderer %d] static_flush track %x\n", 1064, track_address(info));
    return 0;
}

int32_t qorRALBody_Audio_setTime(uint32_t timeStamp, void* userData) {
    auto* info = static_cast<AudioRendererInfo*>(userData);
    if (!info) {
        ral_trace(kRalCatHandle, 0, "[AudioRenderer %d] Handle is NULL.", 1073);
        return 0;
    }
    info->m_uBaseCTS = timeStamp;
    // A seek while paused moves the frozen time too, and the clock stays frozen. After
    // setTime(5000) it reads 5000; once resumed with a latency of 80 it reads 4920 until the next
    // time stamp arrives.
    if (info->m_uPauseOrSeekTimeStamp != kRalUnset) info->m_uPauseOrSeekTimeStamp = timeStamp;
    ral_trace(kRalCatState, 0, "[AudioRenderer %d] static_setTime uCTS = %d\n", 1085,
              static_cast<int>(timeStamp));
    return 0;
}

// Only records the wish; the speed stage applies it at the start of the next buffer it handles and
// then clears m_uRateChanged. The rate is shared by the whole process, and userData merely decides
// whether a second trace is written.
int32_t qorRALBody_Audio_setPlaybackRate(int32_t rate, void* userData) {
    RalControlBlock& cb = g_stRalControl;
    ral_trace(kRalCatState, 0, "[AudioRenderer %d] qorRALBody_Audio_changePlaybackRate iRate = %d\n", 1099,
              static_cast<int>(rate));
    if (!cb.m_uEffectsSupported) return 0;
    // Repeating the current rate must not raise the flag, or the speed engine would be set up
    // again for nothing.
    if (static_cast<int32_t>(cb.m_sRequestedRate) != rate) {
        cb.m_uRateChanged = 1;
        cb.m_sRequestedRate = static_cast<int16_t>(rate);
        if (userData)
            ral_trace(kRalCatState, 0,
                      "[AudioRenderer %d] qorRALBody_Audio_changePlaybackRate iRate = %d\n", 1120,
                      static_cast<int>(rate));
    }
    return 0;
}

int32_t qorRALBody_Audio_SetVolume(float gain) {
    ral_print("[qorRALBody_Audio_SetVolume %d] gain(%3.1f)\n", 1271, static_cast<double>(gain));
    // A NaN gain would make the scaled words undefined; it counts as silence.
    if (!(gain > 0.0f)) {
        g_fGain = 0.0f;
        g_uiGain16 = 0;
        g_uiGain8 = 0;
    } else if (gain > 1.0f) {
        // Gains above 1.0 are cut to full scale, so this stage never amplifies and the scaled
        // samples cannot overflow.
        g_fGain = 1.0f;
        g_uiGain16 = kGain16Unity;
        g_uiGain8 = kGain8Unity;
    } else {
        g_fGain = gain;
        // The conversion truncates, so very small gains vanish sooner in 8 bits: 0.005 gives 163
        // here but 0 for the 8-bit word.
        g_uiGain16 = static_cast<uint32_t>(gain * static_cast<float>(kGain16Unity));
        g_uiGain8 = static_cast<uint32_t>(gain * static_cast<float>(kGain8Unity));
    }
    return 0;
}

}  // extern "C"
