// The host programs' catch of a plug-in's standard error: lines per call, lines
// split over calls, nested calls, repeats counted, and standard error given back.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "plugin_log.h"

namespace {

// Identity of what file descriptor 2 is, to see that it is given back.
std::pair<dev_t, ino_t> stderr_identity() {
    struct stat st {};
    fstat(STDERR_FILENO, &st);
    return {st.st_dev, st.st_ino};
}

void raw(const char* text) { ASSERT_EQ(write(STDERR_FILENO, text, std::strlen(text)), ssize_t(std::strlen(text))); }

}  // namespace

TEST(PluginLog, CatchesEachCallsLinesAndGivesStandardErrorBack) {
    plugin_log::PluginLog log;
    ASSERT_TRUE(plugin_log::open(&log, false));
    const auto before = stderr_identity();

    plugin_log::begin(&log);
    std::fprintf(stderr, "I/tag: one\n");
    raw("E/tag: two\nI/tag: thr");  // written straight to the descriptor, the last line unfinished
    plugin_log::end(&log);
    EXPECT_EQ(stderr_identity(), before);
    EXPECT_EQ(log.last, (std::vector<std::string>{"I/tag: one", "E/tag: two"}));

    {
        plugin_log::Call outer(&log);
        raw("ee\n");
        {
            plugin_log::Call inner(&log);  // a plug-in calling back into the host and back in
            raw("I/tag: one\n");
        }
        EXPECT_NE(stderr_identity(), before) << "the inner call must not end the catch";
        raw("I/tag: one\n");
    }
    EXPECT_EQ(stderr_identity(), before);
    EXPECT_EQ(log.last, (std::vector<std::string>{"I/tag: three", "I/tag: one", "I/tag: one"}));

    plugin_log::begin(&log);
    plugin_log::end(&log);
    EXPECT_TRUE(log.last.empty());
    plugin_log::finish(&log);
    EXPECT_EQ(plugin_log::repeat_summary(log), std::vector<std::string>{"I/tag: one  (\u2026 2 more like this)"});
}

// Shown lines: the first of each kind as it comes, the repeat counts at the end.
TEST(PluginLog, ShowsFirstLinesAndSummarisesRepeats) {
    plugin_log::PluginLog log;
    char* text = nullptr;
    size_t size = 0;
    FILE* shown = open_memstream(&text, &size);
    ASSERT_NE(shown, nullptr);
    log.out = shown;
    ASSERT_TRUE(plugin_log::open(&log, true));
    for (int i = 0; i < 428; ++i) {
        plugin_log::Call call(&log);
        raw("I/x: P picture not decoded\nI/x: Decoding Failed(-1)\n");
        if (i == 7) raw("I/x: something else\n");
    }
    plugin_log::finish(&log);
    std::fclose(shown);
    EXPECT_EQ(std::string(text, size),
              "I/x: P picture not decoded\nI/x: Decoding Failed(-1)\nI/x: something else\n"
              "I/x: P picture not decoded  (\u2026 427 more like this)\n"
              "I/x: Decoding Failed(-1)  (\u2026 427 more like this)\n");
    std::free(text);
}

// Runs far past the point where the catch file starts over lose no line.
TEST(PluginLog, LongRunsKeepEveryLine) {
    plugin_log::PluginLog log;
    ASSERT_TRUE(plugin_log::open(&log, false));
    const std::string line(999, 'x');
    for (int call = 0; call < 3000; ++call) {
        const std::string text = line + std::to_string(call % 7);
        plugin_log::begin(&log);
        raw((text + "\n").c_str());
        plugin_log::end(&log);
        ASSERT_EQ(log.last, std::vector<std::string>{text}) << "call " << call;
    }
    plugin_log::finish(&log);
    EXPECT_EQ(log.seen.size(), 7u);
    EXPECT_EQ(log.repeats.at(line + "0"), 428u);  // calls 0, 7, ..., 2996
}
