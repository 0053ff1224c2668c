// Runs every effect mode through the engine front on a fixed pseudo-random
// input and prints one MD5 per case. With --check FILE the output must match
// the list in FILE line for line (the host and every ARM build share one list).
// Cases run in a fixed order, so the first case of each mode also carries the
// cross-fade from the mode of the case before it.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "media/md5.h"
#include "vireo.h"

namespace {

constexpr int kBufferFrames = 1024;
constexpr int kSeconds = 2;

struct Case {
    uint32_t rate;
    int channels;
    int mode, strength, bass;
};

// Full-range noise at half level over a loud 50 Hz tone: reaches every limit.
// The tone comes from an integer table walk so that no floating point enters.
std::vector<int16_t> input(int frames, int channels)
{
    std::vector<int16_t> v(static_cast<size_t>(frames) * channels);
    uint32_t seed = 0x2545F491u;
    int32_t phase = 0;
    for (int i = 0; i < frames; ++i) {
        phase = (phase + 1) % 960;
        const int32_t tri = phase < 480 ? phase * 68 - 16320 : (960 - phase) * 68 - 16320;
        for (int c = 0; c < channels; ++c) {
            seed = seed * 1664525u + 1013904223u;
            const int32_t n = static_cast<int16_t>(seed >> 16) / 2;
            int32_t s = n + (c % 2 == 0 ? tri : -tri);
            if (s > 32767) s = 32767;
            if (s < -32768) s = -32768;
            v[static_cast<size_t>(i) * channels + c] = static_cast<int16_t>(s);
        }
    }
    return v;
}

std::string digest(const Case &c)
{
    VireoContentProperty(c.rate, static_cast<uint32_t>(c.channels));
    VireoSetParam(c.mode, c.strength, c.bass);
    const int frames = static_cast<int>(c.rate) * kSeconds;
    std::vector<int16_t> all = input(frames, c.channels);
    qorplay::Md5 md5;
    qorplay::md5_init(&md5);
    // Uneven last buffer on purpose.
    for (int at = 0; at < frames; at += kBufferFrames) {
        const int n = frames - at < kBufferFrames ? frames - at : kBufferFrames;
        int16_t *buf = all.data() + static_cast<size_t>(at) * c.channels;
        VireoSound_Process(buf, n);
        const int outChannels = c.channels == 6 ? 2 : c.channels;
        for (int i = 0; i < n * outChannels; ++i) {
            const uint16_t u = static_cast<uint16_t>(buf[i]);
            const uint8_t le[2] = {static_cast<uint8_t>(u & 0xFF), static_cast<uint8_t>(u >> 8)};
            qorplay::md5_update(&md5, le, 2);
        }
    }
    uint8_t out[16];
    qorplay::md5_final(&md5, out);
    return qorplay::md5_hex(out);
}

std::vector<std::string> run_all()
{
    std::vector<Case> cases;
    const struct { int strength, bass; } settings[] = {{0, 0}, {3, 3}, {6, 9}};
    for (uint32_t rate : {44100u, 48000u}) {
        for (int mode = 0; mode <= 6; ++mode)
            for (const auto &s : settings) cases.push_back({rate, 2, mode, s.strength, s.bass});
        for (const auto &s : settings) cases.push_back({rate, 6, 6, s.strength, s.bass});
        cases.push_back({rate, 6, 1, 3, 3});  // 5.1 downmix ahead of any other mode
    }
    std::vector<std::string> lines;
    for (const Case &c : cases) {
        char head[96];
        std::snprintf(head, sizeof head, "rate %u channels %d mode %d strength %d bass %d ", c.rate,
                      c.channels, c.mode, c.strength, c.bass);
        lines.push_back(head + digest(c));
    }
    return lines;
}

}  // namespace

int main(int argc, char **argv)
{
    const std::vector<std::string> lines = run_all();
    if (argc == 3 && std::strcmp(argv[1], "--check") == 0) {
        FILE *f = std::fopen(argv[2], "r");
        if (f == nullptr) {
            std::fprintf(stderr, "cannot open %s\n", argv[2]);
            return 2;
        }
        std::vector<std::string> want;
        char line[256];
        while (std::fgets(line, sizeof line, f) != nullptr) {
            std::string s(line);
            while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
            if (!s.empty()) want.push_back(s);
        }
        std::fclose(f);
        int bad = 0;
        for (size_t i = 0; i < lines.size() || i < want.size(); ++i) {
            const std::string got = i < lines.size() ? lines[i] : "(missing)";
            const std::string exp = i < want.size() ? want[i] : "(missing)";
            if (got != exp) {
                std::printf("MISMATCH\n  got  %s\n  want %s\n", got.c_str(), exp.c_str());
                ++bad;
            }
        }
        std::printf("%zu cases, %d mismatches\n", lines.size(), bad);
        return bad == 0 ? 0 : 1;
    }
    if (argc != 1) {
        std::fprintf(stderr, "usage: %s [--check expected.txt]\n", argv[0]);
        return 2;
    }
    for (const std::string &l : lines) std::printf("%s\n", l.c_str());
    return 0;
}
