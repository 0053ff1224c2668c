// The effect stage: pending effect settings applied, then the effect engine
// run on the buffer.
#include <cstring>

#include "AudioRenderer.h"
#include "vireo.h"

namespace {

// Frames the effect engine may touch: a whole buffer's worth in the
// renderer's own buffer, never more than a foreign buffer holds.
int32_t effect_frames(const uint8_t* buffer, uint32_t size, const AudioRendererInfo* info) {
    uint32_t frames = info->m_uNumOfSamplesPerChannel;
    if (buffer != info->m_pBuffer) {
        const uint32_t frameBytes = info->m_uNumOfChannels * kPcm16Bytes;
        const uint32_t held = frameBytes ? size / frameBytes : 0;
        if (held < frames) frames = held;
    }
    return frames > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int32_t>(frames);
}

// Bytes per frame the engine reads and writes: channel counts it does not
// know run as stereo.
uint32_t touched_frame_bytes(uint32_t channels) {
    return (channels == 1 || channels == kFiveOneChannels ? channels : kStereoChannels) * kPcm16Bytes;
}

// The engine works on 16-bit words. A buffer at an odd address is processed
// in an aligned copy (the speed stage's output buffer, which is free until
// that stage runs) and copied back; ARMv5 has no unaligned halfword access.
void process_effects(uint8_t* buffer, int32_t frames, const AudioRendererInfo* info) {
    if ((reinterpret_cast<uintptr_t>(buffer) & 1u) == 0) {
        VireoSound_Process(reinterpret_cast<int16_t*>(buffer), frames);
        return;
    }
    uint8_t* scratch = g_stRalControl.m_pSpeedOut;
    if (!scratch || frames <= 0) return;  // no aligned room: the buffer plays without effects
    const uint32_t frameBytes = touched_frame_bytes(info->m_uNumOfChannels);
    uint32_t n = static_cast<uint32_t>(frames);
    if (n > info->m_uBufferSize / frameBytes) n = info->m_uBufferSize / frameBytes;
    const size_t bytes = static_cast<size_t>(n) * frameBytes;
    std::memcpy(scratch, buffer, bytes);
    VireoSound_Process(reinterpret_cast<int16_t*>(scratch), static_cast<int32_t>(n));
    std::memcpy(buffer, scratch, bytes);
}

void apply_effect_settings_failed(const char* fmt, int32_t line, int32_t value) {
    ral_print(fmt, static_cast<int>(line), static_cast<int>(value));
}

}  // namespace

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
        if (cb.m_uEffectMode == 5) {
            r = VireoEQSetParam(static_cast<int32_t>(cb.m_uEqMode), cb.m_auEqParams);
            if (r != 0)
                apply_effect_settings_failed("[AudioRenderer %d] qorRALBody_Audio_VireoSEQSetParam failed(%d)",
                                             771, r);
        }
        if (cb.m_uEffectMode == 9) {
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
        cb.m_uEffectChanged = 0;
    }
    if (buffer) process_effects(buffer, effect_frames(buffer, size, info), info);
    return 0;
}

