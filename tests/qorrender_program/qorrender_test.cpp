// Runs qorrender on a generated tone and checks what the track received:
// its length follows the speed, it is not silent and the pitch is kept.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct RunResult {
    int status = -1;
    std::string out;
};

RunResult run(const std::string& args) {
    RunResult r;
    const std::string cmd = std::string(QORRENDER_EXE) + " " + args + " 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) r.out += buf;
    const int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

struct Wav {
    int rate = 0, channels = 0;
    std::vector<int16_t> samples;
    size_t frames() const { return channels ? samples.size() / static_cast<size_t>(channels) : 0; }
};

bool read_wav(const std::string& path, Wav* w) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) return false;
    w->rate = info.samplerate;
    w->channels = info.channels;
    w->samples.resize(static_cast<size_t>(info.frames * info.channels));
    sf_readf_short(f, w->samples.data(), info.frames);
    sf_close(f);
    return true;
}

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
        if (a < 0 && b >= 0) {
            if (crossings == 0) first = i;
            last = i;
            ++crossings;
        }
    }
    if (crossings < 2) return 0.0;
    return static_cast<double>(crossings - 1) * w.rate / static_cast<double>(last - first);
}

class QorrenderProgram : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        mkdir(QORRENDER_WORK_DIR, 0755);
        const RunResult g = run("--generate 2 " + input());
        ASSERT_EQ(g.status, 0) << g.out;
    }
    static std::string input() { return std::string(QORRENDER_WORK_DIR) + "/tone_44100_2ch.wav"; }
    static std::string output(const std::string& name) { return std::string(QORRENDER_WORK_DIR) + "/" + name; }
};

TEST_F(QorrenderProgram, SpeedAndEffectModes) {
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
        EXPECT_NEAR(static_cast<double>(out.frames()), expected, 2048.0);
        EXPECT_EQ(out.frames() % 1024, c.ratio == 1.0 && std::string(c.args).find("no-effects") != std::string::npos
                                           ? in.frames() % 1024
                                           : 0u);
        const double level = rms(out);
        EXPECT_GT(level, c.minRms);
        EXPECT_LT(level, c.maxRms);
        if (std::string(c.args).find("--mode 3") == std::string::npos) {
            EXPECT_NEAR(frequency(out), 1000.0, 10.0);
        }
    }
}

TEST_F(QorrenderProgram, PauseFreezesTheClock) {
    const RunResult r = run("--pause 500:300 --cts-every 100 " + input() + " " + output("paused.wav"));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("(paused)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("(resumed)"), std::string::npos) << r.out;
    // Every clock line while paused shows the same frozen time.
    std::vector<unsigned> frozen;
    size_t pos = 0;
    while ((pos = r.out.find("(paused)", pos)) != std::string::npos) {
        const size_t line = r.out.rfind('\n', pos) == std::string::npos ? 0 : r.out.rfind('\n', pos) + 1;
        unsigned ts = 0, cts = 0;
        ASSERT_EQ(std::sscanf(r.out.c_str() + line, "time %u ms  getCurrentCTS %u ms", &ts, &cts), 2);
        frozen.push_back(cts);
        pos += 8;
    }
    ASSERT_GE(frozen.size(), 3u);
    for (unsigned v : frozen) EXPECT_EQ(v, frozen[0]);
    Wav out;
    ASSERT_TRUE(read_wav(output("paused.wav"), &out));
    EXPECT_NEAR(static_cast<double>(out.frames()), 88200.0, 1024.0);
}

TEST_F(QorrenderProgram, RefusesBadArguments) {
    for (const char* args : {"", "--speed 300 a.wav b.wav", "--speed 49 a.wav b.wav", "--pause 5 a.wav b.wav",
                             "--bogus a.wav b.wav", "only_one.wav", "--block 0 a.wav b.wav"}) {
        SCOPED_TRACE(args);
        EXPECT_EQ(run(args).status, 2);
    }
    EXPECT_EQ(run(std::string(QORRENDER_WORK_DIR) + "/missing.wav " + output("x.wav")).status, 1);
    EXPECT_EQ(run("--plugin /nonexistent/lib.so " + input() + " " + output("x.wav")).status, 1);
}

}  // namespace
