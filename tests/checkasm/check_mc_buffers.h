// Source and destination buffers of the prediction checks: a random source
// around the block, random destination strides and a destination whose
// bytes around the block must stay untouched.
#pragma once

#include <cstdint>
#include <cstring>

#include "checkasm.h"

inline constexpr int kIterations = 64;
inline constexpr int kBufStride = 96;  // widest stride drawn
inline constexpr int kBufRows = 40;
inline constexpr int kOriginX = 8;  // the block's top-left inside the source buffer
inline constexpr int kOriginY = 4;

struct McBuffers {
    uint8_t src[kBufStride * kBufRows];
    uint8_t dst_new[kBufStride * kBufRows];
    uint8_t dst_ref[kBufStride * kBufRows];
    uint8_t tmp[16 * 16];
    int src_stride;
    int dst_stride;
    const uint8_t* block() const { return src + kOriginY * src_stride + kOriginX; }
};

// Source content: uniform noise, 0/255 noise (extreme filter sums), or a flat
// field with one bright sample (negative two-pass intermediates).
inline void fill_source(CheckRun* run, McBuffers* b, int block_w) {
    b->src_stride = block_w + kOriginX + 8 + static_cast<int>(check_rand(run) % (kBufStride - block_w - kOriginX - 8 + 1));
    b->dst_stride = block_w + static_cast<int>(check_rand(run) % (kBufStride - block_w + 1));
    const int kind = static_cast<int>(check_rand(run) % 4);
    for (auto& v : b->src) {
        uint32_t r = check_rand(run);
        v = static_cast<uint8_t>(kind == 1 ? ((r & 1) ? 255 : 0) : kind == 2 ? 0 : r);
    }
    if (kind == 2) {
        int x = static_cast<int>(check_rand(run) % 12) - 2, y = static_cast<int>(check_rand(run) % 12) - 2;
        b->src[(kOriginY + y) * b->src_stride + kOriginX + x] = 255;
    }
    for (int i = 0; i < kBufStride * kBufRows; i++) b->dst_new[i] = b->dst_ref[i] = static_cast<uint8_t>(check_rand(run));
    for (auto& v : b->tmp) v = static_cast<uint8_t>(check_rand(run));
}

inline bool same_dst(const McBuffers& b) { return std::memcmp(b.dst_new, b.dst_ref, sizeof(b.dst_new)) == 0; }
