#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "qorcal_plugin.h"

namespace {

uint32_t size_word(const void* p) {
    uint32_t w;
    std::memcpy(&w, static_cast<const uint8_t*>(p) - 4, 4);
    return w;
}

TEST(AlignedAlloc, AlignmentSizeWordAndFullUse) {
    for (size_t size : {size_t{1}, size_t{3}, size_t{63}, size_t{64}, size_t{65}, size_t{1000}, size_t{4096 + 7}}) {
        std::vector<void*> blocks;
        // Several blocks so that different raw offsets show up.
        for (int i = 0; i < 8; ++i) {
            void* p = (i & 1) ? qor_calloc2(size) : qor_malloc2(size);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u) << size;
            EXPECT_EQ(size_word(p), size);
            // The whole requested range is usable (checked under ASan).
            std::memset(p, 0xA5, size);
            blocks.push_back(p);
        }
        for (void* p : blocks) {
            EXPECT_EQ(size_word(p), size);  // neighbours did not overwrite the header
            qor_free2(p);
        }
    }
}

// The word below the size word holds the block the platform handed out, and
// the pointer is that block plus the slack, rounded down to 64. A 64-bit host
// pointer does not fit a word, so the host keeps it in the eight bytes at -16
// with eight more bytes of slack.
TEST(AlignedAlloc, HeaderWordsBelowTheBlock) {
    constexpr size_t kRawOffset = sizeof(void*) == 4 ? 8 : 16;
    constexpr uintptr_t kSlack = sizeof(void*) == 4 ? 71 : 79;
    for (size_t size : {size_t{1}, size_t{40}, size_t{4096}}) {
        std::vector<void*> blocks;
        for (int i = 0; i < 16; ++i) {
            void* p = qor_malloc2(size);
            ASSERT_NE(p, nullptr);
            uintptr_t raw;
            std::memcpy(&raw, static_cast<uint8_t*>(p) - kRawOffset, sizeof(raw));
            const uintptr_t at = reinterpret_cast<uintptr_t>(p);
            EXPECT_EQ(at, (raw + kSlack) & ~uintptr_t{63}) << size;
            EXPECT_GE(at - raw, kRawOffset);
            EXPECT_EQ(size_word(p), size);
            blocks.push_back(p);
        }
        for (void* p : blocks) qor_free2(p);
    }
}

TEST(AlignedAlloc, ZeroHugeAndNull) {
    EXPECT_EQ(qor_malloc2(0), nullptr);
    EXPECT_EQ(qor_calloc2(0), nullptr);
    // Sizes whose slack would wrap around give nothing instead of a tiny block.
    EXPECT_EQ(qor_malloc2(SIZE_MAX), nullptr);
    EXPECT_EQ(qor_malloc2(SIZE_MAX - 40), nullptr);
    qor_free2(nullptr);
}

TEST(PlainAlloc, ZeroSizesAndClearing) {
    EXPECT_EQ(qorCAL_MemAlloc(0), nullptr);
    qorCAL_MemFree(nullptr);

    ::testing::internal::CaptureStdout();
    void* a = qorCAL_MemCalloc(0, 16);
    void* b = qorCAL_MemCalloc(16, 0);
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(out, "MemCalloc size is zero\nMemCalloc size is zero\n");

    // Reuse a dirtied block so a clear that did not happen would show.
    void* dirty = qorCAL_MemAlloc(256);
    ASSERT_NE(dirty, nullptr);
    std::memset(dirty, 0xFF, 256);
    qorCAL_MemFree(dirty);
    uint8_t* c = static_cast<uint8_t*>(qorCAL_MemCalloc(16, 16));
    ASSERT_NE(c, nullptr);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(c[i], 0) << i;
    qorCAL_MemFree(c);

    // A count times size that overflows is refused.
    EXPECT_EQ(qorCAL_MemCalloc(SIZE_MAX / 2, 4), nullptr);
}

}  // namespace
