/*
 * Folds interleaved six-channel frames to stereo, or picks one channel out for listening. Both
 * walks go forward, which lets the shorter stereo frames overwrite the buffer they are read from.
 */
#include "vireo_downmix.h"

#include "fixed_arch.h"

using namespace qor_fixed;

namespace {

constexpr int kSix = 6;
enum : int { kFrontLeft = 0, kFrontRight = 1 };
constexpr int32_t kSelectorLastChannel = 6;  // selectors 3 ... 6 pick channels 2 ... 5

}  // namespace

// The output may start at or before the input: frame 1 reads samples 6 to 11 and writes 2 and 3,
// which are already consumed. A count of 0 or less writes nothing.
void vireo_downmix_into(const int16_t *from, int16_t *out, int32_t frontGain, int32_t surroundGain,
                        int32_t centreGain, int32_t lfeGain, int32_t frames) {
    for (int32_t i = 0; i < frames; ++i)
        vireo_downmix_frame(from + kSix * i, out + 2 * i, frontGain, surroundGain, centreGain, lfeGain);
}

extern "C" void Downmix6chTo2ch_16bit(int16_t *buffer, int32_t frontGain, int32_t surroundGain, int32_t centreGain,
                                      int32_t lfeGain, int32_t frames) {
    if (buffer == nullptr) return;
    // Stereo frame i (2 samples) never lies past 6-channel frame i, so the walk reads before it writes.
    vireo_downmix_into(buffer, buffer, frontGain, surroundGain, centreGain, lfeGain, frames);
}

extern "C" void Testmix6chTo2ch_16bit(int16_t *buffer, int32_t selector, int32_t frames, int32_t constant) {
    if (buffer == nullptr) return;
    for (int32_t i = 0; i < frames; ++i) {
        const int16_t *in = buffer + kSix * i;
        int32_t value = constant;
        // Selectors 0 and 2 both give front left; 4 gives in[3], the LFE channel. Any selector
        // outside 0 to 6 leaves the constant in place.
        if (selector == 0 || selector == 2) value = in[kFrontLeft];
        else if (selector == 1) value = in[kFrontRight];
        else if (selector >= 3 && selector <= kSelectorLastChannel) value = in[selector - 1];
        buffer[2 * i] = SATURATE16_SYM(value);
        buffer[2 * i + 1] = 0;
    }
}
