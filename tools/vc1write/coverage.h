// Whole streams from a description (sequence choices, picture choices, the
// picture types in decoding order), the coverage set that exercises the
// decoder paths no sample reaches, and the lists that go with them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "vc1write.h"

namespace vc1write {

struct StreamSpec {
    std::string name;  // file name, .rcv or .vc1
    std::string what;  // the paths it covers, for the report
    SequenceOptions seq;
    PictureOptions pic;                            // every picture
    std::vector<std::pair<int32_t, std::string>> at;  // picture number -> settings for it
    std::string gop;                               // I P B b(BI) S(skipped), decoding order
    std::vector<Picture> sources;                  // empty: the built-in scene
    uint32_t fps = 25;
    double psnr_floor = 0;  // coverage streams: the Y-PSNR every picture must reach
};

struct WrittenStream {
    Stream stream;
    std::vector<uint8_t> file;  // RCV or elementary stream
    double psnr_min = 0;
};

bool apply_sequence_settings(const std::string& list, SequenceOptions* seq, std::string* error);
bool apply_picture_settings(const std::string& list, PictureOptions* pic, std::string* error);

bool write_stream(const StreamSpec& recipe, WrittenStream* out, std::string* error);
// The per-picture list a decoder must reproduce (vc1md5 --pictures format).
std::vector<uint8_t> picture_list(const std::string& name, const WrittenStream& w);
// The handed-out pictures as YUV4MPEG2.
std::vector<uint8_t> reconstruction_y4m(const WrittenStream& w, uint32_t fps);

const std::vector<StreamSpec>& coverage_specs();
// Writes every coverage stream, one list file for all (coverage.md5) and a
// summary with the PSNR figures (coverage.txt) into dir; with check_only,
// compares with the files there instead and reports each that differs.
bool write_coverage(const std::string& dir, bool check_only);
bool write_demo_clip(const std::string& path);

}  // namespace vc1write
