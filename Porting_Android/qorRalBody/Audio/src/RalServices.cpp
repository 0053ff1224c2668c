// The renderer reaches memory, debug output and the tick only through the
// adaptation layer's tables, so another implementation can be slotted in.
#include <cstdarg>
#include <cstdio>
#include <type_traits>

#include "AudioRenderer.h"
#include "qor_sal.h"

namespace {

// A slot holds any service; void (*)(void) is the cast the compiler accepts between them.
template <typename Fn>
Fn slot_as(SalFunction f) {
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)(void)>(f));
}

// The slots are called through the types of the functions registered there.
static_assert(std::is_same_v<SalMemAllocFn, decltype(&qorSALBody_MemAlloc)>);
static_assert(std::is_same_v<SalMemFreeFn, decltype(&qorSALBody_MemFree)>);
static_assert(std::is_same_v<SalTickFn, decltype(&qorSALBody_GetTickCount)>);

}  // namespace

// The line numbers name the call sites; the registered services take the
// size or the block alone.
void* ral_mem_alloc(uint32_t size, int32_t) {
    auto fn = slot_as<SalMemAllocFn>(g_pfnSalMemory[SAL_MEMORY_ALLOC]);
    return fn(size);
}

void ral_mem_free(void* block, int32_t) {
    auto fn = slot_as<SalMemFreeFn>(g_pfnSalMemory[SAL_MEMORY_FREE]);
    fn(block);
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
