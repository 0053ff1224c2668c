// Tasks on POSIX threads, and the millisecond tick.
#include "sal_internal.h"

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

namespace {

// Runs tasks as POSIX threads and supplies a tick that holds still over small backward clock
// steps. TaskCreate hands the entry and its argument to task_master in a heap block, which the new
// thread frees once the entry returns. The task id is the pthread_t itself, with 0 for failure, so
// a task is either waited for or deleted, and only once: both give up the handle.
static_assert(sizeof(pthread_t) <= sizeof(SalTaskId), "thread ids must fit a task id");

struct TaskStart {
    SalTaskEntry pfnEntry;
    void* pArgument;
};

struct PriorityMap {
    int32_t nRequested;
    int32_t nScheduling;
};

constexpr PriorityMap kPriorities[] = {
    {10000, 19}, {10010, 10}, {10020, 5},  {10030, 0},
    {10040, -2}, {10050, -4}, {10060, -6}, {10070, -8},
};

std::atomic<uint32_t> s_uLastTick{0};
std::atomic<void*> s_pJavaVM{nullptr};

void* task_master(void* pStart) {
    auto* start = static_cast<TaskStart*>(pStart);
    const SalTaskEntry entry = start->pfnEntry;
    void* arg = start->pArgument;
    void* result = entry(arg);
    qorSALBody_MemFree(start);
    return result;
}

pthread_t thread_of(SalTaskId uTask) {
    return pthread_t(uTask);
}

}  // namespace

namespace qor::sal {

// Only exact matches are translated: 10040 gives -2, while 10045 or 5 comes back unchanged.
int32_t task_priority(int32_t nRequested) {
    for (const PriorityMap& p : kPriorities)
        if (p.nRequested == nRequested) return p.nScheduling;
    return nRequested;
}

uint32_t advance_tick(uint32_t t, uint32_t* pLast) {
    const uint32_t last = *pLast;
    // A step back of up to 99999 ms repeats the last tick: last 50000 and t 49990 give 50000. A
    // larger drop is accepted as a new start, which also lets the 32-bit wrap through: last
    // 4294967290 and t 5 give 5.
    if (t < last && last - t <= 99999u) return last;
    *pLast = t;
    return t;
}

}  // namespace qor::sal

extern "C" {

SalTaskId qorSALBody_TaskCreate(const char* pName, SalTaskEntry pfnEntry, void* pArgument,
                                int32_t nPriority, uint32_t uStackSize) {
    if (!pfnEntry) return 0;
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return 0;
    sched_param param{};
    pthread_attr_getschedparam(&attr, &param);
    printf("default priority %d\n", param.sched_priority);

    // The platform may refuse either setting for the default policy; the
    // thread is made with its defaults then.
    param.sched_priority = qor::sal::task_priority(nPriority);
    pthread_attr_setschedparam(&attr, &param);
    // Doubled in 64 bits, as 0x80000000 * 2 would be 0 in 32. A product too large for size_t
    // leaves the default stack size.
    const uint64_t stack = uint64_t(uStackSize) * 2;
    if (stack <= SIZE_MAX) pthread_attr_setstacksize(&attr, size_t(stack));

    auto* start = static_cast<TaskStart*>(qorSALBody_MemAlloc(sizeof(TaskStart)));
    if (!start) {
        pthread_attr_destroy(&attr);
        return 0;
    }
    start->pfnEntry = pfnEntry;
    start->pArgument = pArgument;
    pthread_t thread{};
    const int r = pthread_create(&thread, &attr, &task_master, start);
    pthread_attr_destroy(&attr);
    // The block has changed hands only if the thread was made; on failure it is still owned here.
    if (r != 0) {
        qorSALBody_MemFree(start);
        return 0;
    }
    const SalTaskId id = SalTaskId(thread);
    printf("qorSALBody_TaskCreate : %s, %x\n", pName ? pName : "", unsigned(id));
    return id;
}

int32_t qorSALBody_TaskDelete(SalTaskId uTask) {
    if (uTask == 0) return 1;
    // Detaching does not stop the task; it runs on and its resources are released when it ends.
    pthread_detach(thread_of(uTask));
    return 0;
}

int32_t qorSALBody_TaskWait(SalTaskId uTask) {
    if (uTask == 0) return 1;
    const int r = pthread_join(thread_of(uTask), nullptr);
    printf("pthread_join %X, ret = %d\n", unsigned(uTask), r);
    return r;
}

void qorSALBody_TaskSleep(uint32_t uMilliseconds) {
    // Whole milliseconds as microseconds, without the 32-bit wrap.
    const uint64_t us = uint64_t(uMilliseconds) * 1000;
    timespec ts;
    ts.tv_sec = time_t(us / 1000000);
    ts.tv_nsec = long(us % 1000000) * 1000;
    // nanosleep writes the unslept time back into ts, so a signal resumes the rest instead of
    // restarting the whole sleep.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

void qorSALBODY_TaskSetJVM(void* pJavaVM) {
    s_pJavaVM.store(pJavaVM, std::memory_order_relaxed);
}

uint32_t qorSALBody_GetTickCount(void) {
    timeval tv;
    gettimeofday(&tv, nullptr);
    const uint32_t t = uint32_t(tv.tv_sec) * 1000u + uint32_t(tv.tv_usec) / 1000u;
    uint32_t last = s_uLastTick.load(std::memory_order_relaxed);
    const uint32_t answer = qor::sal::advance_tick(t, &last);
    // A held answer is not stored, so the later tick stays the mark until the clock passes it.
    if (answer == t) s_uLastTick.store(t, std::memory_order_relaxed);
    return answer;
}

}  // extern "C"
