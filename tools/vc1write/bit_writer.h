// MSB-first bit writer for the stream headers and the macroblock layer.
#pragma once

#include <cstdint>
#include <vector>

namespace vc1write {

struct BitWriter {
    std::vector<uint8_t> bytes;
    uint32_t pending = 0;  // bits not yet in a whole byte, right-aligned
    int32_t pending_bits = 0;

    // Appends the low n bits of value (0 <= n <= 32).
    void put(uint32_t value, int32_t n) {
        for (int32_t i = n - 1; i >= 0; --i) {
            pending = (pending << 1) | ((value >> i) & 1u);
            if (++pending_bits == 8) {
                bytes.push_back(static_cast<uint8_t>(pending));
                pending = 0;
                pending_bits = 0;
            }
        }
    }
    void bit(bool b) { put(b ? 1u : 0u, 1); }
    int64_t bit_count() const { return static_cast<int64_t>(bytes.size()) * 8 + pending_bits; }
    void append(const BitWriter& o) {
        for (uint8_t b : o.bytes) put(b, 8);
        put(o.pending, o.pending_bits);
    }
    // Zero bits up to the next byte boundary.
    void align_zero() {
        if (pending_bits) put(0, 8 - pending_bits);
    }
    // A 1 bit, then zeros to the byte boundary: the closing marker of a
    // start-code unit.
    void close_unit() {
        bit(true);
        align_zero();
    }
};

}  // namespace vc1write
