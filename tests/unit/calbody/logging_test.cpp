/*
 * Checks the plugin's log functions through CapturedLog, which collects the lines they emit.
 * g_nCALLogLevel decides what gets through: a negative level silences everything tested here, and
 * otherwise a trace line needs a level no higher than the global one. The remaining tests cover
 * text that must arrive unchanged or cut, and the exact lines of a memory dump.
 */
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <string>

#include "captured_log.h"
#include "qorcal_plugin.h"

namespace {

// The level is global, so it is put back to 0 after each test to keep one test from silencing the
// next.
class LoggingTest : public ::testing::Test {
protected:
    void TearDown() override { g_nCALLogLevel = 0; }
    CapturedLog log;
};

// The pair -1/-1 shows that a trace level equal to the global one is not enough when that is
// negative.
TEST_F(LoggingTest, FilteringByLevel) {
    struct Case {
        int32_t level;
        int32_t trace_level;
        bool debug_printed, trace_printed;
    } cases[] = {
        {-1, 0, false, false}, {-1, -1, false, false}, {0, 0, true, true},  {0, 1, true, false},
        {2, 2, true, true},    {2, 3, true, false},    {5, -4, true, true},
    };
    for (const Case& c : cases) {
        g_nCALLogLevel = c.level;
        log.clear();
        qorCAL_DebugPrintf("debug %d\n", 1);
        qorCAL_TraceCat(11, c.trace_level, "trace %s\n", "x");
        EXPECT_EQ(log.contains("debug 1\n"), c.debug_printed) << c.level;
        EXPECT_EQ(log.contains("trace x\n"), c.trace_printed) << c.level << "/" << c.trace_level;
        for (const auto& line : log.lines()) {
            EXPECT_EQ(line.tag, "qorCalBody");
            EXPECT_EQ(line.prio, 4);
        }
    }
}

TEST_F(LoggingTest, TextIsPassedThroughNotReformatted) {
    // A '%' produced by the arguments must reach the log as it is.
    qorCAL_DebugPrintf("%s", "100%d done");
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].text, "100%d done");
}

TEST_F(LoggingTest, LongTextIsCutAt511) {
    std::string big(2000, 'a');
    qorCAL_DebugPrintf("%s", big.c_str());
    qorCAL_TraceCat(11, 0, "%s", big.c_str());
    // The rest of the 2000 characters is dropped, not carried over into a further line.
    ASSERT_EQ(log.lines().size(), 2u);
    EXPECT_EQ(log.lines()[0].text, std::string(511, 'a'));
    EXPECT_EQ(log.lines()[1].text, std::string(511, 'a'));
}

// Eight digits is a minimum width, so a longer 64-bit address is printed in full.
std::string addr(const void* p, size_t offset = 0) {
    char buf[32];
    std::snprintf(buf, sizeof(buf), "0x%08" PRIXPTR, reinterpret_cast<uintptr_t>(p) + offset);
    return buf;
}

const std::string kSeparator = "---------------------------------------------------------\n";

TEST_F(LoggingTest, MemDumpLines) {
    uint8_t bytes[40];
    // The cast wraps values past 255: i = 3 gives 261, stored as 5, which also tests the leading
    // zero in "05".
    for (int i = 0; i < 40; ++i) bytes[i] = static_cast<uint8_t>(0xF0 + i * 7);
    // The count is the size divided by 16 and rounded up, but at least 1, so a size of 0 still
    // prints an address line.
    struct Case {
        int32_t size;
        int lines;
    } cases[] = {{0, 1}, {1, 1}, {16, 1}, {17, 2}, {32, 2}, {33, 3}};
    for (const Case& c : cases) {
        log.clear();
        qorCAL_MemDump(bytes, c.size);
        // The 3 stands for the title and the two separators, so 17 bytes give 3 + 2 = 5 lines.
        ASSERT_EQ(log.lines().size(), static_cast<size_t>(3 + c.lines)) << c.size;
        EXPECT_EQ(log.lines()[0].text,
                  "[qorSAL] Memory Dump - Addr : " + addr(bytes) + ", Size : " + std::to_string(c.size) + "\n");
        EXPECT_EQ(log.lines()[1].text, kSeparator);
        EXPECT_EQ(log.lines().back().text, kSeparator);
        for (int l = 0; l < c.lines; ++l) {
            std::string hex;
            // A short last line ends with its last byte and is not padded: for size 33 the third
            // line holds just byte 32.
            for (int k = 16 * l; k < c.size && k < 16 * (l + 1); ++k) {
                char b[4];
                std::snprintf(b, sizeof(b), "%02X ", bytes[k]);
                hex += b;
            }
            EXPECT_EQ(log.lines()[2 + l].text, addr(bytes, 16 * l) + "  " + hex + "\n") << c.size << ":" << l;
        }
    }
    // A full line carries 48 characters of hex text.
    log.clear();
    qorCAL_MemDump(bytes, 16);
    EXPECT_EQ(log.lines()[2].text.size(), addr(bytes).size() + 2 + 48 + 1);
}

TEST_F(LoggingTest, MemDumpOfNothingReadableDumpsNoBytes) {
    uint8_t bytes[4] = {1, 2, 3, 4};
    qorCAL_MemDump(bytes, -5);
    qorCAL_MemDump(nullptr, 16);
    // Each dump gives title, separator, one address line and separator, so the address lines are
    // at 2 and 4 + 2 = 6.
    ASSERT_EQ(log.lines().size(), 8u);
    EXPECT_EQ(log.lines()[2].text, addr(bytes) + "  \n");
    EXPECT_EQ(log.lines()[6].text, addr(nullptr) + "  \n");
}

TEST_F(LoggingTest, MemDumpSilencedWithTheLog) {
    g_nCALLogLevel = -1;
    uint8_t b = 0;
    qorCAL_MemDump(&b, 1);
    EXPECT_TRUE(log.lines().empty());
}

}  // namespace
