// System adaptation layer: seven process-wide service tables filled by
// function id, plus the services themselves (memory, debug output, files,
// sync objects, tasks, tick, IPv4 sockets). Every name here is unmangled.
#pragma once

#include <stdint.h>

#define QOR_SAL_EXPORT __attribute__((visibility("default")))
#define QOR_SAL_PRINTF(f, a) __attribute__((format(printf, f, a)))

#ifdef __cplusplus
extern "C" {
#endif

// ---------------------------------------------------------------------------
// Tables

// A table slot holds any service; callers cast it to the slot's type below
// (a cast through this type is the one the compiler accepts silently).
typedef void (*SalFunction)(void);

enum {
    SAL_DEBUG_SLOTS = 3,
    SAL_FILE_SLOTS = 27,
    SAL_MEMORY_SLOTS = 5,
    SAL_SYNC_SLOTS = 15,
    SAL_TASK_SLOTS = 9,
    SAL_SOCKET_SLOTS = 12,
    SAL_TIME_SLOTS = 1,
};

// Every slot holds SalUnimplemented until something is registered there.
extern QOR_SAL_EXPORT SalFunction g_pfnSalDebug[SAL_DEBUG_SLOTS];
extern QOR_SAL_EXPORT SalFunction g_pfnSalFile[SAL_FILE_SLOTS];
extern QOR_SAL_EXPORT SalFunction g_pfnSalMemory[SAL_MEMORY_SLOTS];
extern QOR_SAL_EXPORT SalFunction g_pfnSalSync[SAL_SYNC_SLOTS];
extern QOR_SAL_EXPORT SalFunction g_pfnSalTask[SAL_TASK_SLOTS];
extern QOR_SAL_EXPORT SalFunction g_pfnSalSocket[SAL_SOCKET_SLOTS];
extern QOR_SAL_EXPORT SalFunction g_pfnSalTime[SAL_TIME_SLOTS];

// Function ids; (id & 0xFF00) selects the table.
enum SalFunctionId {
    SAL_ID_MEM_ALLOC = 256,          // memory[0]
    SAL_ID_MEM_CALLOC = 257,         // memory[1]
    SAL_ID_MEM_FREE = 258,           // memory[2]
    SAL_ID_MEM_ALLOC2 = 259,         // memory[3]
    SAL_ID_MEM_FREE2 = 260,          // memory[4]

    SAL_ID_FILE_CLOSE = 512,         // file[1]
    SAL_ID_FILE_513 = 513,           // file[6]
    SAL_ID_FILE_OPEN = 514,          // file[0]
    SAL_ID_FILE_READ = 515,          // file[2]
    SAL_ID_FILE_REMOVE = 516,        // file[7]
    SAL_ID_FILE_SEEK = 517,          // file[4]
    SAL_ID_FILE_SIZE = 518,          // file[5]
    SAL_ID_FILE_WRITE = 519,         // file[3]
    SAL_ID_FILE_FIRST_SPARE = 520,   // 520..537 -> file[id - 512]
    SAL_ID_FILE_LAST_SPARE = 537,
    SAL_ID_FILE_SEEK64 = 538,        // file[26]

    SAL_ID_EVENT_CREATE = 768,       // sync[0]
    SAL_ID_EVENT_DELETE = 769,       // sync[1]
    SAL_ID_EVENT_SET = 770,          // sync[2]
    SAL_ID_EVENT_WAIT = 771,         // sync[3]
    SAL_ID_EVENT_CLEAR = 772,        // sync[4]
    SAL_ID_MUTEX_CREATE = 778,       // sync[5]
    SAL_ID_MUTEX_DELETE = 779,       // sync[6]
    SAL_ID_MUTEX_LOCK = 780,         // sync[7]
    SAL_ID_MUTEX_UNLOCK = 781,       // sync[8]
    SAL_ID_SEMAPHORE_CREATE = 788,   // sync[9]
    SAL_ID_SEMAPHORE_DELETE = 789,   // sync[10]
    SAL_ID_SEMAPHORE_RELEASE = 790,  // sync[11]
    SAL_ID_SEMAPHORE_WAIT = 791,     // sync[12]
    SAL_ID_SYNC_798 = 798,           // sync[13]
    SAL_ID_SYNC_799 = 799,           // sync[14]

    SAL_ID_TASK_CREATE = 1024,       // task[0]
    SAL_ID_TASK_1025 = 1025,         // task[2]
    SAL_ID_TASK_DELETE = 1026,       // task[1]
    SAL_ID_TASK_1028 = 1028,         // task[4]
    SAL_ID_TASK_1029 = 1029,         // task[5]
    SAL_ID_TASK_SLEEP = 1030,        // task[6]
    SAL_ID_TASK_1031 = 1031,         // task[7]
    SAL_ID_TASK_WAIT = 1032,         // task[8]

    SAL_ID_SOCK_CREATE = 1280,       // socket[0]
    SAL_ID_SOCK_CLOSE = 1281,        // socket[1]
    SAL_ID_SOCK_CONNECT = 1282,      // socket[2]
    SAL_ID_SOCK_BIND = 1283,         // socket[3]
    SAL_ID_SOCK_SELECT = 1284,       // socket[4]
    SAL_ID_SOCK_SENDTO = 1285,       // socket[5]
    SAL_ID_SOCK_SEND = 1286,         // socket[6]
    SAL_ID_SOCK_RECVFROM = 1287,     // socket[7]
    SAL_ID_SOCK_RECV = 1289,         // socket[9]
    SAL_ID_SOCK_MULTIGROUP = 1291,   // socket[11]

    SAL_ID_DEBUG_PRINT = 1536,       // debug[0]
    SAL_ID_DEBUG_OUTPUT = 1538,      // debug[2]

    SAL_ID_TICK = 4096,              // time[0]
};

// Slot numbers the renderer calls through.
enum {
    SAL_MEMORY_ALLOC = 0,
    SAL_MEMORY_CALLOC = 1,
    SAL_MEMORY_FREE = 2,
    SAL_MEMORY_ALLOC2 = 3,
    SAL_MEMORY_FREE2 = 4,
    SAL_DEBUG_PRINT = 0,
    SAL_DEBUG_OUTPUT = 2,
    SAL_TIME_TICK = 0,
};

// How callers invoke the slots: the types of the functions registered there
// (a call through any other type is undefined behaviour).
typedef void* (*SalMemAllocFn)(uint32_t uSize);
typedef void* (*SalMemCallocFn)(uint32_t uCount, uint32_t uSize);
typedef void (*SalMemFreeFn)(void* pBlock);
typedef void* (*SalMemAlloc2Fn)(uint32_t uSize, uint32_t uAlignment);
typedef void (*SalMemFree2Fn)(void* pBlock);
typedef void (*SalDebugPrintFn)(const char* pFormat, ...);
typedef const char* (*SalDebugOutputFn)(const char* pText);
typedef uint32_t (*SalTickFn)(void);

// 0 on success (the previous slot content goes to *ppPrevious when given),
// 1 for an id that names no slot.
QOR_SAL_EXPORT int32_t SalRegisterFunction(uint32_t uId, SalFunction pfnFunction,
                                           SalFunction* ppPrevious);
// The load-time content of every slot: warns through the print slot (when
// something real is there) and returns 1.
QOR_SAL_EXPORT int32_t SalUnimplemented(void);
// True for a slot that still holds SalUnimplemented. Callers then call
// SalUnimplemented itself (through its own type) instead of the slot type.
static inline int SalSlotIsEmpty(SalFunction pfn) {
    return pfn == (SalFunction)&SalUnimplemented;
}
// What a negative debug level puts in the print and output slots.
QOR_SAL_EXPORT void SalSilentPrint(const char* pFormat, ...);
QOR_SAL_EXPORT const char* SalSilentOutput(const char* pText);
// Registers every service of this layer in the fixed order; a negative
// debug level puts the silent functions in the debug slots.
QOR_SAL_EXPORT void SalRegisterServices(int32_t nDebugLevel);

// ---------------------------------------------------------------------------
// Memory

QOR_SAL_EXPORT void* qorSALBody_MemAlloc(uint32_t uSize);
QOR_SAL_EXPORT void* qorSALBody_MemCalloc(uint32_t uCount, uint32_t uSize);
QOR_SAL_EXPORT void qorSALBody_MemFree(void* pBlock);
// Only the low 16 bits of the alignment are used; see the alignment table.
QOR_SAL_EXPORT void* qorSALBody_MemAlloc2(uint32_t uSize, uint32_t uAlignment);
QOR_SAL_EXPORT void qorSALBody_MemFree2(void* pBlock);
// Logs the memory counter ("MEM cnt: %d", tag "ORVALINTECH").
QOR_SAL_EXPORT void qorSALBody_Printf(void);

// ---------------------------------------------------------------------------
// Debug output

QOR_SAL_EXPORT void qorSALBody_DebugPrintf(const char* pFormat, ...) QOR_SAL_PRINTF(1, 2);
// Returns its argument.
QOR_SAL_EXPORT const char* qorSALBody_DebugOutputString(const char* pText);
// Categorised trace (category 0..29) written through the output slot.
QOR_SAL_EXPORT void RendererTrace(int32_t nCategory, int32_t nLevel, const char* pFormat, ...)
    QOR_SAL_PRINTF(3, 4);

// ---------------------------------------------------------------------------
// Files (POSIX descriptors)

enum {
    SAL_FILE_READ = 1,
    SAL_FILE_WRITE = 2,
    SAL_FILE_CREATE = 4,
};
enum {
    SAL_SEEK_SET = 0,
    SAL_SEEK_CUR = 1,
    SAL_SEEK_END = 2,
};

QOR_SAL_EXPORT int32_t qorSALBody_FileOpen(const char* pName, uint32_t uMode);
QOR_SAL_EXPORT int32_t qorSALBody_FileClose(int32_t nFd);
QOR_SAL_EXPORT int32_t qorSALBody_FileRead(int32_t nFd, void* pBuffer, uint32_t uLength);
QOR_SAL_EXPORT int32_t qorSALBody_FileWrite(int32_t nFd, const void* pBuffer, uint32_t uLength);
QOR_SAL_EXPORT int32_t qorSALBody_FileSeek(int32_t nFd, int32_t nOffset, int32_t nOrigin);
QOR_SAL_EXPORT int64_t qorSALBody_FileSeek64(int32_t nFd, int64_t llOffset, int32_t nOrigin);
QOR_SAL_EXPORT int32_t qorSALBody_FileSize(int32_t nFd);
QOR_SAL_EXPORT int32_t qorSALBody_FileRemove(const char* pName);
QOR_SAL_EXPORT void qorSALBody_RegisterFD(const char* pName, int32_t nFd);

// ---------------------------------------------------------------------------
// Sync objects

#define SAL_WAIT_FOREVER 0xFFFFFFFFu
#define SAL_WAIT_TIMEOUT (-100)  // result of a wait that did not get the count
#define SAL_EVENT_SLOTS 50

QOR_SAL_EXPORT int32_t qorSALBODY_SyncObjectsInit(void);
QOR_SAL_EXPORT int32_t qorSALBODY_SyncObjectsDeinit(void);

QOR_SAL_EXPORT void* qorSALBody_MutexCreate(void);
QOR_SAL_EXPORT int32_t qorSALBody_MutexDelete(void* hMutex);
QOR_SAL_EXPORT int32_t qorSALBody_MutexLock(void* hMutex, uint32_t uTimeout);
QOR_SAL_EXPORT int32_t qorSALBody_MutexUnlock(void* hMutex);

QOR_SAL_EXPORT void* qorSALBody_SemaphoreCreate(uint32_t uInitial, uint32_t uMaximum);
QOR_SAL_EXPORT int32_t qorSALBody_SemaphoreDelete(void* hSemaphore);
QOR_SAL_EXPORT int32_t qorSALBody_SemaphoreRelease(void* hSemaphore);
QOR_SAL_EXPORT int32_t qorSALBody_SemaphoreWait(void* hSemaphore, uint32_t uTimeout);

// Reset mode 0 keeps the event set after a wait; any other value clears it.
QOR_SAL_EXPORT void* qorSALBody_EventCreate(uint32_t uResetMode, uint32_t uInitialState);
QOR_SAL_EXPORT int32_t qorSALBody_EventDelete(void* hEvent);
QOR_SAL_EXPORT int32_t qorSALBody_EventSet(void* hEvent);
QOR_SAL_EXPORT int32_t qorSALBody_EventWait(void* hEvent, uint32_t uTimeout);
QOR_SAL_EXPORT int32_t qorSALBody_EventClear(void* hEvent);

// ---------------------------------------------------------------------------
// Tasks and tick

// Priorities in the layer's own scale.
enum {
    SAL_PRIORITY_10000 = 10000,  // -> 19
    SAL_PRIORITY_10010 = 10010,  // -> 10
    SAL_PRIORITY_10020 = 10020,  // -> 5
    SAL_PRIORITY_10030 = 10030,  // -> 0
    SAL_PRIORITY_10040 = 10040,  // -> -2
    SAL_PRIORITY_10050 = 10050,  // -> -4
    SAL_PRIORITY_10060 = 10060,  // -> -6
    SAL_PRIORITY_10070 = 10070,  // -> -8
};

typedef void* (*SalTaskEntry)(void* pArgument);
typedef uintptr_t SalTaskId;  // the thread id; 0 means none

QOR_SAL_EXPORT SalTaskId qorSALBody_TaskCreate(const char* pName, SalTaskEntry pfnEntry,
                                               void* pArgument, int32_t nPriority,
                                               uint32_t uStackSize);
QOR_SAL_EXPORT int32_t qorSALBody_TaskDelete(SalTaskId uTask);
QOR_SAL_EXPORT int32_t qorSALBody_TaskWait(SalTaskId uTask);
QOR_SAL_EXPORT void qorSALBody_TaskSleep(uint32_t uMilliseconds);
QOR_SAL_EXPORT void qorSALBODY_TaskSetJVM(void* pJavaVM);

QOR_SAL_EXPORT uint32_t qorSALBody_GetTickCount(void);

// ---------------------------------------------------------------------------
// Sockets (IPv4; ports in host order unless said otherwise)

enum { SAL_SOCK_LIST_MAX = 16 };

// Argument of qorSALBody_SockSelect: rebuilt in place with the readable ones.
typedef struct SalSockList {
    int32_t nCount;
    int32_t aSock[SAL_SOCK_LIST_MAX];
} SalSockList;

typedef struct SalTimeout {
    int32_t nSeconds;
    int32_t nMicroseconds;
} SalTimeout;

QOR_SAL_EXPORT int32_t qorSALBody_SockCreate(uint32_t uType);  // non-zero: datagram
QOR_SAL_EXPORT int32_t qorSALBody_SockClose(int32_t nSock);
QOR_SAL_EXPORT int32_t qorSALBody_SockConnect(int32_t nSock, const char* pHost, uint16_t uPort,
                                              int32_t nTimeout);
QOR_SAL_EXPORT int32_t qorSALBody_SockBind(int32_t nSock, uint16_t uPort);
QOR_SAL_EXPORT int32_t qorSALBody_SockSelect(SalSockList* pList, void* pUnused1, void* pUnused2,
                                             const SalTimeout* pTimeout);
QOR_SAL_EXPORT int32_t qorSALBody_SockSendTo(int32_t nSock, const void* pBuffer, uint32_t uLength,
                                             const char* pHost, uint16_t uPort);
QOR_SAL_EXPORT int32_t qorSALBody_SockSend(int32_t nSock, const void* pBuffer, uint32_t uLength);
// The sender's address and port come back in network order.
QOR_SAL_EXPORT int32_t qorSALBody_SockRecvFrom(int32_t nSock, void* pBuffer, uint32_t uLength,
                                               uint32_t* pAddress, uint16_t* pPort);
// Bytes, 0 at end of stream, -1 on error, -2 on time-out.
QOR_SAL_EXPORT int32_t qorSALBody_SockRecv(int32_t nSock, void* pBuffer, uint32_t uLength,
                                           uint32_t uTimeout);
QOR_SAL_EXPORT int32_t qorSALBody_SockMultiGroup(void);
QOR_SAL_EXPORT int32_t qorSALBody_Sock_SetCloseMode(int32_t nMode);

#ifdef __cplusplus
}
#endif
