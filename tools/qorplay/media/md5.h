// MD5 (RFC 1321) for per-frame regression lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qorplay {

struct Md5 {
    uint32_t state[4];
    uint64_t length;  // bytes fed so far
    uint8_t block[64];
    uint32_t used;
};

void md5_init(Md5* m);
void md5_update(Md5* m, const uint8_t* data, size_t n);
void md5_final(Md5* m, uint8_t digest[16]);
std::string md5_hex(const uint8_t digest[16]);

}  // namespace qorplay
