// Pieces of the adaptation layer shared between its sources and its tests.
#pragma once

#include "qor_sal.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/time.h>
#include <time.h>

#include <cstddef>
#include <cstdint>

// Resolves a host into an IPv4 socket address (port in host order); 0 or -1.
// Internal to the layer: connect and send-to use it.
extern "C" int32_t _getaddress(struct sockaddr_in* pAddress, const char* pHost, uint16_t uPort);

namespace qor::sal {

// Calls a table slot as the function type the caller expects.
template <typename Fn>
inline Fn slot_as(SalFunction f) {
    return reinterpret_cast<Fn>(f);
}

// Memory.
int32_t memory_count();
uint32_t applied_alignment(uint32_t uRequested);
// Bytes of the header in front of an aligned block: raw address, then size,
// one machine word each (two 32-bit words on the 32-bit targets).
constexpr std::size_t kAlignedHeaderBytes = 2 * sizeof(uintptr_t);
struct AlignedHeader {
    uintptr_t uRaw;
    uintptr_t uSize;
};
AlignedHeader aligned_header(const void* pBlock);

// Trace categories: nothing in the plug-in fills them; tests do.
void trace_set_category(int32_t nCategory, const char* pName, int32_t nMaxLevel);
void trace_reset_categories();

// Sync objects and tasks.
timespec semaphore_deadline(const timeval& now, uint32_t uTimeout);
int32_t task_priority(int32_t nRequested);
// The tick rule: answers the last tick for a small step back, else stores t.
uint32_t advance_tick(uint32_t t, uint32_t* pLast);
void* event_table_begin();

// Sockets: the name look-up can be replaced (tests must not reach a name
// server); null restores gethostbyname.
using Resolver = hostent* (*)(const char* pName);
void set_resolver(Resolver pfn);
uint32_t name_lookups();
void clear_address_cache();
int32_t close_mode();

}  // namespace qor::sal
