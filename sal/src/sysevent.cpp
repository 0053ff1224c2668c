// Mutexes, counting semaphores and the 50-slot event table.
#include "sal_internal.h"

#include <pthread.h>
#include <semaphore.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

namespace {

struct SalSemaphore {
    sem_t sem;
    uint32_t uMaximum;
};

struct EventSlot {
    void* hSemaphore;  // null: free; kReserved: being created
    uint32_t uResetMode;
    uint32_t uSignalled;
};

void* const kReserved = reinterpret_cast<void*>(~uintptr_t(0));

EventSlot s_aEvents[SAL_EVENT_SLOTS];
std::atomic<void*> s_hSyncMutex{nullptr};

// The slot behind an event handle, or null when the handle is not one.
EventSlot* event_slot(void* hEvent) {
    const uintptr_t h = reinterpret_cast<uintptr_t>(hEvent);
    const uintptr_t first = reinterpret_cast<uintptr_t>(&s_aEvents[0]);
    if (h < first || h >= first + sizeof s_aEvents || (h - first) % sizeof(EventSlot) != 0)
        return nullptr;
    return static_cast<EventSlot*>(hEvent);
}

bool in_use(const EventSlot* slot) {
    return slot->hSemaphore != nullptr && slot->hSemaphore != kReserved;
}

// Events exist only while the global sync mutex does.
void* lock_events() {
    void* m = s_hSyncMutex.load(std::memory_order_acquire);
    if (m) qorSALBody_MutexLock(m, SAL_WAIT_FOREVER);
    return m;
}

void unlock_events(void* m) {
    qorSALBody_MutexUnlock(m);
}

int semaphore_count(void* hSemaphore) {
    int value = 0;
    sem_getvalue(&static_cast<SalSemaphore*>(hSemaphore)->sem, &value);
    return value;
}

int timed_wait(sem_t* s, const timespec& deadline) {
    int r;
    do {
        r = sem_timedwait(s, &deadline);
    } while (r != 0 && errno == EINTR);
    return r;
}

int endless_wait(sem_t* s) {
    int r;
    do {
        r = sem_wait(s);
    } while (r != 0 && errno == EINTR);
    return r;
}

}  // namespace

namespace qor::sal {

timespec semaphore_deadline(const timeval& now, uint32_t uTimeout) {
    timespec t;
    t.tv_sec = now.tv_sec + time_t(uTimeout / 1000);
    long ns = long(now.tv_usec) * 1000 + long(uTimeout % 1000) * 1000000;
    if (ns >= 1000000000) {
        t.tv_sec += 1;
        ns -= 1000000000;
    }
    t.tv_nsec = ns;
    return t;
}

void* event_table_begin() {
    return &s_aEvents[0];
}

}  // namespace qor::sal

extern "C" {

int32_t qorSALBODY_SyncObjectsInit(void) {
    // A second init keeps the mutex that callers may be holding.
    if (!s_hSyncMutex.load(std::memory_order_acquire))
        s_hSyncMutex.store(qorSALBody_MutexCreate(), std::memory_order_release);
    return 0;
}

int32_t qorSALBODY_SyncObjectsDeinit(void) {
    void* m = s_hSyncMutex.exchange(nullptr, std::memory_order_acq_rel);
    if (m) qorSALBody_MutexDelete(m);
    return 0;
}

// Mutexes ------------------------------------------------------------------

void* qorSALBody_MutexCreate(void) {
    auto* m = static_cast<pthread_mutex_t*>(qorSALBody_MemCalloc(1, sizeof(pthread_mutex_t)));
    if (!m) return nullptr;
    if (pthread_mutex_init(m, nullptr) != 0) {
        qorSALBody_MemFree(m);
        return nullptr;
    }
    return m;
}

int32_t qorSALBody_MutexDelete(void* hMutex) {
    if (!hMutex) return 1;
    const int r = pthread_mutex_destroy(static_cast<pthread_mutex_t*>(hMutex));
    qorSALBody_MemFree(hMutex);
    return r;
}

int32_t qorSALBody_MutexLock(void* hMutex, uint32_t) {
    if (!hMutex) {
        puts("mutexunlock handle is null");
        return 1;
    }
    return pthread_mutex_lock(static_cast<pthread_mutex_t*>(hMutex));
}

int32_t qorSALBody_MutexUnlock(void* hMutex) {
    if (!hMutex) {
        puts("mutexunlock handle is null");
        return 1;
    }
    return pthread_mutex_unlock(static_cast<pthread_mutex_t*>(hMutex));
}

// Semaphores ---------------------------------------------------------------

void* qorSALBody_SemaphoreCreate(uint32_t uInitial, uint32_t uMaximum) {
    auto* s = static_cast<SalSemaphore*>(qorSALBody_MemCalloc(1, sizeof(SalSemaphore)));
    if (!s) return nullptr;
    const int e = sem_init(&s->sem, 0, uInitial);
    if (e != 0) {
        qorSALBody_DebugPrintf("salbody::sem_init error. return is %d, # is %d", e, errno);
        qorSALBody_MemFree(s);
        return nullptr;
    }
    s->uMaximum = uMaximum;
    return s;
}

int32_t qorSALBody_SemaphoreDelete(void* hSemaphore) {
    if (!hSemaphore) return 1;
    auto* s = static_cast<SalSemaphore*>(hSemaphore);
    const int r = sem_destroy(&s->sem);
    qorSALBody_MemFree(s);
    return r;
}

int32_t qorSALBody_SemaphoreRelease(void* hSemaphore) {
    if (!hSemaphore) return 1;
    auto* s = static_cast<SalSemaphore*>(hSemaphore);
    int value = 0;
    sem_getvalue(&s->sem, &value);
    // A count made above the maximum at creation is refused as well.
    if (value >= 0 && uint32_t(value) >= s->uMaximum) {
        puts("qorSALBody_SemaphoreRelease --- error");
        return -1;
    }
    return sem_post(&s->sem);
}

int32_t qorSALBody_SemaphoreWait(void* hSemaphore, uint32_t uTimeout) {
    if (!hSemaphore) return 1;
    auto* s = static_cast<SalSemaphore*>(hSemaphore);
    int r;
    if (uTimeout == SAL_WAIT_FOREVER) {
        r = endless_wait(&s->sem);
    } else if (uTimeout == 0) {
        r = sem_trywait(&s->sem);
    } else {
        timeval now;
        gettimeofday(&now, nullptr);
        r = timed_wait(&s->sem, qor::sal::semaphore_deadline(now, uTimeout));
    }
    if (r != 0) {
        errno = ETIMEDOUT;
        return SAL_WAIT_TIMEOUT;
    }
    return 0;
}

// Events -------------------------------------------------------------------

void* qorSALBody_EventCreate(uint32_t uResetMode, uint32_t uInitialState) {
    void* m = lock_events();
    if (!m) return nullptr;
    EventSlot* slot = nullptr;
    for (EventSlot& e : s_aEvents) {
        if (e.hSemaphore == nullptr) {
            e.hSemaphore = kReserved;
            slot = &e;
            break;
        }
    }
    unlock_events(m);
    if (!slot) return nullptr;

    void* sem = qorSALBody_SemaphoreCreate(1, 1);
    if (sem && uInitialState == 0) qorSALBody_SemaphoreWait(sem, 0);

    // The fields are published under the mutex that guards the table.
    m = lock_events();
    slot->hSemaphore = sem;  // null again when the semaphore failed
    slot->uResetMode = uResetMode;
    slot->uSignalled = uInitialState == 0 ? 0 : 1;
    if (m) unlock_events(m);
    return sem ? slot : nullptr;
}

int32_t qorSALBody_EventDelete(void* hEvent) {
    EventSlot* slot = event_slot(hEvent);
    if (!slot || !in_use(slot)) return 1;
    qorSALBody_SemaphoreDelete(slot->hSemaphore);
    void* m = lock_events();
    slot->hSemaphore = nullptr;
    slot->uResetMode = 0;
    slot->uSignalled = 0;
    if (m) unlock_events(m);
    return 0;
}

// The event's token count decides, read under the global sync mutex: only
// calls under that mutex add a token, so a count of 0 there means the token
// is gone (taken, or held by a waiter that has not done its bookkeeping yet).
// This keeps a set that comes while a waiter is between its wait and its
// bookkeeping, and a clear never blocks on a token a waiter already holds.

int32_t qorSALBody_EventSet(void* hEvent) {
    EventSlot* slot = event_slot(hEvent);
    if (!slot || !in_use(slot)) return 1;
    void* m = lock_events();
    if (!m) return 1;
    slot->uSignalled = 1;
    if (semaphore_count(slot->hSemaphore) == 0) qorSALBody_SemaphoreRelease(slot->hSemaphore);
    unlock_events(m);
    return 0;
}

int32_t qorSALBody_EventClear(void* hEvent) {
    EventSlot* slot = event_slot(hEvent);
    if (!slot || !in_use(slot)) return 1;
    void* m = lock_events();
    if (!m) return 1;
    if (slot->uSignalled == 1) {
        slot->uSignalled = 0;
        qorSALBody_SemaphoreWait(slot->hSemaphore, 0);
    }
    unlock_events(m);
    return 0;
}

int32_t qorSALBody_EventWait(void* hEvent, uint32_t uTimeout) {
    EventSlot* slot = event_slot(hEvent);
    if (!slot || !in_use(slot)) return 1;
    if (!s_hSyncMutex.load(std::memory_order_acquire)) return 1;
    const int32_t r = qorSALBody_SemaphoreWait(slot->hSemaphore, uTimeout);
    // Only a waiter that got the token does the bookkeeping: one that timed
    // out must not clear a set that came after its wait.
    if (r != 0) return r;
    void* m = lock_events();
    if (!m) return r;
    if (slot->uSignalled == 1) {
        if (slot->uResetMode == 0) {
            // Manual reset: put the token back for the other waiters, unless
            // a set made while this waiter held it already did.
            if (semaphore_count(slot->hSemaphore) == 0) {
                printf("sysevent %d rel id %d\r\n", 313, int(intptr_t(hEvent)));
                qorSALBody_SemaphoreRelease(slot->hSemaphore);
            }
        } else {
            // Automatic reset: still set only when a newer set left a token.
            slot->uSignalled = semaphore_count(slot->hSemaphore) > 0 ? 1 : 0;
        }
    }
    unlock_events(m);
    return r;
}

}  // extern "C"
