// Sound-effect engine front: format, selection, mode dispatch, 5.1 downmix
// and the cross-fade from the old to the new effect on a mode change.
#include "vireo.h"

#include <string.h>

#include "fixed_arch.h"
#include "hp_kiv.h"
#include "hp_live.h"
#include "hp_pava.h"
#include "hp_virtual_surround.h"
#include "hp_virtual_surround_multi.h"
#include "hp_wide.h"
#include "vireo_downmix.h"

using namespace qor_fixed;

extern "C" {

int16_t VIREO_IF_gEffect_Mode = 0;
int16_t VIREO_IF_gEffect_Str = 0;
int16_t VIREO_IF_gBass_Str = 0;
int16_t VIREO_IF_gEffect_nOldCmd = 0;
int16_t VIREO_IF_gFsIdx = 0;
int16_t g_VIREO_Channels = 2;

}  // extern "C"

namespace {

// The modes take at most this many frames per call (their counts are
// 16-bit); a longer buffer is run in parts, which gives the same output as
// one call would, since every mode carries its state across calls.
constexpr int32_t kPartFrames = 4096;
constexpr int16_t kFiveOneChannels = 6;
constexpr int32_t kDownmixFrontGain = 16834;  // not 16384: the engine's own figure
constexpr int32_t kDownmixSurroundGain = 16834;
constexpr int32_t kDownmixCentreGain = 8192;
constexpr int32_t kDownmixLfeGain = 8192;

// The old mode's copy of one part for a cross-fade; static so that no buffer
// is ever allocated on the audio thread.
int16_t g_crossfadeCopy[kPartFrames * kFiveOneChannels];

int16_t rate_index(uint32_t rate) {
    if (rate <= 8000) return 0;
    if (rate <= 12000) return 1;
    if (rate <= 16000) return 2;
    if (rate <= 22050) return 3;
    if (rate <= 24000) return 4;
    if (rate <= 32000) return 5;
    if (rate <= 44100) return 6;
    return 7;
}

// Samples per frame a mode touches: unlisted counts run as stereo.
int32_t touched_channels(int16_t channels) {
    if (channels == 1 || channels == kFiveOneChannels) return channels;
    return 2;
}

void bypass(int16_t *buffer, int16_t n) {
    for (int32_t i = 0; i < 2 * static_cast<int32_t>(n); ++i) buffer[i] = static_cast<int16_t>(buffer[i] >> 1);
}

// One mode on n frames (1 ... kPartFrames) read from in; stereo results are
// written over them, 5.1 results (stereo) from out.
void process_part(int16_t mode, int16_t *in, int16_t *out, int16_t n) {
    const int16_t channels = g_VIREO_Channels;
    if (channels == 1) return;
    if (channels == kFiveOneChannels) {
        if (mode == 6)
            vireo_surround_multi_into(in, out, n);
        else
            vireo_downmix_into(in, out, kDownmixFrontGain, kDownmixSurroundGain, kDownmixCentreGain,
                               kDownmixLfeGain, n);
        return;
    }
    switch (mode) {
    case 0: bypass(in, n); break;
    case 1: Vireo_Process_HP_Pava(in, n); break;
    case 2: Vireo_Process_HP_Live(in, n); break;
    case 3: Vireo_Process_HP_Wide(in, n); break;
    case 4: Vireo_Process_HP_Kiv(in, n); break;
    case 6: Vireo_Process_HP_VirtualSurround(in, n); break;
    default: break;  // 5 (equaliser) and unlisted modes leave the buffer alone
    }
}

// Where part k of a buffer starts: its input, and its (5.1: stereo) output.
struct Part {
    int32_t first;  // frame
    int16_t frames;
    int16_t *in;
    int16_t *out;
};

Part part_at(int16_t *buffer, int32_t first, int32_t total) {
    const int32_t outChannels = g_VIREO_Channels == kFiveOneChannels ? 2 : touched_channels(g_VIREO_Channels);
    const int32_t left = total - first;
    const int16_t frames = static_cast<int16_t>(left < kPartFrames ? left : kPartFrames);
    return Part{first, frames, buffer + static_cast<size_t>(first) * touched_channels(g_VIREO_Channels),
                buffer + static_cast<size_t>(first) * outChannels};
}

void real_process(int16_t mode, int16_t *buffer, int32_t n) {
    for (int32_t first = 0; first < n; first += kPartFrames) {
        const Part part = part_at(buffer, first, n);
        process_part(mode, part.in, part.out, part.frames);
    }
}

inline int16_t blend(int32_t t, int16_t fresh, int16_t old) {
    return SATURATE16(MAC16_16(MULT16_16(SinSQTabeQ14[t], fresh), CosSQTabeQ14[t], old) >> Q14);
}

}  // namespace

extern "C" int VireoInit(void) {
    Vireo_Pava_Init();
    Vireo_HP_VirtualSurround_Init();
    Vireo_Wide_Init();
    Vireo_Live_Init();
    Vireo_Kiv_Init();
    Vireo_PavaForVS_Multi_Init();
    return 0;
}

extern "C" int VireoContentProperty(uint32_t samplingRate, uint32_t channels) {
    VIREO_IF_gFsIdx = rate_index(samplingRate);
    VireoInit();
    g_VIREO_Channels = static_cast<int16_t>(channels);
    return 0;
}

extern "C" int VireoSetParam(int32_t mode, int32_t effectStrength, int32_t bassStrength) {
    VIREO_IF_gEffect_Mode = static_cast<int16_t>(mode);
    VIREO_IF_gEffect_Str = static_cast<int16_t>(effectStrength);
    VIREO_IF_gBass_Str = static_cast<int16_t>(bassStrength);
    return 0;
}

extern "C" int VireoSound_Real_Process(int32_t mode, int16_t *buffer, int32_t samplesPerChannel) {
    if (buffer != nullptr) real_process(static_cast<int16_t>(mode), buffer, samplesPerChannel);
    return 0;
}

extern "C" int VireoSound_Process(int16_t *buffer, int32_t samplesPerChannel) {
    if (buffer == nullptr) return 0;
    const int32_t n = samplesPerChannel;
    const int16_t mode = VIREO_IF_gEffect_Mode;
    const int16_t old = VIREO_IF_gEffect_nOldCmd;
    if (mode == old) {
        real_process(mode, buffer, n);
        return 0;
    }
    VIREO_IF_gEffect_nOldCmd = mode;
    const int16_t channels = g_VIREO_Channels;
    const bool blended = channels == 1 || channels == 2;
    // Part by part: the old mode on a copy, the new one on the buffer, then
    // the blend, so that the old effect fades out across the whole buffer.
    // The two modes keep separate state, so this is the same as running each
    // over the whole buffer.
    for (int32_t first = 0; first < n; first += kPartFrames) {
        const Part part = part_at(buffer, first, n);
        const size_t samples = static_cast<size_t>(part.frames) * touched_channels(channels);
        memcpy(g_crossfadeCopy, part.in, sizeof(int16_t) * samples);
        process_part(old, g_crossfadeCopy, g_crossfadeCopy, part.frames);
        process_part(mode, part.in, part.out, part.frames);
        if (!blended) continue;
        for (int32_t i = 0; i < part.frames; ++i) {
            const uint64_t at = static_cast<uint64_t>(part.first + i);
            const int32_t t = static_cast<int32_t>(at * kCrossfadeSteps / static_cast<uint64_t>(n));
            for (int32_t k = 0; k < channels; ++k)
                part.in[i * channels + k] = blend(t, part.in[i * channels + k], g_crossfadeCopy[i * channels + k]);
        }
    }
    return 0;
}

extern "C" int VireoSetOutputPath(int32_t) { return 0; }
extern "C" int VireoSetVolumeProperty(float) { return 0; }
extern "C" int VireoEQSetParam(int32_t, const uint32_t *) { return 0; }
extern "C" int VIREO_Multi_VMS2_SetParam(int16_t, int16_t, int16_t, int16_t) { return 0; }
extern "C" int VIREO_Multi_DRE_SetParam(int16_t, int16_t, int16_t, int16_t) { return 0; }
extern "C" int VIREO_Multi_ACM_SetParam(int16_t, int16_t) { return 0; }
extern "C" int VIREO_Multi_VMS2_FILTER_SetMode(void) { return 0; }
extern "C" int VIREO_Multi_VMS2_F1_SetParam(const uint32_t *) { return 0; }
extern "C" int VIREO_Multi_VMS2_F2_SetParam(const uint32_t *) { return 0; }
extern "C" int VIREO_Multi_VMS2_F3_SetParam(const uint32_t *) { return 0; }
extern "C" int VIREO_Multi_VMS2_F4_SetParam(const uint32_t *) { return 0; }
