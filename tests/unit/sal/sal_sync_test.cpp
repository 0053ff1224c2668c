// Mutexes, semaphores (with the deadline arithmetic) and events.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "sal_internal.h"

namespace {

using Clock = std::chrono::steady_clock;

long elapsed_ms(Clock::time_point since) {
    return long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

// Events need the global sync mutex.
class SalEventTest : public ::testing::Test {
protected:
    // A fatal failure here skips the test body, so no event is created without the mutex.
    void SetUp() override { ASSERT_EQ(qorSALBODY_SyncObjectsInit(), 0); }
    void TearDown() override {
        // Events go first, while the mutex they depend on still exists; the deinit comes last.
        for (void* e : made_) qorSALBody_EventDelete(e);
        EXPECT_EQ(qorSALBODY_SyncObjectsDeinit(), 0);
    }
    // Creates an event and records it for TearDown. A null result is not recorded. A test that
    // deletes such an event itself must also erase it from made_, or TearDown would delete the
    // handle a second time.
    void* make(uint32_t mode, uint32_t initial) {
        void* e = qorSALBody_EventCreate(mode, initial);
        if (e) made_.push_back(e);
        return e;
    }
    // In order of creation, which lets a test erase an entry by the index it was made with.
    std::vector<void*> made_;
};

}  // namespace

TEST(SalSemaphore, DeadlineArithmetic) {
    struct Case {
        long sec, usec;
        uint32_t timeout;
        long wantSec, wantNsec;
    };
    // First row: 100.6 s plus 1.5 s is 1100000 microseconds past second 101, which carries to 102
    // s and 100000000 ns. The rows with 600 ms stand on both sides of the carry: exactly one
    // million microseconds must become a full second, since a timed wait rejects nanoseconds of
    // 1000000000 or more. The last row would overflow if its milliseconds were multiplied in 32
    // bits.
    const Case cases[] = {
        {100, 600000, 1500, 102, 100000000},
        {100, 0, 1, 100, 1000000},
        {100, 999999, 1, 101, 999000},
        {100, 400000, 600, 101, 0},
        {100, 399999, 600, 100, 999999000},
        {100, 0, 60000, 160, 0},
        {100, 250000, 0xFFFFFFFEu, 100 + 4294967, 250000000 + 294000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.timeout));
        timeval now{};
        now.tv_sec = c.sec;
        now.tv_usec = c.usec;
        const timespec t = qor::sal::semaphore_deadline(now, c.timeout);
        EXPECT_EQ(long(t.tv_sec), c.wantSec);
        EXPECT_EQ(long(t.tv_nsec), c.wantNsec);
    }
}

TEST(SalSemaphore, CountsUpToItsMaximum) {
    void* s = qorSALBody_SemaphoreCreate(1, 1);
    ASSERT_NE(s, nullptr);
    testing::internal::CaptureStdout();
    // Created with count 1 and maximum 1, the semaphore is already full, so a release is refused
    // and must leave the count alone.
    EXPECT_EQ(qorSALBody_SemaphoreRelease(s), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "qorSALBody_SemaphoreRelease --- error\n");
    EXPECT_EQ(qorSALBody_SemaphoreWait(s, 0), 0);
    // Cleared first, so that the ETIMEDOUT seen below comes from this wait and not from an earlier
    // call.
    errno = 0;
    EXPECT_EQ(qorSALBody_SemaphoreWait(s, 0), -100);
    EXPECT_EQ(errno, ETIMEDOUT);
    EXPECT_EQ(qorSALBody_SemaphoreRelease(s), 0);
    // The release just before left one token, so the endless wait returns at once; without it the
    // test would hang.
    EXPECT_EQ(qorSALBody_SemaphoreWait(s, SAL_WAIT_FOREVER), 0);
    EXPECT_EQ(qorSALBody_SemaphoreDelete(s), 0);

    void* three = qorSALBody_SemaphoreCreate(0, 3);
    ASSERT_NE(three, nullptr);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(qorSALBody_SemaphoreRelease(three), 0) << i;
    testing::internal::CaptureStdout();
    EXPECT_EQ(qorSALBody_SemaphoreRelease(three), -1);
    testing::internal::GetCapturedStdout();
    // Three waits succeed and the fourth times out, which shows that the refused fourth release
    // added no token.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(qorSALBody_SemaphoreWait(three, 0), 0) << i;
    EXPECT_EQ(qorSALBody_SemaphoreWait(three, 0), -100);
    EXPECT_EQ(qorSALBody_SemaphoreDelete(three), 0);
}

TEST(SalSemaphore, TimedWaitEndsNearItsDeadlineOrOnRelease) {
    void* s = qorSALBody_SemaphoreCreate(0, 1);
    ASSERT_NE(s, nullptr);
    auto start = Clock::now();
    EXPECT_EQ(qorSALBody_SemaphoreWait(s, 150), -100);
    const long waited = elapsed_ms(start);
    EXPECT_GE(waited, 140);
    EXPECT_LT(waited, 4000);

    // If the release happens to run before the wait begins, its token is kept and the wait still
    // returns 0, so the result does not depend on thread timing.
    std::thread releaser([s] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        qorSALBody_SemaphoreRelease(s);
    });
    start = Clock::now();
    EXPECT_EQ(qorSALBody_SemaphoreWait(s, 5000), 0);
    EXPECT_LT(elapsed_ms(start), 4000);
    // Joined before the delete, so that the release cannot still be using the semaphore when it
    // goes.
    releaser.join();
    EXPECT_EQ(qorSALBody_SemaphoreDelete(s), 0);
}

TEST(SalSemaphore, InitialisationFailureGivesNull) {
    // Beyond the platform's largest count.
    const int32_t before = qor::sal::memory_count();
    EXPECT_EQ(qorSALBody_SemaphoreCreate(0xFFFFFFFFu, 0xFFFFFFFFu), nullptr);
    EXPECT_EQ(qor::sal::memory_count(), before) << "record not freed";
}

TEST(SalMutex, LocksAndCountsItsObject) {
    const int32_t before = qor::sal::memory_count();
    void* m = qorSALBody_MutexCreate();
    ASSERT_NE(m, nullptr);
    // The mutex counts as one allocated object until its delete, which has to bring the counter
    // back.
    EXPECT_EQ(qor::sal::memory_count(), before + 1);
    EXPECT_EQ(qorSALBody_MutexLock(m, 0), 0);  // the time-out is ignored
    int shared = 0;
    std::thread other([&] {
        qorSALBody_MutexLock(m, 0);
        shared = 2;
        qorSALBody_MutexUnlock(m);
    });
    // Gives the other thread time to reach the lock while it is held here. If the lock let it
    // through, it would write 2 first, the next line would overwrite that with 1, and the final
    // check would fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    shared = 1;
    EXPECT_EQ(qorSALBody_MutexUnlock(m), 0);
    other.join();
    EXPECT_EQ(shared, 2);
    EXPECT_EQ(qorSALBody_MutexDelete(m), 0);
    EXPECT_EQ(qor::sal::memory_count(), before);
}

TEST(SalSync, NullHandlesAnswerOne) {
    struct Case {
        const char* what;
        int32_t (*call)();
        const char* message;
    };
    // The answer 1 marks an unusable handle, apart from -1 for a failure and -100 for a time-out.
    // Lock and unlock share one message text.
    const Case cases[] = {
        {"mutex lock", [] { return qorSALBody_MutexLock(nullptr, 0); }, "mutexunlock handle is null\n"},
        {"mutex unlock", [] { return qorSALBody_MutexUnlock(nullptr); }, "mutexunlock handle is null\n"},
        {"mutex delete", [] { return qorSALBody_MutexDelete(nullptr); }, ""},
        {"semaphore delete", [] { return qorSALBody_SemaphoreDelete(nullptr); }, ""},
        {"semaphore release", [] { return qorSALBody_SemaphoreRelease(nullptr); }, ""},
        {"semaphore wait", [] { return qorSALBody_SemaphoreWait(nullptr, 0); }, ""},
        {"event delete", [] { return qorSALBody_EventDelete(nullptr); }, ""},
        {"event set", [] { return qorSALBody_EventSet(nullptr); }, ""},
        {"event clear", [] { return qorSALBody_EventClear(nullptr); }, ""},
        {"event wait", [] { return qorSALBody_EventWait(nullptr, 0); }, ""},
        // Not a slot of the event table.
        {"event set stray", [] {
             // An ordinary object outside the event table: its address is valid, but it must not
             // be taken for an event. It is static because a lambda used as a function pointer
             // cannot capture.
             static int stray;
             return qorSALBody_EventSet(&stray);
         }, ""},
        {"event wait inside a slot", [] {
             // One byte past the start lies inside the table but not on a slot boundary, so a
             // plain range check would accept it.
             return qorSALBody_EventWait(static_cast<char*>(qor::sal::event_table_begin()) + 1, 0);
         }, ""},
        {"task wait", [] { return qorSALBody_TaskWait(0); }, ""},
        {"task delete", [] { return qorSALBody_TaskDelete(0); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::internal::CaptureStdout();
        EXPECT_EQ(c.call(), 1);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
    }
}

TEST(SalSync, EventsNeedTheGlobalSyncMutex) {
    // Relies on the mutex being absent at this point, so a test that initialises the sync objects
    // has to deinitialise them as well.
    EXPECT_EQ(qorSALBody_EventCreate(0, 1), nullptr);
    ASSERT_EQ(qorSALBODY_SyncObjectsInit(), 0);
    void* e = qorSALBody_EventCreate(1, 0);
    ASSERT_NE(e, nullptr);
    // A second init keeps the one mutex (no leak, no swap under holders).
    const int32_t count = qor::sal::memory_count();
    ASSERT_EQ(qorSALBODY_SyncObjectsInit(), 0);
    // An unchanged object count shows that the second init allocated nothing. Replacing the mutex
    // here would leave the existing event and the threads using it with different locks.
    EXPECT_EQ(qor::sal::memory_count(), count);
    EXPECT_EQ(qorSALBody_EventDelete(e), 0);
    EXPECT_EQ(qorSALBODY_SyncObjectsDeinit(), 0);
    // A repeated deinit is not an error and answers 0 as well.
    EXPECT_EQ(qorSALBODY_SyncObjectsDeinit(), 0);
}

TEST_F(SalEventTest, WaitSequences) {
    // Ops: 'w' wait(0) expecting 0, 'x' wait(0) expecting -100, 's' set, 'c' clear.
    struct Case {
        const char* what;
        uint32_t mode;
        uint32_t initial;
        const char* ops;
    };
    // "xsswx" on an auto-reset event: the first wait times out, two sets leave one token, one wait
    // takes it and the next times out. A manual-reset event passes each wait until it is cleared,
    // as in "swww".
    const Case cases[] = {
        {"manual, starts clear", 0, 0, "xswwwcx"},
        {"manual, starts set", 0, 1, "wwcxsw"},
        {"auto, starts set", 1, 1, "wxswxx"},
        {"auto, starts clear", 1, 0, "xsswx"},
        {"auto, any non-zero mode", 7, 1, "wx"},
        {"set twice is one set (auto)", 1, 0, "sswx"},
        {"clear when clear", 0, 0, "ccxsw"},
        {"clear then set (auto)", 1, 1, "cxswx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        void* e = make(c.mode, c.initial);
        ASSERT_NE(e, nullptr);
        testing::internal::CaptureStdout();
        for (const char* op = c.ops; *op; ++op) {
            SCOPED_TRACE(std::string("op ") + *op + " at " + std::to_string(op - c.ops));
            switch (*op) {
            case 'w': EXPECT_EQ(qorSALBody_EventWait(e, 0), 0); break;
            case 'x': EXPECT_EQ(qorSALBody_EventWait(e, 0), -100); break;
            case 's': EXPECT_EQ(qorSALBody_EventSet(e), 0); break;
            case 'c': EXPECT_EQ(qorSALBody_EventClear(e), 0); break;
            }
        }
        const std::string out = testing::internal::GetCapturedStdout();
        // A manual-reset wait puts the token back and says so.
        if (c.mode == 0) {
            EXPECT_NE(out.find("sysevent 313 rel id "), std::string::npos);
        }
        // A semaphore released above its maximum prints "--- error", so setting an event that is
        // already set must not cause that.
        EXPECT_EQ(out.find("--- error"), std::string::npos) << out;
    }
}

TEST_F(SalEventTest, FiftySlotsThenNullAndSlotsAreReused) {
    std::vector<void*> events;
    for (int i = 0; i < SAL_EVENT_SLOTS; ++i) {
        void* e = make(1, 0);
        ASSERT_NE(e, nullptr) << i;
        events.push_back(e);
    }
    const int32_t count = qor::sal::memory_count();
    // The table is full, so one more create has to fail without leaving an allocation behind.
    EXPECT_EQ(qorSALBody_EventCreate(1, 0), nullptr);
    EXPECT_EQ(qor::sal::memory_count(), count) << "a refused create keeps nothing";
    // Deleting one frees exactly that slot.
    EXPECT_EQ(qorSALBody_EventDelete(events[17]), 0);
    made_.erase(made_.begin() + 17);
    void* again = make(0, 1);
    // All the other slots are taken, so the new event must land in the one just freed and get the
    // same address.
    EXPECT_EQ(again, events[17]);
    EXPECT_EQ(qorSALBody_EventWait(again, 0), 0) << "reused slot keeps an old state";
    // A deleted handle is no longer usable.
    EXPECT_EQ(qorSALBody_EventDelete(events[3]), 0);
    // Index 3 still matches because the earlier erase was at 17, behind it. In the opposite order
    // the entry for events[17] would have moved to 16.
    made_.erase(made_.begin() + 3);
    EXPECT_EQ(qorSALBody_EventSet(events[3]), 1);
}

TEST_F(SalEventTest, WaitWakesOnSetFromAnotherThread) {
    void* e = make(1, 0);
    ASSERT_NE(e, nullptr);
    std::thread setter([e] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        qorSALBody_EventSet(e);
    });
    const auto start = Clock::now();
    EXPECT_EQ(qorSALBody_EventWait(e, 5000), 0);
    EXPECT_LT(elapsed_ms(start), 4000);
    setter.join();
    // The wait above consumed the set, as this event resets itself, so nothing is left for a
    // second one.
    EXPECT_EQ(qorSALBody_EventWait(e, 0), -100);

    // A waiter that timed out leaves a later set alone.
    const auto t0 = Clock::now();
    EXPECT_EQ(qorSALBody_EventWait(e, 100), -100);
    EXPECT_GE(elapsed_ms(t0), 90);
    EXPECT_EQ(qorSALBody_EventSet(e), 0);
    // The set made after the timed-out wait is still there. Had that waiter stayed registered, it
    // could have taken the token.
    EXPECT_EQ(qorSALBody_EventWait(e, 0), 0);
}
