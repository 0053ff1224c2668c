// The renderer reaches memory, debug output and the tick only through the
// adaptation layer's tables, so another implementation can be slotted in.
#include <cstdarg>
#include <cstdio>

#include "AudioRenderer.h"
#include "qor_sal.h"

namespace {
const char kSourceRef[] = "qorRalBody/Audio/AudioRenderer";

// A slot holds any service; void (*)(void) is the cast the compiler accepts between them.
template <typename Fn>
Fn slot_as(SalFunction f) {
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)(void)>(f));
}
}  // namespace

void* ral_mem_alloc(uint32_t size, int32_t line) {
    auto fn = slot_as<SalMemAllocFn>(g_pfnSalMemory[SAL_MEMORY_ALLOC]);
    return fn(size, kSourceRef, static_cast<uint32_t>(line));
}

void ral_mem_free(void* block, int32_t line) {
    auto fn = slot_as<SalMemFreeFn>(g_pfnSalMemory[SAL_MEMORY_FREE]);
    fn(block, kSourceRef, static_cast<uint32_t>(line));
}

uint32_t ral_tick() {
    auto fn = slot_as<SalTickFn>(g_pfnSalTime[SAL_TIME_TICK]);
    return fn();
}

void ral_print(const char* fmt, ...) {
    // The print slot takes a format and arguments; hand it the finished text.
    char line[512];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    auto fn = slot_as<SalDebugPrintFn>(g_pfnSalDebug[SAL_DEBUG_PRINT]);
    fn("%s", line);
}

void ral_trace(int32_t category, int32_t level, const char* fmt, ...) {
    char line[512];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    RendererTrace(category, level, "%s", line);
}
