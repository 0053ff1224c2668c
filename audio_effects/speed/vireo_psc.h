// Playback speed control: time-scale modification of 16-bit PCM with the
// pitch kept. One process-wide instance; call from one thread at a time.
#ifndef QOR_VIREO_PSC_H
#define QOR_VIREO_PSC_H

#include <stdint.h>

#if defined(__GNUC__)
#define VIREO_PSC_EXPORT __attribute__((visibility("default")))
#else
#define VIREO_PSC_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Largest block length (samples per channel produced per call).
#define VIREO_PSC_MAX_BLOCK 3072

// Prepares a stream: sampling rate 8000, 11025, 12000, 16000, 22050, 24000,
// 32000, 44100 or 48000 Hz, 1 or 2 channels, block length at most 3072.
// Returns 1 on success, 0 (nothing changed) otherwise. The speed is 1.0.
VIREO_PSC_EXPORT int InitVireoPSC(uint32_t sampleRate, uint16_t channels, uint16_t blockLength);

// Sets the speed to (rate + 100) / 100 for rate in -50 ... 100 (percent
// offset from normal speed). Returns the input samples per channel that each
// ProcessVireoPSC call now consumes, or 0 (nothing changed) for other rates.
VIREO_PSC_EXPORT int SetVireoPSC_Speed(int32_t rate);

// Consumes exactly the input size (returned by SetVireoPSC_Speed) and
// produces exactly the block length in samples per channel; stereo is
// interleaved on both sides.
VIREO_PSC_EXPORT void ProcessVireoPSC(const int16_t* input, int16_t* output);

#ifdef __cplusplus
}
#endif

#endif
