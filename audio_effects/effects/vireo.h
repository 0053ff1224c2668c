// Sound-effect engine front: content format, effect selection and the
// per-buffer process call with 5.1 downmix and mode-change cross-fade.
// Every name is exported unmangled; the state is process-wide.
#ifndef QOR_VIREO_H
#define QOR_VIREO_H

#include <stdint.h>

#include "vireo_downmix.h"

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

// Resets every effect; the initialisers read VIREO_IF_gFsIdx.
VIREO_EXPORT int VireoInit(void);
// Sets the rate index, resets every effect, stores the channel count. Returns 0.
VIREO_EXPORT int VireoContentProperty(uint32_t samplingRate, uint32_t channels);
// Stores mode and strengths (16 bits each); used from the next process call. Returns 0.
VIREO_EXPORT int VireoSetParam(int32_t mode, int32_t effectStrength, int32_t bassStrength);
// In place on interleaved 16-bit samples, every frame of the count (0 or
// less does nothing); 5.1 leaves its stereo frames at the start. Returns 0.
VIREO_EXPORT int VireoSound_Process(int16_t *buffer, int32_t samplesPerChannel);
// Runs one mode on the whole buffer without cross-fade. Returns 0.
VIREO_EXPORT int VireoSound_Real_Process(int32_t mode, int16_t *buffer, int32_t samplesPerChannel);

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

#include "crossfade_tables.h"

// cos^2 and sin^2 cross-fade windows of a mode change, Q14.
inline const auto &CosSQTabeQ14 = qor_fixed::kCosSquaredQ14;
inline const auto &SinSQTabeQ14 = qor_fixed::kSinSquaredQ14;
#endif

#endif
