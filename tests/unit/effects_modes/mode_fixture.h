// Shared helpers for the effect-mode tests: the four modes as a table, the
// settings they read, and deterministic test signals.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "hp_kiv.h"
#include "hp_live.h"
#include "hp_pava.h"
#include "hp_wide.h"
#include "vireo.h"

namespace effects_modes_test {

struct Mode {
    const char *name;
    void (*init)();
    int32_t (*process)(int16_t *, int32_t);
    int maxStrength;
    int maxBass;
    bool count16;  // the frame count is taken as signed 16 bits
};

inline const Mode kModes[] = {
    {"spatialiser", Vireo_Pava_Init, Vireo_Process_HP_Pava, 7, 6, false},
    {"live", Vireo_Live_Init, Vireo_Process_HP_Live, 6, 6, true},
    {"widener", Vireo_Wide_Init, Vireo_Process_HP_Wide, 6, 6, true},
    {"bass", Vireo_Kiv_Init, Vireo_Process_HP_Kiv, 6, 9, true},
};

// Sampling rate of each rate index (the lowest of its band's usual rates).
inline const int kRates[8] = {8000, 11025, 16000, 22050, 24000, 32000, 44100, 48000};

inline void select(int fs, int strength, int bass)
{
    VIREO_IF_gFsIdx = static_cast<int16_t>(fs);
    VIREO_IF_gEffect_Str = static_cast<int16_t>(strength);
    VIREO_IF_gBass_Str = static_cast<int16_t>(bass);
}

// Full-scale white noise from a fixed linear congruential generator.
inline std::vector<int16_t> noise(int frames, uint32_t seed)
{
    std::vector<int16_t> v(static_cast<size_t>(frames) * 2);
    for (int16_t &s : v) {
        seed = seed * 1664525u + 1013904223u;
        s = static_cast<int16_t>(seed >> 16);
    }
    return v;
}

// Stereo sine of the given amplitude; the right channel is inverted when asked.
inline std::vector<int16_t> sine(int frames, double hz, int rate, double amp, bool invertRight)
{
    std::vector<int16_t> v(static_cast<size_t>(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        const auto s = static_cast<int16_t>(std::lround(amp * std::sin(2 * M_PI * hz * i / rate)));
        v[2 * i] = s;
        v[2 * i + 1] = invertRight ? static_cast<int16_t>(-s) : s;
    }
    return v;
}

// Runs a mode over the buffer in calls of at most chunk frames.
inline void run(const Mode &m, std::vector<int16_t> &buf, int chunk)
{
    const int frames = static_cast<int>(buf.size() / 2);
    for (int at = 0; at < frames; at += chunk) {
        const int n = frames - at < chunk ? frames - at : chunk;
        EXPECT_EQ(m.process(buf.data() + 2 * at, n), 0);
    }
}

inline double rms(const std::vector<int16_t> &v, size_t from)
{
    double acc = 0;
    for (size_t i = from; i < v.size(); ++i) acc += double(v[i]) * v[i];
    return std::sqrt(acc / double(v.size() - from));
}

}  // namespace effects_modes_test
