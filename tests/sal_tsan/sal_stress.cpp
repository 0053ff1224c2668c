// Several threads on the layer's mutexes, semaphores and events at once.
// Built with ThreadSanitizer: a data race or a lock-order problem ends the
// program with an error; a lost wake-up shows as a wait that times out.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "sal_internal.h"

namespace {

int g_failures = 0;
std::atomic<int> g_threadFailures{0};

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "FAIL: %s\n", what);
        ++g_failures;
    }
}

void thread_check(bool ok, const char* what) {
    if (!ok) {
        if (g_threadFailures.fetch_add(1) < 10) std::fprintf(stderr, "FAIL (thread): %s\n", what);
    }
}

template <typename F>
void run_threads(int n, F f) {
    std::vector<std::thread> threads;
    for (int i = 0; i < n; ++i) threads.emplace_back(f, i);
    for (auto& t : threads) t.join();
}

// Plain counter, guarded only by the layer's mutex.
void mutex_counter() {
    void* m = qorSALBody_MutexCreate();
    check(m != nullptr, "mutex create");
    long counter = 0;
    constexpr int kThreads = 6, kRounds = 20000;
    run_threads(kThreads, [&](int) {
        for (int i = 0; i < kRounds; ++i) {
            qorSALBody_MutexLock(m, SAL_WAIT_FOREVER);
            ++counter;
            qorSALBody_MutexUnlock(m);
        }
    });
    check(counter == long(kThreads) * kRounds, "mutex counter");
    check(qorSALBody_MutexDelete(m) == 0, "mutex delete");
}

// Producers release, consumers take: every token is taken exactly once.
void semaphore_tokens() {
    void* s = qorSALBody_SemaphoreCreate(0, 1000000);
    check(s != nullptr, "semaphore create");
    constexpr int kPairs = 3, kTokens = 5000;
    std::atomic<int> taken{0};
    run_threads(2 * kPairs, [&](int i) {
        for (int k = 0; k < kTokens; ++k) {
            if (i % 2 == 0) {
                thread_check(qorSALBody_SemaphoreRelease(s) == 0, "release");
            } else {
                thread_check(qorSALBody_SemaphoreWait(s, 5000) == 0, "token lost");
                taken.fetch_add(1);
            }
        }
    });
    check(taken.load() == kPairs * kTokens, "tokens taken");
    check(qorSALBody_SemaphoreWait(s, 0) == SAL_WAIT_TIMEOUT, "no token left");
    check(qorSALBody_SemaphoreDelete(s) == 0, "semaphore delete");
}

// Two auto-reset events hand a turn back and forth; a lost set stalls it.
void event_ping_pong() {
    void* ping = qorSALBody_EventCreate(1, 0);
    void* pong = qorSALBody_EventCreate(1, 0);
    check(ping && pong, "ping-pong events");
    constexpr int kRounds = 3000;
    long shared = 0;  // written by whichever side has the turn
    run_threads(2, [&](int side) {
        for (int r = 0; r < kRounds; ++r) {
            if (side == 0) {
                ++shared;
                qorSALBody_EventSet(ping);
                thread_check(qorSALBody_EventWait(pong, 5000) == 0, "pong lost");
            } else {
                thread_check(qorSALBody_EventWait(ping, 5000) == 0, "ping lost");
                ++shared;
                qorSALBody_EventSet(pong);
            }
        }
    });
    check(shared == 2L * kRounds, "turns taken");
    qorSALBody_EventDelete(ping);
    qorSALBody_EventDelete(pong);
}

// Set, clear and wait from many threads on one event of each kind; it must
// end, and afterwards behave as a fresh event.
void event_free_for_all() {
    for (uint32_t mode : {0u, 1u}) {
        void* e = qorSALBody_EventCreate(mode, 0);
        check(e != nullptr, "free-for-all event");
        std::atomic<bool> stop{false};
        run_threads(6, [&](int i) {
            unsigned seed = 12345u + unsigned(i);
            for (int k = 0; k < 3000 && !stop.load(); ++k) {
                seed = seed * 1103515245u + 12345u;
                switch ((seed >> 16) % 3) {
                case 0: qorSALBody_EventSet(e); break;
                case 1: qorSALBody_EventClear(e); break;
                default: {
                    const int32_t r = qorSALBody_EventWait(e, (seed >> 8) % 2);
                    thread_check(r == 0 || r == SAL_WAIT_TIMEOUT, "wait result");
                }
                }
            }
        });
        qorSALBody_EventClear(e);
        check(qorSALBody_EventWait(e, 0) == SAL_WAIT_TIMEOUT, "cleared after the storm");
        qorSALBody_EventSet(e);
        check(qorSALBody_EventWait(e, 0) == 0, "set after the storm");
        check(qorSALBody_EventWait(e, 0) == (mode == 0 ? 0 : SAL_WAIT_TIMEOUT), "reset mode kept");
        qorSALBody_EventDelete(e);
    }
}

// Threads make, use and delete events at once: slots never go to two owners.
void event_churn() {
    constexpr int kThreads = 5, kRounds = 400, kHeld = 8;  // 40 of the 50 slots
    run_threads(kThreads, [&](int) {
        for (int r = 0; r < kRounds; ++r) {
            void* held[kHeld];
            for (void*& e : held) {
                e = qorSALBody_EventCreate(1, 0);
                thread_check(e != nullptr, "slot free");
            }
            for (void* e : held) {
                if (!e) continue;
                thread_check(qorSALBody_EventWait(e, 0) == SAL_WAIT_TIMEOUT, "fresh event clear");
                qorSALBody_EventSet(e);
            }
            for (void* e : held) {
                if (!e) continue;
                thread_check(qorSALBody_EventWait(e, 0) == 0, "own set seen");
                thread_check(qorSALBody_EventDelete(e) == 0, "delete");
            }
        }
    });
}

}  // namespace

int main() {
    // Manual-reset waits report on standard output; keep the log short.
    if (!std::freopen("/dev/null", "w", stdout)) return 2;
    // A deadlock shows as a stall: fail fast instead of waiting for the runner.
    std::thread([] {
        std::this_thread::sleep_for(std::chrono::seconds(60));
        std::fprintf(stderr, "FAIL: stalled (deadlock or lost wake-up)\n");
        std::_Exit(3);
    }).detach();
    const auto start = std::chrono::steady_clock::now();
    const int32_t memoryBefore = qor::sal::memory_count();
    check(qorSALBODY_SyncObjectsInit() == 0, "sync init");

    mutex_counter();
    semaphore_tokens();
    event_ping_pong();
    event_free_for_all();
    event_churn();

    check(qorSALBODY_SyncObjectsDeinit() == 0, "sync deinit");
    check(qor::sal::memory_count() == memoryBefore, "every object freed");
    const int failures = g_failures + g_threadFailures.load();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr, "sal stress: %d failures in %lld ms\n", failures, (long long)ms);
    return failures == 0 ? 0 : 1;
}
