// Debug dumps of engine data into length-prefixed record files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

#include "qorcal_plugin.h"

// Last file opened by each dump family; cleared again once it is closed.
FILE* g_pDumpVideoFrame = nullptr;
FILE* g_pDumpAudioFrame = nullptr;
FILE* g_pDumpAudioOutput = nullptr;

namespace {

// The path comes from outside: never follow a symbolic link and only ever
// write into a regular file.
FILE* open_dump(const char* path, bool truncate) {
    if (!path || !path[0]) return nullptr;
    int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (truncate ? O_TRUNC : O_APPEND);
    int fd = open(path, flags, 0644);
    if (fd < 0) return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return nullptr;
    }
    FILE* f = fdopen(fd, truncate ? "wb" : "ab");
    if (!f) close(fd);
    return f;
}

void put_word(FILE* f, uint32_t word) {
    // Native order: the records are read back on the device that wrote them.
    std::fwrite(&word, sizeof(word), 1, f);
}

bool usable(int32_t size, const void* data) { return size >= 0 && (data || size == 0); }

// Opens, writes the optional header words and the data, closes.
void dump_record(FILE*& handle, const char* path, bool truncate, int header_words, uint32_t first,
                 uint32_t second, int32_t size, const void* data) {
    if (!usable(size, data)) return;
    handle = open_dump(path, truncate);
    if (!handle) return;
    if (header_words >= 1) put_word(handle, first);
    if (header_words >= 2) put_word(handle, second);
    if (size > 0) std::fwrite(data, 1, static_cast<size_t>(size), handle);
    std::fclose(handle);
    handle = nullptr;
}

}  // namespace

extern "C" {

int qorCALBody_Dump_VideoInit(const char* path, int32_t size, const void* data) {
    qorCAL_DebugPrintf("qorCALBody_Dump_VideoInit (%s)\n", path ? path : "");
    dump_record(g_pDumpVideoFrame, path, true, 1, static_cast<uint32_t>(size), 0, size, data);
    return 0;
}

int qorCALBody_Dump_Video(const char* path, int32_t size, uint32_t /*ignored*/, const void* data) {
    dump_record(g_pDumpVideoFrame, path, false, 1, static_cast<uint32_t>(size), 0, size, data);
    return 0;
}

int qorCALBody_Dump_AudioInit(const char* path, int32_t size, const void* data) {
    qorCAL_DebugPrintf("qorCALBody_Dump_AudioInit (%s)\n", path ? path : "");
    dump_record(g_pDumpAudioFrame, path, true, 1, static_cast<uint32_t>(size), 0, size, data);
    return 0;
}

int qorCALBody_Dump_Audio(const char* path, int32_t size, uint32_t tag, const void* data) {
    dump_record(g_pDumpAudioFrame, path, false, 2, tag, static_cast<uint32_t>(size), size, data);
    return 0;
}

int qorCALBody_Dump_Audio_Output(const char* path, int32_t size, const void* data) {
    dump_record(g_pDumpAudioOutput, path, false, 0, 0, 0, size, data);
    return 0;
}

}  // extern "C"
