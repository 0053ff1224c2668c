// Every byte-prefix of the first two access units (one for a one-picture
// file) of each WMV3 and WVC1 sample decodes to -1 or its length (under the sanitizers: with no report),
// and an intra unit cut to half its length or less is refused. The test
// command takes every prefix of the first 48 bytes (the headers) and 48
// spread cuts after them; QOR_EVERY_PREFIX=1 in the environment takes every
// prefix of both units (a long run, not part of the test command).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "LvVC1DecAPI.h"
#include "api/decoder_instance.h"
#include "media/media_file.h"
#include "sample_file.h"

namespace {

std::string media_dir() { return std::string(QOR_SHARED_DIR) + "/media/"; }

std::vector<std::string> vc1_samples() {
    std::vector<std::string> names;
    if (DIR* d = opendir(media_dir().c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string n = e->d_name;
            if (n.rfind("wmv3_", 0) == 0 || n.rfind("wvc1_", 0) == 0) names.push_back(n);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    if (names.empty()) names.push_back("none");  // one case that skips loudly
    return names;
}

struct Decoder {
    const qorplay::MediaFile& m;
    LvVC1DecHandle* h = nullptr;
    explicit Decoder(const qorplay::MediaFile& media) : m(media) { reopen(); }
    ~Decoder() { LvVC1DecClose(h); }
    void reopen() {
        LvVC1DecClose(h);
        h = LvVC1DecInit(m.width, m.height, m.codec == qorplay::kFourccWVC1 ? LV_CODEC_WVC1 : LV_CODEC_WMV3);
        ASSERT_EQ(LvVC1DecConfig(h, m.config.data(), static_cast<int32_t>(m.config.size())), 0);
    }
    // From an exact-size copy, so that a read past the cut shows.
    int32_t decode(const std::vector<uint8_t>& unit, size_t len) {
        std::vector<uint8_t> exact(unit.begin(), unit.begin() + static_cast<long>(len));
        return LvVC1DecDecode(h, exact.data(), static_cast<int32_t>(len));
    }
    // A cut sequence header can announce a size the re-open refuses; the
    // handle then stays closed, so the next cut starts on a new one.
    bool usable() const { return !h->instance->open_failed; }
};

class SamplePrefixes : public ::testing::TestWithParam<std::string> {};

TEST_P(SamplePrefixes, FirstTwoUnitsCutAtEveryByte) {
    struct stat st {};
    if (stat((media_dir() + "SOURCES.md").c_str(), &st) != 0 || GetParam() == "none")
        GTEST_SKIP() << "media folder " << media_dir() << " is missing";
    qorplay::MediaFile media;
    std::string error;
    ASSERT_TRUE(open_sample_media(media_dir() + GetParam(), &media, &error)) << error;
    ASSERT_GE(media.units.size(), 1u);
    const char* every = std::getenv("QOR_EVERY_PREFIX");
    const bool complete = every && every[0] == '1';
    size_t cuts = 0;
    for (size_t u = 0; u < 2 && u < media.units.size(); u++) {
        const std::vector<uint8_t>& unit = media.units[u].data;
        Decoder dec(media);
        // Unit 1 is cut after a whole unit 0, its reference.
        if (u == 1) {
            ASSERT_EQ(dec.decode(media.units[0].data, media.units[0].data.size()),
                      static_cast<int32_t>(media.units[0].data.size()));
        }
        const size_t step = complete ? 1 : unit.size() / 48 + 1;
        for (size_t len = 1; len < unit.size(); len += complete || len < 48 ? 1 : step) {
            const int32_t ret = dec.decode(unit, len);
            const std::string what = GetParam() + " unit " + std::to_string(u) + " cut to " + std::to_string(len);
            ASSERT_TRUE(ret == -1 || ret == static_cast<int32_t>(len)) << what << ": " << ret;
            if (u == 0 && media.units[0].key && len <= unit.size() / 2) {
                EXPECT_EQ(ret, -1) << what;
            }
            cuts++;
            // The complete run takes hours on the largest samples: show how far it got.
            if (complete && len % 4096 == 0) {
                std::fprintf(stderr, "%s unit %zu: %zu of %zu bytes\n", GetParam().c_str(), u, len, unit.size());
            }
            if (!dec.usable() || (u == 1 && ret == -1 && len % 64 == 0)) {
                // Back to a clean reference now and then, so that later cuts of
                // the P unit still meet the picture they were coded against.
                dec.reopen();
                if (u == 1) dec.decode(media.units[0].data, media.units[0].data.size());
            }
        }
        // The whole unit after all its cuts: the decoder is still in order.
        const int32_t whole = dec.decode(unit, unit.size());
        EXPECT_TRUE(whole == static_cast<int32_t>(unit.size()) || (u == 1 && whole == -1)) << GetParam() << " unit " << u;
    }
    std::printf("%s: %zu cuts\n", GetParam().c_str(), cuts);
}

INSTANTIATE_TEST_SUITE_P(Samples, SamplePrefixes, ::testing::ValuesIn(vc1_samples()),
                         [](const ::testing::TestParamInfo<std::string>& p) {
                             std::string n = p.param.substr(0, p.param.find('.'));
                             for (char& c : n)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

}  // namespace
