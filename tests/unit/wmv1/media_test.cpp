// Real WMV1/WMV2 samples through the video session: every key frame decodes
// (its MD5 must match the checked-in list, the same on every variant); a P
// picture, whose code tables the default build lacks, fails with status 9
// and one log line, and the session goes on to the next key frame.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "captured_log.h"
#include "media/media_file.h"
#include "media/picture.h"
#include "qorcal_plugin.h"
#include "wmv/wmv_code_tables_generated.h"
#include "wmv_cal_session.h"

namespace {
// The first entry doubles as the probe for whether the sample media is installed at all.
const char* const kFiles[] = {
    "wmv1_172x156_ms.wmv",       "wmv1_320x240_b.wmv",      "wmv1_640x480_ms.wmv",  "wmv1_1280x720_potenc_aac.wmv",
    "wmv1_1920x1080_ms.wmv",     "wmv2_320x240_wmf11.wmv",  "wmv2_450x270_sample.wmv", "wmv2_560x320_a.asf",
    "wmv2_640x356_1frame.wmv",   "wmv2_854x480_wmapro.wmv", "wmv2_1280x720_ms.wmv", "wmv2_1280x960_ms.wmv",
};

std::string media_dir() { return std::string(QOR_SHARED_DIR) + "/media/"; }

// Returns false only if the file cannot be opened. An empty file gives true and an empty vector,
// and old contents of out are replaced.
bool read_file(const std::string& path, std::vector<uint8_t>* out) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    out->assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return true;
}

// Reads whitespace-separated pairs of id and MD5, so an id cannot contain spaces. A missing list
// gives an empty map, and every key frame then fails its lookup.
std::map<std::string, std::string> expected_md5() {
    std::map<std::string, std::string> out;
    std::ifstream f(std::string(QOR_TEST_DATA_DIR) + "/wmv_keyframes.md5");
    std::string name, md5;
    while (f >> name >> md5) out[name] = md5;
    return out;
}

bool extra_tables_built() { return wmv_extra_tables_source[0] != '\0'; }
}  // namespace

TEST(WmvMedia, KeyFramesDecodeAndPPicturesFailCleanly) {
    // Only the first sample decides about skipping. Once it is there, any other sample that is
    // missing fails the test.
    if (!std::ifstream(media_dir() + kFiles[0]).good())
        GTEST_SKIP() << "sample media not found in " << media_dir() << ": WMV1/WMV2 sample tests skipped";
    // Key frames need no extra tables; P pictures are refused only without them.
    const bool refuse_p = !extra_tables_built();
    const auto expected = expected_md5();
    std::ostringstream actual;
    int key_frames = 0, p_pictures = 0;
    for (const char* name : kFiles) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(read_file(media_dir() + name, &bytes));
        qorplay::MediaFile media;
        std::string error;
        ASSERT_TRUE(qorplay::open_media(bytes.data(), bytes.size(), {}, &media, &error)) << error;
        ASSERT_TRUE(media.codec == qorplay::kFourccWMV1 || media.codec == qorplay::kFourccWMV2);

        // Width and height go in from the container and are passed by pointer together with the
        // pitch, so the picture is later read with the values the session left here.
        int32_t w = media.width, h = media.height, pitch = 0;
        void* session = nullptr;
        ASSERT_EQ(0, qorCALBody_Video_WMV_Init(media.codec, media.config.data(), int32_t(media.config.size()),
                                               nullptr, 0, 0, &w, &h, &pitch, &session));
        ASSERT_EQ(w, media.width);
        int index = 0;
        for (const qorplay::AccessUnit& au : media.units) {
            // A new capture for each access unit makes the line counts below apply to that unit
            // alone.
            CapturedLog log;
            int32_t status = 0;
            qorCALBody_Video_WMV_Dec(au.data.data(), int32_t(au.data.size()), 0, 0, 0, &status, session);
            // The first bit pair of WMV1 (and first bit of WMV2) gives the type.
            const bool key = media.codec == qorplay::kFourccWMV1 ? (au.data[0] >> 6) == 0 : (au.data[0] >> 7) == 0;
            if (key) {
                ASSERT_EQ(14, status) << "key frame " << index;
                uint8_t *y = nullptr, *u = nullptr, *v = nullptr;
                uint32_t ts = 0;
                // Fetched right after the unit's own decode call, so the hash belongs to this
                // picture.
                qorCALBody_Video_WMV_GetOutput(&y, &u, &v, &ts, session);
                const std::string md5 = qorplay::picture_md5(qorplay::decoder_picture(y, u, v, w, h, pitch));
                // The index counts all units of the file, P pictures included, so an id looks like
                // "wmv2_450x270_sample.wmv:0" and key frame numbers may have gaps.
                const std::string id = std::string(name) + ":" + std::to_string(index);
                actual << id << " " << md5 << "\n";
                auto it = expected.find(id);
                // A mismatch does not stop the run, so the list written at the end still covers
                // the remaining key frames.
                EXPECT_TRUE(it != expected.end() && it->second == md5) << id << " " << md5;
                key_frames++;
            } else if (refuse_p) {
                ASSERT_EQ(9, status) << "P picture " << index;
                // The two counts together require a single refusal line, and that it is the one
                // naming what is missing. With the extra tables built in, P pictures are decoded
                // but their result is not checked.
                EXPECT_EQ(1, log.count("not decoded")) << "P picture " << index;
                EXPECT_EQ(1, log.count("P picture not decoded: the ")) << "P picture " << index;
                p_pictures++;
            }
            // Has to advance for P pictures too, or the ids would no longer match the checked-in
            // list.
            index++;
        }
        qorCALBody_Video_WMV_Close(session);
    }
    // The lookup above catches decoded frames that are not listed; this catches listed frames that
    // were never decoded.
    EXPECT_EQ(expected.size(), size_t(key_frames));
    // Uses the format expected_md5 reads, but goes to the build directory, so the checked-in list
    // stays untouched. A failed ASSERT returns before this point and writes nothing.
    std::ofstream(std::string(QOR_BINARY_DIR) + "/wmv_keyframes.md5") << actual.str();
    std::printf("%d key frames decoded, %d P pictures refused\n", key_frames, p_pictures);
}
