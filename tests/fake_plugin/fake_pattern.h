// The pictures the fake video plug-in paints, shared with the tests that check them.
#pragma once

#include <cstdint>

namespace fake_plugin {

// Access-unit commands: the first byte decides what the fake decoder does.
constexpr uint8_t kFail = 'F';       // status 9
constexpr uint8_t kNewSize = 'S';    // then width and height as 16-bit big-endian: status 30
constexpr uint8_t kNoPicture = 'N';  // status 14 without a new picture
constexpr uint8_t kFailLoudly = 'L';  // status 9 and one log line on standard error (log level 0 and above)
constexpr char kFailLine[] = "E/fake: this unit cannot be decoded";
constexpr uint8_t kRefuseInit = 0xFA;  // as first configuration byte: Init fails
constexpr uint8_t kMargin = 0xEE;      // outside the visible area

inline uint8_t sample(int plane, int32_t x, int32_t y, uint8_t seed) {
    return uint8_t((x * (plane + 1) + y * 3 + seed * 5 + plane * 40) & 0xFF);
}

inline int32_t pitch_for(int32_t width) { return ((width + 15) / 16) * 16 + 64; }

}  // namespace fake_plugin
