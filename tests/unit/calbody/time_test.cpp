#include <gtest/gtest.h>
#include <sys/time.h>

#include <chrono>

#include "qorcal_internal.h"
#include "qorcal_plugin.h"

namespace {

TEST(TickCount, SmallBackwardStepsAreHidden) {
    struct Step {
        uint32_t clock, handed;
    } steps[] = {
        {0xFFFFFFFFu, 0xFFFFFFFFu},  // nothing lies above: sets a known last value
        {1000000, 1000000},
        {950000, 1000000},   // 50 s back: the last value again
        {1000500, 1000500},  // forward again
        {900501, 1000500},   // exactly 99,999 ms back: still hidden
        {800000, 800000},    // 200 s back: accepted
        {800000, 800000},
        {0xFFFFFFF0u, 0xFFFFFFF0u},
        {5, 5},  // a wrap of the 32-bit count reads as a large backward jump
    };
    for (const Step& s : steps) EXPECT_EQ(qorcal_tick_from(s.clock), s.handed) << s.clock;
    // 100,000 ms back is no longer hidden.
    qorcal_tick_from(300000);
    EXPECT_EQ(qorcal_tick_from(200000), 200000u);
}

uint32_t time_of_day_ms() {
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    return static_cast<uint32_t>(tv.tv_sec) * 1000u + static_cast<uint32_t>(tv.tv_usec / 1000);
}

TEST(TickCount, IsTheTimeOfDayInWrappingMilliseconds) {
    // Leave a last value that cannot hide the reading: 0 is accepted after a
    // jump of at least 2^31 back.
    qorcal_tick_from(0x80000000u);
    qorcal_tick_from(0);
    const uint32_t before = time_of_day_ms();
    const uint32_t tick = qorCAL_GetTickCount();
    const uint32_t after = time_of_day_ms();
    EXPECT_LE(tick - before, after - before) << before << " " << tick << " " << after;
}

TEST(TickCount, FollowsTheClock) {
    uint32_t a = qorCAL_GetTickCount();
    qorCAL_TaskSleep(30);
    uint32_t b = qorCAL_GetTickCount();
    EXPECT_GE(b - a, 25u);
    EXPECT_LT(b - a, 5000u);
}

TEST(TaskSleep, SleepsTheGivenMilliseconds) {
    EXPECT_EQ(qorCAL_TaskSleep(0), 0);
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(qorCAL_TaskSleep(20), 0);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_GE(ms, 20);
}

}  // namespace
