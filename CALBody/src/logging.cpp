// Log output under the tag "qorCalBody", filtered by g_nCALLogLevel, and the
// hex dump built on it.
#include <cinttypes>
#include <cstdarg>
#include <cstdio>

#include "android_log/android_log.h"
#include "qorcal_plugin.h"

namespace {

constexpr const char* kLogTag = "qorCalBody";
constexpr size_t kLogBuffer = 512;

void log_formatted(const char* fmt, va_list ap) {
    char text[kLogBuffer];
    int n = std::vsnprintf(text, sizeof(text), fmt, ap);
    if (n < 0) text[0] = '\0';
    text[sizeof(text) - 1] = '\0';
    __android_log_print(ANDROID_LOG_INFO, kLogTag, "%s", text);
}

constexpr const char* kDumpSeparator = "---------------------------------------------------------\n";

}  // namespace

extern "C" {

void qorCAL_DebugPrintf(const char* fmt, ...) {
    if (g_nCALLogLevel < 0 || !fmt) return;
    va_list ap;
    va_start(ap, fmt);
    log_formatted(fmt, ap);
    va_end(ap);
}

void qorCAL_TraceCat(int32_t /*category*/, int32_t level, const char* fmt, ...) {
    int32_t current = g_nCALLogLevel;
    if (current < 0 || current < level || !fmt) return;
    va_list ap;
    va_start(ap, fmt);
    log_formatted(fmt, ap);
    va_end(ap);
}

void qorCAL_MemDump(const void* address, int32_t size) {
    const uint8_t* bytes = static_cast<const uint8_t*>(address);
    uintptr_t base = reinterpret_cast<uintptr_t>(address);
    // On the 32-bit targets PRIXPTR is "X", so the lines read "0x%08X".
    qorCAL_DebugPrintf("[qorSAL] Memory Dump - Addr : 0x%08" PRIXPTR ", Size : %d\n", base, size);
    qorCAL_DebugPrintf("%s", kDumpSeparator);
    // A null address or a negative size dumps nothing rather than reading wild memory.
    int32_t total = (bytes && size > 0) ? size : 0;
    int32_t offset = 0;
    do {
        static const char kHex[] = "0123456789ABCDEF";
        char text[16 * 3 + 1];
        int32_t count = total - offset < 16 ? total - offset : 16;
        for (int32_t k = 0; k < count; ++k) {
            uint8_t b = bytes[offset + k];
            text[3 * k] = kHex[b >> 4];
            text[3 * k + 1] = kHex[b & 15];
            text[3 * k + 2] = ' ';
        }
        text[3 * count] = '\0';
        qorCAL_DebugPrintf("0x%08" PRIXPTR "  %s\n", base + static_cast<uintptr_t>(offset), text);
        offset += count;
    } while (offset < total);
    qorCAL_DebugPrintf("%s", kDumpSeparator);
}

}  // extern "C"
