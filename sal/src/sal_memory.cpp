// Memory services with the process-wide block counter.
#include "sal_internal.h"

#include "android_log/android_log.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Informational only; atomic so that threads creating sync objects at once
// keep it exact.
std::atomic<int32_t> s_nMemCount{0};

void count_up() {
    s_nMemCount.fetch_add(1, std::memory_order_relaxed);
}

void count_down() {
    s_nMemCount.fetch_sub(1, std::memory_order_relaxed);
}

// Applied alignment for requests 0..64: a power of two p gives 2p, anything
// else 4 (0 included, which has no usable alignment of its own).
constexpr uint8_t kAlignTable[65] = {
    4,   2,  4,  4,  8,  4,  4,  4,  16, 4, 4, 4, 4, 4, 4, 4,  //  0..15
    32,  4,  4,  4,  4,  4,  4,  4,  4,  4, 4, 4, 4, 4, 4, 4,  // 16..31
    64,  4,  4,  4,  4,  4,  4,  4,  4,  4, 4, 4, 4, 4, 4, 4,  // 32..47
    4,   4,  4,  4,  4,  4,  4,  4,  4,  4, 4, 4, 4, 4, 4, 4,  // 48..63
    128,                                                       // 64
};

}  // namespace

namespace qor::sal {

int32_t memory_count() {
    return s_nMemCount.load(std::memory_order_relaxed);
}

uint32_t applied_alignment(uint32_t uRequested) {
    const uint32_t r = uRequested & 0xFFFFu;
    return r <= 64 ? kAlignTable[r] : 4u;
}

AlignedHeader aligned_header(const void* pBlock) {
    AlignedHeader h;
    std::memcpy(&h, static_cast<const unsigned char*>(pBlock) - kAlignedHeaderBytes, sizeof h);
    return h;
}

}  // namespace qor::sal

extern "C" {

void* qorSALBody_MemAlloc(uint32_t uSize) {
    if (uSize == 0) {
        puts("MemAlloc size is zero");
        return nullptr;
    }
    count_up();
    return malloc(uSize);
}

void* qorSALBody_MemCalloc(uint32_t uCount, uint32_t uSize) {
    if (uCount == 0 || uSize == 0) {
        puts("MemCalloc size is zero");
        return nullptr;
    }
    count_up();
    return calloc(uCount, uSize);
}

void qorSALBody_MemFree(void* pBlock) {
    if (!pBlock) {
        puts("MemFree target is NULL");
        return;
    }
    count_down();
    free(pBlock);
}

void* qorSALBody_MemAlloc2(uint32_t uSize, uint32_t uAlignment) {
    using qor::sal::kAlignedHeaderBytes;
    if (uSize == 0) {
        puts("MemAlloc2 size is zero");
        return nullptr;
    }
    const uint32_t a = qor::sal::applied_alignment(uAlignment);
    // Rounding (raw + a + header - 1) down to a multiple of a leaves at least
    // the header in front and the size behind, inside the allocation.
    const uint64_t total = uint64_t(uSize) + (kAlignedHeaderBytes - 1) + a;
    if (total > SIZE_MAX) return nullptr;
    void* raw = malloc(size_t(total));
    if (!raw) return nullptr;
    const uintptr_t r = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t block = (r + a + (kAlignedHeaderBytes - 1)) & ~uintptr_t(a - 1);
    const qor::sal::AlignedHeader h{r, uSize};
    // The header may sit on any 2-byte boundary.
    std::memcpy(reinterpret_cast<void*>(block - kAlignedHeaderBytes), &h, sizeof h);
    count_up();
    return reinterpret_cast<void*>(block);
}

void qorSALBody_MemFree2(void* pBlock) {
    if (!pBlock) return;
    const qor::sal::AlignedHeader h = qor::sal::aligned_header(pBlock);
    free(reinterpret_cast<void*>(h.uRaw));
    count_down();
}

void qorSALBody_Printf(void) {
    __android_log_print(ANDROID_LOG_INFO, "ORVALINTECH", "MEM cnt: %d", qor::sal::memory_count());
}

}  // extern "C"
