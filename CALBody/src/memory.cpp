// Plain and 64-byte-aligned allocation services.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qorcal_plugin.h"

namespace {
// The 32-bit layout keeps the requested size at p - 4 and the raw address at
// p - 8. A 64-bit host pointer needs eight bytes, so the host keeps the raw
// address at p - 16 and asks for 8 more bytes.
constexpr size_t kRawSlot = sizeof(void*) == 4 ? 8 : 16;
constexpr size_t kSlack = 63 + kRawSlot;  // 71 on the 32-bit targets
}  // namespace

extern "C" {

void* qorCAL_MemAlloc(size_t size) {
    if (size == 0) return nullptr;
    return std::malloc(size);
}

void* qorCAL_MemCalloc(size_t count, size_t size) {
    if (count == 0 || size == 0) {
        std::puts("MemCalloc size is zero");
        return nullptr;
    }
    // Refused here rather than trusting every platform calloc to check.
    if (count > SIZE_MAX / size) return nullptr;
    return std::calloc(count, size);
}

void qorCAL_MemFree(void* ptr) {
    if (ptr) std::free(ptr);
}

void* qor_malloc2(size_t size) {
    if (size == 0) return nullptr;
    // Sizes near the top of the range would wrap the slack into a tiny block.
    if (size > SIZE_MAX - kSlack) return nullptr;
    void* raw = std::malloc(size + kSlack);
    if (!raw) return nullptr;
    uintptr_t aligned = (reinterpret_cast<uintptr_t>(raw) + kSlack) & ~static_cast<uintptr_t>(63);
    uint8_t* out = reinterpret_cast<uint8_t*>(aligned);
    uint32_t size_word = static_cast<uint32_t>(size);
    std::memcpy(out - 4, &size_word, sizeof(size_word));
    std::memcpy(out - kRawSlot, &raw, sizeof(raw));
    return out;
}

// Same block as qor_malloc2: the memory is deliberately left uncleared.
void* qor_calloc2(size_t size) { return qor_malloc2(size); }

void qor_free2(void* ptr) {
    if (!ptr) return;
    void* raw;
    std::memcpy(&raw, static_cast<uint8_t*>(ptr) - kRawSlot, sizeof(raw));
    std::free(raw);
}

}  // extern "C"
