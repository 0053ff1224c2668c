// qorwmvdec inside real pipelines on the sample files: the same pictures as
// the library's per-picture lists, time stamps in display order, playbin's
// own choice of decoder, damaged files and seeking.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>

#include "picture_lists.h"
#include "pipeline_run.h"

using namespace qorgst_test;

namespace {

#ifdef QOR_GST_SANITIZED
// Instrumented builds look at the start of each file only.
constexpr size_t kPictureLimit = 40;
#else
constexpr size_t kPictureLimit = 0;
#endif

std::string demux_line(const std::string& path) {
    return "filesrc location=\"" + path + "\" ! asfdemux ! qorwmvdec name=dec ! appsink name=sink sync=false";
}

#define REQUIRE_MEDIA()                                                       \
    do {                                                                      \
        if (!media_present()) GTEST_SKIP() << "media folder " << media_dir() << " is missing"; \
    } while (0)

}  // namespace

// Every WMV3 and WVC1 sample: the pictures of the list in order, then the
// one the decoder still held at the end; one picture per access unit; time
// stamps are the container's, increasing in display order.
TEST(DecoderPipeline, SamplesGiveTheListedPictures) {
    REQUIRE_MEDIA();
    const std::vector<ListedFile> lists = read_picture_lists(QOR_TEST_DATA_DIR "/vc1_pictures.md5");
    ASSERT_GE(lists.size(), 20u);
    for (const ListedFile& want : lists) {
        SCOPED_TRACE(want.name);
        const std::string path = media_dir() + "/" + want.name;
        RunOptions opt;
        opt.max_pictures = kPictureLimit;
        const RunResult got = run_pipeline(demux_line(path), opt);
        ASSERT_TRUE(got.errors.empty()) << got.errors[0];
        EXPECT_TRUE(got.warnings.empty()) << got.warnings[0];
        ASSERT_TRUE(got.eos || got.stopped_early);
        const size_t n = got.pictures.size();
        size_t equal = 0;
        for (size_t i = 0; i < n && i < want.md5s.size(); i++, equal++)
            ASSERT_EQ(got.pictures[i].md5, want.md5s[i]) << "picture " << i;
        std::printf("%s: %zu access units in, %zu pictures out, %zu equal to the list%s\n", want.name.c_str(),
                    got.units.size(), n, equal, n > want.md5s.size() ? ", then the held one" : "");
        if (got.stopped_early) continue;
        EXPECT_EQ(got.units.size(), want.units);
        // Units timed at or past the end of the container's segment are cut off.
        size_t inside = 0;
        for (const InputUnit& u : got.units) inside += u.pts < got.segment_stop ? 1 : 0;
        EXPECT_EQ(n, inside) << "one picture per access unit inside the segment";
        if (inside < want.units) std::printf("%s: %zu access units past the segment end\n", want.name.c_str(), want.units - inside);
        if (want.md5s.size() < want.units && n == want.units) {
            // The picture held for display order, handed out at the end.
            EXPECT_EQ(got.pictures.back().md5, library_last_picture(path));
        }
        // Display order takes the container's times in increasing order.
        std::vector<GstClockTime> times;
        for (const InputUnit& u : got.units)
            if (u.pts < got.segment_stop) times.push_back(u.pts);
        std::sort(times.begin(), times.end());
        ASSERT_EQ(times.size(), n);
        for (size_t i = 0; i < n; i++) {
            ASSERT_EQ(got.pictures[i].pts, times[i]) << "picture " << i;
            if (i) {
                ASSERT_GT(got.pictures[i].pts, got.pictures[i - 1].pts) << "picture " << i;
            }
        }
    }
}

// playbin finds the decoder by itself and plays pictures of the right size.
TEST(DecoderPipeline, PlaybinPicksTheDecoder) {
    REQUIRE_MEDIA();
    struct Case {
        const char* file;
        int width, height;
    };
    const Case cases[] = {{"wvc1_ap_512x284_bframes.wmv", 512, 284}, {"wmv3_main_464x352_dquant.wmv", 464, 352}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string uri = "file://" + media_dir() + "/" + c.file;
        RunOptions opt;
        opt.max_pictures = 30;
        GstElement* playbin = gst_element_factory_make("playbin", nullptr);
        GstElement* sink = gst_element_factory_make("appsink", "sink");
        ASSERT_TRUE(playbin && sink);
        g_object_set(sink, "sync", FALSE, nullptr);
        g_object_set(playbin, "uri", uri.c_str(), "video-sink", sink, "audio-sink",
                     gst_element_factory_make("fakesink", nullptr), nullptr);
        const RunResult got = run_pipeline(playbin, opt);
        ASSERT_TRUE(got.errors.empty()) << got.errors[0];
        EXPECT_NE(std::find(got.elements.begin(), got.elements.end(), "qorwmvdec"), got.elements.end());
        ASSERT_GE(got.pictures.size(), 30u);
        EXPECT_EQ(got.pictures[0].width, c.width);
        EXPECT_EQ(got.pictures[0].height, c.height);
    }
}

// Cut and damaged copies of samples end with EOS or an error message.
TEST(DecoderPipeline, DamagedFilesEndCleanly) {
    REQUIRE_MEDIA();
    struct Case {
        const char* file;
        double keep;   // share of the file kept
        int every;     // damage every n-th byte past the headers (0: none)
    };
    const Case cases[] = {
        {"wvc1_ap_1280x720_skip.asf", 0.6, 0},      {"wmv3_main_640x480_wmf9.wmv", 0.45, 0},
        {"wvc1_ap_720x480_colbert1a.asf", 1.0, 97}, {"wmv3_main_640x480_wmf9.wmv", 1.0, 61},
        {"wvc1_ap_512x284_bframes.wmv", 0.02, 37},
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::ifstream in(media_dir() + "/" + c.file, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(bytes.empty());
        bytes.resize(static_cast<size_t>(static_cast<double>(bytes.size()) * c.keep));
        if (c.every)
            for (size_t i = 8192; i < bytes.size(); i += static_cast<size_t>(c.every)) bytes[i] ^= 0x5A;
        const std::string path = std::string(QOR_GST_WORK_DIR) + "/damaged_" + std::to_string(k++) + ".wmv";
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        RunOptions opt;
        opt.timeout_seconds = 120;
        const RunResult got = run_pipeline(
            "filesrc location=\"" + path + "\" ! asfdemux ! qorwmvdec name=dec ! fakesink name=sink sync=false", opt);
        EXPECT_FALSE(got.timed_out);
        EXPECT_TRUE(got.eos || !got.errors.empty());
    }
}

// A seek to the middle resumes at a key frame: the first picture is the
// key unit's, and from there the pictures are those of an uninterrupted run.
TEST(DecoderPipeline, SeekToTheMiddleResumesAtAKeyFrame) {
    REQUIRE_MEDIA();
    const char* files[] = {"wvc1_ap_512x284_bframes.wmv", "wmv3_main_720x576_newsite.wmv"};
    for (const char* file : files) {
        SCOPED_TRACE(file);
        const std::string line = demux_line(media_dir() + "/" + file);
        const RunResult whole = run_pipeline(line);
        ASSERT_TRUE(whole.eos);
        RunOptions opt;
        opt.seek_to_middle = true;
        const RunResult got = run_pipeline(line, opt);
        ASSERT_TRUE(got.errors.empty()) << got.errors[0];
        EXPECT_TRUE(got.warnings.empty()) << got.warnings[0];
        ASSERT_TRUE(got.eos);
        ASSERT_GT(got.pictures.size(), got.pictures_at_seek + 20);
        const Picture& first = got.pictures[got.pictures_at_seek];
        EXPECT_GT(first.pts, got.duration / 4);
        EXPECT_LE(first.pts, got.duration / 2 + GST_SECOND / 2);
        bool from_key = false;
        for (size_t i = got.units_at_seek; i < got.units.size(); i++)
            if (got.units[i].pts == first.pts) from_key = got.units[i].key;
        EXPECT_TRUE(from_key) << "first picture after the seek at " << first.pts;
        size_t at = 0;
        while (at < whole.pictures.size() && whole.pictures[at].md5 != first.md5) at++;
        ASSERT_LT(at, whole.pictures.size()) << "the first picture after the seek is none of the whole run's";
        for (size_t i = 0; i < 20 && at + i < whole.pictures.size(); i++) {
            const Picture& p = got.pictures[got.pictures_at_seek + i];
            EXPECT_EQ(p.md5, whole.pictures[at + i].md5) << "picture " << i << " after the seek";
            if (i) {
                EXPECT_GT(p.pts, got.pictures[got.pictures_at_seek + i - 1].pts);
            }
        }
    }
}
