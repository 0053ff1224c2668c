// Runs qorrender on a generated tone and checks what the track received:
// its length follows the speed, it is not silent and the pitch is kept.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "wav_file.h"

namespace {

// Result of one finished command. A status of -1 means the pipe could not be opened or the shell
// did not exit normally, so it cannot match an exit status a test expects.
struct RunResult {
    int status = -1;
    std::string out, err;
};

// Reads in binary mode, so it also serves for copying a WAV file byte by byte. A file that cannot
// be opened gives the same empty string as an empty file.
std::string slurp(const std::string& path) {
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
        std::fclose(f);
    }
    return text;
}

RunResult run(const std::string& args) {
    RunResult r;
    // Every run uses this same file and the shell truncates it first, so r.err holds the text of
    // one run, and two runs must not overlap.
    const std::string err = std::string(QORRENDER_WORK_DIR) + "/stderr.txt";
    // The arguments go to the shell unquoted and are split at blanks. That lets a case pass
    // several options in one string, but it also means the work directory's path must not contain
    // blanks.
    const std::string cmd = std::string(QORRENDER_EXE) + " " + args + " 2>" + err;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) r.out += buf;
    // pclose waits for the command to end, so the stderr file is complete before slurp reads it.
    // The pipe must be drained first, or a program with much output would be cut off while
    // writing.
    const int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    r.err = slurp(err);
    return r;
}

// The assertions need a void function, and a fatal failure returns from this helper alone: the
// calling test is marked failed but continues with its next line.
void write_bytes(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
}

// Takes the samples of all channels together. Summing in double matters because a single
// full-scale square is already 2^30, so an int sum would overflow after two samples.
double rms(const Wav& w) {
    double s = 0;
    for (int16_t v : w.samples) s += static_cast<double>(v) * v;
    return w.samples.empty() ? 0.0 : std::sqrt(s / static_cast<double>(w.samples.size()));
}

// Frequency of the left channel from its rising zero crossings.
double frequency(const Wav& w) {
    size_t crossings = 0, first = 0, last = 0;
    for (size_t i = 1; i < w.frames(); ++i) {
        const int a = w.samples[(i - 1) * static_cast<size_t>(w.channels)];
        const int b = w.samples[i * static_cast<size_t>(w.channels)];
        // A sample of exactly zero counts as risen, so -5, 0, 5 is one crossing: the pair (-5, 0)
        // matches and (0, 5) does not.
        if (a < 0 && b >= 0) {
            if (crossings == 0) first = i;
            last = i;
            ++crossings;
        }
    }
    // One crossing bounds no full period, and with last equal to first the division below would be
    // by zero.
    if (crossings < 2) return 0.0;
    // n crossings enclose n - 1 periods. For example, 11 crossings spread over 441 frames at 44100
    // Hz give 10 * 44100 / 441 = 1000 Hz.
    return static_cast<double>(crossings - 1) * w.rate / static_cast<double>(last - first);
}

class QorrenderProgram : public ::testing::Test {
protected:
    // Runs once before the suite's first test, because the tests share one generated tone as their
    // input and do not change it.
    static void SetUpTestSuite() {
        // The result is not looked at, since the directory may remain from an earlier run. mkdir
        // makes one level, so the parent has to exist.
        mkdir(QORRENDER_WORK_DIR, 0755);
        const RunResult g = run("--generate 2 " + input());
        ASSERT_EQ(g.status, 0) << g.out;
    }
    static std::string input() { return std::string(QORRENDER_WORK_DIR) + "/tone_44100_2ch.wav"; }
    static std::string output(const std::string& name) { return std::string(QORRENDER_WORK_DIR) + "/" + name; }
};

TEST_F(QorrenderProgram, SpeedAndEffectModes) {
    // The ratio is the inverse of the speed: at 150 percent the output lasts 1 / 1.5 of the input.
    struct Case {
        const char* name;
        const char* args;
        double ratio;     // output duration / input duration
        double minRms, maxRms;
    };
    // The tone's rms is 16384 / sqrt(2) = 11585; mode 0 halves stereo.
    const Case cases[] = {
        {"speed150_mode0.wav", "--speed 150 --mode 0", 1.0 / 1.5, 5000, 6500},
        {"speed50_mode0.wav", "--speed 50 --mode 0", 2.0, 5000, 6500},
        {"speed100_mode0.wav", "--mode 0", 1.0, 5000, 6500},
        {"no_effects.wav", "--no-effects", 1.0, 11000, 12000},
        {"no_effects_gain.wav", "--no-effects --volume 0.5", 1.0, 5500, 6000},
        {"speed200_mode3.wav", "--speed 200 --mode 3 --strength 2", 0.5, 100, 40000},
    };
    Wav in;
    ASSERT_TRUE(read_wav(input(), &in));
    // Two seconds at 44100 Hz. The generate command names no rate, so this also pins the
    // generator's default.
    ASSERT_EQ(in.frames(), 88200u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult r = run(std::string(c.args) + " --quiet " + input() + " " + output(c.name));
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_NE(r.out.find("output  "), std::string::npos) << r.out;
        Wav out;
        ASSERT_TRUE(read_wav(output(c.name), &out));
        EXPECT_EQ(out.rate, 44100);
        EXPECT_EQ(out.channels, 2);
        // Whole blocks of 1024 frames leave the speed stage; at most one
        // block of input waits unplayed at the end.
        const double expected = static_cast<double>(in.frames()) * c.ratio;
        // The tolerance is two blocks of 1024. At speed 150 the expected length is 88200 / 1.5 =
        // 58800 frames, so 56752 to 60848 pass.
        EXPECT_NEAR(static_cast<double>(out.frames()), expected, 2048.0);
        // Without effects at normal speed the last partial block is kept: 88200 % 1024 = 136
        // frames remain. The other cases must end on a whole block.
        EXPECT_EQ(out.frames() % 1024, c.ratio == 1.0 && std::string(c.args).find("no-effects") != std::string::npos
                                           ? in.frames() % 1024
                                           : 0u);
        // For mode 3 the upper limit of 40000 lies above the 32768 that 16-bit samples can reach,
        // so there the lower limit alone decides, as a test for silence.
        const double level = rms(out);
        EXPECT_GT(level, c.minRms);
        EXPECT_LT(level, c.maxRms);
        if (std::string(c.args).find("--mode 3") == std::string::npos) {
            // Plain resampling would move the tone with the speed, to 1500 Hz at 150 percent or
            // 500 Hz at 50 percent, far outside these 10 Hz.
            EXPECT_NEAR(frequency(out), 1000.0, 10.0);
        }
    }
}

TEST_F(QorrenderProgram, PauseFreezesTheClock) {
    // Pauses at 500 ms for 300 ms. With a clock line every 100 ms, this is long enough to give the
    // three paused lines required below.
    const RunResult r = run("--pause 500:300 --cts-every 100 " + input() + " " + output("paused.wav"));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("(paused)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("(resumed)"), std::string::npos) << r.out;
    // Every clock line while paused shows the same frozen time.
    std::vector<unsigned> frozen;
    size_t pos = 0;
    while ((pos = r.out.find("(paused)", pos)) != std::string::npos) {
        // Steps back from the match to the start of its line, which is the character after the
        // previous newline, or 0 on the first line.
        const size_t line = r.out.rfind('\n', pos) == std::string::npos ? 0 : r.out.rfind('\n', pos) + 1;
        unsigned ts = 0, cts = 0;
        ASSERT_EQ(std::sscanf(r.out.c_str() + line, "time %u ms  getCurrentCTS %u ms", &ts, &cts), 2);
        frozen.push_back(cts);
        // Skips the eight characters of "(paused)"; without this the search would find the same
        // match forever.
        pos += 8;
    }
    // Without a minimum, the comparison below would also pass when no line, or a single one, had
    // been collected.
    ASSERT_GE(frozen.size(), 3u);
    for (unsigned v : frozen) EXPECT_EQ(v, frozen[0]);
    Wav out;
    ASSERT_TRUE(read_wav(output("paused.wav"), &out));
    // The pause must not be written out as silence: 300 ms would add 13230 frames, well beyond the
    // tolerance of one block.
    EXPECT_NEAR(static_cast<double>(out.frames()), 88200.0, 1024.0);
}

// Options outside the ranges the renderer and its stages take: status 2, the range in
// the message and a short usage line instead of the whole help.
TEST_F(QorrenderProgram, RefusesBadArguments) {
    struct Case {
        const char* args;
        const char* message;
    };
    // Many messages are given just up to the part that matters, since the test searches for them
    // as a substring. An input that cannot be read also ends with status 2, so the message is what
    // proves that the option was refused.
    const Case cases[] = {
        {"", "give an input and an output WAV file"},
        {"--speed 300 a.wav b.wav", "--speed takes 50 ... 200 (percent of normal speed), not 300"},
        {"--speed 49 a.wav b.wav", "--speed takes 50 ... 200"},
        {"--pause 5 a.wav b.wav", "--pause takes AT_MS:FOR_MS"},
        {"--bogus a.wav b.wav", "unknown option --bogus"},
        {"only_one.wav", "give an input and an output WAV file"},
        {"--block 0 a.wav b.wav", "--block takes 1 ... 3072 frames"},
        {"--block 4096 a.wav b.wav", "--block takes 1 ... 3072 frames (the speed control's longest block"},
        {"--no-effects --block 70000 a.wav b.wav", "--block takes 1 ... 65535 frames, not 70000"},
        {"--mode 9 a.wav b.wav", "--mode takes 0 ... 6 (qorrender --help names them), not 9"},
        {"--mode 1 --strength 7 a.wav b.wav", "--strength takes 0 ... 6 with mode 1 (spatialiser), not 7"},
        {"--mode 3 --bass 7 a.wav b.wav", "--bass takes 0 ... 6 with mode 3 (widener), not 7"},
        {"--mode 4 --bass 10 a.wav b.wav", "--bass takes 0 ... 9 with mode 4 (bass and width), not 10"},
        {"--volume 1.5 a.wav b.wav", "--volume takes a gain of 0.0 ... 1.0, not 1.5"},
        {"--volume -0.1 a.wav b.wav", "--volume takes a gain of 0.0 ... 1.0"},
        {"--mode x a.wav b.wav", "--mode takes a whole number of 0 or more, not x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const RunResult r = run(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(std::string("qorrender: ") + c.message), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("usage: qorrender [options] INPUT.wav OUTPUT.wav   (qorrender --help"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(r.err.find("Effect modes"), std::string::npos) << "the whole help on a usage error";
    }
    // The top of each range is taken.
    EXPECT_EQ(run("--quiet --mode 4 --strength 6 --bass 9 " + input() + " " + output("top.wav")).status, 0);
}

TEST_F(QorrenderProgram, HelpNamesTheModesAndTheExitStatuses) {
    // Requested help goes to standard output with status 0, whereas the usage errors above are
    // looked for on standard error with status 2.
    const RunResult r = run("--help");
    ASSERT_EQ(r.status, 0);
    // The runs of blanks are part of the match, so realigning the columns of the help text means
    // changing these strings too.
    for (const char* text : {"0  bypass", "1  spatialiser       --strength 0 ... 6, --bass 0 ... 6", "2  live room",
                             "3  widener", "4  bass and width    --strength 0 ... 6 (width), --bass 0 ... 9",
                             "5  equaliser", "6  virtual surround", "-v, --verbose", "Exit status:", "0  rendered",
                             "1  the renderer refused", "2  usage error", "3  the input file is cut short"})
        EXPECT_NE(r.out.find(text), std::string::npos) << text;
}

// Inputs that cannot be read, or that the renderer does not take, are named in plain
// words with status 2; a WAV file cut short is rendered as far as it goes, status 3.
TEST_F(QorrenderProgram, InputsInPlainWordsAndTheExitStatuses) {
    const std::string dir = QORRENDER_WORK_DIR;
    write_bytes(dir + "/random.wav", std::string(3000, '\x5a'));
    write_bytes(dir + "/empty.wav", "");
    // The literal must not contain a zero byte, because building a string from a char pointer
    // stops there. The zeros are therefore added by the resize, from 16 bytes up to 64.
    std::string webm = "\x1a\x45\xdf\xa3\x9f\x42\x86\x81\x01\x42\x82\x84webm";
    webm.resize(64, '\0');
    write_bytes(dir + "/clip.webm", webm);
    const std::string whole = slurp(input());
    // Cuts the tail and leaves the header as it was, so the file still announces its full 88200
    // frames.
    write_bytes(dir + "/cut.wav", whole.substr(0, whole.size() - 40000));
    ASSERT_EQ(run("--generate 0.5 --rate 96000 " + dir + "/fast.wav").status, 0);
    ASSERT_EQ(run("--generate 0.5 --rate 7000 " + dir + "/odd_rate.wav").status, 0);
    ASSERT_EQ(run("--generate 0.5 --channels 3 " + dir + "/three.wav").status, 0);
    struct Case {
        std::string args;
        int status;
        const char* message;
    };
    // odd_rate.wav shows three outcomes: a changed speed is refused, normal speed with effects
    // renders with a note, and without effects it renders too.
    const Case cases[] = {
        {dir + "/missing.wav", 2, "cannot read "},
        {dir + "/random.wav", 2, "not a sound file qorrender reads"},
        {dir + "/empty.wav", 2, "the file is empty"},
        {dir + "/clip.webm", 2, "it is a WebM file, not a sound file"},
        {dir, 2, "it is a folder"},
        {dir + "/fast.wav", 2, "the renderer plays up to 48000 Hz; the file has 96000 Hz"},
        {"--speed 150 " + dir + "/odd_rate.wav", 2,
         "the speed control takes 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100 or 48000 Hz; the file has "
         "7000 Hz, so it plays at 100 % only"},
        {dir + "/odd_rate.wav", 0, "the speed control does not take 7000 Hz: the renderer plays it at normal speed"},
        {dir + "/three.wav", 2, "with effects on, the renderer takes 1, 2 or 6 channels; the file has 3"},
        {"--no-effects " + dir + "/odd_rate.wav", 0, ""},
        {"--plugin /nonexistent/lib.so " + input(), 2, "cannot load the plug-in"},
        {dir + "/cut.wav", 3, "is cut short: everything it holds was rendered"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        // The case's arguments end with the input path, so the output has to follow them directly.
        // All cases overwrite the same x.wav, whose content is not examined.
        const RunResult r = run("--quiet " + c.args + " " + output("x.wav"));
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("Format not recognised"), std::string::npos) << "the library's words: " << r.err;
    }
    const RunResult missing = run(dir + "/missing.wav " + output("x.wav"));
    EXPECT_NE(missing.err.find("cannot open it: No such file or directory"), std::string::npos) << missing.err;
    // What a cut file holds is all played: 40000 bytes fewer are 10000 stereo frames fewer.
    const RunResult cut = run("--quiet --no-effects " + dir + "/cut.wav " + output("cut_out.wav"));
    EXPECT_EQ(cut.status, 3);
    EXPECT_NE(cut.err.find("its data chunk announces 88200 frames, the file holds 78200"), std::string::npos)
        << cut.err;
    Wav out;
    ASSERT_TRUE(read_wav(output("cut_out.wav"), &out));
    // The exact count relies on --no-effects. Output in whole blocks of 1024 could not reach it,
    // since 78200 % 1024 leaves 376 frames.
    EXPECT_EQ(out.frames(), 78200u);
}

// The plug-in's lines only with -v (the error-level track line too), identical ones
// summarised; a word when a 5.1 input only gets the downmix.
TEST_F(QorrenderProgram, QuietPluginAndWordsAboutWhatTheEffectDoes) {
    // Standard error must be completely empty here, so a stray line from the plug-in fails the
    // test; the -v run below shows that such lines do exist.
    const RunResult quiet = run("--quiet " + input() + " " + output("q.wav"));
    ASSERT_EQ(quiet.status, 0) << quiet.err;
    EXPECT_EQ(quiet.err, "");
    const RunResult verbose = run("--quiet -v " + input() + " " + output("v.wav"));
    ASSERT_EQ(verbose.status, 0) << verbose.err;
    EXPECT_NE(verbose.err.find("I/QORPLAYER: [qorRALBody_Audio_create 1242] done"), std::string::npos) << verbose.err;
    EXPECT_NE(verbose.err.find("TEST  AUDIOTRACK"), std::string::npos) << verbose.err;

    const std::string scene = std::string(QORRENDER_WORK_DIR) + "/scene51.wav";
    ASSERT_EQ(run("--generate-51 0.5 --rate 48000 " + scene).status, 0);
    struct Case {
        const char* args;
        bool note;
    };
    for (const Case& c : {Case{"--mode 1", true}, Case{"--mode 0", true}, Case{"--mode 6", false}}) {
        SCOPED_TRACE(c.args);
        const RunResult r = run("--quiet " + std::string(c.args) + " " + scene + " " + output("s.wav"));
        ASSERT_EQ(r.status, 0) << r.err;
        // Compares whether the note was found with whether it is wanted, so a missing note and a
        // needless one both fail.
        EXPECT_EQ(r.err.find("is only downmixed to stereo; mode 6 (virtual surround) is the effect for 5.1") !=
                      std::string::npos,
                  c.note)
            << r.err;
    }
    const RunResult unread = run("--quiet --mode 0 --strength 3 " + input() + " " + output("s.wav"));
    EXPECT_NE(unread.err.find("mode 0 (bypass) reads no strengths"), std::string::npos) << unread.err;
}

}  // namespace
