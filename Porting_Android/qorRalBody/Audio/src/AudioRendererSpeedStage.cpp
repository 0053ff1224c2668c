// The speed stage: the stream cut into blocks, each time-scaled and written
// to the track as one full buffer.
#include <cstring>

#include "AudioRenderer.h"
#include "audio_track/audio_track.h"
#include "vireo_psc.h"

int32_t qorRALBody_Audio_internalVireoSpeedControl(uint8_t* buffer, uint32_t size,
                                                  AudioRendererInfo* info) {
    RalControlBlock& cb = g_stRalControl;
    if (!info) {
        ral_trace(kRalCatHandle, 0, "[AudioRenderer %d] Handle is NULL.", 535);
        return 0;
    }
    const bool sixChannels = info->m_uNumOfChannels == kFiveOneChannels;
    // Six channels were mixed down to stereo by the effect stage.
    int32_t m = sixChannels ? static_cast<int32_t>(size) / static_cast<int32_t>(kFiveOneToStereo) : static_cast<int32_t>(size);
    const uint32_t writeLength = sixChannels
                                     ? info->m_uNumOfSamplesPerChannel * kStereoChannels * (info->m_uBitsPerSample >> 3)
                                     : info->m_uBufferSize;
    if (!cb.m_uSpeedReady) return 1;

    if (cb.m_uRateChanged) {
        const int n = SetVireoPSC_Speed(cb.m_sRequestedRate);
        cb.m_usBlockBytes = static_cast<uint16_t>(n);
        if (n == 0) {
            cb.m_usStagedBytes = 0;
            cb.m_uSpeedReady = 0;
            ral_trace(kRalCatLifecycle, 0, "[AudioRenderer %d] SetVireoPSC_Speed Failed\n", 566);
        } else {
            cb.m_usBlockBytes = ral_block_bytes(static_cast<uint32_t>(n), info->m_uNumOfChannels);
            if (!cb.m_pStaging || !cb.m_pSpeedOut) {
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
        cb.m_uRateChanged = 0;
        if (!cb.m_uSpeedReady) return 1;
    }
    // Buffers freed by the deinit of another record leave the stage unusable
    // (an empty block would never consume anything): it is off from here on.
    if (!cb.m_pStaging || !cb.m_pSpeedOut || cb.m_usBlockBytes == 0) {
        cb.m_uSpeedReady = 0;
        return 1;
    }

    uint8_t* const staging = cb.m_pStaging;
    uint8_t* const out = cb.m_pSpeedOut;
    android::AudioTrack* track = info->m_pTrack;
    const uint8_t* p = buffer ? buffer : staging;
    if (!buffer) m = 0;

    auto process = [&](const uint8_t* src) {
        ProcessVireoPSC(reinterpret_cast<const int16_t*>(src), reinterpret_cast<int16_t*>(out));
    };
    auto write = [&](int32_t line) {
        if (!track) return;
        const ssize_t e = track->write(out, writeLength);
        if (e < 0) ral_print("[AudioRenderer %d] Write Error!!(%d)!!\n", static_cast<int>(line), static_cast<int>(e));
    };
    // The speed control reads 16-bit words; an odd input offset goes through the staging buffer.
    auto process_input = [&](const uint8_t* src, int32_t bytes) {
        if (reinterpret_cast<uintptr_t>(src) & 1u) {
            std::memcpy(staging, src, static_cast<size_t>(bytes));
            src = staging;
        }
        process(src);
    };

    // One loop for both regimes. A buffer longer than a block ("large") first
    // completes a partly staged block (and says so), then processes whole
    // blocks straight from the buffer; a shorter one completes blocks in the
    // staging buffer. The regime keeps its own write-error line numbers.
    const bool large = m > static_cast<int32_t>(cb.m_usBlockBytes);
    const int32_t drainLine = large ? 678 : 630;
    const int32_t completeLine = large ? 694 : 644;
    while (m > 0) {
        const int32_t B = cb.m_usBlockBytes;
        const int32_t S = cb.m_usStagedBytes;
        if (S > B) {
            // A smaller block after a speed change: drain the staged bytes first.
            process(staging);
            write(drainLine);
            std::memmove(staging, staging + B, static_cast<size_t>(S - B));
            cb.m_usStagedBytes = static_cast<uint16_t>(S - B);
            continue;
        }
        const bool completes = large ? (S > 0 && B - S < m) : (B <= m + S);
        if (completes) {
            if (large)
                ral_print("[AudioRenderer %d] Slow Speed Control with befor buffer ProcessVireoPSC go TempSize is %d\n",
                          686, static_cast<int>(B - S));
            std::memcpy(staging + S, p, static_cast<size_t>(B - S));
            p += B - S;
            m -= B - S;
            process(staging);
            write(completeLine);
            cb.m_usStagedBytes = 0;
            continue;
        }
        if (!large || B > m) {
            std::memcpy(staging + S, p, static_cast<size_t>(m));
            cb.m_usStagedBytes = static_cast<uint16_t>(S + m);
            break;
        }
        // Nothing staged and a whole block in the buffer.
        process_input(p, B);
        write(713);
        cb.m_usStagedBytes = 0;
        p += B;
        m -= B;
    }

    info->m_uLastWriteTick = ral_tick();
    uint32_t scratch;
    qorRALBody_Audio_getCurrentCTS(&scratch, info);
    return 0;
}
