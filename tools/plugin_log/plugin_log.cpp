/*
 * Sends standard error into a temporary file between begin and end, then reads back what arrived,
 * cuts it into lines and counts the repeats. begin and end nest through depth, so just the
 * outermost pair swaps the descriptor. Text without a newline waits in partial until a later end
 * completes it or finish records it.
 */
#include "plugin_log.h"

#include <fcntl.h>
#include <unistd.h>

namespace plugin_log {

bool open(PluginLog* log, bool show) {
    log->show = show;
    FILE* f = std::tmpfile();
    if (!f) return false;
    // The duplicate keeps the file alive once fclose has closed the stream's own descriptor.
    log->file = dup(fileno(f));
    std::fclose(f);
    return log->file >= 0;
}

void begin(PluginLog* log) {
    if (log->file < 0 || log->depth++ > 0) return;
    std::fflush(stderr);
    log->saved = dup(STDERR_FILENO);
    if (log->saved >= 0) dup2(log->file, STDERR_FILENO);
}

void take(PluginLog* log, const std::string& line) {
    auto [it, fresh] = log->repeats.try_emplace(line, 0);
    if (fresh) {
        log->seen.push_back(line);
        if (log->show) std::fprintf(log->out, "%s\n", line.c_str());
    } else {
        it->second++;
    }
}

void end(PluginLog* log) {
    log->last.clear();
    if (log->file < 0 || --log->depth > 0) return;
    std::fflush(stderr);
    if (log->saved >= 0) {
        dup2(log->saved, STDERR_FILENO);
        close(log->saved);
        log->saved = -1;
    }
    char buf[4096];
    ssize_t n;
    // pread leaves the file offset alone. Standard error shares that offset through dup2, so an
    // ordinary read would move the place of the next write.
    while ((n = pread(log->file, buf, sizeof buf, log->read_at)) > 0) {
        log->read_at += n;
        log->partial.append(buf, size_t(n));
    }
    size_t start = 0, nl;
    while ((nl = log->partial.find('\n', start)) != std::string::npos) {
        log->last.push_back(log->partial.substr(start, nl - start));
        start = nl + 1;
    }
    log->partial.erase(0, start);
    // The file only grows while lines are pending; start it over once all are read.
    if (log->partial.empty() && log->read_at > (1 << 20) && ftruncate(log->file, 0) == 0) {
        // Truncating does not move the shared write offset; without this the next write would land
        // past the end and leave a hole of zero bytes.
        lseek(log->file, 0, SEEK_SET);
        log->read_at = 0;
    }
    for (const std::string& line : log->last) take(log, line);
}

std::vector<std::string> repeat_summary(const PluginLog& log) {
    std::vector<std::string> out;
    for (const std::string& line : log.seen) {
        uint32_t more = log.repeats.at(line);
        if (more) out.push_back(line + "  (\u2026 " + std::to_string(more) + " more like this)");
    }
    return out;
}

void finish(PluginLog* log) {
    if (!log->partial.empty()) {
        take(log, log->partial);
        log->partial.clear();
    }
    if (log->show)
        for (const std::string& line : repeat_summary(*log)) std::fprintf(log->out, "%s\n", line.c_str());
    if (log->file >= 0) close(log->file);
    log->file = -1;
}

}  // namespace plugin_log
