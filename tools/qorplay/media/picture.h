// Decoded pictures as the plug-in hands them out, and what the writers make of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qorplay {

// A 4:2:0 picture in someone else's buffers; only width x height (chroma half of
// each, rounded up) is visible, whatever the pitches.
struct PictureView {
    const uint8_t* plane[3] = {nullptr, nullptr, nullptr};
    int32_t pitch[3] = {0, 0, 0};
    int32_t width = 0, height = 0;
};

// The view of a picture as the decoder library and the plug-in hand it
// out: three planes, chroma lines half the luma pitch.
inline PictureView decoder_picture(const uint8_t* y, const uint8_t* u, const uint8_t* v, int32_t width, int32_t height,
                                   int32_t pitch) {
    PictureView p;
    p.plane[0] = y;
    p.plane[1] = u;
    p.plane[2] = v;
    p.pitch[0] = pitch;
    p.pitch[1] = p.pitch[2] = pitch / 2;
    p.width = width;
    p.height = height;
    return p;
}

inline int32_t chroma_width(const PictureView& p) { return (p.width + 1) / 2; }
inline int32_t chroma_height(const PictureView& p) { return (p.height + 1) / 2; }
bool picture_valid(const PictureView& p);

// Appends the visible area as I420 (Y, then U, then V).
void append_i420(const PictureView& p, std::vector<uint8_t>* out);

std::string y4m_header(int32_t width, int32_t height, uint32_t fps_num, uint32_t fps_den);
void append_y4m_frame(const PictureView& p, std::vector<uint8_t>* out);

// MD5 of the visible I420 bytes.
std::string picture_md5(const PictureView& p);

// Packed 8-bit RGB.
struct RgbImage {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

// BT.601 studio range (Y 16..235, Cb and Cr 16..240) to full-range RGB, in 8-bit
// fixed point rounded to nearest and clamped; each chroma sample serves its 2x2 luma.
RgbImage picture_to_rgb(const PictureView& p);
// Box-filtered reduction so that the result fits in max_w x max_h, keeping the aspect.
RgbImage scale_to_fit(const RgbImage& src, int32_t max_w, int32_t max_h);
// Tiles in rows of `columns`, `gap` pixels of dark grey between and around them.
RgbImage contact_sheet(const std::vector<RgbImage>& tiles, int32_t columns, int32_t gap);
// Which of `total` frames a sheet of `count` shows: evenly spaced, first and last included.
std::vector<uint32_t> sheet_indices(uint32_t total, uint32_t count);

}  // namespace qorplay
