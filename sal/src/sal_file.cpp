// File services over POSIX descriptors, and the one registered descriptor.
#include "sal_internal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>

namespace {

struct RegisteredFd {
    char szName[16];  // 15 characters and a terminator
    int32_t nFd;
    bool bSet;  // an empty name never matches before a registration
};

RegisteredFd s_registered;
std::mutex s_registeredLock;

int whence_of(int32_t nOrigin) {
    if (nOrigin == SAL_SEEK_CUR) return SEEK_CUR;
    // Any origin other than these two, unknown values included, counts from the start of the file.
    if (nOrigin == SAL_SEEK_END) return SEEK_END;
    return SEEK_SET;
}

// Positions are 32-bit on the targets: the host refuses what they cannot hold.
int32_t narrow_position(off_t pos) {
    if (pos > off_t(INT32_MAX)) {
        errno = EOVERFLOW;
        return -1;
    }
    // A failed lseek arrives here as -1 and passes through with its errno untouched.
    return int32_t(pos);
}

uint32_t clamp_length(uint32_t uLength) {
    // The cap keeps the byte count within the int32_t result. A request for 3000000000 bytes moves
    // at most 2147483647, so callers must go by the returned count.
    return uLength > uint32_t(INT32_MAX) ? uint32_t(INT32_MAX) : uLength;
}

}  // namespace

extern "C" {

int32_t qorSALBody_FileOpen(const char* pName, uint32_t uMode) {
    if (!pName) {
        errno = EFAULT;
        return -1;
    }
    {
        std::lock_guard<std::mutex> lock(s_registeredLock);
        // A match answers with the registered descriptor itself: nothing is opened, uMode is
        // ignored, and callers share one file position. The message below is logged on this
        // successful path.
        if (s_registered.bSet && std::strcmp(pName, s_registered.szName) == 0) {
            const int32_t fd = s_registered.nFd;
            char name[sizeof s_registered.szName];
            std::memcpy(name, s_registered.szName, sizeof name);
            qorSALBody_DebugPrintf("strcmp error!!  %s, %s ", pName, name);
            return fd;
        }
    }
    const bool read = (uMode & SAL_FILE_READ) != 0;
    const bool write = (uMode & SAL_FILE_WRITE) != 0;
    // Both access bits, or neither, give read and write. Mode 5 (read and create) becomes O_RDONLY
    // with O_CREAT. Nothing here truncates, so an existing file keeps its content.
    int flags = O_RDWR;
    if (read && !write) flags = O_RDONLY;
    if (write && !read) flags = O_WRONLY;
    if (uMode & SAL_FILE_CREATE) flags |= O_CREAT;
    // A created file gets the usual 0666, less the process umask.
    return open(pName, flags, 0666);
}

int32_t qorSALBody_FileClose(int32_t nFd) {
    return close(nFd);
}

int32_t qorSALBody_FileRead(int32_t nFd, void* pBuffer, uint32_t uLength) {
    return int32_t(read(nFd, pBuffer, clamp_length(uLength)));
}

int32_t qorSALBody_FileWrite(int32_t nFd, const void* pBuffer, uint32_t uLength) {
    return int32_t(write(nFd, pBuffer, clamp_length(uLength)));
}

int32_t qorSALBody_FileSeek(int32_t nFd, int32_t nOffset, int32_t nOrigin) {
    return narrow_position(lseek(nFd, off_t(nOffset), whence_of(nOrigin)));
}

int64_t qorSALBody_FileSeek64(int32_t nFd, int64_t llOffset, int32_t nOrigin) {
    // Only the low 32 bits of the offset are applied.
    const int32_t offset = int32_t(uint32_t(uint64_t(llOffset)));
    // An offset of 0x100000010 therefore moves by 16, and 0xFFFFFFFF moves by -1. The result has
    // the same 32-bit limit as the plain seek.
    return int64_t(narrow_position(lseek(nFd, off_t(offset), whence_of(nOrigin))));
}

int32_t qorSALBody_FileSize(int32_t nFd) {
    // The size is found by seeking to the end and back, so a descriptor that cannot seek answers
    // -1. The position is restored before the size is narrowed, so it is put back for an oversized
    // file too.
    const off_t here = lseek(nFd, 0, SEEK_CUR);
    if (here < 0) return -1;
    const off_t end = lseek(nFd, 0, SEEK_END);
    lseek(nFd, here, SEEK_SET);
    return narrow_position(end);
}

int32_t qorSALBody_FileRemove(const char* pName) {
    if (!pName || unlink(pName) != 0) {
        qorSALBody_DebugPrintf("in SALBody_FileRemove error, %s", pName ? pName : "");
        return -1;
    }
    return 0;
}

// There is a single slot: a new registration replaces the former one without closing its
// descriptor.
void qorSALBody_RegisterFD(const char* pName, int32_t nFd) {
    std::lock_guard<std::mutex> lock(s_registeredLock);
    std::memset(s_registered.szName, 0, sizeof s_registered.szName);
    if (!pName) {
        // No name to match: forget the registration.
        s_registered.bSet = false;
        s_registered.nFd = 0;
        return;
    }
    // The cleared field and the limit of 15 characters keep the name terminated. A longer name is
    // stored as its first 15, and FileOpen compares against that shortened form.
    std::strncpy(s_registered.szName, pName, sizeof s_registered.szName - 1);
    s_registered.nFd = nFd;
    s_registered.bSet = true;
}

}  // extern "C"
