// The checked-in per-picture lists of the decoder library, read for the
// pipeline comparisons.
#pragma once

#include <string>
#include <vector>

namespace qorgst_test {

struct ListedFile {
    std::string name;
    size_t units = 0;
    std::vector<std::string> md5s;  // pictures handed out, in order
};

std::vector<ListedFile> read_picture_lists(const std::string& path);

// MD5 of the picture the library still holds after every access unit of a
// file was decoded, as the end-of-stream call hands it out; "" when none.
std::string library_last_picture(const std::string& path);

}  // namespace qorgst_test
