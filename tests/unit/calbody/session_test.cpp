// Session paths that do not depend on what the decoders can decode.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "captured_log.h"
#include "qorcal_plugin.h"
#include "wmv_cal_session.h"

namespace {

// Level 0 lets the messages through that these tests count, since several failures can be told
// apart just by their log text.
class SessionTest : public ::testing::Test {
protected:
    void SetUp() override { g_nCALLogLevel = 0; }
    CapturedLog log;
};

// Matching is exact: lower case, a reversed byte order ("1VMW") and near misses all give 0.
TEST_F(SessionTest, FourCharacterCodes) {
    struct Case {
        const char code[5];
        int32_t kind;
    } cases[] = {{"WMV1", 1}, {"WMV2", 2}, {"WMV3", 3}, {"WVC1", 4}, {"WMVA", 0},
                 {"wmv3", 0}, {"H264", 0}, {"1VMW", 0}, {"WVC2", 0}};
    for (const Case& c : cases) {
        // The first character goes into the lowest byte, so "WMV1" becomes 0x31564D57. The inner
        // cast to an unsigned byte keeps a negative char from spreading its sign into the higher
        // bytes.
        uint32_t code = static_cast<uint32_t>(static_cast<uint8_t>(c.code[0])) |
                        static_cast<uint32_t>(static_cast<uint8_t>(c.code[1])) << 8 |
                        static_cast<uint32_t>(static_cast<uint8_t>(c.code[2])) << 16 |
                        static_cast<uint32_t>(static_cast<uint8_t>(c.code[3])) << 24;
        EXPECT_EQ(wmv_codec_kind(code), c.kind) << c.code;
    }
    EXPECT_EQ(wmv_codec_kind(0), 0);
}

TEST_F(SessionTest, UnknownCodeFailsWithNullSession) {
    // The second and third values are "H264" and "WMVA" in that byte order.
    for (uint32_t code : {0u, 0x34363248u, 0x41564D57u, 0xFFFFFFFFu}) {
        log.clear();
        const uint8_t config[4] = {0x4F, 0xFF, 0x1A, 0x01};
        int32_t w = 176, h = 144, pitch = 0;
        // Starts non-null so that the check proves the failing call cleared it.
        void* session = reinterpret_cast<void*>(0x1234);
        EXPECT_EQ(qorCALBody_Video_WMV_Init(code, config, 4, config, 4, 0, &w, &h, &pitch, &session), -1);
        EXPECT_EQ(session, nullptr);
        EXPECT_EQ(w, 176);
        EXPECT_EQ(h, 144);
        char expected[80];
        std::snprintf(expected, sizeof(expected), "[qorCalBody_WMV 115] Did not supported Codec type(0x%x)", code);
        EXPECT_EQ(log.count(expected), 1) << code;
    }
}

TEST_F(SessionTest, CallsWithoutSession) {
    int32_t status = 0;
    // The call returns 0 even without a session. The caller learns of it through status, which
    // goes from 0 to 1.
    EXPECT_EQ(qorCALBody_Video_WMV_Dec(nullptr, 0, 5, 0, 0, &status, nullptr), 0);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(log.count("[qorCalBody_WMV 344] Video Decoder Handle is NULL\n"), 1);

    // All three plane pointers start at the same known address, so any write to them would show.
    uint8_t marker = 0;
    uint8_t *y = &marker, *u = &marker, *v = &marker;
    uint32_t ts = 99;
    EXPECT_EQ(qorCALBody_Video_WMV_GetOutput(&y, &u, &v, &ts, nullptr), 0);
    EXPECT_EQ(y, &marker);
    EXPECT_EQ(u, &marker);
    EXPECT_EQ(v, &marker);
    EXPECT_EQ(ts, 99u);
    EXPECT_EQ(log.count("[qorCalBody_WMV 432] Video Decoder Handle is NULL\n"), 1);

    EXPECT_EQ(qorCALBody_Video_WMV_Close(nullptr), 0);
    EXPECT_EQ(log.count("[qorCalBody_WMV 307] Video Decoder Handle is NULL\n"), 1);

    EXPECT_EQ(qorCALBody_Video_WMV_Reset(nullptr), 0);
    EXPECT_EQ(log.count("[CALBody 453] LvWVC1Dec qorCALBody_Video_WMV_Reset \n"), 1);

    // Size answers need a session; the constant ones do not.
    struct Info {
        int32_t id;
        uint32_t answer;
        int result;
    } infos[] = {{1, 0, -1}, {2, 0, -1}, {3, 0, -1}, {4, 0, -1}, {5, 1, 0},
                 {6, 0x7FFFFFFF, 0}, {7, 7, 0}, {9, 1, 0}, {0, 0, -1}, {8, 0, -1}, {10, 0, -1}};
    // A refused id also overwrites the answer with 0, so the junk value never survives.
    for (const Info& i : infos) {
        uint32_t answer = 0xDEAD;
        EXPECT_EQ(qorCALBody_Video_WMV_GetInfo(i.id, &answer, nullptr), i.result) << i.id;
        EXPECT_EQ(answer, i.answer) << i.id;
    }
    // One line for each of the 11 entries above, counted before the next call adds another.
    EXPECT_EQ(log.count("[qorCalBody_WMV 463] qorCALBody_Video_GetInfo\n"), 11);
    // With a constant answer, a null answer pointer is accepted.
    EXPECT_EQ(qorCALBody_Video_WMV_GetInfo(5, nullptr, nullptr), 0);
}

TEST_F(SessionTest, NullSessionOutIsRefused) {
    const uint8_t config[4] = {0x4F, 0xFF, 0x1A, 0x01};
    int32_t w = 176, h = 144, pitch = 0;
    // The code is "WMV3", a known type, so the codec check is not what makes this fail.
    EXPECT_EQ(qorCALBody_Video_WMV_Init(0x33564D57u, config, 4, nullptr, 0, 0, &w, &h, &pitch, nullptr), -1);
}

// Sequence header start code followed by PROFILE/LEVEL etc. and the two
// 12-bit size fields 16 bits after the start code.
std::vector<uint8_t> vc1_sequence_header(int max_w, int max_h) {
    return {0x00, 0x00, 0x01, 0x0F, 0xDB, 0xFE,
            static_cast<uint8_t>(max_w >> 4),
            static_cast<uint8_t>(((max_w & 15) << 4) | (max_h >> 8)),
            static_cast<uint8_t>(max_h & 255), 0x80, 0x00, 0x00, 0x01, 0x0E, 0x48};
}

// Takes the vector by value, so the caller's bytes stay whole.
std::vector<uint8_t> prefix(std::vector<uint8_t> bytes, size_t n) {
    bytes.resize(n);
    return bytes;
}

// A field stores half the size minus one, so 319 gives (319 + 1) * 2 = 640. The probe needs 4
// start code bytes, 2 more and 3 size bytes, which is why 9 bytes are enough and 8 are not.
TEST_F(SessionTest, Vc1SizeProbe) {
    struct Case {
        std::vector<uint8_t> bytes;
        bool found;
        int32_t w, h;
    } cases[] = {
        {vc1_sequence_header(319, 239), true, 640, 480},
        {vc1_sequence_header(0, 0), true, 2, 2},
        {vc1_sequence_header(4095, 4095), true, 8192, 8192},
        // Garbage in front, a lone start-code prefix, then the header.
        {[] {
             // The 00 00 01 here is followed by 0E and not 0F, so the search has to go on past it.
             std::vector<uint8_t> b = {0x12, 0x00, 0x00, 0x01, 0x0E, 0x00};
             auto h = vc1_sequence_header(175, 143);
             b.insert(b.end(), h.begin(), h.end());
             return b;
         }(),
         true, 352, 288},
        // Cut right before the last size byte: not enough to read.
        {prefix(vc1_sequence_header(319, 239), 8), false, -1, -1},
        // Exactly up to the last size byte.
        {prefix(vc1_sequence_header(319, 239), 9), true, 640, 480},
        {{0x00, 0x00, 0x01, 0x0D, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07}, false, -1, -1},
        {{}, false, -1, -1},
        {{0x00, 0x00, 0x01, 0x0F}, false, -1, -1},
    };
    for (const Case& c : cases) {
        // Must still be -1 when no header is found, since the probe may not write a partial size.
        int32_t w = -1, h = -1;
        // Copied into an exact-size heap block so reading past it shows under ASan.
        std::vector<uint8_t> exact(c.bytes);
        EXPECT_EQ(wmv_probe_vc1_size(exact.empty() ? nullptr : exact.data(), static_cast<int32_t>(exact.size()), &w, &h),
                  c.found)
            << exact.size();
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
    }
}

TEST_F(SessionTest, Vc1InitReportsTheProbedSize) {
    // Whatever the decoder then makes of the header, the probed size is
    // written back before the library is involved.
    std::vector<uint8_t> config = vc1_sequence_header(319, 239);
    // Differs from the size in the header, so the checks show that the caller's values were
    // replaced.
    int32_t w = 100, h = 100, pitch = 0;
    void* session = nullptr;
    int rc = qorCALBody_Video_WMV_Init(0x31435657u, config.data(), static_cast<int32_t>(config.size()), nullptr, 0,
                                       0, &w, &h, &pitch, &session);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    EXPECT_EQ(log.count("[qorCalBody_WMV 152] VC1 W:640 H:480"), 1);
    // Either result is accepted, but the session pointer must agree with it: set on success, when
    // it also has to be closed, and null on failure.
    if (rc == 0) {
        EXPECT_NE(session, nullptr);
        qorCALBody_Video_WMV_Close(session);
    } else {
        EXPECT_EQ(session, nullptr);
    }
}

}  // namespace
