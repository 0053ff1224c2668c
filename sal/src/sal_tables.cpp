// The seven service tables and registration by function id.
#include "sal_internal.h"

namespace {

// Lets callers reach services through global arrays of function pointers that can be swapped at
// run time. SalRegisterFunction has slot_for turn an id into an array and an index, then stores
// the pointer there; SalRegisterServices does this in bulk through reg. The arrays begin filled
// with SalUnimplemented, so a slot nobody registered can still be called. Overrides belong after
// SalRegisterServices, which overwrites the slots it names.
#define SAL_U reinterpret_cast<SalFunction>(&SalUnimplemented)

struct SlotRef {
    SalFunction* pTable;
    int32_t nSlot;  // -1: the id names no slot
};

// File ids 512..519 do not follow the id order.
constexpr int8_t kFileSlotOf512[8] = {1, 6, 0, 2, 7, 4, 5, 3};
// Task ids 1024..1032; 1027 is refused.
constexpr int8_t kTaskSlotOf1024[9] = {0, 2, 1, -1, 4, 5, 6, 7, 8};

SlotRef slot_for(uint32_t id) {
    // The mask drops the bits above 16, so the range tests compare the full id: 0x10100 lands in
    // the 0x0100 case but is 65792, outside 256..260, and is refused.
    switch (id & 0xFF00u) {
    case 0x0100:
        if (id >= 256 && id <= 260) return {g_pfnSalMemory, int32_t(id - 256)};
        break;
    case 0x0200:
        // The eight entries are a permutation of 0..7, so no two ids share a slot: 513 goes to
        // slot 6. From 520 on the slot is the plain offset, up to 538 in slot 26.
        if (id >= 512 && id <= 519) return {g_pfnSalFile, kFileSlotOf512[id - 512]};
        if (id >= 520 && id <= 538) return {g_pfnSalFile, int32_t(id - 512)};
        break;
    case 0x0300:
        if (id >= 768 && id <= 772) return {g_pfnSalSync, int32_t(id - 768)};
        // Gaps in the ids are closed up in the table: 772 has slot 4 and 778 follows in slot 5,
        // 788 takes slot 9 and 799 ends at slot 14.
        if (id >= 778 && id <= 781) return {g_pfnSalSync, int32_t(id - 778 + 5)};
        if (id >= 788 && id <= 791) return {g_pfnSalSync, int32_t(id - 788 + 9)};
        if (id == 798 || id == 799) return {g_pfnSalSync, int32_t(id - 798 + 13)};
        break;
    case 0x0400:
        if (id >= 1024 && id <= 1032) return {g_pfnSalTask, kTaskSlotOf1024[id - 1024]};
        break;
    case 0x0500:
        if (id >= 1280 && id <= 1287) return {g_pfnSalSocket, int32_t(id - 1280)};
        // Here the gaps stay open: 1289 takes slot 9 and 1291 slot 11, so no id leads to slots 8
        // and 10.
        if (id == 1289 || id == 1291) return {g_pfnSalSocket, int32_t(id - 1280)};
        break;
    case 0x0600:
        if (id == 1536 || id == 1538) return {g_pfnSalDebug, int32_t(id - 1536)};
        break;
    case 0x1000:
        if (id == 4096) return {g_pfnSalTime, 0};
        break;
    default:
        break;
    }
    return {nullptr, -1};
}

// The cast to the common pointer type loses the signature, so a caller must cast the slot back to
// the function's own type before the call.
template <typename Fn>
void reg(uint32_t id, Fn f) {
    SalRegisterFunction(id, reinterpret_cast<SalFunction>(f), nullptr);
}

}  // namespace

extern "C" {

SalFunction g_pfnSalDebug[SAL_DEBUG_SLOTS] = {SAL_U, SAL_U, SAL_U};
// 27 initialisers for ids 512..538. A slot without one would start null instead of
// SalUnimplemented, so a longer table needs more SAL_U entries.
SalFunction g_pfnSalFile[SAL_FILE_SLOTS] = {
    SAL_U, SAL_U, SAL_U, SAL_U, SAL_U, SAL_U, SAL_U, SAL_U, SAL_U, SAL_U, SAL_U, SAL_U, SAL_U, SAL_U,
    SAL_U, SAL_U, SAL_U, SAL_U, SAL_U, SAL_U, SAL_U, SAL_U, SAL_U, SAL_U, SAL_U, SAL_U, SAL_U};
SalFunction g_pfnSalMemory[SAL_MEMORY_SLOTS] = {SAL_U, SAL_U, SAL_U, SAL_U, SAL_U};
SalFunction g_pfnSalSync[SAL_SYNC_SLOTS] = {SAL_U, SAL_U, SAL_U, SAL_U, SAL_U, SAL_U, SAL_U, SAL_U,
                                            SAL_U, SAL_U, SAL_U, SAL_U, SAL_U, SAL_U, SAL_U};
SalFunction g_pfnSalTask[SAL_TASK_SLOTS] = {SAL_U, SAL_U, SAL_U, SAL_U, SAL_U,
                                            SAL_U, SAL_U, SAL_U, SAL_U};
SalFunction g_pfnSalSocket[SAL_SOCKET_SLOTS] = {SAL_U, SAL_U, SAL_U, SAL_U, SAL_U, SAL_U,
                                                SAL_U, SAL_U, SAL_U, SAL_U, SAL_U, SAL_U};
SalFunction g_pfnSalTime[SAL_TIME_SLOTS] = {SAL_U};

int32_t SalRegisterFunction(uint32_t uId, SalFunction pfnFunction, SalFunction* ppPrevious) {
    const SlotRef ref = slot_for(uId);
    // Covers both refusals: an unknown id, where the table is null too, and 1027, whose table is
    // valid but whose slot is -1.
    if (ref.nSlot < 0) return 1;
    if (ppPrevious) *ppPrevious = ref.pTable[ref.nSlot];
    ref.pTable[ref.nSlot] = pfnFunction;
    return 0;
}

int32_t SalUnimplemented(void) {
    const SalFunction print = g_pfnSalDebug[SAL_DEBUG_PRINT];
    // The print slot itself starts as SalUnimplemented; calling it in that state would re-enter
    // this function without end.
    if (!SalSlotIsEmpty(print)) {
        qor::sal::slot_as<SalDebugPrintFn>(print)(
            "\r\n[qorSAL] Error(may be halted) : Unimplemented function is called.\r\n");
    }
    return 1;
}

void SalSilentPrint(const char*, ...) {}

const char* SalSilentOutput(const char* pText) {
    return pText;
}

void SalRegisterServices(int32_t nDebugLevel) {
    // A negative level still fills both debug slots, with functions that print nothing, so callers
    // need no check of their own.
    if (nDebugLevel < 0) {
        reg(SAL_ID_DEBUG_PRINT, &SalSilentPrint);
        reg(SAL_ID_DEBUG_OUTPUT, &SalSilentOutput);
    } else {
        reg(SAL_ID_DEBUG_PRINT, &qorSALBody_DebugPrintf);
        reg(SAL_ID_DEBUG_OUTPUT, &qorSALBody_DebugOutputString);
    }

    reg(SAL_ID_MEM_ALLOC, &qorSALBody_MemAlloc);
    reg(SAL_ID_MEM_CALLOC, &qorSALBody_MemCalloc);
    reg(SAL_ID_MEM_FREE, &qorSALBody_MemFree);
    reg(SAL_ID_MEM_ALLOC2, &qorSALBody_MemAlloc2);
    reg(SAL_ID_MEM_FREE2, &qorSALBody_MemFree2);

    reg(SAL_ID_FILE_OPEN, &qorSALBody_FileOpen);
    reg(SAL_ID_FILE_CLOSE, &qorSALBody_FileClose);
    reg(SAL_ID_FILE_READ, &qorSALBody_FileRead);
    reg(SAL_ID_FILE_WRITE, &qorSALBody_FileWrite);
    reg(SAL_ID_FILE_SEEK, &qorSALBody_FileSeek);
    reg(SAL_ID_FILE_SEEK64, &qorSALBody_FileSeek64);
    reg(SAL_ID_FILE_SIZE, &qorSALBody_FileSize);
    reg(SAL_ID_FILE_REMOVE, &qorSALBody_FileRemove);

    reg(SAL_ID_EVENT_CREATE, &qorSALBody_EventCreate);
    reg(SAL_ID_EVENT_DELETE, &qorSALBody_EventDelete);
    reg(SAL_ID_EVENT_SET, &qorSALBody_EventSet);
    reg(SAL_ID_EVENT_WAIT, &qorSALBody_EventWait);
    reg(SAL_ID_EVENT_CLEAR, &qorSALBody_EventClear);
    reg(SAL_ID_MUTEX_CREATE, &qorSALBody_MutexCreate);
    reg(SAL_ID_MUTEX_DELETE, &qorSALBody_MutexDelete);
    reg(SAL_ID_MUTEX_LOCK, &qorSALBody_MutexLock);
    reg(SAL_ID_MUTEX_UNLOCK, &qorSALBody_MutexUnlock);
    reg(SAL_ID_SEMAPHORE_CREATE, &qorSALBody_SemaphoreCreate);
    reg(SAL_ID_SEMAPHORE_DELETE, &qorSALBody_SemaphoreDelete);
    reg(SAL_ID_SEMAPHORE_RELEASE, &qorSALBody_SemaphoreRelease);
    reg(SAL_ID_SEMAPHORE_WAIT, &qorSALBody_SemaphoreWait);

    reg(SAL_ID_TASK_CREATE, &qorSALBody_TaskCreate);
    reg(SAL_ID_TASK_DELETE, &qorSALBody_TaskDelete);
    reg(SAL_ID_TASK_SLEEP, &qorSALBody_TaskSleep);
    reg(SAL_ID_TASK_WAIT, &qorSALBody_TaskWait);

    reg(SAL_ID_TICK, &qorSALBody_GetTickCount);

    reg(SAL_ID_SOCK_CREATE, &qorSALBody_SockCreate);
    reg(SAL_ID_SOCK_CLOSE, &qorSALBody_SockClose);
    reg(SAL_ID_SOCK_CONNECT, &qorSALBody_SockConnect);
    reg(SAL_ID_SOCK_BIND, &qorSALBody_SockBind);
    reg(SAL_ID_SOCK_SELECT, &qorSALBody_SockSelect);
    reg(SAL_ID_SOCK_SENDTO, &qorSALBody_SockSendTo);
    reg(SAL_ID_SOCK_SEND, &qorSALBody_SockSend);
    reg(SAL_ID_SOCK_RECVFROM, &qorSALBody_SockRecvFrom);
    reg(SAL_ID_SOCK_RECV, &qorSALBody_SockRecv);
    reg(SAL_ID_SOCK_MULTIGROUP, &qorSALBody_SockMultiGroup);
}

}  // extern "C"
