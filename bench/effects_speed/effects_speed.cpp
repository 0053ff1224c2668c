// Speed of each effect mode on 48 kHz content, one core: times faster than
// real time and the cost of one 1024-frame buffer, the best of a few rounds
// (a shared machine only ever slows a round down).
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "vireo.h"

int main()
{
    constexpr int kRate = 48000;
    constexpr int kFrames = 1024;
    constexpr int kSeconds = 20;
    constexpr int kRounds = 3;
    constexpr int kBuffers = kRate * kSeconds / kFrames;
    const struct { int mode, channels; const char *name; } modes[] = {
        {0, 2, "bypass"},        {1, 2, "spatialiser"}, {2, 2, "live room"},
        {3, 2, "widener"},       {4, 2, "bass+width"},  {5, 2, "equaliser (none)"},
        {6, 2, "surround 2.0"},  {6, 6, "surround 5.1"}, {0, 6, "5.1 downmix"},
    };
    std::vector<int16_t> source(static_cast<size_t>(kFrames) * 6);
    uint32_t seed = 1u;
    for (int16_t &s : source) {
        seed = seed * 1664525u + 1013904223u;
        s = static_cast<int16_t>(seed >> 17);
    }
    std::vector<int16_t> buf(source.size());
    std::printf("%-18s %6s %14s %14s\n", "mode", "ch", "x real time", "us / buffer");
    for (const auto &m : modes) {
        VireoContentProperty(kRate, static_cast<uint32_t>(m.channels));
        VireoSetParam(m.mode, 3, 3);
        buf = source;
        VireoSound_Process(buf.data(), kFrames);  // takes the mode change out of the timing
        double best = 0;
        for (int round = 0; round < kRounds; ++round) {
            const auto t0 = std::chrono::steady_clock::now();
            for (int i = 0; i < kBuffers; ++i) {
                buf = source;
                VireoSound_Process(buf.data(), kFrames);
            }
            const double sec = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            if (round == 0 || sec < best) best = sec;
        }
        const double audio = double(kBuffers) * kFrames / kRate;
        std::printf("%-18s %6d %14.1f %14.2f\n", m.name, m.channels, audio / best, best * 1e6 / kBuffers);
    }
    return 0;
}
