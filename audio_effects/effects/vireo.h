// Sound-effect engine front: content format, effect selection and the
// per-buffer process call with 5.1 downmix and mode-change cross-fade.
// Every name is exported unmangled; the state is process-wide.
#ifndef QOR_VIREO_H
#define QOR_VIREO_H

#include <stdint.h>

// The libraries build with hidden visibility; the engine's entry points are exported.
#ifndef VIREO_EXPORT
#define VIREO_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Process-wide settings (signed 16-bit).
extern int16_t VIREO_IF_gEffect_Mode;
extern int16_t VIREO_IF_gEffect_Str;
extern int16_t VIREO_IF_gBass_Str;
extern int16_t VIREO_IF_gEffect_nOldCmd;
extern int16_t VIREO_IF_gFsIdx;
extern int16_t g_VIREO_Channels;

// cos^2 and sin^2 cross-fade windows in Q14, 1024 entries each.
extern const int16_t CosSQTabeQ14[1024];
extern const int16_t SinSQTabeQ14[1024];

// Resets every effect; the initialisers read VIREO_IF_gFsIdx.
VIREO_EXPORT int VireoInit(void);
// Sets the rate index, resets every effect, stores the channel count. Returns 0.
VIREO_EXPORT int VireoContentProperty(uint32_t samplingRate, uint32_t channels);
// Stores mode and strengths (16 bits each); used from the next process call. Returns 0.
VIREO_EXPORT int VireoSetParam(int32_t mode, int32_t effectStrength, int32_t bassStrength);
// In place on interleaved 16-bit samples; the frame count is taken as signed
// 16 bits (0 or less does nothing). Returns 0.
VIREO_EXPORT int VireoSound_Process(int16_t *buffer, int32_t samplesPerChannel);
// Runs one mode on the buffer without cross-fade. Returns 0.
VIREO_EXPORT int VireoSound_Real_Process(int32_t mode, int16_t *buffer, int32_t samplesPerChannel);

// 5.1 (FL FR C LFE SL SR) to stereo in place, gains Q14; results limited to -32767..32767.
VIREO_EXPORT void Downmix6chTo2ch_16bit(int16_t *buffer, int32_t frontGain, int32_t surroundGain,
                           int32_t centreGain, int32_t lfeGain, int32_t frames);
// Listening aid: one channel (or the constant) as left, 0 as right.
VIREO_EXPORT void Testmix6chTo2ch_16bit(int16_t *buffer, int32_t selector, int32_t frames, int32_t constant);

// Accepted for hosts written against a fuller effect library; no effect, return 0.
VIREO_EXPORT int VireoSetOutputPath(int32_t outputPath);
VIREO_EXPORT int VireoSetVolumeProperty(float volume);
VIREO_EXPORT int VireoEQSetParam(int32_t mode, const uint32_t *params);
VIREO_EXPORT int VIREO_Multi_VMS2_SetParam(int16_t p0, int16_t p1, int16_t p2, int16_t p3);
VIREO_EXPORT int VIREO_Multi_DRE_SetParam(int16_t p0, int16_t p1, int16_t p2, int16_t p3);
VIREO_EXPORT int VIREO_Multi_ACM_SetParam(int16_t p0, int16_t p1);
VIREO_EXPORT int VIREO_Multi_VMS2_FILTER_SetMode(void);
VIREO_EXPORT int VIREO_Multi_VMS2_F1_SetParam(const uint32_t *params);
VIREO_EXPORT int VIREO_Multi_VMS2_F2_SetParam(const uint32_t *params);
VIREO_EXPORT int VIREO_Multi_VMS2_F3_SetParam(const uint32_t *params);
VIREO_EXPORT int VIREO_Multi_VMS2_F4_SetParam(const uint32_t *params);

#ifdef __cplusplus
}
#endif

#endif
