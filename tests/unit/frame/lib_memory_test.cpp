#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "common/lib_memory.h"

// A cleared block must read as zeros even where the allocator hands back memory
// that a freed block dirtied, small and large alike, and be aligned and counted
// like any other block.
TEST(LibMemory, ClearedBlocksAreZeroAlignedAndCounted) {
    for (size_t size : {size_t{1}, size_t{63}, size_t{4096}, size_t{3} << 20}) {
        void* dirty = lv_malloc(size);
        ASSERT_NE(dirty, nullptr);
        std::memset(dirty, 0xA5, size);
        lv_free(dirty);

        const size_t before = lv_bytes_in_use();
        auto* p = static_cast<uint8_t*>(lv_calloc(size));
        ASSERT_NE(p, nullptr) << size;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u) << size;
        EXPECT_EQ(lv_block_size(p), size);
        EXPECT_EQ(lv_bytes_in_use(), before + size);
        size_t nonzero = 0;
        for (size_t i = 0; i < size; i++) nonzero += p[i] != 0;
        EXPECT_EQ(nonzero, 0u) << size;
        lv_free(p);
        EXPECT_EQ(lv_bytes_in_use(), before);
    }
    EXPECT_EQ(lv_calloc(0), nullptr);
    EXPECT_EQ(lv_calloc(SIZE_MAX - 8), nullptr);
}
