// Decodes the first N access units of a file through the decoder library and
// writes nothing: what the peer comparison times on the host and counts under
// qemu-arm, next to `vpxdec --noblit` and `mpeg2dec -o null`.
// Usage: decode_only [--limit N] FILE
//        decode_only --stats FILE   prints: units bytes fps_num fps_den width height
// Exit status: 0 all handed units decoded, 1 some failed, 2 input errors.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "LvVC1DecAPI.h"
#include "media/media_file.h"
#include "vc1md5_support.h"

int main(int argc, char** argv) {
    long limit = -1;
    bool stats = false;
    const char* path = nullptr;
    for (int i = 1; i < argc; i++) {
        if (!std::strcmp(argv[i], "--limit") && i + 1 < argc) limit = std::atol(argv[++i]);
        else if (!std::strcmp(argv[i], "--stats")) stats = true;
        else path = argv[i];
    }
    if (!path) {
        std::fprintf(stderr, "usage: decode_only [--limit N | --stats] FILE\n");
        return 2;
    }
    std::vector<uint8_t> bytes;
    qorplay::MediaFile media;
    std::string error;
    if (!vc1md5::read_whole_file(path, &bytes) || !qorplay::open_media(bytes.data(), bytes.size(), {}, &media, &error) ||
        media.video < 0 || !vc1md5::codec_kind(media.codec)) {
        std::fprintf(stderr, "decode_only: %s: not a decodable file %s\n", path, error.c_str());
        return 2;
    }
    if (stats) {
        unsigned long long total = 0;
        for (const qorplay::AccessUnit& unit : media.units) total += unit.data.size();
        std::printf("%zu %llu %u %u %d %d\n", media.units.size(), total, media.fps_num, media.fps_den, media.width,
                    media.height);
        return 0;
    }
    LvVC1DecHandle* h = LvVC1DecInit(media.width, media.height, vc1md5::codec_kind(media.codec));
    if (!h || LvVC1DecConfig(h, media.config.empty() ? nullptr : media.config.data(),
                             static_cast<int32_t>(media.config.size())) != 0) {
        LvVC1DecClose(h);
        std::fprintf(stderr, "decode_only: %s: the decoder refused the configuration\n", path);
        return 2;
    }
    long failed = 0, handed = 0;
    for (const qorplay::AccessUnit& unit : media.units) {
        if (limit >= 0 && handed >= limit) break;
        handed++;
        if (LvVC1DecDecode(h, unit.data.data(), static_cast<int32_t>(unit.data.size())) < 0) failed++;
    }
    LvVC1DecClose(h);
    if (failed) std::fprintf(stderr, "decode_only: %ld of %ld access units failed\n", failed, handed);
    return failed ? 1 : 0;
}
