// Damaged B access units of the sample files: cut short or with bytes
// overwritten, each call answers with its length or -1 and never crashes
// (run under ASan); a damaged B picture is no reference, so once the
// references are decoded again the following pictures are the clean ones.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "LvVC1DecAPI.h"
#include "api/decoder_instance.h"
#include "media/media_file.h"
#include "media/picture.h"
#include "sample_file.h"

namespace {

using Bytes = std::vector<uint8_t>;

bool load(const char* name, qorplay::MediaFile* media) {
    const std::string path = std::string(QOR_SHARED_DIR) + "/media/" + name;
    std::string error;
    return open_sample_media(path, media, &error);
}

struct Session {
    LvVC1DecHandle* h = nullptr;
    explicit Session(const qorplay::MediaFile& m) {
        h = LvVC1DecInit(m.width, m.height, LV_CODEC_WVC1);
        if (h && LvVC1DecConfig(h, m.config.data(), static_cast<int32_t>(m.config.size())) != 0) {
            LvVC1DecClose(h);
            h = nullptr;
        }
    }
    ~Session() { LvVC1DecClose(h); }
    int32_t decode(const Bytes& unit) { return LvVC1DecDecode(h, unit.data(), static_cast<int32_t>(unit.size())); }
    // MD5 of the picture this call handed out, "-" for none.
    std::string decode_md5(const Bytes& unit) {
        const int32_t before = h->instance->context->frame_count;
        if (decode(unit) < 0 || h->instance->context->frame_count == before) return "-";
        uint8_t* p[3] = {nullptr, nullptr, nullptr};
        LvVC1DecGetFrame(h, &p[0], &p[1], &p[2]);
        return qorplay::picture_md5(qorplay::decoder_picture(p[0], p[1], p[2], h->width, h->height, h->pitch));
    }
};

TEST(Vc1BRobustness, CutAndDamagedBAccessUnits) {
    struct stat st {};
    if (stat((std::string(QOR_SHARED_DIR) + "/media/SOURCES.md").c_str(), &st) != 0)
        GTEST_SKIP() << "media folder " << QOR_SHARED_DIR << "/media is missing";
    // Decode order I P B P B in both files.
    for (const char* name : {"wvc1_ap_512x284_bframes.wmv", "wvc1_ap_1280x720_bi.wmv"}) {
        qorplay::MediaFile media;
        ASSERT_TRUE(load(name, &media)) << name;
        ASSERT_GT(media.units.size(), 5u) << name;
        std::vector<std::string> clean;
        {
            Session s(media);
            ASSERT_NE(s.h, nullptr) << name;
            for (size_t u = 0; u < 5; u++) clean.push_back(s.decode_md5(media.units[u].data));
        }
        Session s(media);
        ASSERT_NE(s.h, nullptr);
        ASSERT_EQ(s.decode_md5(media.units[0].data), clean[0]);
        ASSERT_EQ(s.decode_md5(media.units[1].data), clean[1]);
        uint32_t seed = 2024;
        auto next = [&] {
            seed = seed * 1103515245u + 12345u;
            return seed >> 8;
        };
        int32_t calls = 0;
        for (size_t u : {2u, 4u}) {
            const Bytes& unit = media.units[u].data;
            ASSERT_GT(unit.size(), 4u) << name << " unit " << u;
            const size_t step = unit.size() / 30 + 1;
            for (size_t len = 1; len < unit.size(); len += step, calls++) {
                const int32_t r = s.decode(Bytes(unit.begin(), unit.begin() + static_cast<long>(len)));
                EXPECT_TRUE(r == -1 || r == static_cast<int32_t>(len)) << name << " unit " << u << " cut " << len;
            }
            for (int k = 0; k < 30; k++, calls++) {
                Bytes bad = unit;
                for (int f = 0; f < 3; f++) bad[1 + next() % (bad.size() - 1)] = static_cast<uint8_t>(next());
                const int32_t r = s.decode(bad);
                EXPECT_TRUE(r == -1 || r == static_cast<int32_t>(bad.size())) << name << " unit " << u;
            }
            if (u == 2) {
                EXPECT_EQ(s.decode_md5(media.units[3].data), clean[3]) << name << ": P after damaged B";
            }
        }
        EXPECT_GT(calls, 100) << name;
        // The intact B picture between the same references is the clean one.
        EXPECT_EQ(s.decode_md5(media.units[4].data), clean[4]) << name;
    }
}

}  // namespace
