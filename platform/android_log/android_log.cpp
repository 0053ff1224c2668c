/*
 * Formats printf-style log messages and hands each to the installed sink or, with none, to
 * standard error.
 */
#include "android_log/android_log.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {
AndroidLogSink g_sink = nullptr;
void* g_sink_user = nullptr;
}  // namespace

void android_log_set_sink(AndroidLogSink sink, void* user) {
    g_sink = sink;
    g_sink_user = user;
}

char android_log_priority_letter(int prio) {
    // Indexed by priority value, so the order must follow AndroidLogPriority: ANDROID_LOG_INFO is
    // 4 and gives 'I'.
    static const char letters[] = "??VDIWEFS";
    if (prio < 0 || prio > ANDROID_LOG_SILENT) return '?';
    return letters[prio];
}

extern "C" int __android_log_print(int prio, const char* tag, const char* fmt, ...) {
    if (!fmt) return -1;
    va_list ap;
    va_start(ap, fmt);
    // The measuring pass uses up ap, so the writing pass needs its own copy.
    va_list ap2;
    va_copy(ap2, ap);
    int n = std::vsnprintf(nullptr, 0, fmt, ap);
    va_end(ap);
    if (n < 0) {
        va_end(ap2);
        return -1;
    }
    // The measured length leaves out the terminating zero, hence one more byte.
    std::vector<char> text(static_cast<size_t>(n) + 1);
    std::vsnprintf(text.data(), text.size(), fmt, ap2);
    va_end(ap2);
    if (!tag) tag = "";
    if (g_sink) {
        g_sink(g_sink_user, prio, tag, text.data());
    } else {
        // logcat's brief format; keep one line per message.
        size_t len = std::strlen(text.data());
        bool nl = len > 0 && text[len - 1] == '\n';
        std::fprintf(stderr, "%c/%s: %s%s", android_log_priority_letter(prio), tag, text.data(),
                     nl ? "" : "\n");
    }
    return n;
}
