// A WVC1 session through the plug-in's entry points with decodable
// pictures: the probed size, a size change inside an access unit and what
// GetInfo and GetOutput answer after it.
#include <gtest/gtest.h>

#include "qorcal_plugin.h"
#include "vc1_streams.h"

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

}  // namespace
