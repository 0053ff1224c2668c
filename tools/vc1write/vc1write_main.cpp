// vc1write: writes VC-1 streams from the built-in moving scene or a Y4M
// file, with the pictures a decoder must give for them.
//
//   vc1write [--seq K=V,...] [--pic K=V,...] [--at N:K=V,...] [--gop TYPES]
//            [--size WxH] [--y4m FILE] [--md5 LIST] [--recon FILE.y4m] OUT
//   vc1write --coverage DIR      writes the coverage streams and their lists
//   vc1write --check-coverage DIR  fails when they differ from what it makes now
//   vc1write --demo-clip FILE    writes the clip the demo uses without samples
//
// TYPES lists the pictures in decoding order: I, P, B, b (BI), S (skipped).
// --seq and --pic take the field names of SequenceOptions and
// PictureOptions (vc1write.h); --at applies to picture N only. OUT ends in
// .rcv (Simple/Main) or .vc1 (Advanced). --md5 writes the per-picture list
// the decoder must reproduce (the vc1md5 --pictures format).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "coverage.h"
#include "vc1write.h"

using namespace vc1write;

namespace {

void usage() {
    std::fprintf(stderr,
                 "usage: vc1write [--seq K=V,...] [--pic K=V,...] [--at N:K=V,...] [--gop TYPES]\n"
                 "                [--size WxH] [--frames N] [--y4m FILE] [--md5 LIST] [--recon FILE] OUT\n"
                 "       vc1write --coverage DIR | --check-coverage DIR\n"
                 "       vc1write --demo-clip FILE\n");
}

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    StreamSpec recipe;
    recipe.name = "stream";
    std::string out, md5_path, recon_path, y4m;
    std::vector<std::string> seq_sets, pic_sets, at_sets;
    int32_t frames = 10;
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                usage();
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--coverage" || a == "--check-coverage") {
            const std::string dir = value();
            return write_coverage(dir, a == "--check-coverage") ? 0 : 1;
        } else if (a == "--demo-clip") {
            const std::string path = value();
            return write_demo_clip(path) ? 0 : 1;
        } else if (a == "--seq") {
            seq_sets.push_back(value());
        } else if (a == "--pic") {
            pic_sets.push_back(value());
        } else if (a == "--at") {
            at_sets.push_back(value());
        } else if (a == "--gop") {
            recipe.gop = value();
        } else if (a == "--size") {
            const std::string s = value();
            if (std::sscanf(s.c_str(), "%dx%d", &recipe.seq.width, &recipe.seq.height) != 2) {
                std::fprintf(stderr, "vc1write: bad size %s\n", s.c_str());
                return 2;
            }
        } else if (a == "--frames") {
            frames = std::atoi(value().c_str());
        } else if (a == "--y4m") {
            y4m = value();
        } else if (a == "--md5") {
            md5_path = value();
        } else if (a == "--recon") {
            recon_path = value();
        } else if (a == "-h" || a == "--help") {
            usage();
            return 0;
        } else if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "vc1write: unknown option %s\n", a.c_str());
            usage();
            return 2;
        } else {
            out = a;
        }
    }
    if (out.empty()) {
        usage();
        return 2;
    }
    std::string error;
    for (const std::string& s : seq_sets)
        if (!apply_sequence_settings(s, &recipe.seq, &error)) {
            std::fprintf(stderr, "vc1write: %s\n", error.c_str());
            return 2;
        }
    for (const std::string& s : pic_sets)
        if (!apply_picture_settings(s, &recipe.pic, &error)) {
            std::fprintf(stderr, "vc1write: %s\n", error.c_str());
            return 2;
        }
    for (const std::string& s : at_sets) {
        const size_t colon = s.find(':');
        if (colon == std::string::npos) {
            std::fprintf(stderr, "vc1write: --at wants N:K=V,...\n");
            return 2;
        }
        recipe.at.push_back({std::atoi(s.substr(0, colon).c_str()), s.substr(colon + 1)});
    }
    if (!y4m.empty()) {
        uint32_t fps = 25;
        if (!read_y4m(y4m, &recipe.sources, &fps, &error)) {
            std::fprintf(stderr, "vc1write: %s\n", error.c_str());
            return 2;
        }
        recipe.seq.width = recipe.sources[0].width;
        recipe.seq.height = recipe.sources[0].height;
        recipe.fps = fps;
    } else if (recipe.seq.width == 0) {
        recipe.seq.width = 96;
        recipe.seq.height = 64;
    }
    if (recipe.gop.empty()) {
        recipe.gop = "I";
        for (int32_t k = 1; k < frames; k++) recipe.gop += "P";
    }
    WrittenStream w;
    if (!write_stream(recipe, &w, &error)) {
        std::fprintf(stderr, "vc1write: %s\n", error.c_str());
        return 1;
    }
    if (!write_file(out, w.file)) {
        std::fprintf(stderr, "vc1write: cannot write %s\n", out.c_str());
        return 1;
    }
    const std::string name = out.substr(out.find_last_of('/') + 1);
    if (!md5_path.empty() && !write_file(md5_path, picture_list(name, w))) {
        std::fprintf(stderr, "vc1write: cannot write %s\n", md5_path.c_str());
        return 1;
    }
    if (!recon_path.empty() && !write_file(recon_path, reconstruction_y4m(w, recipe.fps))) {
        std::fprintf(stderr, "vc1write: cannot write %s\n", recon_path.c_str());
        return 1;
    }
    std::printf("%s: %zu pictures, %zu bytes, Y-PSNR min %.2f dB\n", name.c_str(), w.stream.units.size(),
                w.file.size(), w.psnr_min);
    return 0;
}
