// Function ids land in their table slot; other ids are refused; the default
// registration puts every service where the renderer looks for it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "captured_log.h"
#include "sal_fixture.h"

namespace {

// Registers functions by id and compares every slot of the seven tables with what it should hold
// afterwards. The enum names a table, table_of and slots_of turn that name into its start and
// length, and only_slot_changed walks all tables with them. The tables are global, so a slot left
// filled by one check would show up in the next. A table added to the enum must also go into both
// switches and the two loops that list the tables by hand.
enum class Table { Debug, File, Memory, Sync, Task, Socket, Time };

SalFunction* table_of(Table t) {
    switch (t) {
    case Table::Debug: return g_pfnSalDebug;
    case Table::File: return g_pfnSalFile;
    case Table::Memory: return g_pfnSalMemory;
    case Table::Sync: return g_pfnSalSync;
    case Table::Task: return g_pfnSalTask;
    case Table::Socket: return g_pfnSalSocket;
    case Table::Time: return g_pfnSalTime;
    }
    return nullptr;
}

// Supplies the bound for indexing table_of's result, which is a bare pointer without a length. If
// the two switches disagreed on a table, a loop could read past its end.
int slots_of(Table t) {
    switch (t) {
    case Table::Debug: return SAL_DEBUG_SLOTS;
    case Table::File: return SAL_FILE_SLOTS;
    case Table::Memory: return SAL_MEMORY_SLOTS;
    case Table::Sync: return SAL_SYNC_SLOTS;
    case Table::Task: return SAL_TASK_SLOTS;
    case Table::Socket: return SAL_SOCKET_SLOTS;
    case Table::Time: return SAL_TIME_SLOTS;
    }
    return 0;
}

struct IdCase {
    uint32_t id;
    Table table;
    // Index inside the table, which does not always follow the id: 512 goes to File slot 1 and 514
    // to slot 0.
    int slot;
};

// Writes out the ids that follow no simple offset, then adds the regular runs. Ids 512 to 519 fill
// File slots 0 to 7 in shuffled order.
std::vector<IdCase> accepted_ids() {
    std::vector<IdCase> v = {
        {256, Table::Memory, 0}, {257, Table::Memory, 1}, {258, Table::Memory, 2},
        {259, Table::Memory, 3}, {260, Table::Memory, 4},
        {512, Table::File, 1},   {513, Table::File, 6},   {514, Table::File, 0},
        {515, Table::File, 2},   {516, Table::File, 7},   {517, Table::File, 4},
        {518, Table::File, 5},   {519, Table::File, 3},   {538, Table::File, 26},
        {768, Table::Sync, 0},   {769, Table::Sync, 1},   {770, Table::Sync, 2},
        {771, Table::Sync, 3},   {772, Table::Sync, 4},   {778, Table::Sync, 5},
        {779, Table::Sync, 6},   {780, Table::Sync, 7},   {781, Table::Sync, 8},
        {788, Table::Sync, 9},   {789, Table::Sync, 10},  {790, Table::Sync, 11},
        {791, Table::Sync, 12},  {798, Table::Sync, 13},  {799, Table::Sync, 14},
        {1024, Table::Task, 0},  {1025, Table::Task, 2},  {1026, Table::Task, 1},
        {1028, Table::Task, 4},  {1029, Table::Task, 5},  {1030, Table::Task, 6},
        {1031, Table::Task, 7},  {1032, Table::Task, 8},
        {1289, Table::Socket, 9}, {1291, Table::Socket, 11},
        {1536, Table::Debug, 0}, {1538, Table::Debug, 2},
        {4096, Table::Time, 0},
    };
    // Both ends are included: 520 gives slot 8 and 537 gives slot 25, leaving 538 in slot 26 to
    // its own row.
    for (uint32_t id = 520; id <= 537; ++id) v.push_back({id, Table::File, int(id - 512)});
    for (uint32_t id = 1280; id <= 1287; ++id) v.push_back({id, Table::Socket, int(id - 1280)});
    return v;
}

// A distinct marker function per test case.
void marker_a() {}
void marker_b() {}

// Checks a change and the absence of side effects in one pass: the named slot must hold expected,
// every other slot the placeholder. A slot of -1 matches no index, so expected is ignored and
// nothing may be registered anywhere.
bool only_slot_changed(Table t, int slot, SalFunction expected) {
    for (Table other : {Table::Debug, Table::File, Table::Memory, Table::Sync, Table::Task,
                        Table::Socket, Table::Time}) {
        for (int i = 0; i < slots_of(other); ++i) {
            const SalFunction want = (other == t && i == slot) ? expected : unimplemented_slot();
            if (table_of(other)[i] != want) return false;
        }
    }
    return true;
}

}  // namespace

TEST_F(SalTablesTest, EveryAcceptedIdFillsExactlyItsSlot) {
    for (const IdCase& c : accepted_ids()) {
        SCOPED_TRACE("id " + std::to_string(c.id));
        // The previous id leaves marker_a in its slot, so without this the check of all other
        // slots would fail from the second id on.
        SavedSalTables::reset_all();
        SalFunction previous = nullptr;
        ASSERT_EQ(SalRegisterFunction(c.id, as_slot(&marker_a), &previous), 0);
        EXPECT_EQ(previous, unimplemented_slot());
        EXPECT_TRUE(only_slot_changed(c.table, c.slot, as_slot(&marker_a)));

        // A second registration hands back the first and replaces it.
        ASSERT_EQ(SalRegisterFunction(c.id, as_slot(&marker_b), &previous), 0);
        EXPECT_EQ(previous, as_slot(&marker_a));
        EXPECT_EQ(table_of(c.table)[c.slot], as_slot(&marker_b));
        // Without an out pointer it still registers.
        ASSERT_EQ(SalRegisterFunction(c.id, as_slot(&marker_a), nullptr), 0);
        EXPECT_EQ(table_of(c.table)[c.slot], as_slot(&marker_a));
    }
}

TEST_F(SalTablesTest, RefusedIdsChangeNothing) {
    // Most of these border on an accepted id, such as 261 after 260, or 1290 between 1289 and
    // 1291. 0x10100 and 0x10600 have 256 and 1536 in their low 16 bits, so an id cut to 16 bits
    // would be accepted.
    const uint32_t refused[] = {0,    255,  261,  511,  539,  767,  773,  777,  782,  787,
                                792,  797,  800,  1023, 1027, 1033, 1279, 1288, 1290, 1292,
                                1535, 1537, 1539, 4095, 4097, 0x10100, 0x10600, 0xFFFFFFFF};
    for (uint32_t id : refused) {
        SCOPED_TRACE("id " + std::to_string(id));
        // Preset to a function that is in no table here, so that a write through the pointer
        // shows.
        SalFunction previous = as_slot(&marker_b);
        EXPECT_EQ(SalRegisterFunction(id, as_slot(&marker_a), &previous), 1);
        EXPECT_EQ(previous, as_slot(&marker_b)) << "out pointer written for a refused id";
        EXPECT_TRUE(only_slot_changed(Table::Debug, -1, nullptr));
    }
}

namespace {

// Global because a slot holds a bare function address, which leaves capture_print no object to
// store its calls in.
std::vector<std::string> g_printed;
void capture_print(const char* fmt, ...) {
    g_printed.push_back(fmt);
}

}  // namespace

// Covers both states of the print slot. While it holds the placeholder, printing through it would
// call the placeholder again without end, so the call may only return 1. Once a real function is
// there, one call gives one message.
TEST_F(SalTablesTest, UnimplementedWarnsOnlyThroughARealPrintSlot) {
    g_printed.clear();
    // Load-time state: nothing to print through, still answers 1.
    EXPECT_EQ(SalUnimplemented(), 1);
    EXPECT_TRUE(g_printed.empty());
    // A slot called as the renderer calls it: the answer is 1 anyway.
    EXPECT_EQ(reinterpret_cast<void*>(qor::sal::slot_as<SalMemAllocFn>(
                  g_pfnSalMemory[SAL_MEMORY_ALLOC])(16)),
              reinterpret_cast<void*>(1));

    ASSERT_EQ(SalRegisterFunction(SAL_ID_DEBUG_PRINT, as_slot(&capture_print), nullptr), 0);
    // The Time slot is still the placeholder, so its 1 comes back as a tick count and the warning
    // goes to capture_print.
    EXPECT_EQ(qor::sal::slot_as<SalTickFn>(g_pfnSalTime[SAL_TIME_TICK])(), 1u);
    ASSERT_EQ(g_printed.size(), 1u);
    EXPECT_EQ(g_printed[0],
              "\r\n[qorSAL] Error(may be halted) : Unimplemented function is called.\r\n");
}

TEST_F(SalTablesTest, ServicesRegisterWhereTheRendererLooks) {
    struct Expect {
        Table table;
        int slot;
        SalFunction fn;
    };
    // Slots without a row, such as File 6, Sync 13 or Task 2, can be filled by id but get nothing
    // by default; the sum at the end checks that.
    const Expect expected[] = {
        {Table::Debug, 0, as_slot(&qorSALBody_DebugPrintf)},
        {Table::Debug, 2, as_slot(&qorSALBody_DebugOutputString)},
        {Table::Memory, 0, as_slot(&qorSALBody_MemAlloc)},
        {Table::Memory, 1, as_slot(&qorSALBody_MemCalloc)},
        {Table::Memory, 2, as_slot(&qorSALBody_MemFree)},
        {Table::Memory, 3, as_slot(&qorSALBody_MemAlloc2)},
        {Table::Memory, 4, as_slot(&qorSALBody_MemFree2)},
        {Table::File, 0, as_slot(&qorSALBody_FileOpen)},
        {Table::File, 1, as_slot(&qorSALBody_FileClose)},
        {Table::File, 2, as_slot(&qorSALBody_FileRead)},
        {Table::File, 3, as_slot(&qorSALBody_FileWrite)},
        {Table::File, 4, as_slot(&qorSALBody_FileSeek)},
        {Table::File, 5, as_slot(&qorSALBody_FileSize)},
        {Table::File, 7, as_slot(&qorSALBody_FileRemove)},
        {Table::File, 26, as_slot(&qorSALBody_FileSeek64)},
        {Table::Sync, 0, as_slot(&qorSALBody_EventCreate)},
        {Table::Sync, 1, as_slot(&qorSALBody_EventDelete)},
        {Table::Sync, 2, as_slot(&qorSALBody_EventSet)},
        {Table::Sync, 3, as_slot(&qorSALBody_EventWait)},
        {Table::Sync, 4, as_slot(&qorSALBody_EventClear)},
        {Table::Sync, 5, as_slot(&qorSALBody_MutexCreate)},
        {Table::Sync, 6, as_slot(&qorSALBody_MutexDelete)},
        {Table::Sync, 7, as_slot(&qorSALBody_MutexLock)},
        {Table::Sync, 8, as_slot(&qorSALBody_MutexUnlock)},
        {Table::Sync, 9, as_slot(&qorSALBody_SemaphoreCreate)},
        {Table::Sync, 10, as_slot(&qorSALBody_SemaphoreDelete)},
        {Table::Sync, 11, as_slot(&qorSALBody_SemaphoreRelease)},
        {Table::Sync, 12, as_slot(&qorSALBody_SemaphoreWait)},
        {Table::Task, 0, as_slot(&qorSALBody_TaskCreate)},
        {Table::Task, 1, as_slot(&qorSALBody_TaskDelete)},
        {Table::Task, 6, as_slot(&qorSALBody_TaskSleep)},
        {Table::Task, 8, as_slot(&qorSALBody_TaskWait)},
        {Table::Time, 0, as_slot(&qorSALBody_GetTickCount)},
        {Table::Socket, 0, as_slot(&qorSALBody_SockCreate)},
        {Table::Socket, 1, as_slot(&qorSALBody_SockClose)},
        {Table::Socket, 2, as_slot(&qorSALBody_SockConnect)},
        {Table::Socket, 3, as_slot(&qorSALBody_SockBind)},
        {Table::Socket, 4, as_slot(&qorSALBody_SockSelect)},
        {Table::Socket, 5, as_slot(&qorSALBody_SockSendTo)},
        {Table::Socket, 6, as_slot(&qorSALBody_SockSend)},
        {Table::Socket, 7, as_slot(&qorSALBody_SockRecvFrom)},
        {Table::Socket, 9, as_slot(&qorSALBody_SockRecv)},
        {Table::Socket, 11, as_slot(&qorSALBody_SockMultiGroup)},
    };
    SalRegisterServices(0);
    int filled = 0;
    for (const Expect& e : expected) {
        SCOPED_TRACE("slot " + std::to_string(e.slot));
        EXPECT_EQ(table_of(e.table)[e.slot], e.fn);
        ++filled;
    }
    // Everything else keeps the placeholder.
    int placeholders = 0;
    for (Table t : {Table::Debug, Table::File, Table::Memory, Table::Sync, Table::Task,
                    Table::Socket, Table::Time})
        for (int i = 0; i < slots_of(t); ++i) placeholders += table_of(t)[i] == unimplemented_slot();
    // The addends are the slot counts of Debug, File, Memory, Sync, Task, Socket and Time, 72 in
    // all. With 43 rows counted, 29 placeholders must remain; one extra registration would leave
    // 28 and give 71.
    EXPECT_EQ(filled + placeholders, 3 + 27 + 5 + 15 + 9 + 12 + 1);
}

TEST_F(SalTablesTest, NegativeDebugLevelSilencesBothDebugSlots) {
    SalRegisterServices(-1);
    EXPECT_EQ(g_pfnSalDebug[SAL_DEBUG_PRINT], as_slot(&SalSilentPrint));
    EXPECT_EQ(g_pfnSalDebug[SAL_DEBUG_OUTPUT], as_slot(&SalSilentOutput));
    // A negative level must not stop the rest of the registration; memory allocation stands for
    // the other services.
    EXPECT_EQ(g_pfnSalMemory[SAL_MEMORY_ALLOC], as_slot(&qorSALBody_MemAlloc));

    CapturedLog log;
    qor::sal::slot_as<SalDebugPrintFn>(g_pfnSalDebug[SAL_DEBUG_PRINT])("hidden %d", 1);
    const char* text = "kept";
    // EXPECT_EQ on char pointers compares addresses, so the silent function must return the very
    // pointer it was given, not just equal text.
    EXPECT_EQ(qor::sal::slot_as<SalDebugOutputFn>(g_pfnSalDebug[SAL_DEBUG_OUTPUT])(text), text);
    EXPECT_TRUE(log.lines().empty());
}
