// Debug output and the renderer's categorised trace.
#include "sal_internal.h"

#include "android_log/android_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

constexpr int32_t kTraceCategories = 30;
constexpr size_t kLineBytes = 512;

struct TraceCategory {
    char szName[4];  // up to 3 characters
    int32_t nMaxLevel;
};

// Nothing in the plug-in fills this: every name is empty, every maximum 0.
TraceCategory s_aTraceCategories[kTraceCategories];

}  // namespace

namespace qor::sal {

void trace_set_category(int32_t nCategory, const char* pName, int32_t nMaxLevel) {
    if (nCategory < 0 || nCategory >= kTraceCategories) return;
    TraceCategory& c = s_aTraceCategories[nCategory];
    // Clearing all four bytes first and copying at most three keeps a terminator in place: "AUDIO"
    // is stored as "AUD", and a null name leaves the field empty.
    std::memset(c.szName, 0, sizeof c.szName);
    if (pName) std::strncpy(c.szName, pName, sizeof c.szName - 1);
    c.nMaxLevel = nMaxLevel;
}

void trace_reset_categories() {
    std::memset(s_aTraceCategories, 0, sizeof s_aTraceCategories);
}

}  // namespace qor::sal

extern "C" {

void qorSALBody_DebugPrintf(const char* pFormat, ...) {
    if (!pFormat) return;
    char buf[kLineBytes];
    va_list ap;
    va_start(ap, pFormat);
    // The text keeps at most 510 characters; anything longer is cut.
    vsnprintf(buf, kLineBytes - 1, pFormat, ap);
    va_end(ap);
    buf[kLineBytes - 1] = '\0';
    // The finished text goes through "%s", so a percent sign in it is not read as a conversion
    // again.
    __android_log_print(ANDROID_LOG_INFO, "QORPLAYER", "%s", buf);
}

const char* qorSALBody_DebugOutputString(const char* pText) {
    const SalFunction time = g_pfnSalTime[SAL_TIME_TICK];
    const uint32_t tick = SalSlotIsEmpty(time) ? static_cast<uint32_t>(SalUnimplemented())
                                               : qor::sal::slot_as<SalTickFn>(time)();
    __android_log_print(ANDROID_LOG_INFO, "QORPLAYER", "[Time %u] %s", unsigned(tick),
                        pText ? pText : "");
    // The caller's own pointer comes back, null included; the empty string stands in only for the
    // log call.
    return pText;
}

void RendererTrace(int32_t nCategory, int32_t nLevel, const char* pFormat, ...) {
    if (nCategory < 0 || nCategory >= kTraceCategories || !pFormat) return;
    const TraceCategory& c = s_aTraceCategories[nCategory];
    // A negative maximum mutes the whole category. With the load-time maximum of 0, level 0 and
    // negative levels pass while level 1 is dropped.
    if (c.nMaxLevel < 0 || nLevel > c.nMaxLevel) return;

    // A local line: concurrent callers cannot mix their lines.
    char line[kLineBytes];
    const size_t n = strnlen(c.szName, 3);
    std::memcpy(line, c.szName, n);
    // Negating in unsigned arithmetic stays defined even for INT32_MIN. Only the last decimal
    // digit is printed, so level -12 shows as 2.
    const uint32_t magnitude = nLevel < 0 ? 0u - uint32_t(nLevel) : uint32_t(nLevel);
    line[n] = char('0' + magnitude % 10);
    line[n + 1] = ':';
    // The prefix takes n + 2 bytes and the text up to limit + 1 with its terminator, which exactly
    // fills the 512-byte line: 5 + 507 for a three-letter name, 2 + 510 for an empty one.
    const size_t limit = n >= 3 ? 506 : 509 - n;
    va_list ap;
    va_start(ap, pFormat);
    vsnprintf(line + n + 2, limit + 1, pFormat, ap);
    va_end(ap);
    line[kLineBytes - 1] = '\0';
    const SalFunction output = g_pfnSalDebug[SAL_DEBUG_OUTPUT];
    if (SalSlotIsEmpty(output))
        SalUnimplemented();
    else
        qor::sal::slot_as<SalDebugOutputFn>(output)(line);
}

}  // extern "C"
