// Whole 16-bit sound files, for the tests that run the audio programs and
// elements on files (libsndfile).
#pragma once

#include <sndfile.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct Wav {
    int rate = 0, channels = 0;
    std::vector<int16_t> samples;  // interleaved
    size_t frames() const { return channels ? samples.size() / static_cast<size_t>(channels) : 0; }
};

// False when the file cannot be opened as sound.
inline bool read_wav(const std::string& path, Wav* w) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) return false;
    w->rate = info.samplerate;
    w->channels = info.channels;
    w->samples.resize(static_cast<size_t>(info.frames * info.channels));
    sf_readf_short(f, w->samples.data(), info.frames);
    sf_close(f);
    return true;
}
