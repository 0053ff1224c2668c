// PNG encoding through libpng.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "../media/picture.h"

namespace qorplay {

bool png_encode_rgb(const RgbImage& image, std::vector<uint8_t>* out, std::string* error);

}  // namespace qorplay
