// Small pieces the vc1md5 modes share: whole-file reads, the codec kind of a
// four-character code and the PNG dump of a picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "LvVC1DecAPI.h"
#include "media/picture.h"

namespace vc1md5 {

bool read_whole_file(const char* path, std::vector<uint8_t>* out);
// LV_CODEC_* of a four-character code, 0 when the library has none.
int32_t codec_kind(uint32_t fourcc);
// Writes the picture as PNG where the build has the writer; otherwise nothing.
void write_picture_png(const qorplay::PictureView& p, const std::string& path);
// The planes the handle hands out, as a picture of its current size.
qorplay::PictureView handle_picture(const LvVC1DecHandle* h, uint8_t* y, uint8_t* u, uint8_t* v);
// Writes picture number index of a file as PREFIX NAME_NNNNN.png (NAME without its extension).
void write_numbered_png(const qorplay::PictureView& p, const char* prefix, const std::string& name, long index);

}  // namespace vc1md5
