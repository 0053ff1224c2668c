// A WVC1 session through the plug-in's entry points with decodable
// pictures: the probed size, a size change inside an access unit and what
// GetInfo and GetOutput answer after it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "media/media_file.h"
#include "media/picture.h"
#include "qorcal_plugin.h"
#include "vc1_streams.h"
#include "sample_file.h"

namespace {

using vc1s::Bytes;

constexpr uint32_t kWvc1 = 0x31435657u;  // "WVC1"

int32_t flat_luma(int32_t d) {
    const int32_t row = (12 * 10 * d + 4) >> 3;
    return 128 + ((12 * row + 64) >> 7);
}

struct Session {
    void* s = nullptr;
    int32_t w = 0, h = 0, pitch = 0;
    int rc = -1;
    Session(const Bytes& config, const Bytes& first) {
        g_nCALLogLevel = -1;
        rc = qorCALBody_Video_WMV_Init(kWvc1, config.data(), static_cast<int32_t>(config.size()), first.data(),
                                       static_cast<int32_t>(first.size()), 0, &w, &h, &pitch, &s);
    }
    ~Session() { qorCALBody_Video_WMV_Close(s); }
    int32_t dec(const Bytes& au) {
        int32_t status = -1;
        qorCALBody_Video_WMV_Dec(au.data(), static_cast<int32_t>(au.size()), 0, 0, 0, &status, s);
        return status;
    }
    uint32_t info(int32_t id) {
        uint32_t v = 0;
        EXPECT_EQ(qorCALBody_Video_WMV_GetInfo(id, &v, s), 0);
        return v;
    }
    const uint8_t* output() {
        uint8_t *y = nullptr, *u = nullptr, *v = nullptr;
        qorCALBody_Video_WMV_GetOutput(&y, &u, &v, nullptr, s);
        return y;
    }
};

TEST(Vc1Session, ProbedSizeAndPitch) {
    // MAX_CODED_WIDTH 319, MAX_CODED_HEIGHT 239.
    Session ss(vc1s::adv_config(640, 480), vc1s::adv_i_frame(640, 480, 3));
    ASSERT_EQ(ss.rc, 0);
    EXPECT_EQ(ss.w, 640);
    EXPECT_EQ(ss.h, 480);
    EXPECT_EQ(ss.pitch, 704);
    // The first picture comes out with the next one.
    EXPECT_EQ(ss.dec(vc1s::adv_i_frame(640, 480, 0)), 14);
    const uint8_t* y = ss.output();
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(y[0], flat_luma(3));
    EXPECT_EQ(y[479 * 704 + 639 - 4 * 704], flat_luma(3));
}

TEST(Vc1Session, NewSizeInsideAnAccessUnit) {
    Session ss(vc1s::adv_config(640, 480), vc1s::adv_i_frame(640, 480, 3));
    ASSERT_EQ(ss.rc, 0);
    // Sequence header with MAX_CODED_WIDTH 639, MAX_CODED_HEIGHT 359; entry point without a size.
    Bytes au = vc1s::unit(0x0F, vc1s::adv_sequence(1280, 720));
    vc1s::append(au, vc1s::unit(0x0E, vc1s::entry_point()));
    vc1s::append(au, vc1s::adv_i_frame(1280, 720, -6));
    EXPECT_EQ(ss.dec(au), 30);
    EXPECT_EQ(ss.info(1), 1280u);
    EXPECT_EQ(ss.info(2), 720u);
    EXPECT_EQ(ss.info(3), 1344u);
    EXPECT_EQ(ss.info(4), 720u);
    // The picture decoded at the new size comes out with the next one.
    EXPECT_EQ(ss.dec(vc1s::adv_i_frame(1280, 720, 5)), 14);
    const uint8_t* y = ss.output();
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(y[0], flat_luma(-6));
    EXPECT_EQ(y[716 * 1344 + 1279], flat_luma(-6));
    // A picture with PQINDEX 0 fails with status 9; the session then decodes on.
    EXPECT_EQ(ss.dec(vc1s::unit(0x0D, {0xC0, 0x00, 0x00})), 9);
    EXPECT_EQ(ss.dec(vc1s::adv_i_frame(1280, 720, 0)), 14);
    y = ss.output();
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(y[100], flat_luma(5));
    EXPECT_EQ(ss.info(1), 1280u);
}

// Other ways the size changes: the entry point's coded size (with the
// sequence header the re-open needs), a smaller size, a change right after a
// Reset; and an entry point alone, whose re-open has no sequence header.
TEST(Vc1Session, SizeChangesAndGetInfoAfterThem) {
    struct Case {
        const char* what;
        int32_t w, h;
        bool sequence, entry_size, reset;
        int32_t status;
    } cases[] = {
        {"entry point coded size", 800, 608, true, true, false, 30},
        {"smaller", 320, 240, true, false, false, 30},
        {"after a reset", 1280, 720, true, false, true, 30},
        {"entry point alone", 800, 608, false, true, false, 9},
    };
    for (const Case& c : cases) {
        Session ss(vc1s::adv_config(640, 480), vc1s::adv_i_frame(640, 480, 3));
        ASSERT_EQ(ss.rc, 0) << c.what;
        // The sequence header keeps 640 x 480 when the entry point carries the size.
        Bytes au = c.sequence ? vc1s::unit(0x0F, vc1s::adv_sequence(c.entry_size ? 640 : c.w, c.entry_size ? 480 : c.h))
                              : Bytes{};
        vc1s::append(au, vc1s::unit(0x0E, c.entry_size ? vc1s::entry_point(c.w, c.h) : vc1s::entry_point()));
        vc1s::append(au, vc1s::adv_i_frame(c.w, c.h, -6));
        if (c.reset) qorCALBody_Video_WMV_Reset(ss.s);
        EXPECT_EQ(ss.dec(au), c.status) << c.what;
        const uint32_t pitch = static_cast<uint32_t>((c.w + 15) / 16 * 16 + 64);
        EXPECT_EQ(ss.info(1), static_cast<uint32_t>(c.w)) << c.what;
        EXPECT_EQ(ss.info(2), static_cast<uint32_t>(c.h)) << c.what;
        EXPECT_EQ(ss.info(3), pitch) << c.what;
        EXPECT_EQ(ss.info(4), static_cast<uint32_t>(c.h)) << c.what;
        // The constant answers do not move with the size.
        EXPECT_EQ(ss.info(5), 1u);
        EXPECT_EQ(ss.info(6), 0x7FFFFFFFu);
        EXPECT_EQ(ss.info(7), 7u);
        EXPECT_EQ(ss.info(9), 1u);
        uint32_t answer = 5;
        EXPECT_EQ(qorCALBody_Video_WMV_GetInfo(8, &answer, ss.s), -1);
        EXPECT_EQ(answer, 0u);
        if (c.status == 9) {
            // Without a decoder behind the new size every later call fails.
            EXPECT_EQ(ss.dec(vc1s::adv_i_frame(c.w, c.h, 0)), 9) << c.what;
            continue;
        }
        // After a reset the new picture comes out of the same call; otherwise with the next one.
        if (!c.reset) {
            EXPECT_EQ(ss.dec(vc1s::adv_i_frame(c.w, c.h, 5)), 14) << c.what;
        }
        const uint8_t* y = ss.output();
        ASSERT_NE(y, nullptr) << c.what;
        EXPECT_EQ(y[0], flat_luma(-6)) << c.what;
        EXPECT_EQ(y[(c.h - 1) * pitch + c.w - 1], flat_luma(-6)) << c.what;
    }
}

// The engine's way to the first key frame of every real WMV3 and WVC1 file:
// Init with it, then Reset and Dec with it again (the reset decodes it twice,
// so a stream that hands pictures out one call late shows it too). The
// picture must match the MD5 list that every variant checks.
TEST(Vc1Session, FirstKeyFrameOfEverySample) {
    const std::string dir = std::string(QOR_SHARED_DIR) + "/media/";
    struct stat st {};
    if (stat((dir + "SOURCES.md").c_str(), &st) != 0) GTEST_SKIP() << "media folder " << dir << " is missing";
    FILE* list = std::fopen(QOR_TEST_DATA_DIR "/vc1_keyframes.md5", "r");
    ASSERT_NE(list, nullptr);
    char line[512];
    int32_t files = 0;
    while (std::fgets(line, sizeof line, list)) {
        char name[256], md5[64];
        int call = -1, result = 0;
        if (line[0] == '#' || std::sscanf(line, "%255s %d %d %63s", name, &call, &result, md5) != 4 || call != 1) continue;
        qorplay::MediaFile media;
        std::string error;
        ASSERT_TRUE(open_sample_media(dir + name, &media, &error)) << name << ": " << error;
        const Bytes& unit = media.units[0].data;
        g_nCALLogLevel = -1;
        int32_t w = media.width, h = media.height, pitch = 0;
        void* s = nullptr;
        ASSERT_EQ(qorCALBody_Video_WMV_Init(media.codec, media.config.data(), static_cast<int32_t>(media.config.size()),
                                            unit.data(), static_cast<int32_t>(unit.size()), 0, &w, &h, &pitch, &s),
                  0)
            << name;
        qorCALBody_Video_WMV_Reset(s);
        int32_t status = 0;
        qorCALBody_Video_WMV_Dec(unit.data(), static_cast<int32_t>(unit.size()), 0, 0, 0, &status, s);
        EXPECT_EQ(status, 14) << name;
        uint8_t *y = nullptr, *u = nullptr, *v = nullptr;
        qorCALBody_Video_WMV_GetOutput(&y, &u, &v, nullptr, s);
        ASSERT_NE(y, nullptr) << name;
        EXPECT_EQ(qorplay::picture_md5(qorplay::decoder_picture(y, u, v, w, h, pitch)), md5) << name;
        qorCALBody_Video_WMV_Close(s);
        files++;
    }
    std::fclose(list);
    EXPECT_EQ(files, 20);
}

}  // namespace
