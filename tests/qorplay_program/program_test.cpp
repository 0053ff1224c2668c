// qorplay end to end: the drive loop, status handling, outputs and exit statuses,
// with a fake plug-in that paints known pictures and logs the engine's calls.
#include <gtest/gtest.h>
#include <png.h>
#include <dirent.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fake_pattern.h"
#include "media/md5.h"
#include "media/media_file.h"
#include "media/picture.h"
#include "media_fixtures.h"

using fixtures::Bytes;

namespace {

class QorplayProgram : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qorplay_program_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        std::string cmd = "rm -rf '" + dir_ + "'";
        if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << "cannot remove " << dir_;
    }

    std::string path(const std::string& name) const { return dir_ + "/" + name; }

    void write(const std::string& name, const Bytes& bytes) const {
        std::ofstream f(path(name), std::ios::binary);
        f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    static std::string slurp(const std::string& p) {
        std::ifstream f(p, std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }

    // Runs qorplay with the fake plug-in (unless the arguments name another) and
    // returns its exit status; output goes to out_ and err_, the call log to log_.
    int run(const std::string& args, const std::string& env = "", bool with_plugin = true) {
        std::remove(path("calls.log").c_str());
        std::string cmd = "QORPLAY_FAKE_LOG='" + path("calls.log") + "' " + env + " '" + QORPLAY_EXE + "' " +
                          (with_plugin ? std::string("--plugin '") + QORPLAY_FAKE_PLUGIN + "' " : "") + args +
                          " > '" + path("out.txt") + "' 2> '" + path("err.txt") + "'";
        int rc = std::system(cmd.c_str());
        out_ = slurp(path("out.txt"));
        err_ = slurp(path("err.txt"));
        log_ = slurp(path("calls.log"));
        return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    }

    std::string dir_, out_, err_, log_;
};

Bytes frame(uint8_t command, size_t n = 20) {
    Bytes b = fixtures::pattern_bytes(n, command);
    b[0] = command;
    return b;
}

Bytes new_size(uint16_t w, uint16_t h) { return {fake_plugin::kNewSize, uint8_t(w >> 8), uint8_t(w), uint8_t(h >> 8), uint8_t(h)}; }

const Bytes kStructC = {0x4e, 0xb1, 0x12, 0x01};

Bytes rcv_of(const std::vector<Bytes>& units, int32_t w = 64, int32_t h = 48) {
    std::vector<fixtures::RcvFrame> frames;
    for (size_t i = 0; i < units.size(); ++i) frames.push_back({units[i], i == 0, uint32_t(i * 40)});
    return fixtures::build_rcv(kStructC, w, h, frames, 2, 25);
}

// What the fake paints for a unit beginning with `seed`, as visible I420 bytes.
Bytes expected_i420(uint8_t seed, int32_t w, int32_t h) {
    Bytes out;
    for (int c = 0; c < 3; ++c) {
        int32_t cw = c ? w / 2 : w, ch = c ? h / 2 : h;
        for (int32_t y = 0; y < ch; ++y)
            for (int32_t x = 0; x < cw; ++x) out.push_back(fake_plugin::sample(c, x, y, seed));
    }
    return out;
}

std::string md5_of(const Bytes& b) {
    qorplay::Md5 m;
    qorplay::md5_init(&m);
    qorplay::md5_update(&m, b.data(), b.size());
    uint8_t d[16];
    qorplay::md5_final(&m, d);
    return qorplay::md5_hex(d);
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream ss(text);
    std::string l;
    while (std::getline(ss, l)) out.push_back(l);
    return out;
}

bool png_size(const std::string& p, uint32_t* w, uint32_t* h) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, p.c_str())) return false;
    *w = image.width;
    *h = image.height;
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
}

}  // namespace

TEST_F(QorplayProgram, AllDecodedWritesEveryOutput) {
    const std::vector<Bytes> units = {frame('a'), frame('b'), frame('c'), frame('d'), frame('e')};
    write("in.rcv", rcv_of(units));
    ASSERT_EQ(run("--quiet --y4m " + path("o.y4m") + " --i420 " + path("o.yuv") + " --md5 " + path("o.md5") +
                  " --png " + path("pic") + " --png-frames 0,2 --sheet " + path("sheet.png") + " --sheet-count 3 " +
                  path("in.rcv")),
              0)
        << err_;

    std::string y4m = "YUV4MPEG2 W64 H48 F25:1 Ip A1:1 C420jpeg\n", i420, md5;
    for (size_t i = 0; i < units.size(); ++i) {
        Bytes pic = expected_i420(units[i][0], 64, 48);
        y4m += "FRAME\n" + std::string(pic.begin(), pic.end());
        i420 += std::string(pic.begin(), pic.end());
        char line[96];
        std::snprintf(line, sizeof line, "%05zu %zu 64x48 %s\n", i, i * 40, md5_of(pic).c_str());
        md5 += line;
    }
    EXPECT_TRUE(slurp(path("o.y4m")) == y4m);
    EXPECT_TRUE(slurp(path("o.yuv")) == i420);
    EXPECT_EQ(slurp(path("o.md5")), md5);

    uint32_t w = 0, h = 0;
    ASSERT_TRUE(png_size(path("pic_00000.png"), &w, &h));
    EXPECT_EQ(w, 64u);
    EXPECT_EQ(h, 48u);
    EXPECT_TRUE(png_size(path("pic_00002.png"), &w, &h));
    struct stat st {};
    EXPECT_NE(stat(path("pic_00001.png").c_str(), &st), 0);
    ASSERT_TRUE(png_size(path("sheet.png"), &w, &h));
    EXPECT_EQ(w, 3 * 64 + 4 * 4u);  // three tiles in one row, 4-pixel gaps
    EXPECT_EQ(h, 48 + 2 * 4u);

    // Register, Init with the first unit, then Dec + GetOutput per unit, Close.
    std::string calls = "register level=-1\ninit WMV3 cfg=4 first=20 size=64x48\nout 1\n";
    for (size_t i = 1; i < units.size(); ++i)
        calls += "dec len=20 ts=" + std::to_string(i * 40) + " status=14\nout 1\n";
    calls += "close\n";
    EXPECT_EQ(log_, calls);
    EXPECT_NE(err_.find("14=4 30=0 9=0"), std::string::npos) << err_;
    EXPECT_NE(err_.find("4 of 4 Dec calls, 5 pictures out"), std::string::npos) << err_;
}

// Status 9 gives no GetOutput, 30 gives GetInfo then GetOutput at the new size, 14 without
// a picture hands out nothing; failures end with status 1 and the count.
TEST_F(QorplayProgram, StatusHandlingAndSizeChange) {
    const std::vector<Bytes> units = {frame('a'), frame(fake_plugin::kFail), new_size(32, 16),
                                      frame(fake_plugin::kNoPicture), frame('b'), frame(fake_plugin::kFail)};
    write("in.rcv", rcv_of(units));
    ASSERT_EQ(run("--quiet --y4m " + path("o.y4m") + " --md5 - " + path("in.rcv")), 1) << err_;
    EXPECT_NE(err_.find("2 of 6 access units failed to decode"), std::string::npos) << err_;
    EXPECT_NE(err_.find("14=2 30=1 9=2"), std::string::npos) << err_;

    EXPECT_EQ(log_,
              "register level=-1\ninit WMV3 cfg=4 first=20 size=64x48\nout 1\n"
              "dec len=20 ts=40 status=9\n"
              "dec len=5 ts=80 status=30\ninfo 1\ninfo 2\ninfo 3\nout 1\n"
              "dec len=20 ts=120 status=14\nout 0\n"
              "dec len=20 ts=160 status=14\nout 1\n"
              "dec len=20 ts=200 status=9\nclose\n");

    std::vector<std::string> md5 = lines(out_);
    ASSERT_EQ(md5.size(), 3u) << out_;
    EXPECT_EQ(md5[0], "00000 0 64x48 " + md5_of(expected_i420('a', 64, 48)));
    EXPECT_EQ(md5[1], "00001 80 32x16 " + md5_of(expected_i420(fake_plugin::kNewSize, 32, 16)));
    EXPECT_EQ(md5[2], "00002 160 32x16 " + md5_of(expected_i420('b', 32, 16)));
    // One picture size per Y4M file: the later size is left out and the summary says so.
    // The failed unit after 'a' repeats it; the last one would repeat a picture of
    // the other size, so it is left out too.
    Bytes first = expected_i420('a', 64, 48);
    const std::string frame_a = "FRAME\n" + std::string(first.begin(), first.end());
    EXPECT_TRUE(slurp(path("o.y4m")) == "YUV4MPEG2 W64 H48 F25:1 Ip A1:1 C420jpeg\n" + frame_a + frame_a);
    EXPECT_NE(err_.find("(2 frames, 1 of them repeat the last good picture for units without one, 2 of another "
                        "size left out)"),
              std::string::npos)
        << err_;
}

// Units that give no picture because they failed keep their place in the Y4M and
// I420 files: the last good picture again (before the first one, the first one);
// a unit whose picture only comes later is no such unit. --decoded-only leaves
// them out. The MD5 list has decoded pictures only.
TEST_F(QorplayProgram, UndecodableUnitsKeepTheDuration) {
    const std::vector<Bytes> units = {frame(fake_plugin::kNoPicture), frame(fake_plugin::kFail), frame('a'),
                                      frame(fake_plugin::kFail),      frame('b'),                frame(fake_plugin::kFail)};
    write("in.rcv", rcv_of(units, 16, 16));
    const Bytes a = expected_i420('a', 16, 16), b = expected_i420('b', 16, 16);
    const std::string fa(a.begin(), a.end()), fb(b.begin(), b.end());
    struct Case {
        const char* options;
        std::string i420;  // what the Y4M and the I420 file hold, picture by picture
        const char* summary;
    };
    const Case cases[] = {
        {"", fa + fa + fa + fb + fb, "(5 frames, 3 of them repeat the last good picture for units without one)"},
        {"--decoded-only", fa + fb, "(2 frames)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        ASSERT_EQ(run("--quiet " + std::string(c.options) + " --y4m " + path("o.y4m") + " --i420 " + path("o.yuv") +
                      " --md5 " + path("o.md5") + " " + path("in.rcv")),
                  1)
            << err_;
        std::string y4m = "YUV4MPEG2 W16 H16 F25:1 Ip A1:1 C420jpeg\n";
        for (size_t at = 0; at < c.i420.size(); at += a.size()) y4m += "FRAME\n" + c.i420.substr(at, a.size());
        EXPECT_TRUE(slurp(path("o.y4m")) == y4m);
        EXPECT_TRUE(slurp(path("o.yuv")) == c.i420);
        EXPECT_EQ(lines(slurp(path("o.md5"))).size(), 2u);
        EXPECT_NE(err_.find(c.summary), std::string::npos) << err_;
        EXPECT_NE(err_.find("3 of 6 access units failed to decode"), std::string::npos) << err_;
    }
}

// The plug-in's own lines only with -v, each kind once and then counted; quiet runs
// say where to find them.
TEST_F(QorplayProgram, PluginLinesOnlyWhenAskedAndSummarised) {
    std::vector<Bytes> units = {frame('a')};
    for (int i = 0; i < 5; ++i) units.push_back(frame(fake_plugin::kFailLoudly));
    write("in.rcv", rcv_of(units));
    ASSERT_EQ(run("--quiet " + path("in.rcv")), 1) << err_;
    EXPECT_EQ(err_.find(fake_plugin::kFailLine), std::string::npos) << err_;
    EXPECT_NE(err_.find("qorplay -v shows the plug-in's own lines"), std::string::npos) << err_;
    EXPECT_EQ(log_.substr(0, 17), "register level=-1");

    ASSERT_EQ(run("--quiet -v " + path("in.rcv")), 1) << err_;
    EXPECT_EQ(log_.substr(0, 16), "register level=0");
    const std::string line = fake_plugin::kFailLine;
    const size_t first = err_.find(line + "\n");
    ASSERT_NE(first, std::string::npos) << err_;
    EXPECT_NE(err_.find(line + "  (\u2026 4 more like this)\n"), std::string::npos) << err_;
    EXPECT_EQ(err_.find(line + "\n", first + 1), std::string::npos) << "repeated in full:\n" << err_;
}

// Cut and damaged files: every complete access unit reaches the plug-in, the incomplete
// ones are left out (the Y4M keeps their place), the summary says where the file ends,
// and the exit status tells a cut file (3) from success, from failed pictures (1) and
// from a file with nothing to decode (2).
TEST_F(QorplayProgram, CutAndDamagedFilesDecodeWhatIsWhole) {
    const Bytes rcv = rcv_of({frame('a'), frame('b'), frame('c'), frame('d')}, 16, 16);
    const Bytes rcv_failing = rcv_of({frame('a'), frame(fake_plugin::kFail), frame('c'), frame('d')}, 16, 16);

    fixtures::AsfFile f;
    fixtures::AsfStream v;
    v.codec = qorplay::kFourccWMV2;
    v.width = v.height = 16;
    v.codec_data = {0x56, 0x40, 0x06, 0x00};
    f.streams = {v};
    const Bytes o0 = frame('a', 150), o1 = frame('b', 150), o2 = frame('c', 150), o3 = frame('d', 150);
    // One object per packet, except o1 which spans packets 1 and 2.
    f.packets = {{{fixtures::fragment(1, 0, o0, 0, 150, 0, true)}},
                 {{fixtures::fragment(1, 1, o1, 0, 100, 40, false)}},
                 {{fixtures::fragment(1, 1, o1, 100, 50, 40, false)}},
                 {{fixtures::fragment(1, 2, o2, 0, 150, 80, false)}},
                 {{fixtures::fragment(1, 3, o3, 0, 150, 120, false)}}};
    const Bytes asf = fixtures::build_asf(f);
    const size_t data_end = asf.size(), first_packet = data_end - 5 * 256;
    Bytes asf_damaged = asf;
    asf_damaged[first_packet + 2 * 256] = 0xE2;  // packet 2: an error correction type nobody writes

    struct Case {
        const char* name;
        Bytes file;
        int status;
        const char* message;
        size_t y4m_frames;
    };
    const Case cases[] = {
        {"rcv cut inside the last frame", Bytes(rcv.begin(), rcv.end() - 5), 3, "frame 3 runs past the end", 3},
        {"rcv cut, and a frame fails", Bytes(rcv_failing.begin(), rcv_failing.end() - 5), 1,
         "1 of 3 access units failed", 3},
        {"asf cut inside packet 4", Bytes(asf.begin(), asf.end() - 100), 3, "inside data packet 4 of the 5", 3},
        {"asf cut inside the object across packets 1 and 2", Bytes(asf.begin(), asf.end() - 3 * 256 + 10), 3,
         "1 left out", 2},
        {"asf damaged packet 2", asf_damaged, 3, "1 damaged data packet skipped", 4},
        {"asf cut right after its header", Bytes(asf.begin(), asf.begin() + long(first_packet - 50)), 2,
         "nothing to decode: the file is cut short", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write("in.bin", c.file);
        std::remove(path("o.y4m").c_str());
        EXPECT_EQ(run("--quiet --y4m " + path("o.y4m") + " " + path("in.bin")), c.status) << err_;
        EXPECT_NE(err_.find(c.message), std::string::npos) << err_;
        std::string y4m = slurp(path("o.y4m"));
        size_t frames = 0;
        for (size_t at = y4m.find("FRAME\n"); at != std::string::npos; at = y4m.find("FRAME\n", at + 1)) ++frames;
        EXPECT_EQ(frames, c.y4m_frames);
        if (c.status == 3) {
            EXPECT_NE(err_.find("every complete access unit decoded"), std::string::npos) << err_;
        }
    }
    // The unit cut in the middle never reaches the plug-in; the ones around it do.
    write("in.bin", Bytes(asf.begin(), asf.end() - 3 * 256 + 10));
    run("--quiet " + path("in.bin"));
    EXPECT_EQ(log_, "register level=-1\ninit WMV2 cfg=4 first=150 size=16x16\nout 1\nclose\n");
}

// A decoder that hands out nothing for some units never reaches the last planned sheet
// index; the sheet still ends with the newest picture.
TEST_F(QorplayProgram, SheetEndsWithTheLastPicture) {
    std::vector<Bytes> units = {frame(fake_plugin::kNoPicture)};
    for (uint8_t seed = 'a'; seed < 'a' + 8; ++seed) units.push_back(frame(seed));
    write("in.rcv", rcv_of(units, 16, 16));
    ASSERT_EQ(run("--quiet --sheet " + path("sheet.png") + " --sheet-count 3 " + path("in.rcv")), 0) << err_;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path("sheet.png").c_str()));
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
    ASSERT_EQ(image.width, 3 * 16 + 4 * 4u);
    // Planned pictures 0 and 4 ('a', 'e'), then the last one ('h') instead of 8, which never came.
    const uint8_t seeds[3] = {'a', 'e', 'h'};
    for (int t = 0; t < 3; ++t) {
        Bytes yuv = expected_i420(seeds[t], 16, 16);
        qorplay::PictureView v;
        v.width = v.height = 16;
        v.plane[0] = yuv.data();
        v.plane[1] = yuv.data() + 256;
        v.plane[2] = yuv.data() + 256 + 64;
        v.pitch[0] = 16;
        v.pitch[1] = v.pitch[2] = 8;
        qorplay::RgbImage want = qorplay::picture_to_rgb(v);
        size_t x0 = 4 + size_t(t) * 20, y0 = 4;
        for (size_t y = 0; y < 16; ++y)
            ASSERT_EQ(0, std::memcmp(&rgb[((y0 + y) * image.width + x0) * 3], &want.rgb[y * 16 * 3], 16 * 3))
                << "tile " << t << " row " << y;
    }
}

// The ASF path end to end: the engine hands the reassembled objects and their times.
TEST_F(QorplayProgram, AsfObjectsReachThePlugin) {
    fixtures::AsfFile f;
    fixtures::AsfStream v;
    v.number = 2;
    v.codec = qorplay::kFourccWMV2;
    v.width = 32;
    v.height = 32;
    v.codec_data = {0x56, 0x40, 0x06, 0x00};
    v.avg_time_per_frame = 400000;
    fixtures::AsfStream a;
    a.number = 1;
    a.video = false;
    a.codec = 0x0161;
    f.streams = {a, v};
    f.preroll_ms = 1000;
    Bytes big = frame('a', 300), small1 = frame('b', 7), small2 = frame('c', 5);
    fixtures::AsfPayload cp;
    cp.stream = 2;
    cp.object_number = 1;
    cp.compressed = true;
    cp.offset = 1040;
    cp.pts_delta = 40;
    cp.subs = {small1, small2};
    f.packets = {{{fixtures::fragment(2, 0, big, 0, 200, 1000, true)}},
                 {{fixtures::fragment(2, 0, big, 200, 100, 1000, true), fixtures::fragment(1, 0, small1, 0, 7, 0, true)}},
                 {{cp}}};
    write("in.wmv", fixtures::build_asf(f));
    ASSERT_EQ(run("--quiet --y4m " + path("o.y4m") + " " + path("in.wmv")), 0) << err_;
    EXPECT_EQ(log_,
              "register level=-1\ninit WMV2 cfg=4 first=300 size=32x32\nout 1\n"
              "dec len=7 ts=40 status=14\nout 1\n"
              "dec len=5 ts=80 status=14\nout 1\nclose\n");
    EXPECT_EQ(slurp(path("o.y4m")).substr(0, 41), "YUV4MPEG2 W32 H32 F25:1 Ip A1:1 C420jpeg\n");

    ASSERT_EQ(run("--info " + path("in.wmv")), 0) << err_;
    EXPECT_NE(out_.find("stream 2: video WMV2 32x32"), std::string::npos) << out_;
    EXPECT_NE(out_.find("media objects: 3, key: 1, compressed payloads: 1"), std::string::npos) << out_;
    EXPECT_NE(out_.find("stream 1: audio format tag 0x0161"), std::string::npos) << out_;
    EXPECT_EQ(log_, "");  // --info never loads the plug-in
}

// PNGs are named by the access unit that handed the picture out; units that gave
// none, or lie past the end, are named in the summary.
TEST_F(QorplayProgram, PngFramesByUnitAndTheOnesThatGaveNone) {
    write("in.rcv", rcv_of({frame('a'), frame(fake_plugin::kFail), frame('c')}));
    ASSERT_EQ(run("--quiet --png " + path("p") + " --png-frames 1,2,7-8 " + path("in.rcv")), 1) << err_;
    uint32_t w = 0, h = 0;
    EXPECT_TRUE(png_size(path("p_00002.png"), &w, &h));
    struct stat st {};
    EXPECT_NE(stat(path("p_00001.png").c_str(), &st), 0);
    EXPECT_NE(err_.find("png:      none for unit 1 (no picture came out of it), unit 7, 8 (past the last access "
                        "unit, 2)"),
              std::string::npos)
        << err_;
}

TEST_F(QorplayProgram, InitRefusalIsADecodeFailure) {
    fixtures::AsfFile f;
    fixtures::AsfStream v;
    v.number = 1;
    v.codec = qorplay::kFourccWMV2;
    v.width = 64;
    v.height = 48;
    v.codec_data = {fake_plugin::kRefuseInit, 0, 0, 0};
    f.streams = {v};
    f.packets = {{{fixtures::fragment(1, 0, frame('a'), 0, 20, 0, true)}},
                 {{fixtures::fragment(1, 1, frame('b'), 0, 20, 40, false)}}};
    write("in.wmv", fixtures::build_asf(f));
    EXPECT_EQ(run("--quiet " + path("in.wmv")), 1);
    EXPECT_NE(err_.find("Init failed"), std::string::npos) << err_;
    EXPECT_NE(err_.find("2 of 2 access units failed"), std::string::npos) << err_;
    EXPECT_EQ(log_, "register level=-1\ninit WMV2 cfg=4 first=20 size=64x48\n");
    // No picture, no Y4M header: the file is not left behind empty.
    EXPECT_EQ(run("--quiet --y4m " + path("o.y4m") + " " + path("in.wmv")), 1);
    struct stat st {};
    EXPECT_NE(stat(path("o.y4m").c_str(), &st), 0);
    EXPECT_NE(err_.find("no pictures"), std::string::npos) << err_;
}

TEST_F(QorplayProgram, InputAndUsageErrorsExitWith2) {
    write("good.rcv", rcv_of({frame('a'), frame('b')}));
    write("random.bin", fixtures::pattern_bytes(4096, 5));
    write("empty.wmv", {});
    fixtures::AsfFile audio_only;
    fixtures::AsfStream a;
    a.number = 1;
    a.video = false;
    a.codec = 0x0161;
    audio_only.streams = {a};
    audio_only.packets = {{{fixtures::fragment(1, 0, frame('x'), 0, 20, 0, true)}}};
    write("audio.wma", fixtures::build_asf(audio_only));
    fixtures::AsfFile mp43 = audio_only;
    fixtures::AsfStream v;
    v.number = 2;
    v.codec = qorplay::fourcc('M', 'P', '4', '3');
    v.width = v.height = 16;
    mp43.streams.push_back(v);
    mp43.packets = {{{fixtures::fragment(2, 0, frame('x'), 0, 20, 0, true)}}};
    write("mp43.asf", fixtures::build_asf(mp43));
    Bytes asf_cut = fixtures::build_asf(mp43);
    asf_cut.resize(100);  // inside the header: nothing can be read
    write("cut.asf", asf_cut);
    // Files of other kinds, by their first bytes.
    Bytes webm = {0x1A, 0x45, 0xDF, 0xA3, 0x9F, 0x42, 0x86, 0x81, 0x01, 0x42, 0x82, 0x84, 'w', 'e', 'b', 'm'};
    webm.resize(64, 0);
    write("clip.webm", webm);
    Bytes mpeg = {0x00, 0x00, 0x01, 0xBA, 0x44, 0x00, 0x04, 0x00, 0x04, 0x01};
    mpeg.resize(64, 0xFF);
    write("clip.mpg", mpeg);

    struct Case {
        std::string args;
        const char* message;
        bool with_plugin;
    };
    const Case cases[] = {
        {path("missing.wmv"), "cannot open", true},
        {path("random.bin"), "unknown file type", true},
        {path("empty.wmv"), "empty file", true},
        {path("cut.asf"), "truncated or damaged", true},
        {path("clip.webm"), "a WebM file, not a kind of file the plug-in's streams come in", true},
        {path("clip.mpg"), "an MPEG program stream, not a kind of file", true},
        {path("audio.wma"), "no video stream", true},
        {path("mp43.asf"), "video codec MP43 is not supported", true},
        {dir_, "is a folder", true},
        {"--frobnicate " + path("good.rcv"), "unknown option --frobnicate", true},
        {"", "no input file", true},
        {"--sheet-count 0 " + path("good.rcv"), "--sheet-count", true},
        {"--png " + path("p") + " --png-frames 3-1 " + path("good.rcv"), "bad --png-frames", true},
        {"--plugin " + path("nothing.so") + " " + path("good.rcv"), "cannot load the plug-in", false},
        {"--plugin " + path("random.bin") + " " + path("good.rcv"), "cannot load the plug-in", false},
        {"--y4m " + path("no/such/dir/o.y4m") + " " + path("good.rcv"), "cannot create the Y4M file", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        EXPECT_EQ(run(c.args, "", c.with_plugin), 2) << err_;
        EXPECT_NE(err_.find(c.message), std::string::npos) << err_;
    }
}

TEST_F(QorplayProgram, HelpSaysWhatTheProgramDoes) {
    ASSERT_EQ(run("--help"), 0);
    for (const char* word : {"--info", "--demo", "--y4m", "--i420", "--md5", "--png", "--sheet", "--plugin",
                             "--decoded-only", "-v, --verbose", "0  every access unit decoded",
                             "1  some access units failed", "2  usage error", "3  the file is cut short"})
        EXPECT_NE(out_.find(word), std::string::npos) << word;
}

TEST_F(QorplayProgram, PluginInfoRegistersAndAsksLikeTheEngine) {
    ASSERT_EQ(run("--plugin-info"), 0) << err_;
    EXPECT_NE(err_.find("registered codec code 0x5F574D56 (\"_WMV\")"), std::string::npos) << err_;
    EXPECT_NE(err_.find("  256 codec list version           = 0\n"), std::string::npos) << err_;
    EXPECT_NE(err_.find("   84 output format code           = 0\n"), std::string::npos) << err_;
    // Registration at the quiet level, then an Init that asks for no session: the
    // plug-in names its library version and opens nothing, so nothing fails.
    EXPECT_EQ(log_, "register level=-1\ninit WMV3 cfg=0 first=0 size=0x0 no session asked\n");
    EXPECT_EQ(run("--plugin-info " + path("x.wmv")), 2) << "takes no file";
    EXPECT_EQ(run("--plugin-info --demo"), 2);
    EXPECT_NE(err_.find("--plugin-info goes alone"), std::string::npos) << err_;
}

TEST_F(QorplayProgram, DemoWritesItsOutputsAndSaysWhere) {
    write("clip.rcv", rcv_of({frame('a'), frame('b'), frame('c')}));
    ASSERT_EQ(run("--demo --out-dir " + path("demo") + " " + path("clip.rcv")), 0) << err_;
    uint32_t w = 0, h = 0;
    EXPECT_TRUE(png_size(path("demo/clip_sheet.png"), &w, &h));
    EXPECT_TRUE(png_size(path("demo/clip_00000.png"), &w, &h));
    EXPECT_EQ(lines(slurp(path("demo/clip.md5"))).size(), 3u);
    EXPECT_EQ(slurp(path("demo/clip.y4m")).substr(0, 9), "YUV4MPEG2");
    for (const char* name : {"clip.y4m", "clip_sheet.png", "clip.md5", "clip_00000.png"})
        EXPECT_NE(err_.find(path("demo/") + name), std::string::npos) << name << "\n" << err_;
    EXPECT_NE(err_.find("demo outputs are in " + path("demo")), std::string::npos) << err_;

    // Without a file and without the media folder: a clear word on how to name one.
    EXPECT_EQ(run("--demo --out-dir " + path("demo2"), "QOR_SHARED_DIR=" + path("nowhere")), 2);
    EXPECT_NE(err_.find("no sample media in " + path("nowhere") + "/media"), std::string::npos) << err_;
    EXPECT_NE(err_.find("qorplay --demo FILE"), std::string::npos) << err_;
}

namespace {

// Runs qorplay with its standard error (and output) on a terminal; returns what the
// terminal received and the exit status.
std::string run_on_terminal(const std::vector<std::string>& args, int* status) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(QORPLAY_EXE));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int master = -1;
    pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid < 0) return "forkpty failed";
    if (pid == 0) {
        execv(QORPLAY_EXE, argv.data());
        _exit(127);
    }
    std::string text;
    char buf[4096];
    for (;;) {
        ssize_t n = read(master, buf, sizeof buf);
        if (n > 0) {
            text.append(buf, size_t(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;  // the terminal closes when the program ends
        }
    }
    close(master);
    waitpid(pid, status, 0);
    return text;
}

// A chroot or container without /dev/pts has no pseudo-terminals to lend.
bool terminal_available() {
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) < 0) return false;
    close(master);
    close(slave);
    return true;
}

}  // namespace

TEST_F(QorplayProgram, ProgressBarOnlyOnATerminal) {
    write("in.rcv", rcv_of({frame('a'), frame('b'), frame('c'), frame('d'), frame('e')}));
    ASSERT_EQ(run(path("in.rcv")), 0) << err_;
    EXPECT_EQ(err_.find('\r'), std::string::npos) << err_;
    EXPECT_EQ(err_.find("[#"), std::string::npos) << err_;
    EXPECT_NE(err_.find("14=4 30=0 9=0"), std::string::npos) << err_;
    if (!terminal_available())
        GTEST_SKIP() << "SKIPPED: no pseudo-terminal here, so the bar on a terminal is not checked";

    int status = -1;
    std::string tty = run_on_terminal({"--plugin", QORPLAY_FAKE_PLUGIN, path("in.rcv")}, &status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << tty;
    EXPECT_NE(tty.find("\r[" + std::string(30, '#') + "] 5/5 units, 5 pictures, "), std::string::npos) << tty;
    EXPECT_NE(tty.find("14=4 30=0 9=0"), std::string::npos) << tty;
    tty = run_on_terminal({"--quiet", "--plugin", QORPLAY_FAKE_PLUGIN, path("in.rcv")}, &status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << tty;
    EXPECT_EQ(tty.find("[#"), std::string::npos) << tty;
}

// Every sample through the fake plug-in: the whole path from real containers. The
// plug-in's codecs decode; the odd ones are named as unsupported with status 2.
TEST_F(QorplayProgram, RealSamplesThroughTheFakePlugin) {
    const std::string media = QORPLAY_SHARED_MEDIA;
    DIR* d = opendir(media.c_str());
    if (!d) GTEST_SKIP() << "SKIPPED: no sample media at " << media;
    std::vector<std::string> names;
    while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n.size() > 4 && (n.substr(n.size() - 4) == ".wmv" || n.substr(n.size() - 4) == ".asf")) names.push_back(n);
    }
    closedir(d);
    ASSERT_FALSE(names.empty());
    for (const std::string& n : names) {
        SCOPED_TRACE(n);
        std::string file = media + "/" + n;
        if (n.rfind("odd_", 0) == 0) {
            EXPECT_EQ(run("--quiet " + file), 2);
            EXPECT_NE(err_.find("is not supported"), std::string::npos) << err_;
            EXPECT_EQ(log_, "");
            continue;
        }
        std::string raw = slurp(file);
        Bytes bytes(raw.begin(), raw.end());
        qorplay::MediaFile m;
        std::string error;
        ASSERT_TRUE(qorplay::open_media(bytes.data(), bytes.size(), qorplay::OpenOptions{}, &m, &error)) << error;
        size_t want = std::min<size_t>(m.units.size(), 8);
        ASSERT_EQ(run("--quiet --limit 8 --md5 - " + file), 0) << err_;
        EXPECT_EQ(lines(out_).size(), want);
        EXPECT_EQ(log_.find("register level=-1\ninit " + qorplay::fourcc_text(m.codec) + " cfg=" +
                            std::to_string(m.config.size()) + " first=" + std::to_string(m.units[0].data.size())),
                  0u)
            << log_.substr(0, 200);
        EXPECT_NE(err_.find("14=" + std::to_string(want - 1) + " 30=0 9=0"), std::string::npos) << err_;
    }
}
