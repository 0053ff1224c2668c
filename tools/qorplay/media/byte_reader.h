// Bounds-checked little-endian reading over an untrusted byte range.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qorplay {

// Every read past the end sets `failed` and yields zero, so parsers can read a
// whole record and check once.
struct ByteReader {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t pos = 0;
    bool failed = false;

    ByteReader() = default;
    ByteReader(const uint8_t* d, size_t n) : data(d), size(n) {}

    size_t remaining() const { return pos <= size ? size - pos : 0; }
    bool has(size_t n) const { return !failed && n <= remaining(); }

    bool skip(size_t n) {
        if (!has(n)) {
            failed = true;
            pos = size;
            return false;
        }
        pos += n;
        return true;
    }
    const uint8_t* bytes(size_t n) {
        if (!has(n)) {
            failed = true;
            pos = size;
            return nullptr;
        }
        const uint8_t* p = data + pos;
        pos += n;
        return p;
    }
    uint8_t u8() {
        const uint8_t* p = bytes(1);
        return p ? p[0] : 0;
    }
    uint16_t u16() {
        const uint8_t* p = bytes(2);
        return p ? uint16_t(p[0] | (p[1] << 8)) : 0;
    }
    uint32_t u32() {
        const uint8_t* p = bytes(4);
        return p ? uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24) : 0;
    }
    uint64_t u64() {
        uint64_t lo = u32();
        uint64_t hi = u32();
        return lo | (hi << 32);
    }
    // ASF variable-width field: length type 0 none, 1 byte, 2 word, 3 dword.
    uint32_t var(unsigned length_type) {
        switch (length_type & 3u) {
        case 1: return u8();
        case 2: return u16();
        case 3: return u32();
        default: return 0;
        }
    }
};

inline uint32_t load_le32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// MSB-first bit reader for peeking at sequence headers; reads past the end give zeros.
struct BitPeek {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t bit = 0;

    BitPeek(const uint8_t* d, size_t n) : data(d), size(n) {}
    uint32_t read(unsigned n) {
        uint32_t v = 0;
        for (unsigned i = 0; i < n; ++i) {
            size_t byte = bit >> 3;
            uint32_t b = byte < size ? (data[byte] >> (7 - (bit & 7))) & 1u : 0u;
            v = (v << 1) | b;
            ++bit;
        }
        return v;
    }
    bool overrun() const { return bit > size * 8; }
};

}  // namespace qorplay
