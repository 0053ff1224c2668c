/*
 * Checks what qorCALBody_Register hands to the engine and what it does to the log level.
 * record_registration plays the engine: it copies its arguments into g_reg, which the tests then
 * inspect. The level pointer it receives is the address of the plugin's own global, so the engine
 * can change logging later without another call.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "captured_log.h"
#include "qorcal_plugin.h"

namespace {

struct Registration {
    int calls = 0;
    uint32_t code = 0;
    std::vector<void*> table;
    int32_t* level = nullptr;
    int32_t level_during_call = 0;
};
Registration g_reg;

// Copies the table's slots instead of keeping the pointer, so the checks do not depend on how long
// the array lives. The level is read here as well, because a look after the call could not show
// when it was stored.
int record_registration(uint32_t code, void** table, int32_t* level) {
    ++g_reg.calls;
    g_reg.code = code;
    g_reg.table.assign(table, table + QOR_VIDEO_SLOT_COUNT);
    g_reg.level = level;
    g_reg.level_during_call = *level;
    return 0;
}

class RegisterTest : public ::testing::Test {
protected:
    // g_reg is shared by all tests, and a call count left over from an earlier one would break the
    // check for exactly one call.
    void SetUp() override { g_reg = Registration{}; }
    void TearDown() override { g_nCALLogLevel = 0; }
};

TEST_F(RegisterTest, HandsTheEngineCodeTableAndLevelAddress) {
    ASSERT_EQ(qorCALBody_Register(&record_registration, 3), 0);
    ASSERT_EQ(g_reg.calls, 1);
    EXPECT_EQ(g_reg.code, 0x5F574D56u);
    // In memory the code's bytes spell "VMW_".
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&g_reg.code), 4), "VMW_");
    EXPECT_EQ(g_reg.level, &g_nCALLogLevel);
    EXPECT_EQ(g_nCALLogLevel, 3);
    // The level is stored before the engine is called back.
    EXPECT_EQ(g_reg.level_during_call, 3);

    // The engine finds functions by position, so the order is part of the contract: swapping two
    // slots would call the wrong function with no compile error, since all are plain void
    // pointers.
    const void* expected[QOR_VIDEO_SLOT_COUNT] = {
        reinterpret_cast<void*>(&qorCALBody_Video_WMV_Init),
        reinterpret_cast<void*>(&qorCALBody_Video_WMV_Close),
        reinterpret_cast<void*>(&qorCALBody_Video_WMV_Dec),
        reinterpret_cast<void*>(&qorCALBody_Video_WMV_GetOutput),
        reinterpret_cast<void*>(&qorCALBody_Video_WMV_Reset),
        reinterpret_cast<void*>(&qorCALBody_Video_GetProperty),
        reinterpret_cast<void*>(&qorCALBody_Video_SetProperty),
        reinterpret_cast<void*>(&qorCALBody_Video_WMV_GetInfo),
    };
    ASSERT_EQ(g_reg.table.size(), 8u);
    for (int slot = 0; slot < QOR_VIDEO_SLOT_COUNT; ++slot) EXPECT_EQ(g_reg.table[slot], expected[slot]) << slot;
}

TEST_F(RegisterTest, CpuLineFollowsTheLevelBeforeRegistration) {
    const std::string cpu_line = std::string("[qorCALBody_Register:WMV] CPU Info : ") + QOR_CPU_STRING + "\n";
    struct Case {
        int32_t before, registered;
        bool printed;
    } cases[] = {{-1, 5, false}, {-1, -1, false}, {0, -1, true}, {2, 0, true}};
    for (const Case& c : cases) {
        g_nCALLogLevel = c.before;
        CapturedLog log;
        qorCALBody_Register(&record_registration, c.registered);
        EXPECT_EQ(g_nCALLogLevel, c.registered);
        if (c.printed) {
            ASSERT_EQ(log.lines().size(), 1u) << c.before;
            EXPECT_EQ(log.lines()[0].text, cpu_line);
            EXPECT_EQ(log.lines()[0].tag, "qorCalBody");
            EXPECT_EQ(log.lines()[0].prio, 4);
        } else {
            EXPECT_TRUE(log.lines().empty()) << c.before << " -> " << c.registered;
        }
    }
}

TEST_F(RegisterTest, EngineSilencesThroughTheHandedAddress) {
    qorCALBody_Register(&record_registration, 0);
    // Created after registration, because the CPU line printed there at level 0 would otherwise
    // add to the count below.
    CapturedLog log;
    *g_reg.level = -1;
    qorCAL_DebugPrintf("hidden\n");
    *g_reg.level = 0;
    qorCAL_DebugPrintf("shown\n");
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].text, "shown\n");
}

TEST_F(RegisterTest, NullCallbackStillSetsTheLevel) {
    // Having no engine to call is not an error.
    EXPECT_EQ(qorCALBody_Register(nullptr, 4), 0);
    EXPECT_EQ(g_nCALLogLevel, 4);
}

}  // namespace
