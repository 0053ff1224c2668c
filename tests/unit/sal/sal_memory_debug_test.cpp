// Memory services with their counter, debug output and the categorised trace.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "captured_log.h"
#include "sal_fixture.h"

namespace {

// Checks the allocation services, the debug output and the categorised trace by their visible
// effects. Allocation tests compare the block counter with a value read just before, because the
// counter is shared by the process and need not start at zero. Output is observed through
// CapturedLog, captured stdout, or a function registered in a service table that appends to
// g_output. Tests that register functions use SalTablesTest, which restores the tables afterwards.
uintptr_t addr(const void* p) {
    return reinterpret_cast<uintptr_t>(p);
}

}  // namespace

TEST(SalMemory, AlignmentTable) {
    struct Case {
        uint32_t requested;
        uint32_t applied;
    };
    // A power of two from 1 to 64 is applied doubled; other values give 4. The upper 16 bits are
    // dropped first: 0x10010 becomes 16 and gives 32, while 0x10000 becomes 0 and gives 4.
    const Case cases[] = {
        {1, 2},   {2, 4},  {4, 8},   {8, 16},  {16, 32}, {32, 64}, {64, 128},
        {0, 4},   {3, 4},  {5, 4},   {12, 4},  {48, 4},  {63, 4},  {65, 4},
        {128, 4}, {1000, 4},
        // Only the low 16 bits count.
        {0x10010, 32}, {0xFFFF0040, 128}, {0x10000, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("alignment " + std::to_string(c.requested));
        EXPECT_EQ(qor::sal::applied_alignment(c.requested), c.applied);
        // The block really is aligned and carries its header.
        const int32_t before = qor::sal::memory_count();
        void* p = qorSALBody_MemAlloc2(100, c.requested);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(addr(p) % c.applied, 0u);
        const qor::sal::AlignedHeader h = qor::sal::aligned_header(p);
        EXPECT_EQ(h.uSize, 100u);
        EXPECT_GE(addr(p) - qor::sal::kAlignedHeaderBytes, h.uRaw) << "header before the raw block";
        // The block may start at most a header plus alignment - 1 bytes into the raw allocation.
        // With a 16-byte header and alignment 32, that is 47 bytes.
        EXPECT_LE(addr(p) + 100, h.uRaw + 100 + qor::sal::kAlignedHeaderBytes - 1 + c.applied)
            << "block past the end of the allocation";
        // Writes the whole block, so that one reaching outside its allocation can show up as heap
        // damage or in a memory checker.
        std::memset(p, 0xA5, 100);
        EXPECT_EQ(qor::sal::memory_count(), before + 1);
        qorSALBody_MemFree2(p);
        EXPECT_EQ(qor::sal::memory_count(), before);
    }
}

TEST(SalMemory, AlignedHeaderIsTwo32BitWordsOn32BitTargets) {
    if (sizeof(void*) == 4) {
        EXPECT_EQ(qor::sal::kAlignedHeaderBytes, 8u);
        void* p = qorSALBody_MemAlloc2(100, 16);
        ASSERT_NE(p, nullptr);
        uint32_t words[2];
        // The two words lie directly before the block: the raw address at p - 8 and the requested
        // size at p - 4.
        std::memcpy(words, static_cast<char*>(p) - 8, 8);
        EXPECT_EQ(words[1], 100u);
        EXPECT_EQ(words[0], uint32_t(qor::sal::aligned_header(p).uRaw));
        EXPECT_EQ(addr(p) % 32, 0u);
        qorSALBody_MemFree2(p);
    } else {
        EXPECT_EQ(qor::sal::kAlignedHeaderBytes, 16u);
    }
}

TEST(SalMemory, ZeroSizesAndNullsAreRefusedWithoutCounting) {
    struct Case {
        const char* what;
        void* (*call)();
        const char* message;
    };
    const Case cases[] = {
        {"alloc", [] { return qorSALBody_MemAlloc(0); }, "MemAlloc size is zero\n"},
        {"calloc count", [] { return qorSALBody_MemCalloc(0, 4); }, "MemCalloc size is zero\n"},
        {"calloc size", [] { return qorSALBody_MemCalloc(4, 0); }, "MemCalloc size is zero\n"},
        {"alloc2", [] { return qorSALBody_MemAlloc2(0, 16); }, "MemAlloc2 size is zero\n"},
        {"free null",
         [] {
             qorSALBody_MemFree(nullptr);
             // The cast keeps the lambda's return type void*. A bare nullptr would make it
             // std::nullptr_t, and the lambda would no longer convert to the type of call.
             return static_cast<void*>(nullptr);
         },
         "MemFree target is NULL\n"},
        {"free2 null",
         [] {
             qorSALBody_MemFree2(nullptr);
             return static_cast<void*>(nullptr);
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t before = qor::sal::memory_count();
        // Capture starts just before the call and ends when the text is fetched, so each case sees
        // only its own message. MemFree2 differs from MemFree in ignoring null silently.
        testing::internal::CaptureStdout();
        EXPECT_EQ(c.call(), nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
        EXPECT_EQ(qor::sal::memory_count(), before);
    }
}

TEST(SalMemory, CounterFollowsEveryBlockAndIsLogged) {
    const int32_t before = qor::sal::memory_count();
    void* a = qorSALBody_MemAlloc(10);
    auto* b = static_cast<unsigned char*>(qorSALBody_MemCalloc(3, 7));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // 3 elements of 7 bytes make 21 bytes to check.
    for (int i = 0; i < 21; ++i) EXPECT_EQ(b[i], 0) << "calloc not cleared at " << i;
    EXPECT_EQ(qor::sal::memory_count(), before + 2);

    CapturedLog log;
    qorSALBody_Printf();
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].prio, ANDROID_LOG_INFO);
    EXPECT_EQ(log.lines()[0].tag, "ORVALINTECH");
    EXPECT_EQ(log.lines()[0].text, "MEM cnt: " + std::to_string(before + 2));

    // Blocks from MemAlloc and MemCalloc are both released with MemFree, and each release lowers
    // the counter by one.
    qorSALBody_MemFree(a);
    qorSALBody_MemFree(b);
    EXPECT_EQ(qor::sal::memory_count(), before);
}

TEST(SalMemory, HugeRequestsCountOnlyWhatTheyGet) {
    // 4 GiB cannot be had on the 32-bit targets; a 64-bit host may grant it.
    int32_t before = qor::sal::memory_count();
    void* p = qorSALBody_MemAlloc(0xFFFFFFFFu);
    EXPECT_EQ(qor::sal::memory_count(), before + 1) << "a plain allocation counts even when it fails";
    if (p) qorSALBody_MemFree(p);

    // Read again, because a plain allocation that failed has left its count behind and is not
    // freed above.
    before = qor::sal::memory_count();
    void* q = qorSALBody_MemAlloc2(0xFFFFFFFFu, 64);
    // With 32-bit sizes, 0xFFFFFFFF + 8 for the header + 128 for the applied alignment wraps to
    // 135. Allocating that would give a block far smaller than requested.
    if (sizeof(void*) == 4) {
        EXPECT_EQ(q, nullptr) << "size + header + alignment wrapped";
    }
    EXPECT_EQ(qor::sal::memory_count(), before + (q ? 1 : 0));
    // q may be null here, which MemFree2 accepts without changing the counter.
    qorSALBody_MemFree2(q);
    EXPECT_EQ(qor::sal::memory_count(), before);
}

// Debug output ---------------------------------------------------------------

namespace {

// A constant tick makes the time prefix of the output predictable.
uint32_t fixed_tick() {
    return 4242;
}

// Global because a table slot holds a plain function pointer with no room for context. Tests clear
// it before each trace they check.
std::string g_output;
// Ends each call with a newline, so that two short calls cannot pass for one long one, and an
// empty g_output means no call at all.
const char* capture_output(const char* text) {
    g_output += text;
    g_output += '\n';
    return text;
}

}  // namespace

TEST(SalDebug, PrintfTruncatesTo510Characters) {
    CapturedLog log;
    const std::string longText(600, 'x');
    qorSALBody_DebugPrintf("%s", longText.c_str());
    qorSALBody_DebugPrintf("n=%d %s", 7, "ok");
    ASSERT_EQ(log.lines().size(), 2u);
    EXPECT_EQ(log.lines()[0].tag, "QORPLAYER");
    EXPECT_EQ(log.lines()[0].prio, ANDROID_LOG_INFO);
    // 600 characters go in and 510 come out. The cut leaves no trace in the next message, which
    // arrives whole.
    EXPECT_EQ(log.lines()[0].text, std::string(510, 'x'));
    EXPECT_EQ(log.lines()[1].text, "n=7 ok");
}

TEST_F(SalTablesTest, OutputStringCarriesTheTickOfTheTimeTable) {
    ASSERT_EQ(SalRegisterFunction(SAL_ID_TICK, as_slot(&fixed_tick), nullptr), 0);
    CapturedLog log;
    const char* text = "hello";
    // Compares pointers, not text: the caller gets back the very string it passed, without the
    // time prefix.
    EXPECT_EQ(qorSALBody_DebugOutputString(text), text);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].tag, "QORPLAYER");
    EXPECT_EQ(log.lines()[0].text, "[Time 4242] hello");
}

TEST_F(SalTablesTest, RendererTraceFiltersAndPrefixes) {
    ASSERT_EQ(SalRegisterFunction(SAL_ID_DEBUG_OUTPUT, as_slot(&capture_output), nullptr), 0);
    struct Case {
        const char* what;
        const char* name;  // null: the load-time (empty) category
        int32_t maxLevel;
        int32_t category;
        int32_t level;
        const char* expected;  // null: nothing printed
    };
    // A message is printed when its level does not exceed the category's maximum. The prefix is up
    // to three letters of the name, the last decimal digit of the level without its sign, and a
    // colon. Level 17 under maximum 20 in category X gives "X7:", and level -3 gives "X3:".
    const Case cases[] = {
        {"load-time level 0", nullptr, 0, 3, 0, "0:msg 5"},
        {"load-time level 1 dropped", nullptr, 0, 16, 1, nullptr},
        {"negative maximum drops all", "AUD", -1, 3, 0, nullptr},
        {"three-letter name", "AUD", 5, 3, 5, "AUD5:msg 5"},
        {"name cut to three", "RENDER", 9, 3, 2, "REN2:msg 5"},
        {"short name", "A", 9, 3, 2, "A2:msg 5"},
        {"last digit of level", "X", 20, 3, 17, "X7:msg 5"},
        {"negative level", "X", 0, 3, -3, "X3:msg 5"},
        {"category out of range", nullptr, 0, 30, 0, nullptr},
        {"negative category", nullptr, 0, -1, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Categories are not part of the saved service tables, so each case starts from a reset
        // and the test ends with one.
        qor::sal::trace_reset_categories();
        if (c.name) qor::sal::trace_set_category(c.category, c.name, c.maxLevel);
        g_output.clear();
        RendererTrace(c.category, c.level, "msg %d", 5);
        EXPECT_EQ(g_output, c.expected ? std::string(c.expected) + "\n" : "");
    }
    qor::sal::trace_reset_categories();
}

TEST_F(SalTablesTest, RendererTraceLineStaysWithin511Characters) {
    ASSERT_EQ(SalRegisterFunction(SAL_ID_DEBUG_OUTPUT, as_slot(&capture_output), nullptr), 0);
    const std::string longText(700, 'm');
    struct Case {
        const char* name;
        size_t messageChars;
    };
    // Prefix and message share 511 characters. An empty name gives "0:" and leaves 509; "ABC0:"
    // takes 5 and leaves 506. "ABCD" is cut to three letters and so leaves 506 as well.
    const Case cases[] = {{"", 509}, {"A", 508}, {"AB", 507}, {"ABC", 506}, {"ABCD", 506}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qor::sal::trace_reset_categories();
        qor::sal::trace_set_category(0, c.name, 0);
        g_output.clear();
        RendererTrace(0, 0, "%s", longText.c_str());
        const std::string prefix = std::string(c.name).substr(0, 3) + "0:";
        EXPECT_EQ(g_output, prefix + std::string(c.messageChars, 'm') + "\n");
    }
    qor::sal::trace_reset_categories();
}
