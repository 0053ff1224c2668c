// Reading the per-picture lists, and the library decode that gives the
// picture the lists cannot hold (the one left at the end of a stream).
#include "picture_lists.h"

#include <cstdio>
#include <cstring>

#include "LvVC1DecAPI.h"
#include "media/media_file.h"
#include "media/picture.h"
#include "sample_file.h"

namespace qorgst_test {

// Returns an empty list when the file cannot be opened. A "file " line starts an entry, and the
// unit lines after it belong to that entry.
std::vector<ListedFile> read_picture_lists(const std::string& path) {
    std::vector<ListedFile> out;
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return out;
    char line[512];
    while (std::fgets(line, sizeof line, f)) {
        std::string l(line);
        while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
        if (l.empty() || l[0] == '#' || l.compare(0, 6, "count ") == 0) continue;
        if (l.compare(0, 5, "file ") == 0) {
            out.push_back({l.substr(5), 0, {}});
            continue;
        }
        // Unit lines before the first "file " line have no entry to go to.
        if (out.empty()) continue;
        char type[8], md5[40];
        long unit = 0;
        int result = 0;
        // The widths 7 and 39 leave room for the terminating zero in the arrays. Lines without all
        // four fields are skipped.
        if (std::sscanf(l.c_str(), "%ld %7s %d %39s", &unit, type, &result, md5) == 4) {
            // A unit with "-" counts but adds no picture: units with "-", A and B give 3 units and
            // 2 sums.
            out.back().units++;
            if (std::strcmp(md5, "-") != 0) out.back().md5s.push_back(md5);
        }
    }
    std::fclose(f);
    return out;
}

static std::string md5_of_handle(LvVC1DecHandle* h) {
    uint8_t *y = nullptr, *u = nullptr, *v = nullptr;
    LvVC1DecGetFrame(h, &y, &u, &v);
    if (!y) return "-";
    return qorplay::picture_md5(qorplay::decoder_picture(y, u, v, h->width, h->height, h->pitch));
}

std::string library_last_picture(const std::string& path) {
    qorplay::MediaFile media;
    std::string error;
    if (!open_sample_media(path, &media, &error) || media.video < 0) return "";
    const int32_t kind = media.codec == qorplay::kFourccWVC1 ? LV_CODEC_WVC1 : LV_CODEC_WMV3;
    LvVC1DecHandle* h = LvVC1DecInit(media.width, media.height, kind);
    std::string md5;
    if (h && LvVC1DecConfig(h, media.config.data(), static_cast<int32_t>(media.config.size())) == 0) {
        // The results are ignored; the units are decoded only to bring the library to the end of
        // the stream.
        for (const qorplay::AccessUnit& unit : media.units)
            LvVC1DecDecode(h, unit.data.data(), static_cast<int32_t>(unit.data.size()));
        // A return of 1 is taken to mean that a held picture came out; otherwise the string stays
        // empty.
        if (LvVC1DecDrain(h) == 1) md5 = md5_of_handle(h);
    }
    LvVC1DecClose(h);
    return md5;
}

}  // namespace qorgst_test
