// 5.1 to stereo downmix, used by the effect front and by the 5.1 surround.
// Exported unmangled.
#pragma once

#include <stdint.h>

#ifndef VIREO_EXPORT
#define VIREO_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

// 5.1 (FL FR C LFE SL SR) to stereo in place, gains Q14 (any 32-bit value:
// the sums are formed at full precision); results limited to -32767..32767.
VIREO_EXPORT void Downmix6chTo2ch_16bit(int16_t *buffer, int32_t frontGain, int32_t surroundGain,
                                        int32_t centreGain, int32_t lfeGain, int32_t frames);
// Listening aid: one channel (or the constant) as left, 0 as right.
VIREO_EXPORT void Testmix6chTo2ch_16bit(int16_t *buffer, int32_t selector, int32_t frames, int32_t constant);

#ifdef __cplusplus
}

// The same with the stereo frames written from out (at most in: the walk
// reads each 6-channel frame before it writes its stereo frame).
void vireo_downmix_into(const int16_t *in, int16_t *out, int32_t frontGain, int32_t surroundGain,
                        int32_t centreGain, int32_t lfeGain, int32_t frames);
#endif
