/*
 * Turns a packed RGB image into PNG bytes in memory: libpng encodes the rows and passes its output
 * to a callback that appends it to the caller's vector.
 */
#include "png_writer.h"

#include <png.h>

namespace qorplay {
namespace {

void write_to_vector(png_structp png, png_bytep data, png_size_t n) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

void flush_nothing(png_structp) {}

}  // namespace

bool png_encode_rgb(const RgbImage& image, std::vector<uint8_t>* out, std::string* error) {
    // The byte count must match exactly, because the row pointers below are computed from width
    // and height alone and libpng reads through them.
    if (image.width <= 0 || image.height <= 0 ||
        image.rgb.size() != size_t(image.width) * size_t(image.height) * 3) {
        *error = "empty or inconsistent image";
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        // libpng accepts a png that is still null here, so one call covers both failures.
        png_destroy_write_struct(&png, nullptr);
        *error = "out of memory in libpng";
        return false;
    }
    std::vector<png_bytep> rows(size_t(image.height));
    for (int32_t y = 0; y < image.height; ++y)
        rows[size_t(y)] = const_cast<png_bytep>(image.rgb.data() + size_t(y) * size_t(image.width) * 3);
    // libpng reports errors by longjmp; nothing with a destructor lives past this point.
    if (setjmp(png_jmpbuf(png))) {
        // libpng jumps back here when a later call fails. Bytes it had already passed on stay in
        // *out.
        png_destroy_write_struct(&png, &info);
        *error = "libpng failed to encode the image";
        return false;
    }
    png_set_write_fn(png, out, write_to_vector, flush_nothing);
    png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace qorplay
