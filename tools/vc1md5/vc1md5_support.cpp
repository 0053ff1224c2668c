// Whole-file reads, codec kinds and PNG dumps for vc1md5.
#include "vc1md5_support.h"

#include <cstdio>

#include "LvVC1DecAPI.h"
#include "media/media_file.h"
#ifdef VC1MD5_HAVE_PNG
#include "png/png_writer.h"
#endif

namespace vc1md5 {

bool read_whole_file(const char* path, std::vector<uint8_t>* out) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    // One read into a buffer of the file's size where the size is known: growing
    // the vector chunk by chunk copied a large file several times over.
    long size = -1;
    // Where the size cannot be found it ends up as 0, and the chunk loop below reads everything.
    if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
    if (size < 0 || std::fseek(f, 0, SEEK_SET) != 0) size = 0;
    // New bytes go after whatever out already holds.
    size_t at = out->size();
    out->resize(at + static_cast<size_t>(size));
    size_t got = size ? std::fread(out->data() + at, 1, static_cast<size_t>(size), f) : 0;
    // Trims the vector to what arrived, so that a short read leaves no zero bytes at the end.
    out->resize(at + got);
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out->insert(out->end(), buf, buf + n);
    // fread returns 0 both at the end and on an error, and only ferror tells them apart. After an
    // error, out still holds the bytes read so far.
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

int32_t codec_kind(uint32_t fourcc) {
    if (fourcc == qorplay::kFourccWMV1) return LV_CODEC_WMV1;
    if (fourcc == qorplay::kFourccWMV2) return LV_CODEC_WMV2;
    if (fourcc == qorplay::kFourccWMV3) return LV_CODEC_WMV3;
    if (fourcc == qorplay::kFourccWVC1) return LV_CODEC_WVC1;
    return 0;
}

void write_picture_png(const qorplay::PictureView& p, const std::string& path) {
#ifdef VC1MD5_HAVE_PNG
    std::string err;
    std::vector<uint8_t> out;
    // A failed encode or open is silent: the picture is just not written.
    if (!qorplay::png_encode_rgb(qorplay::picture_to_rgb(p), &out, &err)) return;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fwrite(out.data(), 1, out.size(), f);
    std::fclose(f);
#else
    (void)p;
    (void)path;
#endif
}

qorplay::PictureView handle_picture(const LvVC1DecHandle* h, uint8_t* y, uint8_t* u, uint8_t* v) {
    return qorplay::decoder_picture(y, u, v, h->width, h->height, h->pitch);
}

void write_numbered_png(const qorplay::PictureView& p, const char* prefix, const std::string& name, long index) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "_%05ld.png", index);
    const size_t dot = name.rfind('.');
    // Prefix "out/", name "clip.wmv" and index 7 give "out/clip_00007.png". A name whose only dot
    // comes first, such as ".wmv", is kept whole.
    write_picture_png(p, std::string(prefix) + (dot == std::string::npos || dot == 0 ? name : name.substr(0, dot)) + suffix);
}

}  // namespace vc1md5
