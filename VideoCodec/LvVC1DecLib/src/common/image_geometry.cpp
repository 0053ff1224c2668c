// Plane geometry of 4:2:0 picture buffers.
#include "common/image_geometry.h"

// Turns a picture size into plane geometry: frame_pool_fill aligns the size, derives line sizes
// from the padded width, then has the plane offsets added up.
void align_dimensions(const CodecContext*, int32_t* width, int32_t* height, int32_t alignments[4]) {
    *width = (*width + 15) & ~15;
    *height = (*height + 15) & ~15;
    for (int i = 0; i < 4; i++) alignments[i] = 8;
}

void plane_line_sizes(int32_t line_sizes[4], int32_t width) {
    line_sizes[0] = width;
    line_sizes[1] = (width + 1) / 2;
    line_sizes[2] = (width + 1) / 2;
    line_sizes[3] = width;
}

// Works in 64 bits so that large products reach the INT32_MAX test unwrapped. Height 208 with line
// sizes 240, 120, 120 gives offsets 0, 49920, 62400 and total 74880.
int64_t plane_layout(int64_t offsets[4], int32_t height, const int32_t line_sizes[4]) {
    if (height < 0) return -1;
    int64_t sizes[3] = {
        static_cast<int64_t>(line_sizes[0]) * height,
        static_cast<int64_t>(line_sizes[1]) * ((static_cast<int64_t>(height) + 1) / 2),
        static_cast<int64_t>(line_sizes[2]) * ((static_cast<int64_t>(height) + 1) / 2),
    };
    int64_t total = 0;
    for (int i = 0; i < 3; i++) {
        if (sizes[i] < 0) return -1;
        offsets[i] = total;
        total += sizes[i];
    }
    offsets[3] = total;
    return total > INT32_MAX ? -1 : total;
}
