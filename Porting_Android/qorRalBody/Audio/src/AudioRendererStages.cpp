// The effect stage and the speed stage between the gain pass and the track.
#include <cstring>

#include "AudioRenderer.h"
#include "audio_track/audio_track.h"
#include "vireo.h"
#include "vireo_psc.h"

namespace {

// Frames the effect engine may touch: a whole buffer's worth in the
// renderer's own buffer, never more than a foreign buffer holds.
int32_t effect_frames(const uint8_t* buffer, uint32_t size, const AudioRendererInfo* info) {
    uint32_t frames = info->m_uNumOfSamplesPerChannel;
    if (buffer != info->m_pBuffer) {
        // Samples are 16 bits, so a frame takes two bytes per channel. A foreign 4096-byte buffer
        // with six channels holds 4096 / 12 = 341 frames, and 341 wins over a configured 1024. A
        // channel count of 0 gives 0 frames instead of a division by zero.
        const uint32_t frameBytes = info->m_uNumOfChannels * 2;
        const uint32_t held = frameBytes ? size / frameBytes : 0;
        if (held < frames) frames = held;
    }
    return frames > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int32_t>(frames);
}

// The format must hold exactly two %d: the line number first, then the value, which is the
// engine's result or, for the output path, the path that was refused.
void apply_effect_settings_failed(const char* fmt, int32_t line, int32_t value) {
    ral_print(fmt, static_cast<int>(line), static_cast<int>(value));
}

}  // namespace

// Settings reach the engine lazily: the setters store them in the control block and raise
// m_uEffectChanged, and the next buffer pushes them here before it is processed. The answer is 0
// even for a null info; 1 comes back only when the VMS2 parameters are refused, and that buffer is
// then left unprocessed.
int32_t qorRALBody_Audio_internalVireoEffectControl(uint8_t* buffer, uint32_t size,
                                                   AudioRendererInfo* info) {
    RalControlBlock& cb = g_stRalControl;
    if (!info) {
        ral_trace(kRalCatHandle, 0, "[AudioRenderer %d] Handle is NULL.", 746);
        return 0;
    }
    if (cb.m_uEffectChanged) {
        int32_t r = VireoSetOutputPath(static_cast<int32_t>(cb.m_uOutputPath));
        if (r != 0)
            apply_effect_settings_failed("[AudioRenderer %d] VireoSetOutputPath(%d) failed", 757,
                                         static_cast<int32_t>(cb.m_uOutputPath));
        r = VireoSetParam(static_cast<int32_t>(cb.m_uEffectMode), static_cast<int32_t>(cb.m_uEffectStrength),
                          static_cast<int32_t>(cb.m_uBassStrength));
        if (r != 0)
            apply_effect_settings_failed("[AudioRenderer %d] qorRALBody_Audio_VireoSetParam failed(%d)", 763, r);
        // Equalizer values go out only in mode 5. Values stored while another mode is active wait
        // in the control block until a switch to mode 5 raises the flag again.
        if (cb.m_uEffectMode == 5) {
            r = VireoEQSetParam(static_cast<int32_t>(cb.m_uEqMode), cb.m_auEqParams);
            if (r != 0)
                apply_effect_settings_failed("[AudioRenderer %d] qorRALBody_Audio_VireoSEQSetParam failed(%d)",
                                             771, r);
        }
        if (cb.m_uEffectMode == 9) {
            // The ten stored values are split by position: 0 to 3 for VMS2, 4 to 7 for DRE, 8 and
            // 9 for ACM.
            const int16_t* mp = cb.m_asMultiParams;
            if (VireoSetVolumeProperty(cb.m_fEffectVolume) != 0)
                ral_print("[AudioRenderer %d] qorRALBody_Audio_VireoSetVolume failed", 779);
            r = VIREO_Multi_VMS2_SetParam(mp[0], mp[1], mp[2], mp[3]);
            if (r != 0) {
                // Keeps the change pending so the next buffer tries again.
                apply_effect_settings_failed("[AudioRenderer %d] VIREO_Multi_VMS2_SetParam failed(%d)", 788, r);
                return 1;
            }
            r = VIREO_Multi_DRE_SetParam(mp[4], mp[5], mp[6], mp[7]);
            if (r != 0)
                apply_effect_settings_failed("[AudioRenderer %d] VIREO_Multi_DRE_SetParam failed(%d)", 798, r);
            r = VIREO_Multi_ACM_SetParam(mp[8], mp[9]);
            if (r != 0)
                apply_effect_settings_failed("[AudioRenderer %d] VIREO_Multi_ACM_SetParam failed(%d)", 805, r);
            VIREO_Multi_VMS2_FILTER_SetMode();
        }
        // Also reached when one of the calls that only log has failed, so those settings are not
        // sent again until the flag is next raised.
        cb.m_uEffectChanged = 0;
    }
    // The engine is given a frame count, not a byte count. A null buffer still lets pending
    // settings through above.
    if (buffer) VireoSound_Process(reinterpret_cast<int16_t*>(buffer), effect_frames(buffer, size, info));
    return 0;
}

// Cuts the input into blocks of m_usBlockBytes, runs each through ProcessVireoPSC and writes the
// result to the track; a remainder shorter than a block waits in the staging buffer for the next
// call. An answer of 1 means the stage could not run and took none of the input.
int32_t qorRALBody_Audio_internalVireoSpeedControl(uint8_t* buffer, uint32_t size,
                                                  AudioRendererInfo* info) {
    RalControlBlock& cb = g_stRalControl;
    if (!info) {
        ral_trace(kRalCatHandle, 0, "[AudioRenderer %d] Handle is NULL.", 535);
        return 0;
    }
    const bool sixChannels = info->m_uNumOfChannels == 6;
    // Six channels were mixed down to stereo by the effect stage.
    int32_t m = sixChannels ? static_cast<int32_t>(size) / 3 : static_cast<int32_t>(size);
    // Each block writes the same number of bytes whatever the speed; the rate changes only how
    // much input a block consumes. With six channels, 1024 frames of 16 bits arrive as 12288
    // bytes, count as 4096 after the division by three, and give 1024 * 2 * 2 = 4096 here as well.
    const uint32_t writeLength = sixChannels
                                     ? info->m_uNumOfSamplesPerChannel * 2 * (info->m_uBitsPerSample >> 3)
                                     : info->m_uBufferSize;
    // Tested before the rate, so a requested rate stays pending while the stage is not ready.
    if (!cb.m_uSpeedReady) return 1;

    if (cb.m_uRateChanged) {
        const int n = SetVireoPSC_Speed(cb.m_sRequestedRate);
        // A result of 0 means the speed was refused and leaves the block size at 0. Otherwise this
        // raw value is replaced below by the byte size for the channel count.
        cb.m_usBlockBytes = static_cast<uint16_t>(n);
        if (n == 0) {
            cb.m_usStagedBytes = 0;
            cb.m_uSpeedReady = 0;
            ral_trace(kRalCatLifecycle, 0, "[AudioRenderer %d] SetVireoPSC_Speed Failed\n", 566);
        } else {
            cb.m_usBlockBytes = ral_block_bytes(static_cast<uint32_t>(n), info->m_uNumOfChannels);
            if (!cb.m_pStaging || !cb.m_pSpeedOut) {
                // The two buffers are of use only as a pair, so a lone one is released. Clearing
                // the pointers keeps a later create from freeing it a second time.
                if (cb.m_pStaging) ral_mem_free(cb.m_pStaging, 586);
                if (cb.m_pSpeedOut) ral_mem_free(cb.m_pSpeedOut, 587);
                cb.m_pStaging = nullptr;
                cb.m_pSpeedOut = nullptr;
                cb.m_usStagedBytes = 0;
                cb.m_uSpeedReady = 0;
                ral_trace(kRalCatLifecycle, 0,
                          "[AudioRenderer %d] Init PlaySpeed control Failed(reason Memory)\n", 591);
            } else {
                cb.m_uSpeedReady = 1;
                ral_trace(kRalCatLifecycle, 0, "[AudioRenderer %d] Init PlaySpeed control Successed\n", 582);
            }
        }
        // Cleared after a failure too, so a refused rate is not tried again with every buffer.
        cb.m_uRateChanged = 0;
        if (!cb.m_uSpeedReady) return 1;
    }
    // Buffers freed by the deinit of another record leave the stage unusable;
    // an empty block would never consume anything.
    if (!cb.m_pStaging || !cb.m_pSpeedOut || cb.m_usBlockBytes == 0) return 1;

    uint8_t* const staging = cb.m_pStaging;
    uint8_t* const out = cb.m_pSpeedOut;
    android::AudioTrack* track = info->m_pTrack;
    const uint8_t* p = buffer ? buffer : staging;
    // Without a buffer there is no input: both loops are skipped and only the tick and the
    // position query below are run.
    if (!buffer) m = 0;

    auto process = [&](const uint8_t* src) {
        ProcessVireoPSC(reinterpret_cast<const int16_t*>(src), reinterpret_cast<int16_t*>(out));
    };
    auto write = [&](int32_t line) {
        // Without a track the block is still processed and its output dropped, so the input keeps
        // being consumed.
        if (!track) return;
        const ssize_t e = track->write(out, writeLength);
        if (e < 0) ral_print("[AudioRenderer %d] Write Error!!(%d)!!\n", static_cast<int>(line), static_cast<int>(e));
    };
    // The speed control reads 16-bit words; an odd input offset goes through the staging buffer.
    auto process_input = [&](const uint8_t* src, int32_t bytes) {
        if (reinterpret_cast<uintptr_t>(src) & 1u) {
            // Overwriting the staging buffer loses nothing, because the only branch that calls
            // this is reached with no bytes staged.
            std::memcpy(staging, src, static_cast<size_t>(bytes));
            src = staging;
        }
        process(src);
    };

    if (m > static_cast<int32_t>(cb.m_usBlockBytes)) {
        // With a block of 1000, 300 bytes staged and 2500 coming in, 700 bytes complete the staged
        // block, the next 1000 are processed straight from the input, and the last 800 are staged
        // for the next call.
        for (;;) {
            const int32_t B = cb.m_usBlockBytes;
            const int32_t S = cb.m_usStagedBytes;
            // A rate change can shrink the block below what is already staged. With 2600 bytes
            // staged and a block of 1000, two passes bring it down to 600 without touching the
            // input.
            if (S > B) {
                process(staging);
                write(678);
                // The ranges overlap when more than two blocks are staged, so memcpy would not do.
                std::memmove(staging, staging + B, static_cast<size_t>(S - B));
                cb.m_usStagedBytes = static_cast<uint16_t>(S - B);
            } else if (S > 0 && B - S < m) {
                ral_print("[AudioRenderer %d] Slow Speed Control with befor buffer ProcessVireoPSC go TempSize is %d\n",
                          686, static_cast<int>(B - S));
                std::memcpy(staging + S, p, static_cast<size_t>(B - S));
                process(staging);
                write(694);
                p += B - S;
                m -= B - S;
                cb.m_usStagedBytes = 0;
            } else if (B > m) {
                std::memcpy(staging + S, p, static_cast<size_t>(m));
                cb.m_usStagedBytes = static_cast<uint16_t>(S + m);
                break;
            } else {
                process_input(p, B);
                write(713);
                cb.m_usStagedBytes = 0;
                p += B;
                m -= B;
            }
            if (m <= 0) break;
        }
    } else {
        // Here the input is at most one block long. With a block of 1000, 800 staged and 900
        // coming in, 200 bytes complete the block and 700 are staged. A sum of exactly one block
        // is processed at once, since the test for staging is strict.
        while (m > 0) {
            const int32_t B = cb.m_usBlockBytes;
            const int32_t S = cb.m_usStagedBytes;
            if (S > B) {
                process(staging);
                write(630);
                std::memmove(staging, staging + B, static_cast<size_t>(S - B));
                cb.m_usStagedBytes = static_cast<uint16_t>(S - B);
            } else if (B > m + S) {
                std::memcpy(staging + S, p, static_cast<size_t>(m));
                cb.m_usStagedBytes = static_cast<uint16_t>(S + m);
                break;
            } else {
                std::memcpy(staging + S, p, static_cast<size_t>(B - S));
                p += B - S;
                m -= B - S;
                process(staging);
                write(644);
                cb.m_usStagedBytes = 0;
            }
        }
    }

    // Set even when there was no track or a write failed, so it marks the last pass through this
    // stage rather than the last successful write.
    info->m_uLastWriteTick = ral_tick();
    uint32_t scratch;
    qorRALBody_Audio_getCurrentCTS(&scratch, info);
    return 0;
}
