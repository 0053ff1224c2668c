/*
 * Steps through the chunks of a RIFF WAVE file from byte 12 on, keeps the block align of the
 * format chunk, and at the data chunk sets the announced length against the bytes left in the
 * file. The counts are given in frames, so a note needs a format chunk ahead of the data chunk.
 * The walk ends at the first data chunk.
 */
#include "wav_check.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace qorrender {
namespace {

uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

}  // namespace

std::string wav_cut_note(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return "";
    std::string note;
    uint8_t riff[12];
    uint32_t frame_bytes = 0;
    long size = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
    std::rewind(f);
    if (size > 12 && std::fread(riff, 1, 12, f) == 12 && !std::memcmp(riff, "RIFF", 4) &&
        !std::memcmp(riff + 8, "WAVE", 4)) {
        uint8_t head[8];
        while (std::fread(head, 1, 8, f) == 8) {
            const uint32_t len = le32(head + 4);
            const long body = std::ftell(f);
            if (!std::memcmp(head, "fmt ", 4) && len >= 16) {
                uint8_t fmt[16];
                if (std::fread(fmt, 1, 16, f) != 16) break;
                frame_bytes = uint32_t(fmt[12]) | uint32_t(fmt[13]) << 8;  // block align
            } else if (!std::memcmp(head, "data", 4)) {
                const long left = size - body;
                // 0 and all ones are what writers leave when they never learned the length.
                if (len != 0 && len != 0xFFFFFFFFu && left >= 0 && len > uint64_t(left) && frame_bytes) {
                    // With 4-byte frames, a length of 4000 and 1000 bytes left, this reports 1000
                    // frames announced and 250 held.
                    note = "the file is cut short: its data chunk announces " + std::to_string(len / frame_bytes) +
                           " frames, the file holds " + std::to_string(uint64_t(left) / frame_bytes);
                }
                break;
            }
            // Chunks are padded to an even size, so a length of 5 skips 6 bytes.
            if (std::fseek(f, body + long(len) + long(len & 1), SEEK_SET) != 0) break;
        }
    }
    std::fclose(f);
    return note;
}

}  // namespace qorrender
