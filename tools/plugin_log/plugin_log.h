// What a loaded plug-in writes to standard error, caught call by call so that
// the host programs can keep it quiet, pick facts out of it, or show it with
// repeated identical lines summarised.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace plugin_log {

struct PluginLog {
    int saved = -1;  // the real standard error while a plug-in call runs
    int file = -1;   // unlinked file the plug-in writes into meanwhile
    off_t read_at = 0;
    int depth = 0;  // nested begin/end pairs
    std::string partial;
    bool show = false;              // pass the plug-in's lines on (first of each kind)
    FILE* out = stderr;
    std::vector<std::string> last;  // complete lines of the last call
    std::map<std::string, uint32_t> repeats;  // every line seen -> identical ones after the first
    std::vector<std::string> seen;            // in order of first appearance
};

// False when no capture file can be made; the calls then leave standard error alone.
bool open(PluginLog* log, bool show);
// Around every plug-in call: begin sends standard error to the capture file,
// end restores it and hands the call's complete lines to `last`, printing the
// first of each kind when showing.
void begin(PluginLog* log);
void end(PluginLog* log);
// Prints "LINE  (… N more like this)" for every line that came again, then closes.
void finish(PluginLog* log);

// The summariser alone: records one line, printing it when it is new and shown.
void take(PluginLog* log, const std::string& line);
// The repeat summary lines finish prints.
std::vector<std::string> repeat_summary(const PluginLog& log);

// Scope of one plug-in call.
struct Call {
    explicit Call(PluginLog* l) : log(l) { begin(log); }
    ~Call() { end(log); }
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;
    PluginLog* log;
};

}  // namespace plugin_log
