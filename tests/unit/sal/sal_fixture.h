// Keeps the process-wide service tables as a test found them.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "sal_internal.h"

// Lets tests replace entries in the process-wide service tables without affecting later tests.
// SalTablesTest copies the seven tables before each test, sets each slot to SalUnimplemented, and
// puts the copies back afterwards. A test then registers just the functions it needs, converting
// them with as_slot.
struct SavedSalTables {
    SalFunction debug[SAL_DEBUG_SLOTS];
    SalFunction file[SAL_FILE_SLOTS];
    SalFunction memory[SAL_MEMORY_SLOTS];
    SalFunction sync[SAL_SYNC_SLOTS];
    SalFunction task[SAL_TASK_SLOTS];
    SalFunction socket[SAL_SOCKET_SLOTS];
    SalFunction time[SAL_TIME_SLOTS];

    void save() {
        std::memcpy(debug, g_pfnSalDebug, sizeof debug);
        std::memcpy(file, g_pfnSalFile, sizeof file);
        std::memcpy(memory, g_pfnSalMemory, sizeof memory);
        std::memcpy(sync, g_pfnSalSync, sizeof sync);
        std::memcpy(task, g_pfnSalTask, sizeof task);
        std::memcpy(socket, g_pfnSalSocket, sizeof socket);
        std::memcpy(time, g_pfnSalTime, sizeof time);
    }
    // Needs an earlier save: the arrays have no initial values, so restoring first would fill the
    // live tables with garbage.
    void restore() const {
        std::memcpy(g_pfnSalDebug, debug, sizeof debug);
        std::memcpy(g_pfnSalFile, file, sizeof file);
        std::memcpy(g_pfnSalMemory, memory, sizeof memory);
        std::memcpy(g_pfnSalSync, sync, sizeof sync);
        std::memcpy(g_pfnSalTask, task, sizeof task);
        std::memcpy(g_pfnSalSocket, socket, sizeof socket);
        std::memcpy(g_pfnSalTime, time, sizeof time);
    }
    // Every slot back to the load-time placeholder.
    static void reset_all() {
        const SalFunction u = reinterpret_cast<SalFunction>(&SalUnimplemented);
        for (auto& f : g_pfnSalDebug) f = u;
        for (auto& f : g_pfnSalFile) f = u;
        for (auto& f : g_pfnSalMemory) f = u;
        for (auto& f : g_pfnSalSync) f = u;
        for (auto& f : g_pfnSalTask) f = u;
        for (auto& f : g_pfnSalSocket) f = u;
        for (auto& f : g_pfnSalTime) f = u;
    }
};

class SalTablesTest : public ::testing::Test {
protected:
    // The order matters: after a reset, save would record only placeholders and the real services
    // would be lost.
    void SetUp() override {
        saved_.save();
        SavedSalTables::reset_all();
    }
    void TearDown() override { saved_.restore(); }

private:
    SavedSalTables saved_;
};

// The cast drops the signature. A slot must be cast back to the function's real type before it is
// called; a call through the wrong type is undefined.
template <typename F>
inline SalFunction as_slot(F f) {
    return reinterpret_cast<SalFunction>(f);
}

inline SalFunction unimplemented_slot() {
    return as_slot(&SalUnimplemented);
}
