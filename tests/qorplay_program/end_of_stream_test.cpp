// qorplay with the project's plug-in: after the last access unit it asks
// for the picture held for display order; --engine-exact leaves the call
// out, as the engine does.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> md5_lines(const std::string& file, const std::string& extra) {
    const std::string out = std::string(QORPLAY_WORK_DIR) + "/eos" + (extra.empty() ? "" : "_exact") + ".md5";
    // The plug-in carries its own static C++ runtime, whose exception pool
    // the leak checker finds unreachable once qorplay unloads the plug-in.
    const std::string cmd = std::string("ASAN_OPTIONS=detect_leaks=0 '") + QORPLAY_EXE + "' --quiet " + extra + " --md5 '" + out + "' '" +
                            QORPLAY_SHARED_MEDIA + "/" + file + "' 2>/dev/null";
    std::vector<std::string> lines;
    if (std::system(cmd.c_str()) != 0) return lines;
    std::ifstream in(out);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

}  // namespace

TEST(QorplayEndOfStream, HeldPictureComesOutUnlessEngineExact) {
    struct stat st {};
    if (stat((std::string(QORPLAY_SHARED_MEDIA) + "/SOURCES.md").c_str(), &st) != 0)
        GTEST_SKIP() << "SKIPPED: no sample media at " << QORPLAY_SHARED_MEDIA;
    mkdir(QORPLAY_WORK_DIR, 0755);
    struct Case {
        const char* file;
        size_t units;
        bool holds;  // B pictures possible: the last reference waits
    };
    const Case cases[] = {{"wvc1_ap_1280x720_skip.asf", 6, true}, {"wmv3_main_640x480_4frames.wmv", 4, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::vector<std::string> all = md5_lines(c.file, "");
        const std::vector<std::string> exact = md5_lines(c.file, "--engine-exact");
        EXPECT_EQ(all.size(), c.units);
        ASSERT_EQ(exact.size(), c.holds ? c.units - 1 : c.units);
        for (size_t i = 0; i < exact.size(); i++) EXPECT_EQ(all[i], exact[i]) << "picture " << i;
        // Lines end with the MD5: the held picture is a new one.
        auto md5 = [](const std::string& l) { return l.substr(l.find_last_of(' ') + 1); };
        if (c.holds) {
            EXPECT_NE(md5(all.back()), md5(exact.back()));
        }
    }
}
