// Millisecond tick and sleep.
#include <sys/time.h>
#include <unistd.h>

#include <cstdint>

#include "qorcal_internal.h"
#include "qorcal_plugin.h"

namespace {
uint32_t g_uLastTick = 0;
// Backward steps up to this size are hidden; larger ones are real clock changes.
constexpr uint32_t kMaxHiddenStep = 99999;
}  // namespace

uint32_t qorcal_tick_from(uint32_t now_ms) {
    if (now_ms < g_uLastTick && g_uLastTick - now_ms <= kMaxHiddenStep) return g_uLastTick;
    g_uLastTick = now_ms;
    return now_ms;
}

extern "C" {

uint32_t qorCAL_GetTickCount(void) {
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    // Wraps in 32 bits on purpose: the engine works with a 32-bit tick.
    uint32_t now = static_cast<uint32_t>(tv.tv_sec) * 1000u + static_cast<uint32_t>(tv.tv_usec / 1000);
    return qorcal_tick_from(now);
}

int qorCAL_TaskSleep(uint32_t milliseconds) {
    // Kept in 64 bits so long sleeps do not wrap into short ones.
    uint64_t micros = static_cast<uint64_t>(milliseconds) * 1000u;
    constexpr uint64_t kChunk = 0xFFFFFFFFu;
    int result = 0;
    do {
        uint64_t part = micros < kChunk ? micros : kChunk;
        result = usleep(static_cast<useconds_t>(part));
        micros -= part;
    } while (micros > 0 && result == 0);
    return result;
}

}  // extern "C"
