// Pictures to code: the built-in moving scene and Y4M files; and what the
// writer reports about pictures (MD5 as the project's tools print it, PSNR).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "media/picture.h"
#include "vc1write.h"

namespace vc1write {
namespace {

// Triangle wave 0..p..0 over a period of 2p, for integer patterns that are
// the same on every machine.
int32_t tri(int32_t v, int32_t p) {
    // C++ gives a negative remainder for negative v, so the period is added back before folding.
    // With p = 32, v = -1 becomes 63 and folds to 1, and v = 40 folds to 24.
    int32_t m = v % (2 * p);
    if (m < 0) m += 2 * p;
    return m < p ? m : 2 * p - m;
}

}  // namespace

// Chroma dimensions round up, so a 5x3 picture gets 3x2 = 6 samples in each chroma plane. All
// samples start at zero; callers overwrite them.
Picture blank_picture(int32_t w, int32_t h) {
    Picture p;
    p.width = w;
    p.height = h;
    const size_t chroma = static_cast<size_t>((w + 1) / 2) * static_cast<size_t>((h + 1) / 2);
    p.y.resize(static_cast<size_t>(w) * h);
    p.u.resize(chroma);
    p.v.resize(chroma);
    return p;
}

// The view only borrows p's buffers. It must not outlive p, nor any resize of its planes. Each
// pitch equals the plane width because rows are stored without padding.
qorplay::PictureView picture_view(const Picture& p) {
    qorplay::PictureView v;
    v.plane[0] = p.y.data();
    v.plane[1] = p.u.data();
    v.plane[2] = p.v.data();
    v.pitch[0] = p.width;
    v.pitch[1] = v.pitch[2] = (p.width + 1) / 2;
    v.width = p.width;
    v.height = p.height;
    return v;
}

// The picture depends on w, h and t alone, so the same arguments give the same samples on any
// machine. Callers step t to get motion.
Picture test_scene(int32_t w, int32_t h, int32_t t) {
    Picture p = blank_picture(w, h);
    const int32_t cw = (w + 1) / 2, ch = (h + 1) / 2;
    // A panning background, a bright square moving right and down, a dark
    // diamond moving left, and a fine texture that the transforms must carry.
    // Objects and motion grow with the picture (the coverage sizes keep k = 1).
    const int32_t k = w >= 192 ? w / 96 : 1;
    const int32_t sx = k * (6 + 3 * t), sy = k * (5 + t);
    const int32_t dx = w - k * (16 + 2 * t), dy = h / 2;
    for (int32_t y = 0; y < h; y++)
        for (int32_t x = 0; x < w; x++) {
            // The sum peaks at 40 + 64 + 48 + 15 = 167 and the square at 215 + 13 = 228, so the
            // clamp at 255 is only a guard for changed constants.
            int32_t v = 40 + 2 * tri(x + 2 * t, 32) + 2 * tri(y + t, 24) + (((x * 7) ^ (y * 5)) & 15);
            if (x >= sx && x < sx + 14 * k && y >= sy && y < sy + 12 * k) v = 215 + (x - sx) / k;
            const int32_t d = (x > dx ? x - dx : dx - x) + (y > dy ? y - dy : dy - y);
            // Tested after the square, so the diamond covers it where they meet. d is the
            // city-block distance from the centre, which shades the diamond from 24 outwards.
            if (d < 9 * k) v = 24 + 2 * d / k;
            p.y[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(v > 255 ? 255 : v);
        }
    for (int32_t y = 0; y < ch; y++)
        for (int32_t x = 0; x < cw; x++) {
            int32_t u = 118 + tri(x + t, 20);
            int32_t v = 136 - tri(y + 2 * t, 16);
            // Chroma coordinates are doubled to test them against the square's luma position. The
            // diamond has no colour of its own and keeps the background chroma.
            if (2 * x >= sx && 2 * x < sx + 14 * k && 2 * y >= sy && 2 * y < sy + 12 * k) {
                u = 90;
                v = 170;
            }
            p.u[static_cast<size_t>(y) * cw + x] = static_cast<uint8_t>(u);
            p.v[static_cast<size_t>(y) * cw + x] = static_cast<uint8_t>(v);
        }
    return p;
}

// Loads the whole file, parses the header line, then cuts out one picture after another and
// appends it to out. On failure it returns false with *error set, and pictures appended before a
// damaged one stay in out.
bool read_y4m(const std::string& path, std::vector<Picture>* out, uint32_t* fps, std::string* error) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        *error = "cannot open " + path;
        return false;
    }
    std::vector<uint8_t> d;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) d.insert(d.end(), buf, buf + n);
    std::fclose(f);
    size_t eol = 0;
    while (eol < d.size() && d[eol] != '\n') eol++;
    const std::string head(d.begin(), d.begin() + static_cast<long>(eol));
    // The ten characters include the space after the magic. Reaching the end of the data without a
    // newline means the header line is incomplete.
    if (head.compare(0, 10, "YUV4MPEG2 ") != 0 || eol == d.size()) {
        *error = path + " is not a YUV4MPEG2 file";
        return false;
    }
    int32_t w = 0, h = 0;
    *fps = 25;
    size_t pos = 10;
    while (pos < head.size()) {
        size_t end = head.find(' ', pos);
        if (end == std::string::npos) end = head.size();
        const std::string tok = head.substr(pos, end - pos);
        // Doubled spaces give empty tokens, which are skipped. A size that is not a number reads
        // as 0 and is refused by the size check below.
        if (!tok.empty() && tok[0] == 'W') w = std::atoi(tok.c_str() + 1);
        if (!tok.empty() && tok[0] == 'H') h = std::atoi(tok.c_str() + 1);
        if (!tok.empty() && tok[0] == 'F') {
            const int32_t num = std::atoi(tok.c_str() + 1);
            const char* colon = std::strchr(tok.c_str(), ':');
            const int32_t den = colon ? std::atoi(colon + 1) : 1;
            // Rounds to the nearest whole rate: 30000:1001 gives (30000 + 500) / 1001 = 30. A
            // ratio such as 0:0 leaves the default of 25.
            if (num > 0 && den > 0) *fps = static_cast<uint32_t>((num + den / 2) / den);
        }
        // Only the first four characters are compared, so C420jpeg passes as well as C420. A
        // header without a C token is taken as 4:2:0.
        if (!tok.empty() && tok[0] == 'C' && tok.compare(0, 4, "C420") != 0) {
            *error = path + ": only 4:2:0 pictures can be coded (" + tok + ")";
            return false;
        }
        pos = end + 1;
    }
    if (w <= 0 || h <= 0 || w > 8192 || h > 8192) {
        *error = path + ": bad picture size";
        return false;
    }
    const size_t cw = static_cast<size_t>((w + 1) / 2), ch = static_cast<size_t>((h + 1) / 2);
    const size_t frame = static_cast<size_t>(w) * h + 2 * cw * ch;
    pos = eol + 1;
    while (pos < d.size()) {
        size_t fe = pos;
        while (fe < d.size() && d[fe] != '\n') fe++;
        // The order of these tests matters. The length test keeps memcmp inside the buffer, and fe
        // == d.size() must come before the last subtraction, which would otherwise wrap round as
        // unsigned. Parameters after FRAME are skipped with the rest of the line.
        if (d.size() - pos < 5 || std::memcmp(&d[pos], "FRAME", 5) != 0 || fe == d.size() ||
            d.size() - (fe + 1) < frame) {
            *error = path + ": truncated or damaged picture " + std::to_string(out->size());
            return false;
        }
        const uint8_t* p = &d[fe + 1];
        Picture pic;
        pic.width = w;
        pic.height = h;
        pic.y.assign(p, p + static_cast<size_t>(w) * h);
        pic.u.assign(p + static_cast<size_t>(w) * h, p + static_cast<size_t>(w) * h + cw * ch);
        pic.v.assign(p + static_cast<size_t>(w) * h + cw * ch, p + frame);
        out->push_back(std::move(pic));
        pos = fe + 1 + frame;
    }
    if (out->empty()) {
        *error = path + " holds no pictures";
        return false;
    }
    return true;
}

std::string picture_md5(const Picture& p) { return qorplay::picture_md5(picture_view(p)); }

}  // namespace vc1write
