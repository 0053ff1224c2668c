// Writers: MD5 vectors, visible-area output whatever the pitch, Y4M layout, RGB, sheets, PNG.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "media/md5.h"
#include "media/picture.h"
#ifdef QORPLAY_HAVE_PNG
#include <png.h>

#include "png/png_writer.h"
#endif

using namespace qorplay;

namespace {

// One-shot digest as hex text, run through the same init, update, final and hex calls the tests
// examine. KnownVectors ties it to published digests; the other tests then use it as their
// reference.
std::string md5_of(const std::string& s) {
    Md5 m;
    md5_init(&m);
    md5_update(&m, reinterpret_cast<const uint8_t*>(s.data()), s.size());
    uint8_t d[16];
    md5_final(&m, d);
    return md5_hex(d);
}

// A picture inside larger buffers whose margins hold a value the visible area never has.
struct Framed {
    // Own the bytes that view.plane points into, so a Framed must outlive each use of its view.
    // Moving one keeps the pointers good, because the vectors keep their storage; a copy's view
    // would still point into the source.
    std::vector<uint8_t> buf[3];
    PictureView view;
};

// The pitch given is the luma pitch; both chroma planes use half of it. Chroma sizes round up, so
// 7x5 luma gets 4x3 chroma.
Framed framed_picture(int32_t w, int32_t h, int32_t pitch) {
    Framed f;
    const int32_t margin = 4;
    for (int c = 0; c < 3; ++c) {
        int32_t pw = c ? pitch / 2 : pitch;
        int32_t cw = c ? (w + 1) / 2 : w, ch = c ? (h + 1) / 2 : h;
        // 0xEE is 238, while the pattern stays below 200, so one margin byte copied by a writer
        // shows up as a mismatch.
        f.buf[c].assign(size_t(pw) * size_t(ch + 2 * margin), 0xEE);
        // The picture starts 4 rows down and 4 bytes in. With pitch 16 and width 16 each row runs
        // 4 bytes into the next stride, and the spare rows below keep the last one inside the
        // buffer.
        uint8_t* origin = f.buf[c].data() + size_t(margin) * size_t(pw) + size_t(margin);
        // The value depends on column, row and plane, so swapped planes or shifted rows are
        // noticed: plane 1 at x 2, y 3 holds 6 + 21 + 50 = 77. expected_i420 must use the same
        // formula.
        for (int32_t y = 0; y < ch; ++y)
            for (int32_t x = 0; x < cw; ++x) origin[size_t(y) * size_t(pw) + size_t(x)] = uint8_t((x * 3 + y * 7 + c * 50) % 200);
        f.view.plane[c] = origin;
        f.view.pitch[c] = pw;
    }
    f.view.width = w;
    f.view.height = h;
    return f;
}

// Builds the wanted bytes from the formula alone, with no pitch or margin involved: Y, then U,
// then V, rows packed tight. A 7x5 picture gives 35 + 12 + 12 = 59 bytes.
std::vector<uint8_t> expected_i420(int32_t w, int32_t h) {
    std::vector<uint8_t> out;
    for (int c = 0; c < 3; ++c) {
        int32_t cw = c ? (w + 1) / 2 : w, ch = c ? (h + 1) / 2 : h;
        for (int32_t y = 0; y < ch; ++y)
            for (int32_t x = 0; x < cw; ++x) out.push_back(uint8_t((x * 3 + y * 7 + c * 50) % 200));
    }
    return out;
}

}  // namespace

TEST(Md5, KnownVectors) {
    struct Vector {
        std::string input;
        const char* digest;
    };
    // The 62-letter input leaves no room for MD5's 8-byte length in its first 64-byte block, so
    // padding spills into a second. The million letters fill exactly 15625 blocks, so the padding
    // gets a block of its own.
    const Vector vectors[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        {std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21"},
    };
    // The message is cut to 20 characters so that a failure of the million-letter case stays
    // readable.
    for (const Vector& v : vectors) EXPECT_EQ(md5_of(v.input), v.digest) << v.input.substr(0, 20);
}

// Feeding in uneven pieces across block edges gives the same digest as one piece.
TEST(Md5, PiecewiseEqualsWhole) {
    std::string s(300, 'x');
    // Multiplying by 7 makes the first four 64-byte blocks differ from one another, so a block
    // taken twice or out of order changes the digest.
    for (size_t i = 0; i < s.size(); ++i) s[i] = char(i * 7);
    // 55 and 56 lie on either side of the padding limit, 63 to 65 around the block size, and 200
    // covers several blocks in one call.
    for (size_t step : {1u, 3u, 55u, 56u, 63u, 64u, 65u, 200u}) {
        Md5 m;
        md5_init(&m);
        // The last piece is cut to what is left: with step 200 the pieces are 200 and 100 bytes.
        for (size_t at = 0; at < s.size(); at += step)
            md5_update(&m, reinterpret_cast<const uint8_t*>(s.data()) + at, std::min(step, s.size() - at));
        uint8_t d[16];
        md5_final(&m, d);
        EXPECT_EQ(md5_hex(d), md5_of(s)) << step;
    }
}

TEST(Writers, OnlyTheVisibleAreaWhateverThePitch) {
    struct Size {
        int32_t w, h, pitch;
    };
    // Covers a pitch equal to the width, pitches much wider than the picture, and odd sizes whose
    // chroma must round up.
    for (Size s : {Size{16, 8, 16}, Size{18, 10, 96}, Size{172, 156, 240}, Size{7, 5, 64}}) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h) + " pitch " + std::to_string(s.pitch));
        Framed f = framed_picture(s.w, s.h, s.pitch);
        ASSERT_TRUE(picture_valid(f.view));
        std::vector<uint8_t> i420;
        append_i420(f.view, &i420);
        std::vector<uint8_t> want = expected_i420(s.w, s.h);
        EXPECT_EQ(i420, want);
        std::vector<uint8_t> y4m;
        append_y4m_frame(f.view, &y4m);
        // Must stop the test here when it fails, since the next lines step 6 bytes into the
        // vector.
        ASSERT_GE(y4m.size(), 6u);
        EXPECT_EQ(std::string(y4m.begin(), y4m.begin() + 6), "FRAME\n");
        EXPECT_EQ(std::vector<uint8_t>(y4m.begin() + 6, y4m.end()), want);
        // The picture digest is taken over the packed I420 bytes, without the Y4M frame marker.
        EXPECT_EQ(picture_md5(f.view), md5_of(std::string(want.begin(), want.end())));
    }
}

TEST(Writers, Y4mHeaderAndPictureChecks) {
    EXPECT_EQ(y4m_header(640, 480, 30000, 1001), "YUV4MPEG2 W640 H480 F30000:1001 Ip A1:1 C420jpeg\n");
    EXPECT_EQ(y4m_header(176, 144, 25, 1), "YUV4MPEG2 W176 H144 F25:1 Ip A1:1 C420jpeg\n");
    Framed f = framed_picture(16, 16, 32);
    // The copy shares its planes with f, so one field can be spoiled at a time. Taking f.view
    // again below makes the null plane the sole reason for the second refusal.
    PictureView v = f.view;
    v.pitch[0] = 8;  // narrower than the picture
    EXPECT_FALSE(picture_valid(v));
    v = f.view;
    v.plane[2] = nullptr;
    EXPECT_FALSE(picture_valid(v));
}

TEST(Writers, StudioRangeToRgb) {
    struct Case {
        uint8_t y, u, v;
        uint8_t r, g, b;
    };
    const Case cases[] = {
        {16, 128, 128, 0, 0, 0},       {235, 128, 128, 255, 255, 255}, {126, 128, 128, 128, 128, 128},
        {81, 90, 240, 255, 0, 0},      {145, 54, 34, 0, 255, 0},       {41, 240, 110, 0, 0, 255},
    };
    for (const Case& c : cases) {
        // A 2x2 picture has one U and one V sample for its four pixels, hence single bytes with
        // pitch 1. The result is 2 * 2 * 3 = 12 bytes, of which the first pixel is compared.
        uint8_t y[4] = {c.y, c.y, c.y, c.y}, u = c.u, v = c.v;
        PictureView p;
        p.plane[0] = y;
        p.plane[1] = &u;
        p.plane[2] = &v;
        p.pitch[0] = 2;
        p.pitch[1] = p.pitch[2] = 1;
        p.width = p.height = 2;
        RgbImage img = picture_to_rgb(p);
        ASSERT_EQ(img.rgb.size(), 12u);
        EXPECT_NEAR(img.rgb[0], c.r, 2) << int(c.y) << "," << int(c.u) << "," << int(c.v);
        EXPECT_NEAR(img.rgb[1], c.g, 2);
        EXPECT_NEAR(img.rgb[2], c.b, 2);
    }
    // Greys: 255/219 per step above 16, rounded to nearest (20 gives 4.66, so 5), clamped.
    const uint8_t greys[][2] = {{0, 0}, {16, 0}, {20, 5}, {100, 98}, {200, 214}, {235, 255}, {255, 255}};
    // Chroma 128 is neutral, so one byte can serve as both planes and R, G and B must come out
    // equal. Unlike the colours above, these must match exactly: Y 100 gives 84 * 255 / 219 =
    // 97.8, so 98.
    for (const auto& g : greys) {
        uint8_t y = g[0], c = 128;
        PictureView p;
        p.plane[0] = &y;
        p.plane[1] = p.plane[2] = &c;
        p.pitch[0] = p.pitch[1] = p.pitch[2] = 1;
        p.width = p.height = 1;
        RgbImage img = picture_to_rgb(p);
        ASSERT_EQ(img.rgb.size(), 3u);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(img.rgb[size_t(k)], g[1]) << "Y " << int(y);
    }
}

TEST(Writers, SheetIndicesAreEvenlySpaced) {
    struct Case {
        uint32_t total, count;
        std::vector<uint32_t> want;
    };
    // The wanted values fit i * (total - 1) / (count - 1), rounded: for 100 and 5 the step is
    // 24.75, giving 0, 25, 50, 74, 99. Asking for more than there is gives each index once, and a
    // count of 1 gives the first.
    const Case cases[] = {
        {100, 5, {0, 25, 50, 74, 99}}, {10, 10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}}, {3, 12, {0, 1, 2}},
        {1, 12, {0}}, {50, 1, {0}}, {0, 12, {}}, {7, 3, {0, 3, 6}},
    };
    for (const Case& c : cases) EXPECT_EQ(sheet_indices(c.total, c.count), c.want) << c.total << "/" << c.count;
}

TEST(Writers, ScaleAndSheetGeometry) {
    RgbImage src;
    src.width = 640;
    src.height = 480;
    src.rgb.assign(640 * 480 * 3, 200);
    RgbImage t = scale_to_fit(src, 320, 240);
    EXPECT_EQ(t.width, 320);
    EXPECT_EQ(t.height, 240);
    EXPECT_EQ(t.rgb[0], 200);
    // The tighter side decides: 240 / 800 = 0.3 is less than 320 / 600, so the width becomes 600 *
    // 0.3 = 180.
    RgbImage portrait = scale_to_fit(RgbImage{600, 800, std::vector<uint8_t>(600 * 800 * 3, 9)}, 320, 240);
    EXPECT_EQ(portrait.height, 240);
    EXPECT_EQ(portrait.width, 180);
    RgbImage tiny = scale_to_fit(RgbImage{4, 2, std::vector<uint8_t>(24, 1)}, 320, 240);
    EXPECT_EQ(tiny.width, 4);  // never enlarged
    // Six tiles in four columns need two rows, with a gap around and between the tiles: 1300 by
    // 492.
    std::vector<RgbImage> tiles(6, t);
    RgbImage sheet = contact_sheet(tiles, 4, 4);
    EXPECT_EQ(sheet.width, 4 * 320 + 5 * 4);
    EXPECT_EQ(sheet.height, 2 * 240 + 3 * 4);
    EXPECT_EQ(sheet.rgb[0], 32);  // gap colour
    // Row 4, column 4 is the first pixel inside the gaps, so it belongs to the first tile.
    EXPECT_EQ(sheet.rgb[(size_t(4) * size_t(sheet.width) + 4) * 3], 200);
}

#ifdef QORPLAY_HAVE_PNG
TEST(Writers, PngDecodesBackToTheSamePixels) {
    RgbImage img;
    // The odd width makes a row 111 bytes, so any padding of rows to an even or four-byte size
    // would show in the comparison.
    img.width = 37;
    img.height = 11;
    for (int i = 0; i < 37 * 11 * 3; ++i) img.rgb.push_back(uint8_t(i * 13));
    std::vector<uint8_t> png;
    std::string err;
    ASSERT_TRUE(png_encode_rgb(img, &png, &err)) << err;
    png_image image;
    // libpng's simplified API wants the structure zeroed and its version set before reading
    // begins.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size()));
    EXPECT_EQ(image.width, 37u);
    EXPECT_EQ(image.height, 11u);
    // Must come after the header is read, which fills in the file's own format, and before
    // PNG_IMAGE_SIZE, which works from it: 37 * 11 * 3 = 1221 bytes.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> back(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, back.data(), 0, nullptr));
    EXPECT_EQ(back, img.rgb);
    RgbImage empty;
    EXPECT_FALSE(png_encode_rgb(empty, &png, &err));
}
#else
// Keeps the test's name in builds without libpng, where it is reported as skipped rather than
// missing.
TEST(Writers, PngDecodesBackToTheSamePixels) { GTEST_SKIP() << "libpng is not available in this build variant"; }
#endif
