// Stand-in for Android's liblog: the same entry point, writing to standard
// error, with a sink that tests can install to capture lines.
#pragma once

#include <cstdarg>

enum AndroidLogPriority {
    ANDROID_LOG_UNKNOWN = 0,
    ANDROID_LOG_DEFAULT,
    ANDROID_LOG_VERBOSE,
    ANDROID_LOG_DEBUG,
    ANDROID_LOG_INFO,
    ANDROID_LOG_WARN,
    ANDROID_LOG_ERROR,
    ANDROID_LOG_FATAL,
    ANDROID_LOG_SILENT,
};

extern "C" int __android_log_print(int prio, const char* tag, const char* fmt, ...)
    __attribute__((format(printf, 3, 4)));

// A sink gets every formatted line; with none installed lines go to stderr
// as "I/tag: text".
using AndroidLogSink = void (*)(void* user, int prio, const char* tag, const char* text);
void android_log_set_sink(AndroidLogSink sink, void* user);

// The letter logcat shows for a priority.
char android_log_priority_letter(int prio);
