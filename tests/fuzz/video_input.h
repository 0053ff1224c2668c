// Layout of a video fuzz input, shared by the session and decoder targets and
// by the seed maker, so that one seed file serves every video target:
//   byte 0        codec (the session target takes kind 1 + byte % 4; the
//                 per-codec decoder targets ignore it)
//   bytes 1..4    width and height (16 bits each, big-endian)
//   byte 5        configuration length n, then n bytes
//   then units    each a 16-bit big-endian length and that many bytes
// A length that runs past the end takes what is left.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fuzzvideo {

constexpr size_t kHeaderBytes = 6;
constexpr size_t kMaxConfig = 255;
constexpr size_t kMaxUnit = 65535;

struct Input {
    int32_t codec_byte = 0;
    int32_t width = 0, height = 0;
    // Exact-size copies, so that a read past a unit's end is caught.
    std::vector<uint8_t> config;
    std::vector<std::vector<uint8_t>> units;
};

// False for an input too short to hold the header.
inline bool parse(const uint8_t* data, size_t size, size_t max_units, Input* out) {
    if (size < kHeaderBytes) return false;
    out->codec_byte = data[0];
    out->width = (data[1] << 8) | data[2];
    out->height = (data[3] << 8) | data[4];
    size_t at = kHeaderBytes;
    size_t n = data[5] < size - at ? data[5] : size - at;
    out->config.assign(data + at, data + at + n);
    at += n;
    out->units.clear();
    while (size - at >= 2 && out->units.size() < max_units) {
        size_t len = (static_cast<size_t>(data[at]) << 8) | data[at + 1];
        at += 2;
        if (len > size - at) len = size - at;
        out->units.emplace_back(data + at, data + at + len);
        at += len;
    }
    return true;
}

// The inverse, for the seed maker; config and units are cut to what fits.
inline std::vector<uint8_t> write(int32_t codec_byte, int32_t width, int32_t height, const std::vector<uint8_t>& config,
                                  const std::vector<std::vector<uint8_t>>& units) {
    std::vector<uint8_t> out = {static_cast<uint8_t>(codec_byte),     static_cast<uint8_t>(width >> 8),
                                static_cast<uint8_t>(width),          static_cast<uint8_t>(height >> 8),
                                static_cast<uint8_t>(height),
                                static_cast<uint8_t>(config.size() < kMaxConfig ? config.size() : kMaxConfig)};
    out.insert(out.end(), config.begin(), config.begin() + out[5]);
    for (const auto& u : units) {
        size_t len = u.size() < kMaxUnit ? u.size() : kMaxUnit;
        out.push_back(static_cast<uint8_t>(len >> 8));
        out.push_back(static_cast<uint8_t>(len));
        out.insert(out.end(), u.begin(), u.begin() + static_cast<std::ptrdiff_t>(len));
    }
    return out;
}

// Reads the whole visible area of a picture, so that planes smaller than the
// size they are handed out with show up under the address sanitizer.
inline void touch_planes(const uint8_t* y, const uint8_t* u, const uint8_t* v, int32_t w, int32_t h, int32_t pitch) {
    if (!y || !u || !v || w <= 0 || h <= 0 || pitch < w) return;
    volatile uint8_t sink = 0;
    for (int32_t r = 0; r < h; r++) sink = sink + y[static_cast<size_t>(r) * pitch] + y[static_cast<size_t>(r) * pitch + w - 1];
    for (int32_t r = 0; r < (h + 1) / 2; r++) {
        size_t row = static_cast<size_t>(r) * (pitch / 2);
        size_t last = row + (w + 1) / 2 - 1;
        sink = sink + u[row] + v[row] + u[last] + v[last];
    }
}

}  // namespace fuzzvideo
