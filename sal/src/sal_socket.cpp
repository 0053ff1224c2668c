// IPv4 socket services: thin wrappers with a one-entry host address cache,
// a polling connect, a receive with a time-out and a select over a list.
#include "sal_internal.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace {

constexpr socklen_t kAddressBytes = 16;
static_assert(sizeof(sockaddr_in) == kAddressBytes, "IPv4 socket address is 16 bytes");

std::atomic<int32_t> s_nCloseMode{0};

// One entry: the last name resolved by look-up. The lock covers the check,
// the look-up (whose answer is static storage) and the copy, so that no
// caller pairs one name with another's address.
struct AddressCache {
    int32_t bValid;
    char szName[256];  // up to 255 characters and a terminator
    uint8_t aAddress[4];  // network order
};

AddressCache s_cache;
std::mutex s_cacheLock;
qor::sal::Resolver s_pfnResolver = nullptr;
uint32_t s_uLookups = 0;

hostent* resolve(const char* pName) {
    ++s_uLookups;
    return s_pfnResolver ? s_pfnResolver(pName) : gethostbyname(pName);
}

bool fits_fd_set(int32_t fd) {
    return fd >= 0 && fd < FD_SETSIZE;
}

}  // namespace

namespace qor::sal {

void set_resolver(Resolver pfn) {
    std::lock_guard<std::mutex> lock(s_cacheLock);
    s_pfnResolver = pfn;
}

uint32_t name_lookups() {
    std::lock_guard<std::mutex> lock(s_cacheLock);
    return s_uLookups;
}

void clear_address_cache() {
    std::lock_guard<std::mutex> lock(s_cacheLock);
    std::memset(&s_cache, 0, sizeof s_cache);
}

int32_t close_mode() {
    return s_nCloseMode.load(std::memory_order_relaxed);
}

}  // namespace qor::sal

extern "C" {

int32_t _getaddress(struct sockaddr_in* pAddress, const char* pHost, uint16_t uPort) {
    std::memset(pAddress, 0, sizeof *pAddress);
    pAddress->sin_family = AF_INET;
    pAddress->sin_port = htons(uPort);
    if (!pHost) return -1;
    // A name longer than the cache field is no valid host name: refused.
    const size_t length = strnlen(pHost, sizeof s_cache.szName);
    if (length >= sizeof s_cache.szName) return -1;

    {
        std::lock_guard<std::mutex> lock(s_cacheLock);
        if (s_cache.bValid && std::strcmp(s_cache.szName, pHost) == 0) {
            std::memcpy(&pAddress->sin_addr, s_cache.aAddress, 4);
            return 0;
        }
        s_cache.bValid = 0;
        const hostent* h = resolve(pHost);
        if (h && h->h_addrtype == AF_INET && h->h_length == 4 && h->h_addr_list &&
            h->h_addr_list[0]) {
            std::memcpy(&pAddress->sin_addr, h->h_addr_list[0], 4);
            std::memcpy(s_cache.aAddress, h->h_addr_list[0], 4);
            std::memcpy(s_cache.szName, pHost, length + 1);
            s_cache.bValid = 1;
            return 0;
        }
    }
    // Not known by name: a dotted quad still works, uncached.
    const in_addr_t a = inet_addr(pHost);
    pAddress->sin_addr.s_addr = a;
    return a == INADDR_NONE ? -1 : 0;
}

int32_t qorSALBody_SockCreate(uint32_t uType) {
    const int32_t fd = uType != 0 ? socket(AF_INET, SOCK_DGRAM, 17) : socket(AF_INET, SOCK_STREAM, 6);
    qorSALBody_DebugPrintf("SocketCreate:%d\n", fd);
    if (fd < 0) qorSALBody_DebugPrintf("SockeCreate Error:%d\n", errno);
    return fd;
}

int32_t qorSALBody_SockClose(int32_t nSock) {
    close(nSock);
    return 0;
}

int32_t qorSALBody_SockConnect(int32_t nSock, const char* pHost, uint16_t uPort, int32_t nTimeout) {
    qorSALBody_DebugPrintf("SockConnect 1\n");
    sockaddr_in address;
    if (_getaddress(&address, pHost, uPort) != 0) return -1;
    qorSALBody_DebugPrintf("SockConnect 2\n");
    qorSALBody_DebugPrintf("dwTimeout is %d\n", nTimeout);

    const int flags = fcntl(nSock, F_GETFL);
    qorSALBody_DebugPrintf("socket's fcntl value is %X\n", unsigned(flags));
    if (flags < 0) return -1;  // no descriptor: nothing to change or restore
    fcntl(nSock, F_SETFL, flags | O_NONBLOCK);

    // A time-out below 1 ms makes no attempt and is not a connection.
    int32_t answer = -1;
    int32_t remaining = nTimeout;
    while (remaining >= 1) {
        const int r = connect(nSock, reinterpret_cast<const sockaddr*>(&address), kAddressBytes);
        const int e = errno;
        qorSALBody_DebugPrintf("SockConnect - connect ret : %d, errno=%d\n", r, e);
        if (r == 0 || e == EISCONN) {
            answer = 0;
            break;
        }
        if (s_nCloseMode.load(std::memory_order_relaxed) != 0) {
            answer = -1;
            break;
        }
        if (e != EINPROGRESS && e != EAGAIN && e != EALREADY) {
            answer = r;
            break;
        }
        remaining -= 500;
        qorSALBody_TaskSleep(500);
        if (remaining <= 0) {
            answer = r;
            break;
        }
    }
    fcntl(nSock, F_SETFL, flags);
    return answer;
}

int32_t qorSALBody_SockBind(int32_t nSock, uint16_t uPort) {
    sockaddr_in address;
    std::memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_port = htons(uPort);
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    const int r = bind(nSock, reinterpret_cast<const sockaddr*>(&address), kAddressBytes);
    if (r != 0) qorSALBody_DebugPrintf("bsd socket error - bind %d, %d\n", r, errno);
    return r;
}

int32_t qorSALBody_SockSelect(SalSockList* pList, void*, void*, const SalTimeout* pTimeout) {
    if (!pList) {
        errno = EINVAL;
        return -1;
    }
    // A count beyond the list is read as the whole list.
    int32_t count = pList->nCount;
    if (count < 0) count = 0;
    if (count > SAL_SOCK_LIST_MAX) count = SAL_SOCK_LIST_MAX;

    fd_set readable;
    FD_ZERO(&readable);
    int highest = -1;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t fd = pList->aSock[i];
        // Descriptors that a set cannot hold are never reported readable.
        if (!fits_fd_set(fd)) continue;
        FD_SET(fd, &readable);
        if (fd > highest) highest = fd;
    }
    timeval tv;
    timeval* ptv = nullptr;
    if (pTimeout) {
        tv.tv_sec = pTimeout->nSeconds;
        tv.tv_usec = pTimeout->nMicroseconds;
        ptv = &tv;
    }
    const int r = select(highest >= 0 ? highest + 1 : 1, &readable, nullptr, nullptr, ptv);
    if (r <= 0) {
        pList->nCount = 0;
        return r;
    }
    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t fd = pList->aSock[i];
        if (fits_fd_set(fd) && FD_ISSET(fd, &readable)) pList->aSock[kept++] = fd;
    }
    pList->nCount = kept;
    return r;
}

int32_t qorSALBody_SockSendTo(int32_t nSock, const void* pBuffer, uint32_t uLength,
                              const char* pHost, uint16_t uPort) {
    sockaddr_in address;
    if (_getaddress(&address, pHost, uPort) != 0) return -1;
    // No SIGPIPE: a closed peer is an error result, not the end of the host.
    return int32_t(sendto(nSock, pBuffer, uLength, MSG_NOSIGNAL,
                          reinterpret_cast<const sockaddr*>(&address), kAddressBytes));
}

int32_t qorSALBody_SockSend(int32_t nSock, const void* pBuffer, uint32_t uLength) {
    return int32_t(send(nSock, pBuffer, uLength, MSG_NOSIGNAL));
}

int32_t qorSALBody_SockRecvFrom(int32_t nSock, void* pBuffer, uint32_t uLength, uint32_t* pAddress,
                                uint16_t* pPort) {
    sockaddr_in from;
    std::memset(&from, 0, sizeof from);
    socklen_t length = kAddressBytes;
    const int32_t r =
        int32_t(recvfrom(nSock, pBuffer, uLength, 0, reinterpret_cast<sockaddr*>(&from), &length));
    if (pAddress) std::memcpy(pAddress, &from.sin_addr, 4);
    if (pPort) *pPort = from.sin_port;
    return r;
}

int32_t qorSALBody_SockRecv(int32_t nSock, void* pBuffer, uint32_t uLength, uint32_t uTimeout) {
    if (nSock == -1) return -1;
    if (!fits_fd_set(nSock)) return -1;
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(nSock, &readable);
    timeval tv;
    tv.tv_sec = time_t(uTimeout / 1000);
    tv.tv_usec = suseconds_t((uTimeout % 1000) * 1000);
    const int r = select(nSock + 1, &readable, nullptr, nullptr, &tv);
    if (r == 0) return -2;
    if (r < 0) return -1;
    return int32_t(recv(nSock, pBuffer, uLength, 0));
}

int32_t qorSALBody_SockMultiGroup(void) {
    return 0;
}

int32_t qorSALBody_Sock_SetCloseMode(int32_t nMode) {
    s_nCloseMode.store(nMode, std::memory_order_relaxed);
    return nMode;
}

}  // extern "C"
