// Source plane and guarded destination shared by the prediction tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace mctest {

using SampleFn = int (*)(int x, int y);

// A source plane with room for every filter margin around a 16x16 block.
struct SourcePlane {
    static constexpr int kStride = 56;  // wider than any block
    static constexpr int kRows = 48;
    static constexpr int kOrigin = 16;
    uint8_t data[kStride * kRows];

    void fill(SampleFn f) {
        for (int y = 0; y < kRows; y++)
            for (int x = 0; x < kStride; x++) data[y * kStride + x] = static_cast<uint8_t>(f(x - kOrigin, y - kOrigin));
    }
    const uint8_t* at(int x, int y) const { return data + (kOrigin + y) * kStride + kOrigin + x; }
};

// A destination whose block sits inside guard bytes that must stay intact.
struct GuardedDest {
    static constexpr int kStride = 40;
    static constexpr int kRows = 32;
    static constexpr int kOrigin = 8;
    static constexpr uint8_t kGuard = 0xA5;
    uint8_t data[kStride * kRows];

    GuardedDest() { std::memset(data, kGuard, sizeof(data)); }
    uint8_t* block() { return data + kOrigin * kStride + kOrigin; }
    int at(int x, int y) const { return data[(kOrigin + y) * kStride + kOrigin + x]; }
    // Whether every byte outside the size x size block still holds the guard.
    bool guard_intact(int size) const {
        for (int y = 0; y < kRows; y++)
            for (int x = 0; x < kStride; x++) {
                const bool inside = y >= kOrigin && y < kOrigin + size && x >= kOrigin && x < kOrigin + size;
                if (!inside && data[y * kStride + x] != kGuard) return false;
            }
        return true;
    }
};

// Compares the block with expected(x, y); reports the first difference.
inline ::testing::AssertionResult block_equals(const GuardedDest& d, int size, SampleFn expected) {
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++)
            if (d.at(x, y) != expected(x, y))
                return ::testing::AssertionFailure() << "at (" << x << ", " << y << "): got " << d.at(x, y)
                                                     << ", expected " << expected(x, y);
    if (!d.guard_intact(size)) return ::testing::AssertionFailure() << "wrote outside the block";
    return ::testing::AssertionSuccess();
}

}  // namespace mctest
