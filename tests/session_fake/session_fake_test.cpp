// The WMV session driven against the scriptable library fake.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "captured_log.h"
#include "fake_lvvc1dec.h"
#include "qorcal_plugin.h"
#include "wmv_cal_session.h"

namespace {

const std::vector<uint8_t> kWmv3Config = {0x4F, 0xFF, 0x1A, 0x01};
// Five bytes long, so the fake's default result, the length, is 5. It reappears in the expected
// log texts as 0x00000005 and Ret(5).
const std::vector<uint8_t> kFrame = {0x10, 0x20, 0x30, 0x40, 0x50};

// Packs two 12-bit numbers into three bytes: 319 and 239 (0x13F and 0x0EF) become 13 F0 EF. The
// session is expected to read them as (n + 1) * 2, so 319 gives a width of 640 and 239 a height of
// 480.
std::vector<uint8_t> vc1_config(int max_w, int max_h) {
    return {0x00, 0x00, 0x01, 0x0F, 0xDB, 0xFE,
            static_cast<uint8_t>(max_w >> 4),
            static_cast<uint8_t>(((max_w & 15) << 4) | (max_h >> 8)),
            static_cast<uint8_t>(max_h & 255), 0x80, 0x00, 0x00, 0x01, 0x0E, 0x48, 0x00};
}

struct Output {
    uint8_t *y = nullptr, *u = nullptr, *v = nullptr;
    uint32_t ts = 0;
};

// Drives one session at a time. googletest builds a new fixture for each test, but the fake and
// the log level are globals and have to be set again in SetUp.
class FakeSession : public ::testing::Test {
protected:
    void SetUp() override {
        fake_reset();
        g_nCALLogLevel = 0;
    }
    void TearDown() override {
        // A test that closes its session itself must set the pointer to null, or it would be
        // closed a second time here. The handle count then shows whether every library handle was
        // given back.
        if (session) qorCALBody_Video_WMV_Close(session);
        EXPECT_EQ(g_fake.live_handles, 0);
    }

    int init(uint32_t code, const std::vector<uint8_t>& config, const std::vector<uint8_t>& first,
             int32_t w = 176, int32_t h = 144) {
        // Width and height go in as the container's size and come back as the size in use. The odd
        // pitch of 12345 makes it visible whether Init has replaced it.
        width = w;
        height = h;
        pitch = 12345;
        return qorCALBody_Video_WMV_Init(code, config.empty() ? nullptr : config.data(),
                                         static_cast<int32_t>(config.size()), first.empty() ? nullptr : first.data(),
                                         static_cast<int32_t>(first.size()), 0, &width, &height, &pitch, &session);
    }
    // The function's own result stays 0 even for a bad frame; the outcome is in the status. The
    // tests expect 14 for a normal call, 9 for a failed decode and 30 for a changed size. The
    // initial -7 is none of these, so a status left unwritten is noticed.
    int32_t dec(const std::vector<uint8_t>& frame, uint32_t ts) {
        int32_t status = -7;
        EXPECT_EQ(qorCALBody_Video_WMV_Dec(frame.data(), static_cast<int32_t>(frame.size()), ts, 0, 0, &status,
                                           session),
                  0);
        return status;
    }
    // Fetching takes the waiting picture: a second call without a decode in between returns null
    // planes with the same time stamp.
    Output output() {
        Output o;
        EXPECT_EQ(qorCALBody_Video_WMV_GetOutput(&o.y, &o.u, &o.v, &o.ts, session), 0);
        return o;
    }
    // The initial 0xDEAD shows whether the answer was written. Refused ids must write too, as they
    // are expected to return -1 and leave 0.
    uint32_t info(int32_t id, int expected_result = 0) {
        uint32_t answer = 0xDEAD;
        EXPECT_EQ(qorCALBody_Video_WMV_GetInfo(id, &answer, session), expected_result) << id;
        return answer;
    }
    WmvCalSession* record() { return static_cast<WmvCalSession*>(session); }

    CapturedLog log;
    void* session = nullptr;
    int32_t width = 0, height = 0, pitch = 0;
};

TEST_F(FakeSession, InitOpensEachCodecKind) {
    // The codes hold four characters with the lowest byte first: 0x57, 0x4D, 0x56, 0x31 spell
    // WMV1, and the other two end in 2 and 3.
    struct Case {
        uint32_t code;
        int32_t kind;
    } cases[] = {{0x31564D57u, 1}, {0x32564D57u, 2}, {0x33564D57u, 3}};
    for (const Case& c : cases) {
        fake_reset();
        log.clear();
        ASSERT_EQ(init(c.code, kWmv3Config, kFrame, 352, 288), 0);
        ASSERT_NE(session, nullptr);
        EXPECT_EQ(g_fake.init_kind, c.kind);
        // Not WVC1: the container's size goes to the library unchanged.
        EXPECT_EQ(g_fake.init_width, 352);
        EXPECT_EQ(g_fake.init_height, 288);
        EXPECT_EQ(width, 352);
        EXPECT_EQ(height, 288);
        EXPECT_EQ(pitch, 352 + 64);
        EXPECT_EQ(g_fake.config_calls, 1);
        EXPECT_EQ(g_fake.config_len, 4);
        // Init already decodes the first frame. That is call index 0 and picture 1, so in the
        // scripts of the later tests the first Dec is call 1 and its picture is number 2.
        ASSERT_EQ(g_fake.decode_calls, 1);
        EXPECT_EQ(g_fake.decoded[0], kFrame);

        EXPECT_EQ(record()->codec_kind, c.kind);
        EXPECT_EQ(record()->config_length, 4);
        EXPECT_EQ(record()->probed_width, 0);
        ASSERT_NE(record()->config_copy, nullptr);
        // The session needs a copy of its own, not the caller's pointer, so that the caller's
        // buffer may go away after Init.
        EXPECT_NE(record()->config_copy, kWmv3Config.data());
        EXPECT_EQ(std::memcmp(record()->config_copy, kWmv3Config.data(), 4), 0);

        EXPECT_EQ(log.count("[CALBody 86] LvWVC1Dec Version (0.0.15) \n"), 1);
        // This line is logged before the pitch is computed and so still shows the caller's 12345.
        // The success line below has the final 352 + 64 = 416.
        EXPECT_EQ(log.count("[qorCalBody_WMV 165] Width : 352 Height : 288 Pitch : 12345"), 1);
        EXPECT_EQ(log.count("[qorCalBody_WMV 207] INIT retval=0x00000005\n"), 1);
        EXPECT_EQ(log.count("[qorCalBody_WMV 297] WMV Init Successed Width : 352 Height : 288 Pitch : 416"), 1);
        EXPECT_FALSE(log.contains("VC1 W:"));

        // The first frame's picture is waiting.
        Output o = output();
        EXPECT_EQ(o.y, fake_plane(1, 0));
        EXPECT_EQ(o.u, fake_plane(1, 1));
        EXPECT_EQ(o.v, fake_plane(1, 2));
        qorCALBody_Video_WMV_Close(session);
        session = nullptr;
        EXPECT_EQ(g_fake.close_calls, 1);
    }
}

TEST_F(FakeSession, Vc1SizeComesFromTheSequenceHeader) {
    // The container's 100 x 100 must lose against the size in the sequence header.
    ASSERT_EQ(init(0x31435657u, vc1_config(319, 239), kFrame, 100, 100), 0);
    EXPECT_EQ(g_fake.init_kind, 4);
    EXPECT_EQ(g_fake.init_width, 640);
    EXPECT_EQ(g_fake.init_height, 480);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    EXPECT_EQ(pitch, 704);
    EXPECT_EQ(record()->probed_width, 640);
    EXPECT_EQ(record()->probed_height, 480);
    EXPECT_EQ(log.count("[qorCalBody_WMV 152] VC1 W:640 H:480"), 1);
    EXPECT_EQ(info(1), 640u);
    EXPECT_EQ(info(2), 480u);
    EXPECT_EQ(info(3), 704u);
    // Ids 1 to 3 ask for width, height and pitch; id 4 gives the height again.
    EXPECT_EQ(info(4), 480u);
}

TEST_F(FakeSession, Vc1WithoutSequenceHeaderKeepsTheContainerSize) {
    // The first configuration has 0x0E where the sequence header's code has 0x0F; the second has
    // the right code but ends before the size bytes.
    const std::vector<uint8_t> configs[] = {{0x00, 0x00, 0x01, 0x0E, 1, 2, 3, 4, 5, 6}, {0x00, 0x00, 0x01, 0x0F, 0x10}};
    for (const auto& config : configs) {
        fake_reset();
        ASSERT_EQ(init(0x31435657u, config, kFrame, 320, 240), 0);
        EXPECT_EQ(g_fake.init_width, 320);
        EXPECT_EQ(g_fake.init_height, 240);
        EXPECT_EQ(record()->probed_width, 0);
        qorCALBody_Video_WMV_Close(session);
        session = nullptr;
    }
}

TEST_F(FakeSession, InitFailuresReleaseEverything) {
    // Without a handle there is nothing to configure or close, so Init has to stop before the
    // configuration call.
    g_fake.fail_init = true;
    EXPECT_EQ(init(0x33564D57u, kWmv3Config, kFrame), -1);
    EXPECT_EQ(session, nullptr);
    EXPECT_EQ(log.count("[qorCalBody_WMV 170] LvVC1DecInit Failed"), 1);
    EXPECT_EQ(g_fake.config_calls, 0);

    fake_reset();
    log.clear();
    // Here the handle already exists, so Init must close it exactly once and must not go on to the
    // first frame.
    g_fake.config_result = -1;
    EXPECT_EQ(init(0x33564D57u, kWmv3Config, kFrame), -1);
    EXPECT_EQ(session, nullptr);
    EXPECT_EQ(log.count("[qorCalBody_WMV 195] LvVC1DecConfig Failed(-1)"), 1);
    EXPECT_EQ(g_fake.close_calls, 1);
    EXPECT_EQ(g_fake.decode_calls, 0);
    // ASan's leak check covers the session and the configuration copy.
}

TEST_F(FakeSession, FailedFirstFrameDoesNotFailInit) {
    g_fake.decode = [](LvVC1DecHandle*, int, int32_t) { return -1; };
    ASSERT_EQ(init(0x33564D57u, kWmv3Config, kFrame), 0);
    ASSERT_NE(session, nullptr);
    // The failed result of -1 is logged as an unsigned hexadecimal number.
    EXPECT_EQ(log.count("[qorCalBody_WMV 207] INIT retval=0xffffffff\n"), 1);
    Output o = output();
    EXPECT_EQ(o.y, nullptr);
    EXPECT_EQ(o.u, nullptr);
    EXPECT_EQ(o.v, nullptr);
}

TEST_F(FakeSession, MissingOrShortConfiguration) {
    // Null configuration bytes with a length reach the library as no bytes at
    // all; a first frame that cannot be read is a failed first decode.
    width = 176;
    height = 144;
    ASSERT_EQ(qorCALBody_Video_WMV_Init(0x33564D57u, nullptr, 4, nullptr, 9, 0, &width, &height, &pitch, &session),
              0);
    EXPECT_EQ(g_fake.config_ptr, nullptr);
    EXPECT_EQ(g_fake.config_len, 0);
    EXPECT_EQ(record()->config_copy, nullptr);
    // The session reports the failed first decode itself: -1 is logged although the library was
    // not called.
    EXPECT_EQ(g_fake.decode_calls, 0);
    EXPECT_EQ(log.count("[qorCalBody_WMV 207] INIT retval=0xffffffff\n"), 1);
    EXPECT_EQ(output().y, nullptr);
    qorCALBody_Video_WMV_Close(session);
    session = nullptr;

    // A short configuration is the library's to judge; the session copies it.
    fake_reset();
    const std::vector<uint8_t> shorty = {0x4F, 0xFF};
    ASSERT_EQ(init(0x33564D57u, shorty, kFrame), 0);
    // The library receives the caller's own pointer, while the session's copy is a separate buffer
    // with the same bytes.
    EXPECT_EQ(g_fake.config_ptr, shorty.data());
    EXPECT_EQ(g_fake.config_len, 2);
    ASSERT_NE(record()->config_copy, nullptr);
    EXPECT_EQ(std::memcmp(record()->config_copy, shorty.data(), 2), 0);
    qorCALBody_Video_WMV_Close(session);
    session = nullptr;

    // A negative length is recorded but nothing is read or copied.
    fake_reset();
    ASSERT_EQ(qorCALBody_Video_WMV_Init(0x33564D57u, kWmv3Config.data(), -3, kFrame.data(), 5, 0, &width, &height,
                                        &pitch, &session),
              0);
    EXPECT_EQ(g_fake.config_len, 0);
    // The record keeps the -3 as given, although the library was told 0.
    EXPECT_EQ(record()->config_length, -3);
    EXPECT_EQ(record()->config_copy, nullptr);
}

TEST_F(FakeSession, DecodeHandsOutEachPictureOnce) {
    ASSERT_EQ(init(0x33564D57u, kWmv3Config, kFrame), 0);
    // Takes Init's picture out of the way, so that the planes seen next can come from this test's
    // decode alone.
    output();
    EXPECT_EQ(dec(kFrame, 1000), 14);
    Output first = output();
    EXPECT_EQ(first.y, fake_plane(2, 0));
    EXPECT_EQ(first.u, fake_plane(2, 1));
    EXPECT_EQ(first.v, fake_plane(2, 2));
    EXPECT_EQ(first.ts, 1000u);
    Output again = output();
    EXPECT_EQ(again.y, nullptr);
    EXPECT_EQ(again.u, nullptr);
    EXPECT_EQ(again.v, nullptr);
    EXPECT_EQ(again.ts, 1000u);

    // A call that hands out no new picture refreshes with the last one.
    g_fake.decode = [](LvVC1DecHandle*, int, int32_t) { return 0; };
    EXPECT_EQ(dec(kFrame, 1040), 14);
    Output same = output();
    EXPECT_EQ(same.y, fake_plane(2, 0));
    EXPECT_EQ(same.ts, 1040u);
    EXPECT_EQ(g_fake.decode_calls, 3);
}

TEST_F(FakeSession, FailedDecodeKeepsTheSessionUsable) {
    ASSERT_EQ(init(0x33564D57u, kWmv3Config, kFrame), 0);
    // Call 0 was Init's, so call 1 is the first Dec below. It fails and counts no picture, which
    // is why the following success hands out picture 2 and not 3.
    g_fake.decode = [](LvVC1DecHandle*, int call, int32_t len) { return call == 1 ? -1 : len; };
    EXPECT_EQ(dec(kFrame, 40), 9);
    EXPECT_EQ(log.count("[qorCalBody_WMV 412] Video Decoding Failed(-1)"), 1);
    // The planes waiting from Init were left as they were.
    Output o = output();
    EXPECT_EQ(o.y, fake_plane(1, 0));
    EXPECT_EQ(o.ts, 40u);
    EXPECT_EQ(dec(kFrame, 80), 14);
    EXPECT_EQ(output().y, fake_plane(2, 0));
}

TEST_F(FakeSession, UnreadableFrameIsAFailedDecode) {
    struct Case {
        bool null_bytes;
        int32_t length;
        int32_t status;
        int library_calls;
    } cases[] = {
        {true, 5, 9, 0}, {false, -1, 9, 0}, {true, -3, 9, 0}, {false, INT32_MIN, 9, 0},
        // An empty frame is no failure: the library says whether it had a picture.
        {true, 0, 14, 1}, {false, 0, 14, 1},
    };
    for (const Case& c : cases) {
        fake_reset();
        log.clear();
        ASSERT_EQ(init(0x33564D57u, kWmv3Config, kFrame), 0);
        // Armed reset: the repeat must not reach the library with those bytes either.
        qorCALBody_Video_WMV_Reset(session);
        int32_t status = -7;
        EXPECT_EQ(qorCALBody_Video_WMV_Dec(c.null_bytes ? nullptr : kFrame.data(), c.length, 3, 0, 0, &status,
                                           session),
                  0);
        EXPECT_EQ(status, c.status) << c.null_bytes << " " << c.length;
        // One call comes from Init. The armed reset doubles what follows: an empty frame makes 1 +
        // 2 = 3 calls, an unreadable one stays at 1.
        EXPECT_EQ(g_fake.decode_calls, 1 + 2 * c.library_calls) << c.length;
        // Starts at 1 to skip Init's frame. An empty frame reaches the library as null even when
        // the caller passed a real pointer with length 0.
        for (size_t k = 1; k < g_fake.decoded_ptrs.size(); ++k) EXPECT_EQ(g_fake.decoded_ptrs[k], nullptr);
        // The failure is logged once, although the armed repeat would have made a second pass.
        EXPECT_EQ(log.count("[qorCalBody_WMV 412] Video Decoding Failed(-1)"), c.status == 9 ? 1 : 0);
        // Either way the picture waiting from Init is the one handed out.
        Output o = output();
        EXPECT_EQ(o.y, fake_plane(1, 0));
        EXPECT_EQ(o.ts, 3u);
        qorCALBody_Video_WMV_Close(session);
        session = nullptr;
    }
}

TEST_F(FakeSession, SizeChangeIsReportedOnce) {
    ASSERT_EQ(init(0x31435657u, vc1_config(319, 239), kFrame), 0);
    // The size changes on the handle in the middle of the decode, so the session has to notice it
    // by itself. The next call leaves the size alone and is back to status 14.
    g_fake.decode = [](LvVC1DecHandle* h, int call, int32_t len) {
        if (call == 1) fake_set_size(h, 1280, 720);
        return len;
    };
    EXPECT_EQ(dec(kFrame, 1), 30);
    EXPECT_EQ(log.count("[qorCalBody_WMV 370] Video Size Changed. New Size(1280 x 720) Pitch(1344) Ret(5)"), 1);
    EXPECT_EQ(info(1), 1280u);
    EXPECT_EQ(info(2), 720u);
    EXPECT_EQ(info(3), 1344u);
    EXPECT_EQ(info(4), 720u);
    EXPECT_EQ(output().y, fake_plane(2, 0));
    EXPECT_EQ(dec(kFrame, 2), 14);
    EXPECT_EQ(log.count("Video Size Changed"), 1);
}

TEST_F(FakeSession, SizeChangeWithFailedDecodeReportsTheFailure) {
    ASSERT_EQ(init(0x31435657u, vc1_config(319, 239), kFrame), 0);
    g_fake.decode = [](LvVC1DecHandle* h, int, int32_t) {
        fake_set_size(h, 320, 240);
        return -1;
    };
    // The failure outranks the size change, so the status is 9 and not 30, but the new size is
    // still logged.
    EXPECT_EQ(dec(kFrame, 1), 9);
    EXPECT_EQ(log.count("[qorCalBody_WMV 370] Video Size Changed. New Size(320 x 240) Pitch(384) Ret(-1)"), 1);
}

TEST_F(FakeSession, ResetRepeatsTheNextDecodeOnce) {
    ASSERT_EQ(init(0x33564D57u, kWmv3Config, kFrame), 0);
    EXPECT_EQ(qorCALBody_Video_WMV_Reset(session), 0);
    EXPECT_EQ(log.count("[CALBody 453] LvWVC1Dec qorCALBody_Video_WMV_Reset \n"), 1);
    EXPECT_EQ(g_fake.decode_calls, 1);  // Reset alone does not touch the library

    // The second result replaces the first.
    g_fake.decode = [](LvVC1DecHandle*, int call, int32_t len) { return call == 1 ? -1 : len; };
    const std::vector<uint8_t> frame = {7, 7, 7};
    EXPECT_EQ(dec(frame, 5), 14);
    ASSERT_EQ(g_fake.decode_calls, 3);
    EXPECT_EQ(g_fake.decoded[1], frame);
    EXPECT_EQ(g_fake.decoded[2], frame);
    EXPECT_EQ(log.count("[CALBody 363] LvWVC1Dec (repeat decode) \n"), 1);
    EXPECT_EQ(output().y, fake_plane(2, 0));

    // The reset was used up by the previous call, so this frame is decoded once, as call 3, which
    // brings the count to 4.
    EXPECT_EQ(dec(frame, 6), 14);
    EXPECT_EQ(g_fake.decode_calls, 4);
    EXPECT_EQ(log.count("repeat decode"), 1);

    // A failing repeat fails the call even though the first pass worked.
    qorCALBody_Video_WMV_Reset(session);
    // After the second reset the passes are calls 4 and 5, so this makes the first succeed and the
    // repeat fail.
    g_fake.decode = [](LvVC1DecHandle*, int call, int32_t len) { return call == 5 ? -1 : len; };
    EXPECT_EQ(dec(frame, 7), 9);
}

TEST_F(FakeSession, ConstantInfoAnswers) {
    ASSERT_EQ(init(0x32564D57u, kWmv3Config, kFrame), 0);
    EXPECT_EQ(info(5), 1u);
    EXPECT_EQ(info(6), 0x7FFFFFFFu);
    EXPECT_EQ(info(7), 7u);
    EXPECT_EQ(info(9), 1u);
    // Ids 0, 8 and 10 lie outside or between the known ones and are refused.
    EXPECT_EQ(info(0, -1), 0u);
    EXPECT_EQ(info(8, -1), 0u);
    EXPECT_EQ(info(10, -1), 0u);
}

TEST_F(FakeSession, NullOutputPointersAreSkipped) {
    ASSERT_EQ(init(0x33564D57u, kWmv3Config, kFrame), 0);
    EXPECT_EQ(qorCALBody_Video_WMV_Dec(kFrame.data(), 5, 9, 0, 0, nullptr, session), 0);
    EXPECT_EQ(qorCALBody_Video_WMV_GetOutput(nullptr, nullptr, nullptr, nullptr, session), 0);
    EXPECT_EQ(output().y, nullptr);  // the skipped call still took the picture
}

// The engine drives a session only through the table it was handed.
void* g_table[QOR_VIDEO_SLOT_COUNT];
// Registration callback that keeps a copy of the slots, so the test does not depend on how long
// the table passed to it lives. The table must have at least QOR_VIDEO_SLOT_COUNT entries.
int copy_table(uint32_t, void** table, int32_t*) {
    std::memcpy(g_table, table, sizeof(g_table));
    return 0;
}

TEST_F(FakeSession, SessionThroughTheRegisteredTable) {
    qorCALBody_Register(&copy_table, 0);
    using InitFn = decltype(&qorCALBody_Video_WMV_Init);
    using DecFn = decltype(&qorCALBody_Video_WMV_Dec);
    using GetInfoFn = decltype(&qorCALBody_Video_WMV_GetInfo);
    using CloseFn = decltype(&qorCALBody_Video_WMV_Close);
    // The slots are untyped pointers, and the types taken with decltype follow the declared
    // functions. A function stored in the wrong slot would be called with the wrong arguments.
    auto init_fn = reinterpret_cast<InitFn>(g_table[QOR_VIDEO_SLOT_INIT]);
    auto dec_fn = reinterpret_cast<DecFn>(g_table[QOR_VIDEO_SLOT_DEC]);
    auto info_fn = reinterpret_cast<GetInfoFn>(g_table[QOR_VIDEO_SLOT_GET_INFO]);
    auto close_fn = reinterpret_cast<CloseFn>(g_table[QOR_VIDEO_SLOT_CLOSE]);

    const std::vector<uint8_t> config = vc1_config(175, 143);
    int32_t w = 0, h = 0, p = 0;
    // This session is not the fixture's, so TearDown does not close it; the test must do so
    // through the table, or the handle count fails.
    void* s = nullptr;
    ASSERT_EQ(init_fn(0x31435657u, config.data(), static_cast<int32_t>(config.size()), kFrame.data(), 5, 0, &w, &h,
                      &p, &s),
              0);
    // (175 + 1) * 2 = 352 and (143 + 1) * 2 = 288, although the container's size was passed as 0 x
    // 0.
    EXPECT_EQ(w, 352);
    EXPECT_EQ(p, 416);
    int32_t status = 0;
    dec_fn(kFrame.data(), 5, 0, 0, 0, &status, s);
    EXPECT_EQ(status, 14);
    uint32_t answer = 0;
    EXPECT_EQ(info_fn(2, &answer, s), 0);
    EXPECT_EQ(answer, 288u);
    EXPECT_EQ(close_fn(s), 0);
}

}  // namespace
