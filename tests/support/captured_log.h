// Captures Android log lines for the lifetime of the object.
#pragma once

#include <string>
#include <vector>

#include "android_log/android_log.h"

// Collects log lines in memory so that a test can search them. Constructing a CapturedLog
// registers its static sink with the object as user pointer, and destruction unregisters it.
struct CapturedLogLine {
    int prio;
    std::string tag;
    std::string text;
};

class CapturedLog {
public:
    CapturedLog() { android_log_set_sink(&CapturedLog::sink, this); }
    ~CapturedLog() { android_log_set_sink(nullptr, nullptr); }
    // The registered pointer is this object's address, and a destroyed copy would remove the sink
    // while the original still needs it.
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;

    const std::vector<CapturedLogLine>& lines() const { return lines_; }
    void clear() { lines_.clear(); }

    // Number of lines whose text contains the fragment.
    int count(const std::string& fragment) const {
        int n = 0;
        // Adds 0 or 1 per line, so repeats within a line count once.
        for (const auto& l : lines_) n += l.text.find(fragment) != std::string::npos;
        return n;
    }
    bool contains(const std::string& fragment) const { return count(fragment) > 0; }

private:
    static void sink(void* user, int prio, const char* tag, const char* text) {
        static_cast<CapturedLog*>(user)->lines_.push_back({prio, tag, text});
    }
    std::vector<CapturedLogLine> lines_;
};
