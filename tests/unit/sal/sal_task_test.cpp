// Tasks (priority map, doubled stack, start trampoline) and the tick rule.
#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <string>

#include "sal_internal.h"

// Checks the task and tick services, partly with tables of plain numbers and partly on real
// threads. The thread tests hand a TaskProbe to probe_entry, which records its stack size and
// counts its run. One test joins the thread before it reads the probe; the other detaches it and
// polls the counter.
TEST(SalTask, PriorityMap) {
    struct Case {
        int32_t requested;
        int32_t scheduling;
    };
    // Only the steps of ten from 10000 to 10070 are translated, 10000 to 19 for example;
    // neighbours such as 10001 and 10080 come back unchanged.
    const Case cases[] = {
        {10000, 19}, {10010, 10}, {10020, 5},  {10030, 0},  {10040, -2},
        {10050, -4}, {10060, -6}, {10070, -8}, {123, 123},  {0, 0},
        {-5, -5},    {10001, 10001}, {10080, 10080}, {9990, 9990},
    };
    for (const Case& c : cases) EXPECT_EQ(qor::sal::task_priority(c.requested), c.scheduling) << c.requested;
}

namespace {

struct TaskProbe {
    // Atomic because the detached test polls it while the thread may be running; stack is read
    // only after a join.
    std::atomic<int> ran{0};
    size_t stack = 0;
};

void* probe_entry(void* arg) {
    auto* p = static_cast<TaskProbe*>(arg);
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        pthread_attr_getstacksize(&attr, &p->stack);
        pthread_attr_destroy(&attr);
    }
    // Must stay the last use of the probe, which lives on the test's stack: the detached test may
    // return once it sees 1.
    p->ran.fetch_add(1);
    return nullptr;
}

}  // namespace

TEST(SalTask, RunsItsEntryOnADoubledStackAndJoins) {
    struct Case {
        int32_t priority;
        uint32_t stack;
    };
    const Case cases[] = {{10040, 32768}, {123, 65536}, {10000, 40000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.priority));
        TaskProbe probe;
        const int32_t before = qor::sal::memory_count();
        testing::internal::CaptureStdout();
        const SalTaskId id = qorSALBody_TaskCreate("probe", &probe_entry, &probe, c.priority, c.stack);
        ASSERT_NE(id, 0u);
        EXPECT_EQ(qorSALBody_TaskWait(id), 0);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(probe.ran.load(), 1);
        // The platform may round the stack up, never down.
        EXPECT_GE(probe.stack, size_t(c.stack) * 2);
        // For 32768 the size must be at least 65536 and below 131072, so a stack enlarged four
        // times fails.
        EXPECT_LT(probe.stack, size_t(c.stack) * 2 + 65536);
        EXPECT_EQ(qor::sal::memory_count(), before) << "start record not freed";
        EXPECT_NE(out.find("default priority "), std::string::npos);
        EXPECT_NE(out.find("qorSALBody_TaskCreate : probe, "), std::string::npos);
        EXPECT_NE(out.find("pthread_join "), std::string::npos);
        EXPECT_NE(out.find(", ret = 0\n"), std::string::npos);
    }
}

TEST(SalTask, DetachedTaskStillRuns) {
    TaskProbe probe;
    testing::internal::CaptureStdout();
    const SalTaskId id = qorSALBody_TaskCreate("detached", &probe_entry, &probe, 10030, 16384);
    testing::internal::GetCapturedStdout();
    ASSERT_NE(id, 0u);
    EXPECT_EQ(qorSALBody_TaskDelete(id), 0);
    // A detached thread cannot be joined, so this polls and gives up after 500 sleeps of 2 ms,
    // about one second.
    for (int i = 0; i < 500 && probe.ran.load() == 0; ++i) qorSALBody_TaskSleep(2);
    EXPECT_EQ(probe.ran.load(), 1);
    EXPECT_EQ(qorSALBody_TaskCreate("none", nullptr, nullptr, 0, 16384), 0u);
}

TEST(SalTask, SleepTakesMilliseconds) {
    const auto start = std::chrono::steady_clock::now();
    qorSALBody_TaskSleep(60);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start).count();
    // Pins the unit: 60 microseconds would read as 0 here, and 60 seconds would break the upper
    // limit.
    EXPECT_GE(ms, 59);
    EXPECT_LT(ms, 5000);
}

TEST(SalTick, NeverStepsBackByLessThan100Seconds) {
    struct Case {
        uint32_t last;
        uint32_t now;
        uint32_t answer;
        uint32_t lastAfter;
    };
    // The rows follow a plain comparison, not one modulo 2^32: a smaller tick is held back only
    // when the gap is under 100000. From 0x10 to 0xFFFFFF00 is 272 back modulo 2^32, yet the new
    // tick is larger and is taken.
    const Case cases[] = {
        {1000, 2000, 2000, 2000},                 // forward
        {1000, 1000, 1000, 1000},                 // same
        {100000, 95000, 100000, 100000},          // 5 s back: keep the old tick
        {100000, 1, 100000, 100000},              // 99999 back: still kept
        {100000, 0, 0, 0},                        // 100000 back: accepted
        {0xFFFFFF00u, 0x10u, 0x10u, 0x10u},       // a wrap reads as a step forward
        {0x10u, 0xFFFFFF00u, 0xFFFFFF00u, 0xFFFFFF00u},  // far back across the wrap
        {0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.last) + " -> " + std::to_string(c.now));
        uint32_t last = c.last;
        EXPECT_EQ(qor::sal::advance_tick(c.now, &last), c.answer);
        EXPECT_EQ(last, c.lastAfter);
    }
    // Catching up after a step back.
    uint32_t last = 100000;
    EXPECT_EQ(qor::sal::advance_tick(95000, &last), 100000u);
    // Had the call before stored 95000 in last, this one would return 99999.
    EXPECT_EQ(qor::sal::advance_tick(99999, &last), 100000u);
    EXPECT_EQ(qor::sal::advance_tick(100001, &last), 100001u);
}

TEST(SalTick, FollowsTheTimeOfDay) {
    const uint32_t a = qorSALBody_GetTickCount();
    qorSALBody_TaskSleep(30);
    const uint32_t b = qorSALBody_GetTickCount();
    EXPECT_GE(uint32_t(b - a), 25u);
    EXPECT_LT(uint32_t(b - a), 5000u);
    timeval tv;
    gettimeofday(&tv, nullptr);
    // Unsigned wraparound keeps the low 32 bits of the milliseconds since the epoch, and the
    // subtraction below stays right across a wrap.
    const uint32_t now = uint32_t(tv.tv_sec) * 1000u + uint32_t(tv.tv_usec) / 1000u;
    EXPECT_LT(uint32_t(now - b), 1000u);
}
