// vc1md5 [--key-frames | --units LIST] [--limit N] [--png PREFIX] FILE...
// Decodes each file's video stream through the decoder library (no plug-in)
// and prints "NAME UNIT RESULT MD5" for every access unit; MD5 is '-' when
// the call handed out no picture. --key-frames decodes only the first
// access unit of each file twice (UNIT then counts the calls), so that
// streams that hand pictures out one call late show it too; --units 3,3,4
// decodes just those access units. --png PREFIX (host builds) writes each
// picture out as PREFIX NAME_UNIT.png.
// vc1md5 --expect LIST [--media-dir DIR] [--limit N]: decodes the first key
// frame of every file LIST names (with --limit, its first N access units in
// order) and compares with its lines.
// vc1md5 --pictures [--limit N] [--png PREFIX] FILE...: the per-picture list
// (see picture_list.h) of every access unit of each file.
// vc1md5 --bit-report [--limit N] FILE...: per file, which decoded pictures
// did not end exactly where their data does.
// vc1md5 --expect-pictures LIST [--media-dir DIR] [--only NAME] [--prefix N]:
// decodes the files of a per-picture list (or just NAME) and compares, with
// --prefix only their first N access units.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "LvVC1DecAPI.h"
#include "media/media_file.h"
#include "media/picture.h"
#include "picture_list.h"
#include "vc1md5_support.h"

namespace {
// 0 all decoded, 1 a decode failed, 2 the file could not be used.
int decode_file(const char* path, bool key_frames, const std::vector<long>& picks, long limit, const char* png,
                std::vector<std::string>* lines) {
    std::vector<uint8_t> bytes;
    qorplay::MediaFile media;
    std::string error;
    if (!vc1md5::read_whole_file(path, &bytes) || !qorplay::open_media(bytes.data(), bytes.size(), {}, &media, &error) ||
        media.video < 0) {
        std::fprintf(stderr, "vc1md5: %s: %s\n", path, error.empty() ? "no video stream" : error.c_str());
        return 2;
    }
    const int32_t kind = vc1md5::codec_kind(media.codec);
    std::string name = path;
    name = name.substr(name.find_last_of('/') + 1);
    LvVC1DecHandle* h = LvVC1DecInit(media.width, media.height, kind);
    if (!h || LvVC1DecConfig(h, media.config.empty() ? nullptr : media.config.data(),
                             static_cast<int32_t>(media.config.size())) != 0) {
        lines->push_back(name + " config -1 -");
        LvVC1DecClose(h);
        return 1;
    }
    int status = 0;
    // The access units to decode, in order.
    std::vector<size_t> order;
    if (key_frames) order = {0, 0};
    for (long p : picks)
        if (p >= 0 && p < static_cast<long>(media.units.size())) order.push_back(static_cast<size_t>(p));
    if (order.empty())
        for (size_t i = 0; i < media.units.size(); i++) order.push_back(i);
    long count = static_cast<long>(order.size());
    if (limit >= 0 && limit < count) count = limit;
    for (long i = 0; i < count; i++) {
        const qorplay::AccessUnit& unit = media.units[order[static_cast<size_t>(i)]];
        const int32_t ret = LvVC1DecDecode(h, unit.data.data(), static_cast<int32_t>(unit.data.size()));
        uint8_t *y = nullptr, *u = nullptr, *v = nullptr;
        LvVC1DecGetFrame(h, &y, &u, &v);
        std::string md5 = "-";
        // Named by access unit when units were picked; by call for the key-frame pair.
        const long number = picks.empty() ? i : static_cast<long>(order[static_cast<size_t>(i)]);
        if (ret >= 0 && y) {
            const qorplay::PictureView p = vc1md5::handle_picture(h, y, u, v);
            md5 = qorplay::picture_md5(p);
            if (png) vc1md5::write_numbered_png(p, png, name, number);
        }
        if (ret < 0) status = 1;
        lines->push_back(name + " " + std::to_string(number) + " " + (ret < 0 ? "-1" : "0") + " " + md5);
    }
    LvVC1DecClose(h);
    return status;
}

// Decodes every file the expected list names (first key frame, as with
// --key-frames) from media_dir and compares line by line. 77 when the media
// folder is missing, so that the test is reported as skipped.
int check_expected(const char* expected, const std::string& media_dir, long limit) {
    FILE* f = std::fopen(expected, "r");
    if (!f) {
        std::fprintf(stderr, "vc1md5: cannot read %s\n", expected);
        return 2;
    }
    std::vector<std::string> want, names;
    char line[512];
    while (std::fgets(line, sizeof line, f)) {
        std::string l(line);
        while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
        if (l.empty() || l[0] == '#') continue;
        want.push_back(l);
        std::string name = l.substr(0, l.find(' '));
        if (names.empty() || names.back() != name) names.push_back(name);
    }
    std::fclose(f);
    FILE* probe = std::fopen((media_dir + "/SOURCES.md").c_str(), "r");
    if (!probe) {
        std::printf("SKIP: media folder %s is missing\n", media_dir.c_str());
        return 77;
    }
    std::fclose(probe);
    std::vector<std::string> got;
    for (const std::string& name : names)
        decode_file((media_dir + "/" + name).c_str(), limit < 0, {}, limit, nullptr, &got);
    int status = 0;
    for (size_t i = 0; i < want.size() || i < got.size(); i++) {
        const std::string w = i < want.size() ? want[i] : "(nothing)";
        const std::string g = i < got.size() ? got[i] : "(nothing)";
        if (w != g) {
            std::printf("MISMATCH expected: %s\n              got: %s\n", w.c_str(), g.c_str());
            status = 1;
        }
    }
    std::printf("%zu lines compared, %s\n", want.size(), status ? "differences found" : "all equal");
    return status;
}

bool media_present(const std::string& media_dir) {
    FILE* probe = std::fopen((media_dir + "/SOURCES.md").c_str(), "r");
    if (!probe) return false;
    std::fclose(probe);
    return true;
}

// Every file of a per-picture list (or only the one named), decoded and
// compared; 77 when the media folder is missing.
int check_expected_pictures(const char* expected, const std::string& media_dir, const char* only, long prefix) {
    std::vector<vc1md5::FileRecord> want;
    if (!vc1md5::read_picture_list(expected, &want)) {
        std::fprintf(stderr, "vc1md5: cannot read %s\n", expected);
        return 2;
    }
    if (!media_present(media_dir)) {
        std::printf("SKIP: media folder %s is missing\n", media_dir.c_str());
        return 77;
    }
    int status = 0, files = 0;
    long units = 0;
    for (const vc1md5::FileRecord& w : want) {
        if (only && w.name != only) continue;
        const vc1md5::FileRecord got = vc1md5::decode_every_picture((media_dir + "/" + w.name).c_str(), prefix, nullptr);
        if (!got.usable || !vc1md5::compare_file_record(w, got, prefix)) status = 1;
        files++;
        units += static_cast<long>(got.units.size());
        std::printf("%s: %zu access units, %ld pictures handed out (%ld predicted)%s\n", w.name.c_str(),
                    got.units.size(), got.handed_out, got.predicted, prefix >= 0 ? ", prefix only" : "");
    }
    if (!files) {
        std::printf("no file %s in %s\n", only ? only : "at all", expected);
        return 1;
    }
    std::printf("%d files, %ld access units compared, %s\n", files, units, status ? "differences found" : "all equal");
    return status;
}

const char kUsage[] =
    "usage: vc1md5 [--key-frames | --units LIST] [--limit N] [--png PREFIX] FILE...\n"
    "       vc1md5 --expect LIST [--media-dir DIR] [--limit N]\n"
    "       vc1md5 --pictures [--limit N] [--png PREFIX] FILE...\n"
    "       vc1md5 --bit-report [--limit N] FILE...\n"
    "       vc1md5 --expect-pictures LIST [--media-dir DIR] [--only NAME] [--prefix N]\n";

const char kHelp[] =
    "Decodes the video stream of each FILE straight through the decoder library (no\n"
    "plug-in) and prints NAME UNIT RESULT MD5 per access unit (MD5 '-' when no picture\n"
    "came out, RESULT -1 when the decode failed).\n"
    "  --key-frames        only the first access unit, decoded twice (UNIT counts the calls)\n"
    "  --units LIST        only these access units, in this order, such as 0,12,24\n"
    "  --limit N           at most N decode calls per file\n"
    "  --png PREFIX        each picture as PREFIX NAME_UNIT.png (PREFIX may be a folder/)\n"
    "  --pictures          the per-picture list: UNIT TYPE RESULT MD5, and the pictures\n"
    "                      handed out next to what the display delay predicts\n"
    "  --bit-report        which decoded pictures did not end where their data does\n"
    "  --expect LIST       decode the files LIST names (in --media-dir) and compare\n"
    "  --expect-pictures LIST   the same for a per-picture list (--only NAME, --prefix N)\n"
    "Exit status: 0 all decoded (or all equal), 1 a decode failed (or differences),\n"
    "2 usage error or unusable file, 77 the media folder of --expect is missing.\n";

bool known_option(const char* arg) {
    static const char* const kOptions[] = {"--key-frames", "--units",   "--limit",  "--expect",     "--expect-pictures",
                                           "--only",       "--prefix",  "--pictures", "--media-dir", "--png",
                                           "--bit-report"};
    for (const char* o : kOptions)
        if (!std::strcmp(arg, o)) return true;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    bool key_frames = false;
    std::vector<long> picks;
    long limit = -1;
    const char* png = nullptr;
    const char* expected = nullptr;
    const char* expected_pictures = nullptr;
    const char* only = nullptr;
    long prefix = -1;
    bool pictures = false;
    bool bit_report = false;
    std::string media_dir = ".";
    int status = 0;
    int files = 0;
    for (int i = 1; i < argc; i++) {
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            std::printf("%s\n%s", kUsage, kHelp);
            return 0;
        } else if (argv[i][0] == '-' && argv[i][1] && !known_option(argv[i])) {
            std::fprintf(stderr, "vc1md5: unknown option %s\n%s", argv[i], kUsage);
            return 2;
        } else if (!std::strcmp(argv[i], "--key-frames")) {
            key_frames = true;
        } else if (!std::strcmp(argv[i], "--units") && i + 1 < argc) {
            for (char* p = argv[++i]; *p;) {
                picks.push_back(std::strtol(p, &p, 10));
                if (*p == ',') p++;
                else if (*p) break;
            }
        } else if (!std::strcmp(argv[i], "--limit") && i + 1 < argc) {
            limit = std::strtol(argv[++i], nullptr, 10);
        } else if (!std::strcmp(argv[i], "--expect") && i + 1 < argc) {
            expected = argv[++i];
        } else if (!std::strcmp(argv[i], "--expect-pictures") && i + 1 < argc) {
            expected_pictures = argv[++i];
        } else if (!std::strcmp(argv[i], "--only") && i + 1 < argc) {
            only = argv[++i];
        } else if (!std::strcmp(argv[i], "--prefix") && i + 1 < argc) {
            prefix = std::strtol(argv[++i], nullptr, 10);
        } else if (!std::strcmp(argv[i], "--pictures")) {
            pictures = true;
            std::printf("# Every access unit of each WMV3 and WVC1 sample, decoded in order: UNIT TYPE RESULT MD5\n"
                        "# (MD5 '-' when the call handed out no picture), and per file the pictures handed out\n"
                        "# next to what the one-picture display delay predicts. Regenerate from the top folder:\n"
                        "#   build/host/tools/vc1md5/vc1md5 --pictures ../shared/media/wmv3_* ../shared/media/wvc1_* \\\n"
                        "#     > tests/data/vc1_pictures.md5\n");
        } else if (!std::strcmp(argv[i], "--media-dir") && i + 1 < argc) {
            media_dir = argv[++i];
        } else if (!std::strcmp(argv[i], "--png") && i + 1 < argc) {
            png = argv[++i];
        } else if (!std::strcmp(argv[i], "--bit-report")) {
            bit_report = true;
        } else if (bit_report) {
            const vc1md5::FileRecord r = vc1md5::decode_every_picture(argv[i], limit, nullptr);
            vc1md5::write_bit_report(r, stdout);
            files++;
        } else if (pictures) {
            const vc1md5::FileRecord r = vc1md5::decode_every_picture(argv[i], limit, png);
            vc1md5::write_file_record(r, stdout);
            if (!r.usable) status = 2;
            files++;
        } else {
            std::vector<std::string> lines;
            int r = decode_file(argv[i], key_frames, picks, limit, png, &lines);
            for (const std::string& l : lines) std::printf("%s\n", l.c_str());
            if (r > status) status = r;
            files++;
        }
    }
    if (expected) return check_expected(expected, media_dir, limit);
    if (expected_pictures) return check_expected_pictures(expected_pictures, media_dir, only, prefix);
    if (!files) {
        std::fprintf(stderr, "%s(vc1md5 --help says more)\n", kUsage);
        return 2;
    }
    return status;
}
