// Damaged and out-of-order P pictures of the sample files: a stream that
// starts with a P picture, P access units cut short or with flipped bytes.
// Each call must answer with its length or -1, never crash (run under ASan),
// and the stream must recover at the next key frame.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "LvVC1DecAPI.h"
#include "media/media_file.h"
#include "sample_file.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Sample {
    bool ok = false;
    qorplay::MediaFile media;
    int32_t kind = 0;
};

Sample load(const char* name) {
    Sample s;
    const std::string path = std::string(QOR_SHARED_DIR) + "/media/" + name;
    std::string error;
    s.ok = open_sample_media(path, &s.media, &error);
    s.kind = s.media.codec == qorplay::kFourccWVC1 ? LV_CODEC_WVC1 : LV_CODEC_WMV3;
    return s;
}

bool media_present() {
    struct stat st {};
    return stat((std::string(QOR_SHARED_DIR) + "/media/SOURCES.md").c_str(), &st) == 0;
}

LvVC1DecHandle* open_decoder(const Sample& s) {
    LvVC1DecHandle* h = LvVC1DecInit(s.media.width, s.media.height, s.kind);
    if (h && LvVC1DecConfig(h, s.media.config.data(), static_cast<int32_t>(s.media.config.size())) != 0) {
        LvVC1DecClose(h);
        return nullptr;
    }
    return h;
}

int32_t decode(LvVC1DecHandle* h, Bytes unit) {
    return LvVC1DecDecode(h, unit.data(), static_cast<int32_t>(unit.size()));
}

const char* const kFiles[] = {"wmv3_main_160x120_wmf10.wmv", "wmv3_main_640x480_4frames.wmv",
                              "wvc1_ap_720x480_colbert1a.asf"};

TEST(Vc1PRobustness, StreamStartingWithAPPicture) {
    if (!media_present()) GTEST_SKIP() << "media folder is missing";
    for (const char* name : kFiles) {
        const Sample s = load(name);
        ASSERT_TRUE(s.ok) << name;
        ASSERT_GT(s.media.units.size(), 3u);
        LvVC1DecHandle* h = open_decoder(s);
        ASSERT_NE(h, nullptr) << name;
        // Units 1..3 are P pictures: they predict from a placeholder reference.
        for (size_t u = 1; u < 4; u++) {
            const Bytes& unit = s.media.units[u].data;
            EXPECT_EQ(decode(h, unit), static_cast<int32_t>(unit.size())) << name << " unit " << u;
        }
        uint8_t *y = nullptr, *cb = nullptr, *cr = nullptr;
        LvVC1DecGetFrame(h, &y, &cb, &cr);
        EXPECT_NE(y, nullptr) << name << ": pictures come out";
        LvVC1DecClose(h);
    }
}

TEST(Vc1PRobustness, CutAndDamagedPAccessUnits) {
    if (!media_present()) GTEST_SKIP() << "media folder is missing";
    for (const char* name : kFiles) {
        const Sample s = load(name);
        ASSERT_TRUE(s.ok) << name;
        LvVC1DecHandle* h = open_decoder(s);
        ASSERT_NE(h, nullptr) << name;
        const Bytes& key = s.media.units[0].data;
        ASSERT_EQ(decode(h, key), static_cast<int32_t>(key.size()));
        const size_t units = std::min<size_t>(s.media.units.size(), 6);
        uint32_t seed = 12345;
        auto next = [&] {
            seed = seed * 1103515245u + 12345u;
            return seed >> 8;
        };
        int32_t calls = 0;
        for (size_t u = 1; u < units; u++) {
            const Bytes& unit = s.media.units[u].data;
            if (unit.size() < 2) continue;
            // Cut: about 40 lengths spread over the unit.
            const size_t step = unit.size() / 40 + 1;
            for (size_t len = 1; len < unit.size(); len += step, calls++) {
                const int32_t r = decode(h, Bytes(unit.begin(), unit.begin() + static_cast<long>(len)));
                EXPECT_TRUE(r == -1 || r == static_cast<int32_t>(len)) << name << " unit " << u << " cut " << len;
            }
            // Damage: a few bytes past the header overwritten at random.
            for (int k = 0; k < 40; k++, calls++) {
                Bytes bad = unit;
                for (int f = 0; f < 3; f++) bad[2 + next() % (bad.size() - 2)] = static_cast<uint8_t>(next());
                const int32_t r = decode(h, bad);
                EXPECT_TRUE(r == -1 || r == static_cast<int32_t>(bad.size())) << name << " unit " << u;
            }
            EXPECT_EQ(decode(h, unit), static_cast<int32_t>(unit.size())) << name << " unit " << u << " whole";
        }
        // A key frame puts the stream right again.
        EXPECT_EQ(decode(h, key), static_cast<int32_t>(key.size())) << name;
        EXPECT_GT(calls, 100) << name;
        LvVC1DecClose(h);
    }
}

}  // namespace
