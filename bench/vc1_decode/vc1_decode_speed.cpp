// Decoding speed of real WMV3 and WVC1 files through the decoder library,
// one thread: macroblocks and pictures per second of each file, as a table.
// Usage: vc1_decode [--repeat N] [--media-dir DIR | FILE...]
// Without files it takes every wmv3_* and wvc1_* file of DIR (default
// ../shared/media). Figures are meant from an optimised host build:
//   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
//   cmake --build build/release --target vc1_decode
//   build/release/bench/vc1_decode/vc1_decode
// Containers are read before the clock starts; the time covers the decode
// calls only, the best of N runs (default 3) per file. Rates count the
// access units that decoded; failed ones are listed on their own.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "LvVC1DecAPI.h"
#include "media/media_file.h"
#include "vc1md5_support.h"

namespace {

struct Result {
    std::string name;
    int32_t width = 0, height = 0;
    long units = 0, failed = 0;
    double seconds = 0;
    bool usable = false;
};

// One pass over every access unit; seconds spent in the decoder, -1 when the
// decoder cannot be opened.
double decode_once(const qorplay::MediaFile& media, long* failed) {
    LvVC1DecHandle* h = LvVC1DecInit(media.width, media.height, vc1md5::codec_kind(media.codec));
    if (!h || LvVC1DecConfig(h, media.config.empty() ? nullptr : media.config.data(),
                             static_cast<int32_t>(media.config.size())) != 0) {
        LvVC1DecClose(h);
        return -1;
    }
    *failed = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (const qorplay::AccessUnit& unit : media.units)
        if (LvVC1DecDecode(h, unit.data.data(), static_cast<int32_t>(unit.data.size())) < 0) (*failed)++;
    const auto t1 = std::chrono::steady_clock::now();
    LvVC1DecClose(h);
    return std::chrono::duration<double>(t1 - t0).count();
}

Result measure(const std::string& path, int repeat) {
    Result r;
    r.name = path.substr(path.find_last_of('/') + 1);
    std::vector<uint8_t> bytes;
    qorplay::MediaFile media;
    std::string error;
    if (!vc1md5::read_whole_file(path.c_str(), &bytes) || !qorplay::open_media(bytes.data(), bytes.size(), {}, &media, &error) ||
        media.video < 0 || !vc1md5::codec_kind(media.codec))
        return r;
    r.width = media.width;
    r.height = media.height;
    r.units = static_cast<long>(media.units.size());
    for (int i = 0; i < repeat; i++) {
        const double s = decode_once(media, &r.failed);
        if (s < 0) return r;
        if (i == 0 || s < r.seconds) r.seconds = s;
    }
    r.usable = true;
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    int repeat = 3;
    std::string media_dir = "../shared/media";
    std::vector<std::string> files;
    for (int i = 1; i < argc; i++) {
        if (!std::strcmp(argv[i], "--repeat") && i + 1 < argc) repeat = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--media-dir") && i + 1 < argc) media_dir = argv[++i];
        else files.push_back(argv[i]);
    }
    if (files.empty()) {
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(media_dir, ec)) {
            const std::string name = e.path().filename().string();
            if (name.rfind("wmv3_", 0) == 0 || name.rfind("wvc1_", 0) == 0) files.push_back(e.path().string());
        }
        std::sort(files.begin(), files.end());
    }
    if (files.empty()) {
        std::fprintf(stderr, "vc1_decode: no WMV3 or WVC1 files (media folder %s)\n", media_dir.c_str());
        return 2;
    }
    std::printf("%-34s %9s %6s %6s %8s %9s %11s\n", "file", "size", "units", "failed", "seconds", "frames/s",
                "MB/s");
    double total_seconds = 0, total_mbs = 0;
    long total_units = 0, total_decoded = 0;
    for (const std::string& f : files) {
        const Result r = measure(f, repeat);
        if (!r.usable) {
            std::printf("%-34s not decodable\n", r.name.c_str());
            continue;
        }
        const double mbs_per_picture = static_cast<double>((r.width + 15) / 16) * ((r.height + 15) / 16);
        const long decoded = r.units - r.failed;
        const double mbs = mbs_per_picture * static_cast<double>(decoded);
        char size[24];
        std::snprintf(size, sizeof size, "%dx%d", r.width, r.height);
        std::printf("%-34s %9s %6ld %6ld %8.3f %9.1f %11.0f\n", r.name.c_str(), size, r.units, r.failed, r.seconds,
                    r.seconds > 0 ? static_cast<double>(decoded) / r.seconds : 0.0,
                    r.seconds > 0 ? mbs / r.seconds : 0.0);
        total_seconds += r.seconds;
        total_mbs += mbs;
        total_units += r.units;
        total_decoded += decoded;
    }
    if (total_seconds > 0)
        std::printf("%-34s %9s %6ld %6ld %8.3f %9.1f %11.0f\n", "all", "", total_units, total_units - total_decoded,
                    total_seconds, static_cast<double>(total_decoded) / total_seconds, total_mbs / total_seconds);
    return 0;
}
