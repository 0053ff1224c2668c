/*
 * Turns decoded three-plane pictures into raw I420 bytes, Y4M frames, MD5 text or RGB images, and
 * arranges RGB images into a contact sheet. The raw, Y4M and MD5 outputs share one row walker, so
 * they cover the same bytes in the same order whatever the pitch. For a sheet, sheet_indices picks
 * frame numbers, picture_to_rgb and scale_to_fit can make the tiles, and contact_sheet lays them
 * out. The functions share no state, and those that read a PictureView do not check it themselves,
 * so picture_valid has to hold first.
 */
#include "picture.h"

#include <algorithm>
#include <cstdio>

#include "md5.h"

namespace qorplay {

// Since a pitch must be at least the row width, a zero or negative pitch is refused as well.
bool picture_valid(const PictureView& p) {
    return p.plane[0] && p.plane[1] && p.plane[2] && p.width > 0 && p.height > 0 && p.pitch[0] >= p.width &&
           p.pitch[1] >= chroma_width(p) && p.pitch[2] >= chroma_width(p);
}

namespace {

// Passes on the visible bytes of planes 0, 1 and 2, top to bottom, leaving out the padding between
// width and pitch. The row offset is widened to ptrdiff_t before multiplying so that it does not
// overflow 32 bits on 64-bit builds.
template <typename Row>
void for_each_row(const PictureView& p, Row row) {
    for (int c = 0; c < 3; ++c) {
        int32_t w = c ? chroma_width(p) : p.width;
        int32_t h = c ? chroma_height(p) : p.height;
        for (int32_t y = 0; y < h; ++y) row(p.plane[c] + ptrdiff_t(y) * p.pitch[c], size_t(w));
    }
}

}  // namespace

void append_i420(const PictureView& p, std::vector<uint8_t>* out) {
    for_each_row(p, [&](const uint8_t* row, size_t n) { out->insert(out->end(), row, row + n); });
}

std::string y4m_header(int32_t width, int32_t height, uint32_t fps_num, uint32_t fps_den) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "YUV4MPEG2 W%d H%d F%u:%u Ip A1:1 C420jpeg\n", int(width), int(height),
                  unsigned(fps_num), unsigned(fps_den));
    return buf;
}

void append_y4m_frame(const PictureView& p, std::vector<uint8_t>* out) {
    static const char kFrame[] = "FRAME\n";
    // The count of 6 leaves out the string's terminating zero, which must not get into the stream.
    out->insert(out->end(), kFrame, kFrame + 6);
    append_i420(p, out);
}

// Equals the MD5 of what append_i420 would write, without building that buffer; the Y4M frame
// marker is not included.
std::string picture_md5(const PictureView& p) {
    Md5 m;
    md5_init(&m);
    for_each_row(p, [&](const uint8_t* row, size_t n) { md5_update(&m, row, n); });
    uint8_t d[16];
    md5_final(&m, d);
    return md5_hex(d);
}

static uint8_t clamp8(int32_t v) { return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// Converts limited-range BT.601 video in fixed point with 8 fraction bits; adding 128 before the
// shift rounds to nearest. Luma 235 with neutral chroma gives (219 * 298 + 128) >> 8 = 255, and
// luma 16 gives 0.
RgbImage picture_to_rgb(const PictureView& p) {
    RgbImage img;
    img.width = p.width;
    img.height = p.height;
    img.rgb.resize(size_t(p.width) * size_t(p.height) * 3);
    uint8_t* o = img.rgb.data();
    for (int32_t y = 0; y < p.height; ++y) {
        const uint8_t* yr = p.plane[0] + ptrdiff_t(y) * p.pitch[0];
        // Two rows, and two columns below, share one chroma sample without interpolation. A width
        // of 5 reads chroma up to index 2, so odd sizes need the chroma plane rounded up.
        const uint8_t* ur = p.plane[1] + ptrdiff_t(y / 2) * p.pitch[1];
        const uint8_t* vr = p.plane[2] + ptrdiff_t(y / 2) * p.pitch[2];
        for (int32_t x = 0; x < p.width; ++x) {
            int32_t c = (int32_t(yr[x]) - 16) * 298;
            int32_t d = int32_t(ur[x / 2]) - 128;
            int32_t e = int32_t(vr[x / 2]) - 128;
            *o++ = clamp8((c + 409 * e + 128) >> 8);
            *o++ = clamp8((c - 100 * d - 208 * e + 128) >> 8);
            *o++ = clamp8((c + 516 * d + 128) >> 8);
        }
    }
    return img;
}

RgbImage scale_to_fit(const RgbImage& src, int32_t max_w, int32_t max_h) {
    if (src.width <= 0 || src.height <= 0) return RgbImage{};
    // Fits the width first and switches to the height if that is too tall. 1920x1080 into 320x200
    // gives 320x180; into 320x100 it gives 177x100.
    int64_t w = max_w, h = int64_t(src.height) * max_w / src.width;
    if (h > max_h) {
        h = max_h;
        w = int64_t(src.width) * max_h / src.height;
    }
    // The upper limit prevents enlarging, and the lower one keeps a very thin image at least one
    // pixel across.
    w = std::clamp<int64_t>(w, 1, src.width);
    h = std::clamp<int64_t>(h, 1, src.height);
    RgbImage dst;
    dst.width = int32_t(w);
    dst.height = int32_t(h);
    dst.rgb.resize(size_t(w * h * 3));
    for (int64_t y = 0; y < h; ++y) {
        // Averages a box of source pixels per output pixel. Each box starts where the last one
        // ended, so 5 rows scaled to 2 use rows 0-1 and 2-4. The max keeps a box from being empty,
        // which would make n zero.
        int64_t y0 = y * src.height / h, y1 = std::max(y0 + 1, (y + 1) * src.height / h);
        for (int64_t x = 0; x < w; ++x) {
            int64_t x0 = x * src.width / w, x1 = std::max(x0 + 1, (x + 1) * src.width / w);
            uint32_t sum[3] = {0, 0, 0};
            for (int64_t sy = y0; sy < y1; ++sy)
                for (int64_t sx = x0; sx < x1; ++sx)
                    for (int c = 0; c < 3; ++c) sum[c] += src.rgb[size_t((sy * src.width + sx) * 3 + c)];
            uint32_t n = uint32_t((y1 - y0) * (x1 - x0));
            // Adding n / 2 rounds to nearest: a sum of 7 over 4 pixels gives 2.
            for (int c = 0; c < 3; ++c) dst.rgb[size_t((y * w + x) * 3 + c)] = uint8_t((sum[c] + n / 2) / n);
        }
    }
    return dst;
}

RgbImage contact_sheet(const std::vector<RgbImage>& tiles, int32_t columns, int32_t gap) {
    RgbImage sheet;
    if (tiles.empty() || columns <= 0) return sheet;
    int32_t cell_w = 0, cell_h = 0;
    for (const RgbImage& t : tiles) {
        cell_w = std::max(cell_w, t.width);
        cell_h = std::max(cell_h, t.height);
    }
    // Fewer tiles than columns narrows the sheet rather than leaving blank columns.
    int32_t cols = std::min<int32_t>(columns, int32_t(tiles.size()));
    // Rounds up, so 7 tiles in 3 columns take 3 rows.
    int32_t rows = int32_t((tiles.size() + size_t(cols) - 1) / size_t(cols));
    sheet.width = cols * cell_w + (cols + 1) * gap;
    sheet.height = rows * cell_h + (rows + 1) * gap;
    // Dark grey fill that stays visible in the gaps and around tiles smaller than the cell.
    sheet.rgb.assign(size_t(sheet.width) * size_t(sheet.height) * 3, 32);
    for (size_t i = 0; i < tiles.size(); ++i) {
        const RgbImage& t = tiles[i];
        // Cells are as large as the widest and tallest tile, and a smaller tile is centred in its
        // cell.
        int32_t cx = gap + int32_t(i % size_t(cols)) * (cell_w + gap) + (cell_w - t.width) / 2;
        int32_t cy = gap + int32_t(i / size_t(cols)) * (cell_h + gap) + (cell_h - t.height) / 2;
        for (int32_t y = 0; y < t.height; ++y)
            std::copy_n(t.rgb.data() + size_t(y) * size_t(t.width) * 3, size_t(t.width) * 3,
                        sheet.rgb.data() + (size_t(cy + y) * size_t(sheet.width) + size_t(cx)) * 3);
    }
    return sheet;
}

std::vector<uint32_t> sheet_indices(uint32_t total, uint32_t count) {
    std::vector<uint32_t> out;
    if (total == 0 || count == 0) return out;
    if (count >= total) {
        for (uint32_t i = 0; i < total; ++i) out.push_back(i);
        return out;
    }
    // Handled apart because the spacing below divides by count - 1.
    if (count == 1) return {0};
    // Spreads the picks evenly with both ends included: 4 out of 8 gives 0, 2, 5, 7. As count is
    // below total here, no index repeats, and the 64-bit product cannot overflow.
    for (uint32_t j = 0; j < count; ++j)
        out.push_back(uint32_t((uint64_t(j) * (total - 1) + (count - 1) / 2) / (count - 1)));
    return out;
}

}  // namespace qorplay
