// Plane geometry of 4:2:0 picture buffers.
#pragma once

#include <cstddef>
#include <cstdint>

struct CodecContext;

// Rounds the size up to multiples of 16; every plane's line size aligns to 8.
void align_dimensions(const CodecContext* ctx, int32_t* width, int32_t* height, int32_t alignments[4]);
// Y = width, U = V = (width + 1) / 2, fourth = width.
void plane_line_sizes(int32_t line_sizes[4], int32_t width);
// Offsets of the three planes from base; returns their total size, or -1 on overflow.
int64_t plane_layout(int64_t offsets[4], int32_t height, const int32_t line_sizes[4]);
