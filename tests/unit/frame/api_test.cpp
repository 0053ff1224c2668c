/*
 * Exercises the public decoder calls from creating a handle to closing it, along with the pitch
 * calculation and the frame start search beneath them. Most handle tests that decode use a fake
 * codec, which records its calls in the global g_fake, so results can be compared with what the
 * codec was really given. That log is shared by the tests and has to be reset before a handle is
 * configured. The size-change tests follow one unit through a first decode, a re-open at the new
 * size and a second decode from the frame start code.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "LvVC1DecAPI.h"
#include "api/decoder_instance.h"
#include "fake_codec.h"

namespace {

TEST(DecoderVersion, AnswersByIndex) {
    struct Case {
        int32_t index;
        const char* text;
    } cases[] = {
        {0, "LvVC1Dec"}, {1, "0.0.15"},   {3, "ARM ARM "},         {4, "ARMCC-400902 "},
        {5, ""},         {7, ""},         {8, ";-)"},              {9, "reserved"},
        {10, "Invalid argument"},         {1000, "Invalid argument"}, {-1, "Invalid argument"},
    };
    for (const Case& c : cases) EXPECT_STREQ(LvVC1DecGetVersion(c.index), c.text) << "index " << c.index;
    // Build date and time run together, e.g. "Aug 18 201111:47:35".
    EXPECT_EQ(std::strlen(LvVC1DecGetVersion(2)), 19u);
}

TEST(DecoderHandle, InitSetsSizeAndPitchWithoutPlanes) {
    LvVC1DecHandle* h = LvVC1DecInit(176, 144, LV_CODEC_WMV3);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->width, 176);
    EXPECT_EQ(h->height, 144);
    // 176 is already a multiple of 16, and 64 is added for the margins.
    EXPECT_EQ(h->pitch, 240);
    // A non-null start value proves that the call really writes null when no picture exists yet.
    uint8_t* y = reinterpret_cast<uint8_t*>(1);
    uint8_t *u = y, *v = y;
    LvVC1DecGetFrame(h, &y, &u, &v);
    EXPECT_EQ(y, nullptr);
    EXPECT_EQ(u, nullptr);
    EXPECT_EQ(v, nullptr);
    LvVC1DecClose(h);
}

// Width 1366 rounds up to 1376, and 64 more gives 1440. A width whose pitch cannot be represented
// yields 0.
TEST(DecoderHandle, PitchRoundsWidthUpTo16PlusMargins) {
    EXPECT_EQ(lv_output_pitch(1), 80);
    EXPECT_EQ(lv_output_pitch(320), 384);
    EXPECT_EQ(lv_output_pitch(1366), 1440);
    EXPECT_EQ(lv_output_pitch(INT32_MAX), 0);  // does not fit: no overflow
}

// An unknown kind still gets a handle; the error appears at configuration, and the handle must be
// closed as usual.
TEST(DecoderHandle, UnknownKindFailsToConfigure) {
    for (int32_t kind : {0, 5, -1}) {
        LvVC1DecHandle* h = LvVC1DecInit(64, 64, kind);
        ASSERT_NE(h, nullptr);
        const uint8_t cfg[4] = {0};
        EXPECT_LT(LvVC1DecConfig(h, cfg, 4), 0) << "kind " << kind;
        LvVC1DecClose(h);
    }
}

TEST(DecoderHandle, NullArgumentsAreRejected) {
    EXPECT_EQ(LvVC1DecConfig(nullptr, nullptr, 0), -1);
    EXPECT_EQ(LvVC1DecDecode(nullptr, nullptr, 0), -1);
    LvVC1DecClose(nullptr);
    uint8_t* y = nullptr;
    LvVC1DecGetFrame(nullptr, &y, nullptr, nullptr);
    EXPECT_EQ(y, nullptr);
}

std::vector<uint8_t> bytes(std::initializer_list<int> list) {
    std::vector<uint8_t> out;
    for (int b : list) out.push_back(static_cast<uint8_t>(b));
    return out;
}

// The result is the offset of the frame start code's first zero, or the data size if there is
// none. A start code is consumed as four bytes: in {0, 0, 1, 0, 0, 1, 0x0D} the search goes on at
// offset 4, so the match that seems to begin at offset 3 does not count and the result is 7.
TEST(FrameStartSearch, FindsFrameStartCode) {
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
        int32_t expected;
    } cases[] = {
        {"frame first", bytes({0, 0, 1, 0x0D, 'P'}), 0},
        {"after sequence and entry point",
         bytes({0, 0, 1, 0x0F, 9, 9, 0, 0, 1, 0x0E, 7, 0, 0, 1, 0x0D, 'P'}), 11},
        {"no frame start code", bytes({0, 0, 1, 0x0F, 1, 2, 3, 4}), 8},
        {"frame code right after a header code", bytes({0, 0, 1, 0x0F, 0, 0, 1, 0x0D}), 4},
        {"prefix inside the previous code is not a new code", bytes({0, 0, 1, 0, 0, 1, 0x0D}), 7},
        {"empty", {}, 0},
        {"truncated frame code", bytes({0, 0, 1, 0x0F, 5, 0, 0, 1}), 8},
        {"garbage", bytes({7, 7, 7, 7, 7, 7}), 6},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lv_find_frame_start(c.data.data(), static_cast<int32_t>(c.data.size())), c.expected) << c.name;
}

class SizeChange : public ::testing::Test {
protected:
    void SetUp() override {
        // Reset before configuring, because configuration opens the codec and so already counts as
        // the first init and the first config.
        g_fake = FakeCodecLog();
        handle = lv_handle_create(64, 48, &kFakeVc1Codec);
        ASSERT_NE(handle, nullptr);
        ASSERT_EQ(LvVC1DecConfig(handle, config, sizeof(config)), 0);
    }
    // Runs even if SetUp stopped early; the handle is then null, which close accepts.
    void TearDown() override { LvVC1DecClose(handle); }
    int32_t decode(const std::vector<uint8_t>& unit) {
        return LvVC1DecDecode(handle, unit.data(), static_cast<int32_t>(unit.size()));
    }
    // The size, 64 x 48, equals the handle's, so a test starts without a pending size change.
    const uint8_t config[5] = {'S', 0, 64, 0, 48};
    LvVC1DecHandle* handle = nullptr;
};

TEST_F(SizeChange, SameSizeDecodesOnce) {
    EXPECT_EQ(decode(bytes({'P', 1, 2})), 3);
    EXPECT_EQ(g_fake.decodes, 1);
    uint8_t *y, *u, *v;
    LvVC1DecGetFrame(handle, &y, &u, &v);
    EXPECT_NE(y, nullptr);
    EXPECT_EQ(handle->instance->context->frame_count, 1);
}

TEST_F(SizeChange, NewSizeReopensAndDecodesFromFrameStart) {
    // Sequence header with a new size, then the frame.
    auto unit = bytes({0, 0, 1, 0x0F, 'S', 0, 160, 0, 120, 0, 0, 1, 0x0D, 'P'});
    int32_t ret = decode(unit);
    // The frame start code is at offset 9 of 14 bytes, so the second decode consumes 4 code bytes
    // and the 'P'.
    EXPECT_EQ(ret, 5) << "decoded from the frame start code, never -2";
    EXPECT_EQ(handle->width, 160);
    EXPECT_EQ(handle->height, 120);
    EXPECT_EQ(handle->pitch, 224);
    // One init comes from SetUp and one from the re-open, which must also end the old codec once.
    EXPECT_EQ(g_fake.inits, 2);
    EXPECT_EQ(g_fake.ends, 1);
    ASSERT_EQ(g_fake.configs.size(), 2u);
    EXPECT_EQ(g_fake.configs[1], unit) << "the re-open reads the headers of the unit itself";
    EXPECT_EQ(g_fake.init_widths[1], 160);
    ASSERT_EQ(g_fake.packets.size(), 2u);
    EXPECT_EQ(g_fake.packets[1], bytes({0, 0, 1, 0x0D, 'P'}));
    uint8_t *y, *u, *v;
    LvVC1DecGetFrame(handle, &y, &u, &v);
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(handle->instance->frame->line_sizes[0], handle->pitch);
}

TEST_F(SizeChange, HeadersOnlyUnitIsConsumedWithoutDecoding) {
    int32_t ret = decode(bytes({0, 0, 1, 0x0F, 'S', 0, 32, 0, 32}));
    EXPECT_EQ(ret, 0);
    EXPECT_EQ(handle->width, 32);
    // The one decode is the pass that found the new size; with no frame start code nothing is left
    // for a second.
    EXPECT_EQ(g_fake.decodes, 1);
}

TEST_F(SizeChange, FailedReopenKeepsFailingUntilClose) {
    // Set after SetUp, so the first open has succeeded and only the re-open fails.
    g_fake.init_result = -1;
    EXPECT_EQ(decode(bytes({'S', 0, 96, 0, 96, 0, 0, 1, 0x0D, 'P'})), -1);
    EXPECT_EQ(decode(bytes({'P'})), -1);
    EXPECT_EQ(g_fake.decodes, 1) << "no decode after the failed re-open";
}

TEST_F(SizeChange, ErrorLeavesHandleUsable) {
    EXPECT_EQ(decode(bytes({'E'})), -1);
    EXPECT_EQ(decode(bytes({'P'})), 1);
}

TEST_F(SizeChange, SecondConfigFailsAndKeepsTheOpenCodec) {
    // A repeated configuration must be refused before it touches the codec that is already open.
    EXPECT_EQ(LvVC1DecConfig(handle, config, sizeof(config)), -1);
    EXPECT_EQ(decode(bytes({'P'})), 1) << "the codec opened first still decodes";
}

// Built without the fixture, whose SetUp requires the configuration to succeed.
TEST(DecoderHandle, FailedConfigLeavesDecodeOff) {
    g_fake = FakeCodecLog();
    g_fake.init_result = -3;
    LvVC1DecHandle* h = lv_handle_create(64, 48, &kFakeVc1Codec);
    ASSERT_NE(h, nullptr);
    const uint8_t cfg[] = {'S', 0, 64, 0, 48};
    EXPECT_EQ(LvVC1DecConfig(h, cfg, sizeof(cfg)), -3);
    const uint8_t unit[] = {'P'};
    EXPECT_EQ(LvVC1DecDecode(h, unit, 1), -1);
    EXPECT_EQ(g_fake.decodes, 0) << "a codec whose initialisation failed is never run";
    LvVC1DecClose(h);
    EXPECT_EQ(g_fake.ends, 1) << "close still ends the codec";
}

}  // namespace
