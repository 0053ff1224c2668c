/*
 * Checks the byte layout of the dump files written by the qorCALBody_Dump functions, and the cases
 * in which they must leave the disk alone. Each test gets its own temporary directory from the
 * DumpTest fixture, writes through the plugin, reads the file back whole and compares it with
 * bytes put together by word and cat. The dump calls return 0 even when nothing could be written,
 * so the file contents are the real evidence.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "captured_log.h"
#include "qorcal_plugin.h"

namespace {

// Uses the host's byte order, so the expected files assume that length and tag words are written
// in that order too.
std::vector<uint8_t> word(uint32_t w) {
    std::vector<uint8_t> b(4);
    std::memcpy(b.data(), &w, 4);
    return b;
}

std::vector<uint8_t> cat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

class DumpTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // string literal.
        char tmpl[] = "/tmp/calbody_dumpXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        g_nCALLogLevel = 0;
    }
    void TearDown() override {
        // rmdir removes just an empty directory, so the files must go first. Names that were never
        // created fail here without effect.
        for (const std::string& f : created) unlink(f.c_str());
        rmdir(dir.c_str());
    }
    // Registers the name for clean-up before anything exists under it. A file made without this
    // call would keep the directory from being removed.
    std::string path(const char* name) {
        created.push_back(dir + "/" + name);
        return created.back();
    }
    // A file that cannot be opened reads as empty, so a test for absence needs exists instead.
    static std::vector<uint8_t> read(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    static bool exists(const std::string& p) { return access(p.c_str(), F_OK) == 0; }

    std::string dir;
    std::vector<std::string> created;
};

TEST_F(DumpTest, VideoRecordsAreLengthPrefixed) {
    const std::string f = path("video.bin");
    const uint8_t a[] = {1, 2, 3};
    const uint8_t b[] = {0xFE, 0xFF};
    CapturedLog log;
    EXPECT_EQ(qorCALBody_Dump_VideoInit(f.c_str(), 3, a), 0);
    EXPECT_EQ(qorCALBody_Dump_Video(f.c_str(), 2, 77, b), 0);
    EXPECT_EQ(qorCALBody_Dump_Video(f.c_str(), 0, 77, nullptr), 0);
    // The third argument, 77, does not appear in the file. A record of size 0 still writes its
    // length word, even with a null data pointer.
    EXPECT_EQ(read(f), cat({word(3), {1, 2, 3}, word(2), {0xFE, 0xFF}, word(0)}));
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].text, "qorCALBody_Dump_VideoInit (" + f + ")\n");

    // Init truncates what was there.
    EXPECT_EQ(qorCALBody_Dump_VideoInit(f.c_str(), 1, b), 0);
    EXPECT_EQ(read(f), cat({word(1), {0xFE}}));
}

TEST_F(DumpTest, AudioRecordsCarryTheTag) {
    const std::string f = path("audio.bin");
    const std::string o = path("out.pcm");
    const uint8_t a[] = {9, 8, 7, 6};
    CapturedLog log;
    EXPECT_EQ(qorCALBody_Dump_AudioInit(f.c_str(), 2, a), 0);
    EXPECT_EQ(qorCALBody_Dump_Audio(f.c_str(), 4, 0x11223344u, a), 0);
    // The init record has no tag. In the later record the tag comes before the length.
    EXPECT_EQ(read(f), cat({word(2), {9, 8}, word(0x11223344u), word(4), {9, 8, 7, 6}}));
    EXPECT_EQ(log.count("qorCALBody_Dump_AudioInit (" + f + ")\n"), 1);

    // Output dumps append raw bytes with no header.
    EXPECT_EQ(qorCALBody_Dump_Audio_Output(o.c_str(), 3, a), 0);
    EXPECT_EQ(qorCALBody_Dump_Audio_Output(o.c_str(), 1, a + 3), 0);
    EXPECT_EQ(read(o), (std::vector<uint8_t>{9, 8, 7, 6}));
}

TEST_F(DumpTest, UnwritableOrUnsafeTargetsWriteNothing) {
    const uint8_t a[] = {1, 2};
    const std::string missing_dir = dir + "/no/such/dir/file";
    EXPECT_EQ(qorCALBody_Dump_VideoInit(missing_dir.c_str(), 2, a), 0);
    EXPECT_EQ(qorCALBody_Dump_Audio(nullptr, 2, 1, a), 0);
    EXPECT_EQ(qorCALBody_Dump_VideoInit(nullptr, 2, a), 0);

    // A symbolic link is not followed, so the dump cannot be redirected.
    const std::string target = path("target");
    const std::string link = path("link");
    { std::ofstream(target) << "keep"; }
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    // Tries both ways of opening: init would truncate the target, and the output dump would append
    // to it.
    EXPECT_EQ(qorCALBody_Dump_VideoInit(link.c_str(), 2, a), 0);
    EXPECT_EQ(qorCALBody_Dump_Audio_Output(link.c_str(), 2, a), 0);
    EXPECT_EQ(read(target), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));

    // A negative size or missing data writes nothing and creates nothing.
    const std::string f = path("bad.bin");
    EXPECT_EQ(qorCALBody_Dump_VideoInit(f.c_str(), -1, a), 0);
    // Unlike a size of 0, a null pointer with a positive size leaves out the length word too.
    EXPECT_EQ(qorCALBody_Dump_Video(f.c_str(), 4, 0, nullptr), 0);
    EXPECT_FALSE(exists(f));
}

}  // namespace
