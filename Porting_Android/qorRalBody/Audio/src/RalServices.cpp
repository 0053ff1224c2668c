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

// An empty slot is answered by calling the placeholder through its own type
// (it warns and answers 1): no memory, no print, a tick of 1.
//
// The line numbers name the call sites; the registered services take the
// size or the block alone.
void* ral_mem_alloc(uint32_t size, int32_t) {
    const SalFunction slot = g_pfnSalMemory[SAL_MEMORY_ALLOC];
    if (SalSlotIsEmpty(slot)) {
        SalUnimplemented();
        return nullptr;
    }
    return slot_as<SalMemAllocFn>(slot)(size);
}

void ral_mem_free(void* block, int32_t) {
    const SalFunction slot = g_pfnSalMemory[SAL_MEMORY_FREE];
    if (SalSlotIsEmpty(slot)) {
        SalUnimplemented();
        return;
    }
    slot_as<SalMemFreeFn>(slot)(block);
}

uint32_t ral_tick() {
    const SalFunction slot = g_pfnSalTime[SAL_TIME_TICK];
    if (SalSlotIsEmpty(slot)) return static_cast<uint32_t>(SalUnimplemented());
    return slot_as<SalTickFn>(slot)();
}

void ral_print(const char* fmt, ...) {
    const SalFunction slot = g_pfnSalDebug[SAL_DEBUG_PRINT];
    if (SalSlotIsEmpty(slot)) {
        SalUnimplemented();
        return;
    }
    // The print slot takes a format and arguments; hand it the finished text.
    char line[512];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    slot_as<SalDebugPrintFn>(slot)("%s", line);
}

void ral_trace(int32_t category, int32_t level, const char* fmt, ...) {
    char line[512];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    RendererTrace(category, level, "%s", line);
}
