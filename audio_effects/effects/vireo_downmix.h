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

// One frame: in[0 ... 5] to out[0], out[1] (out at most in + 4).
inline void vireo_downmix_frame(const int16_t *in, int16_t *out, int32_t frontGain, int32_t surroundGain,
                                int32_t centreGain, int32_t lfeGain) {
    enum { kFrontLeft, kFrontRight, kCentre, kLfe, kSurroundLeft, kSurroundRight };
    constexpr int kQ14 = 14;
    const int64_t common = static_cast<int64_t>(lfeGain) * in[kLfe] + static_cast<int64_t>(centreGain) * in[kCentre];
    const int64_t left =
        (static_cast<int64_t>(frontGain) * in[kFrontLeft] + static_cast<int64_t>(surroundGain) * in[kSurroundLeft] + common) >> kQ14;
    const int64_t right =
        (common + static_cast<int64_t>(frontGain) * in[kFrontRight] + static_cast<int64_t>(surroundGain) * in[kSurroundRight]) >> kQ14;
    // Limited to -32767 ... 32767.
    out[0] = static_cast<int16_t>(left < -32767 ? -32767 : (left > 32767 ? 32767 : left));
    out[1] = static_cast<int16_t>(right < -32767 ? -32767 : (right > 32767 ? 32767 : right));
}

// The whole downmix with the stereo frames written from out (at most in: the
// walk reads each 6-channel frame before it writes its stereo frame).
void vireo_downmix_into(const int16_t *in, int16_t *out, int32_t frontGain, int32_t surroundGain,
                        int32_t centreGain, int32_t lfeGain, int32_t frames);
#endif
