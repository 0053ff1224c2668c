/*
 * Checks the property calls for video, audio and text, where reading gives fixed answers per id
 * and writing leaves a log line. An id without an answer of its own still succeeds and yields 0,
 * so callers cannot tell it from a real 0 by the result.
 */
#include <gtest/gtest.h>

#include "captured_log.h"
#include "qorcal_plugin.h"

namespace {

struct PropertyCase {
    int32_t id;
    uint32_t answer;
};

TEST(Properties, VideoAnswers) {
    const PropertyCase cases[] = {{1, 1},  {2, 2},   {82, 1},  {83, 1}, {84, 66}, {97, 1},  {102, 1},
                                  {256, 11}, {3, 0}, {33, 0}, {81, 0}, {100, 0}, {0, 0}, {-1, 0}};
    for (const PropertyCase& c : cases) {
        // Filled with a junk value so that an answer of 0 must actually have been written.
        uint32_t answer = 0xDEADBEEF;
        EXPECT_EQ(qorCALBody_Video_GetProperty(c.id, &answer), 0) << c.id;
        EXPECT_EQ(answer, c.answer) << c.id;
    }
}

TEST(Properties, AudioAndTextAnswers) {
    // The tables are separate: id 1 gives 3 here but 1 for video, and id 82 gives 0 instead of 1.
    const PropertyCase audio[] = {{1, 3}, {2, 2}, {81, 1}, {82, 0}, {84, 0}, {0, 0}};
    for (const PropertyCase& c : audio) {
        uint32_t answer = 0xDEADBEEF;
        EXPECT_EQ(qorCALBody_Audio_GetProperty(c.id, &answer), 0) << c.id;
        EXPECT_EQ(answer, c.answer) << c.id;
    }
    for (int32_t id : {0, 1, 2, 81, 256}) {
        uint32_t answer = 0xDEADBEEF;
        EXPECT_EQ(qorCALBody_Text_GetProperty(id, &answer), 0);
        EXPECT_EQ(answer, 0u) << id;
    }
}

TEST(Properties, NullAnswerPointerIsRefused) {
    EXPECT_EQ(qorCALBody_Video_GetProperty(1, nullptr), -1);
    EXPECT_EQ(qorCALBody_Audio_GetProperty(1, nullptr), -1);
    EXPECT_EQ(qorCALBody_Text_GetProperty(1, nullptr), -1);
}

TEST(Properties, SettingsOnlyLog) {
    // The log lines below appear just when the level is not negative.
    g_nCALLogLevel = 0;
    CapturedLog log;
    EXPECT_EQ(qorCALBody_Video_SetProperty(7, -2, 0xABCu), 0);
    EXPECT_EQ(qorCALBody_Audio_SetProperty(1, 0, 0u), 0);
    EXPECT_EQ(qorCALBody_Text_SetProperty(-5, 3, 0xFFFFFFFFu), 0);
    ASSERT_EQ(log.lines().size(), 3u);
    EXPECT_EQ(log.lines()[0].text, "qorCALBody_Video_SetProperty (7, -2, 0xabc)\n");
    EXPECT_EQ(log.lines()[1].text, "qorCALBody_Audio_SetProperty (1, 0, 0x0)\n");
    EXPECT_EQ(log.lines()[2].text, "qorCALBody_Text_SetProperty (-5, 3, 0xffffffff)\n");
    // Nothing about the answers changed.
    uint32_t answer = 0;
    qorCALBody_Video_GetProperty(7, &answer);
    EXPECT_EQ(answer, 0u);
}

}  // namespace
