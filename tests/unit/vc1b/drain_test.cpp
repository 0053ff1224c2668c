// The end-of-stream call: the reference held back for display order comes
// out once, later decodes do not hand it out again and go on as before;
// streams and codecs that hold nothing answer 0, unusable handles -1.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "LvVC1DecAPI.h"
#include "api/decoder_instance.h"
#include "media/media_file.h"
#include "media/picture.h"
#include "sample_file.h"

namespace {

bool media_present() {
    struct stat st {};
    return stat((std::string(QOR_SHARED_DIR) + "/media/SOURCES.md").c_str(), &st) == 0;
}

struct Stream {
    qorplay::MediaFile media;
    LvVC1DecHandle* h = nullptr;
    Stream(const char* name, int32_t kind) {
        std::string error;
        if (!open_sample_media(std::string(QOR_SHARED_DIR) + "/media/" + name, &media, &error)) return;
        h = LvVC1DecInit(media.width, media.height, kind);
        if (h && LvVC1DecConfig(h, media.config.empty() ? nullptr : media.config.data(),
                                static_cast<int32_t>(media.config.size())) != 0) {
            LvVC1DecClose(h);
            h = nullptr;
        }
    }
    ~Stream() { LvVC1DecClose(h); }
    int32_t handed_out() const { return h->instance->context->frame_count; }
    std::string current_md5() const {
        uint8_t* p[3] = {nullptr, nullptr, nullptr};
        LvVC1DecGetFrame(h, &p[0], &p[1], &p[2]);
        if (!p[0]) return "-";
        return qorplay::picture_md5(qorplay::decoder_picture(p[0], p[1], p[2], h->width, h->height, h->pitch));
    }
    // MD5 of the picture unit i hands out, "-" for none.
    std::string decode(size_t i) {
        const int32_t before = handed_out();
        const auto& u = media.units[i].data;
        if (LvVC1DecDecode(h, u.data(), static_cast<int32_t>(u.size())) < 0) return "fail";
        return handed_out() == before ? "-" : current_md5();
    }
};

}  // namespace

// Decode order I P B P B P: after I P B the P is held; draining hands it out
// (what the next P would have), and the stream then goes on with the
// per-picture list's pictures, without that P a second time.
TEST(Vc1Drain, HeldReferenceComesOutOnce) {
    if (!media_present()) GTEST_SKIP() << "media folder " << QOR_SHARED_DIR << "/media is missing";
    Stream s("wvc1_ap_512x284_bframes.wmv", LV_CODEC_WVC1);
    ASSERT_NE(s.h, nullptr);
    EXPECT_EQ(LvVC1DecDrain(s.h), 0) << "nothing decoded, nothing held";
    EXPECT_EQ(s.decode(0), "-");
    EXPECT_EQ(s.decode(1), "84489dc20d6286ffa86a012fbf4748ff");
    EXPECT_EQ(s.decode(2), "97ec8d144301e50dcb7d32e5c376efc0");
    const int32_t before = s.handed_out();
    ASSERT_EQ(LvVC1DecDrain(s.h), 1);
    EXPECT_EQ(s.handed_out(), before + 1);
    EXPECT_EQ(s.current_md5(), "323278ac3b71929db376e532c205040d");
    EXPECT_EQ(LvVC1DecDrain(s.h), 0) << "a second drain has nothing left";
    EXPECT_EQ(s.decode(3), "-") << "the drained picture is not handed out again";
    EXPECT_EQ(s.decode(4), "529218f2a10f218cd143ff3f842a0c3a");
    EXPECT_EQ(s.decode(5), "9e15089924b74e015886f63916598b5f");
}

// Streams that hand every picture out at once hold nothing.
TEST(Vc1Drain, NothingHeldWithoutDisplayDelay) {
    if (!media_present()) GTEST_SKIP() << "media folder " << QOR_SHARED_DIR << "/media is missing";
    struct Case {
        const char* file;
        int32_t kind;
    };
    for (const Case& c : {Case{"wmv3_main_640x480_4frames.wmv", LV_CODEC_WMV3},
                          Case{"wmv2_640x356_1frame.wmv", LV_CODEC_WMV2}}) {
        SCOPED_TRACE(c.file);
        Stream s(c.file, c.kind);
        ASSERT_NE(s.h, nullptr);
        for (size_t i = 0; i < s.media.units.size(); i++) EXPECT_NE(s.decode(i), "-");
        const std::string last = s.current_md5();
        EXPECT_EQ(LvVC1DecDrain(s.h), 0);
        EXPECT_EQ(s.current_md5(), last);
    }
}

TEST(Vc1Drain, UnusableHandlesAnswerMinusOne) {
    EXPECT_EQ(LvVC1DecDrain(nullptr), -1);
    LvVC1DecHandle* unconfigured = LvVC1DecInit(640, 480, LV_CODEC_WVC1);
    EXPECT_EQ(LvVC1DecDrain(unconfigured), -1);
    LvVC1DecClose(unconfigured);
    LvVC1DecHandle* refused = LvVC1DecInit(640, 480, LV_CODEC_WMV3);
    ASSERT_NE(LvVC1DecConfig(refused, nullptr, 0), 0) << "WMV3 opens only with its sequence header";
    EXPECT_EQ(LvVC1DecDrain(refused), -1);
    LvVC1DecClose(refused);
}
