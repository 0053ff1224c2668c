#include "common/lib_memory.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

// The 32-bit layout keeps two words below the block: size at p - 4, raw
// address at p - 8. A 64-bit pointer needs eight bytes, so the host keeps the
// raw address at p - 16 and reserves 16 extra bytes instead of 8.
namespace {
constexpr size_t kRawSlot = sizeof(void*) == 4 ? 8 : 16;
constexpr size_t kSlack = 63 + kRawSlot;  // 71 on the 32-bit targets

std::atomic<size_t> g_in_use{0};
std::atomic<size_t> g_peak{0};

void count_allocation(size_t size) {
    const size_t now = g_in_use.fetch_add(size, std::memory_order_relaxed) + size;
    size_t peak = g_peak.load(std::memory_order_relaxed);
    while (now > peak && !g_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}

// Aligns a raw block from the system and writes its header.
void* place_block(void* raw, size_t size) {
    if (!raw) return nullptr;
    uintptr_t p = (reinterpret_cast<uintptr_t>(raw) + kSlack) & ~static_cast<uintptr_t>(63);
    uint8_t* out = reinterpret_cast<uint8_t*>(p);
    uint32_t size_word = static_cast<uint32_t>(size);
    std::memcpy(out - 4, &size_word, 4);
    std::memcpy(out - kRawSlot, &raw, sizeof(raw));
    count_allocation(size);
    return out;
}
}  // namespace

void* lv_malloc(size_t size) {
    if (size == 0 || size > SIZE_MAX - kSlack) return nullptr;
    return place_block(std::malloc(size + kSlack), size);
}

void* lv_calloc(size_t size) {
    if (size == 0 || size > SIZE_MAX - kSlack) return nullptr;
    return place_block(std::calloc(1, size + kSlack), size);
}

void lv_free(void* ptr) {
    if (!ptr) return;
    g_in_use.fetch_sub(lv_block_size(ptr), std::memory_order_relaxed);
    void* raw;
    std::memcpy(&raw, static_cast<uint8_t*>(ptr) - kRawSlot, sizeof(raw));
    std::free(raw);
}

size_t lv_block_size(const void* ptr) {
    uint32_t size_word;
    std::memcpy(&size_word, static_cast<const uint8_t*>(ptr) - 4, 4);
    return size_word;
}

size_t lv_bytes_in_use() { return g_in_use.load(std::memory_order_relaxed); }
size_t lv_bytes_peak() { return g_peak.load(std::memory_order_relaxed); }
void lv_reset_bytes_peak() { g_peak.store(g_in_use.load(std::memory_order_relaxed), std::memory_order_relaxed); }
