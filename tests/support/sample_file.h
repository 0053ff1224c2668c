// Whole-file reads of sample media for the tests that decode real files.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "media/media_file.h"

// Appends the file's bytes to out; false when it cannot be opened.
inline bool read_sample_file(const std::string& path, std::vector<uint8_t>* out) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    uint8_t buf[1 << 16];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out->insert(out->end(), buf, buf + n);
    std::fclose(f);
    return true;
}

// Reads the file and opens it as media; false when it is missing or the
// container cannot be read (error says why).
inline bool open_sample_media(const std::string& path, qorplay::MediaFile* media, std::string* error) {
    std::vector<uint8_t> file;
    if (!read_sample_file(path, &file)) {
        *error = "cannot open " + path;
        return false;
    }
    return qorplay::open_media(file.data(), file.size(), {}, media, error);
}
