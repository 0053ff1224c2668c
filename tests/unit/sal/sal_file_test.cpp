// File services on a temporary folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "captured_log.h"
#include "sal_internal.h"

namespace {

// Runs the file services against real files, with a new temporary folder for each test. SetUp
// creates the folder, path and make_file place names and contents in it, and TearDown deletes it
// with whatever a test left there. The tests check both the returned value and the state on disk
// or of the descriptor. A registered name is state shared by the whole process, so TearDown also
// registers a null name, to keep one test's registration out of the next.
class SalFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so this must be a writable array,
        // and dir_ can be copied only after the call. If the assertion fails, the test body is
        // skipped but TearDown still runs, with dir_ empty.
        char tmpl[] = "/tmp/sal_file_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        qorSALBody_RegisterFD(nullptr, 0);
        std::string cmd = "rm -rf '" + dir_ + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    // Returns a temporary string: a c_str() taken from it is valid only within the same full
    // expression, so pass it straight to the call.
    std::string path(const char* name) const { return dir_ + "/" + name; }
    // The ASSERT macros leave only this helper; a calling test goes on after a failure here.
    void make_file(const char* name, const std::string& content) const {
        const int fd = open(path(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, content.data(), content.size()), ssize_t(content.size()));
        close(fd);
    }

    std::string dir_;
};

}  // namespace

TEST_F(SalFileTest, ModeBitsChooseAccessAndCreate) {
    struct Case {
        uint32_t mode;
        bool exists;
        int access;  // expected O_ACCMODE, or -1 when the open must fail
    };
    // Bits 0 and 1 ask for reading and writing, and neither or both give O_RDWR; bit 2 allows
    // creation. Mode 5 (4 + 1) thus creates a missing file and opens it read-only, while mode 1 on
    // a missing file fails.
    const Case cases[] = {
        {0, true, O_RDWR},        {1, true, O_RDONLY},      {2, true, O_WRONLY},
        {3, true, O_RDWR},        {4, false, O_RDWR},       {5, false, O_RDONLY},
        {6, false, O_WRONLY},     {7, false, O_RDWR},       {0, false, -1},
        {1, false, -1},           {2, false, -1},           {3, false, -1},
        {0xF0, true, O_RDWR},  // unknown bits are ignored
    };
    // Gives each case its own file name. With a shared name, the file created by mode 4 would
    // still be there when mode 0 expects a missing one.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + (c.exists ? " existing" : " missing"));
        // Appending, not prepending: GCC 12 at -O3 flags a false overlap in
        // the prepending string operator (-Werror=restrict).
        std::string name = "f";
        name += std::to_string(n++);
        if (c.exists) make_file(name.c_str(), "abc");
        const int32_t fd = qorSALBody_FileOpen(path(name.c_str()).c_str(), c.mode);
        if (c.access < 0) {
            EXPECT_EQ(fd, -1);
            EXPECT_NE(access(path(name.c_str()).c_str(), F_OK), 0) << "created without bit 2";
            continue;
        }
        ASSERT_GE(fd, 0);
        // F_GETFL returns other status flags as well, hence the mask. The access modes are values
        // rather than single bits (O_RDONLY is 0), so they are compared, not tested bit by bit.
        EXPECT_EQ(fcntl(fd, F_GETFL) & O_ACCMODE, c.access);
        EXPECT_EQ(qorSALBody_FileClose(fd), 0);
        EXPECT_EQ(access(path(name.c_str()).c_str(), F_OK), 0);
    }
}

TEST_F(SalFileTest, ReadWriteSeekAndSize) {
    const int32_t fd = qorSALBody_FileOpen(path("data").c_str(), SAL_FILE_READ | SAL_FILE_WRITE |
                                                                      SAL_FILE_CREATE);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(qorSALBody_FileWrite(fd, "0123456789", 10), 10);
    EXPECT_EQ(qorSALBody_FileSize(fd), 10);

    struct Case {
        int32_t offset;
        int32_t origin;
        int32_t expected;
    };
    // The cases depend on their order, as each starts where the one before left the position. In
    // the 10-byte file: 3, then 3 + 2 = 5, then 10 - 4 = 6, then 1 from the start, then 1 - 1 = 0.
    // The last would land before the start and fails.
    const Case cases[] = {
        {3, SAL_SEEK_SET, 3}, {2, SAL_SEEK_CUR, 5},  {-4, SAL_SEEK_END, 6},
        {1, 7, 1},  // an unknown origin counts from the start
        {-1, SAL_SEEK_CUR, 0}, {-1, SAL_SEEK_SET, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.offset) + "/" + std::to_string(c.origin));
        EXPECT_EQ(qorSALBody_FileSeek(fd, c.offset, c.origin), c.expected);
    }

    // The size leaves the position alone.
    ASSERT_EQ(qorSALBody_FileSeek(fd, 4, SAL_SEEK_SET), 4);
    EXPECT_EQ(qorSALBody_FileSize(fd), 10);
    char buf[4] = {};
    EXPECT_EQ(qorSALBody_FileRead(fd, buf, 3), 3);
    EXPECT_EQ(std::string(buf, 3), "456");

    // 64-bit seek applies the low 32 bits of the offset and widens with sign.
    EXPECT_EQ(qorSALBody_FileSeek64(fd, 0x100000002LL, SAL_SEEK_SET), 2);
    // The low 32 bits, 0xFFFFFFFF, are read as -1, so the position is 10 - 1 = 9. The next seek
    // adds 1 to reach 10, and -20 from there would be negative, which fails with a 64-bit -1.
    EXPECT_EQ(qorSALBody_FileSeek64(fd, int64_t(0xFFFFFFFFu), SAL_SEEK_END), 9);
    EXPECT_EQ(qorSALBody_FileSeek64(fd, 1, SAL_SEEK_CUR), 10);
    EXPECT_EQ(qorSALBody_FileSeek64(fd, -20, SAL_SEEK_CUR), -1);

    EXPECT_EQ(qorSALBody_FileClose(fd), 0);
    // Relies on nothing being opened since the first close, because the system could hand out the
    // same descriptor number again.
    EXPECT_EQ(qorSALBody_FileClose(fd), -1);
    EXPECT_EQ(qorSALBody_FileSize(fd), -1);
    EXPECT_EQ(qorSALBody_FileRead(fd, buf, 1), -1);
}

TEST_F(SalFileTest, RegisteredNameReturnsTheRegisteredDescriptor) {
    CapturedLog log;
    // Nothing registered: an empty name is opened like any other name.
    EXPECT_EQ(qorSALBody_FileOpen("", 1), -1);

    qorSALBody_RegisterFD("movie.asf", 77);
    // 77 was never opened here: a matching name returns the stored number without opening
    // anything.
    EXPECT_EQ(qorSALBody_FileOpen("movie.asf", 0), 77);
    // A match writes one log line. Being the only one, it also shows that the failed open of the
    // empty name logged nothing.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].text, "strcmp error!!  movie.asf, movie.asf ");
    EXPECT_EQ(log.lines()[0].tag, "QORPLAYER");
    // Other names still open files.
    EXPECT_EQ(qorSALBody_FileOpen(path("other").c_str(), 0), -1);

    // A long name keeps its first 15 characters.
    qorSALBody_RegisterFD("abcdefghijklmnopqrstuvwxyz", 5);
    // Only the stored name is cut, not the one asked for. The 15-letter name therefore matches,
    // and the full 26-letter name does not.
    EXPECT_EQ(qorSALBody_FileOpen("abcdefghijklmno", 0), 5);
    EXPECT_NE(qorSALBody_FileOpen("abcdefghijklmnopqrstuvwxyz", 0), 5);
    // The new registration replaced the old one.
    EXPECT_NE(qorSALBody_FileOpen("movie.asf", 0), 77);
}

TEST_F(SalFileTest, RemoveReportsFailure) {
    make_file("gone", "x");
    CapturedLog log;
    EXPECT_EQ(qorSALBody_FileRemove(path("gone").c_str()), 0);
    EXPECT_TRUE(log.lines().empty());
    EXPECT_NE(access(path("gone").c_str(), F_OK), 0);
    // The same path again: the file is gone, so the call returns -1 and logs one line with the
    // path, where the successful removal logged none.
    EXPECT_EQ(qorSALBody_FileRemove(path("gone").c_str()), -1);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].text, "in SALBody_FileRemove error, " + path("gone"));
}
