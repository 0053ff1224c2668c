// qorheadphone and qorspeed against qorrender, which runs the same engines
// through the audio renderer plug-in; and the tempo change itself.
#include <gst/app/gstappsrc.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "pipeline_run.h"
#include "wav_file.h"

using namespace qorgst_test;

namespace {

// Runs the renderer through the shell and returns the status of std::system, so 0 means that it
// ran and exited with 0. Its output goes to /dev/null; a failure shows only as a non-zero status.
int run_qorrender(const std::string& args) {
    const std::string cmd = std::string(QORRENDER_EXE) + " --quiet " + args + " >/dev/null 2>&1";
    return std::system(cmd.c_str());
}

std::string work(const std::string& name) { return std::string(QOR_GST_WORK_DIR) + "/" + name; }

// Feeds the file in buffers of block frames, as qorrender hands the renderer
// its buffers, through the given elements into the app sink.
RunResult play_through(const Wav& in, const std::string& elements, size_t block) {
    // Raw audio caps with more than two channels need a channel mask. 0x3f has six bits set, one
    // for each channel of the 5.1 input.
    const std::string caps = "audio/x-raw,format=S16LE,layout=interleaved,rate=" + std::to_string(in.rate) +
                             ",channels=" + std::to_string(in.channels) +
                             (in.channels == 6 ? ",channel-mask=(bitmask)0x3f" : "");
    RunOptions opt;
    opt.timeout_seconds = 120;
    // run_pipeline calls this before it returns, so the captured reference to the input stays
    // valid.
    opt.feed = [&in, block](GstElement* p) {
        GstElement* src = gst_bin_get_by_name(GST_BIN(p), "src");
        const size_t ch = static_cast<size_t>(in.channels);
        for (size_t f = 0; f < in.frames(); f += block) {
            // The last buffer may be shorter than a block. f and n count frames: n * ch is samples
            // and another factor of 2 gives bytes, so 1024 stereo frames are 4096 bytes.
            const size_t n = std::min(block, in.frames() - f);
            GstBuffer* b = gst_buffer_new_allocate(nullptr, n * ch * 2, nullptr);
            gst_buffer_fill(b, 0, in.samples.data() + f * ch, n * ch * 2);
            // Each time stamp comes from the frame index, not from a sum of durations, so rounding
            // does not pile up. Frame 1024 at 44100 Hz gives 23219954 ns.
            GST_BUFFER_PTS(b) = gst_util_uint64_scale(f, GST_SECOND, static_cast<guint64>(in.rate));
            GST_BUFFER_DURATION(b) = gst_util_uint64_scale(n, GST_SECOND, static_cast<guint64>(in.rate));
            // The push hands the buffer over to the source, so it is not released here.
            gst_app_src_push_buffer(GST_APP_SRC(src), b);
        }
        // Without the end of stream the run would last until its timeout. The reference from
        // gst_bin_get_by_name is returned right after.
        gst_app_src_end_of_stream(GST_APP_SRC(src));
        gst_object_unref(src);
    };
    return run_pipeline("appsrc name=src format=time caps=\"" + caps + "\" ! " + elements +
                            " ! appsink name=sink sync=false",
                        opt);
}

// Frequency of the first channel from its rising zero crossings.
double frequency(const std::vector<int16_t>& s, int channels, int rate) {
    // Between the first and the last rising crossing lie crossings - 1 whole periods. Crossings at
    // frames 44, 88 and 132 at 44100 Hz give 2 * 44100 / 88, about 1002 Hz.
    size_t crossings = 0, first = 0, last = 0;
    const size_t ch = static_cast<size_t>(channels);
    for (size_t i = 1; i < s.size() / ch; ++i) {
        // Zero counts as positive here, so a passage such as -1, 0, 1 is one crossing and not two.
        if (s[(i - 1) * ch] < 0 && s[i * ch] >= 0) {
            if (!crossings) first = i;
            last = i;
            ++crossings;
        }
    }
    // With fewer than two crossings there is no whole period, and last - first would be zero.
    return crossings < 2 ? 0.0 : static_cast<double>(crossings - 1) * rate / static_cast<double>(last - first);
}

class AudioElements : public ::testing::Test {
protected:
    // Runs once before the tests of this suite, which all read the files made here. The result of
    // mkdir is not checked, because it also fails when the folder exists from an earlier run.
    static void SetUpTestSuite() {
        mkdir(QOR_GST_WORK_DIR, 0755);
        ASSERT_EQ(run_qorrender("--generate-music 3 --rate 44100 " + work("music.wav")), 0);
        ASSERT_EQ(run_qorrender("--generate-51 2 --rate 48000 " + work("scene51.wav")), 0);
        ASSERT_EQ(run_qorrender("--generate 2 --rate 22050 --channels 1 " + work("tone_mono.wav")), 0);
        ASSERT_EQ(run_qorrender("--generate 2 --rate 44100 --channels 2 " + work("tone.wav")), 0);
    }
};

}  // namespace

// The effect element followed by the speed element gives what qorrender
// writes to the track for the same settings, sample for sample.
TEST_F(AudioElements, SameSamplesAsTheRenderer) {
    struct Case {
        const char* input;
        int mode, strength, bass, speed;  // speed in qorrender's percent of normal
    };
    const Case cases[] = {
        {"music.wav", 1, 3, 2, 100},  {"music.wav", 2, 4, 1, 100},  {"music.wav", 3, 2, 3, 150},
        {"music.wav", 4, 5, 7, 100},  {"music.wav", 6, 3, 0, 50},   {"music.wav", 0, 0, 0, 200},
        {"scene51.wav", 6, 3, 2, 100}, {"scene51.wav", 1, 2, 0, 120}, {"scene51.wav", 0, 0, 0, 100},
        {"tone_mono.wav", 1, 3, 0, 100},
    };
    int k = 0;
    for (const Case& c : cases) {
        const std::string settings = std::string(c.input) + " mode " + std::to_string(c.mode) + " strength " +
                                     std::to_string(c.strength) + " bass " + std::to_string(c.bass) + " speed " +
                                     std::to_string(c.speed);
        SCOPED_TRACE(settings);
        // The counter gives each case its own output file, since the same input appears in several
        // cases.
        const std::string out = work("rendered_" + std::to_string(k++) + ".wav");
        ASSERT_EQ(run_qorrender("--mode " + std::to_string(c.mode) + " --strength " + std::to_string(c.strength) +
                                " --bass " + std::to_string(c.bass) + " --speed " + std::to_string(c.speed) + " " +
                                work(c.input) + " " + out),
                  0);
        Wav in, want;
        ASSERT_TRUE(read_wav(work(c.input), &in));
        ASSERT_TRUE(read_wav(out, &want));
        // qorrender takes percent of normal speed, the element the difference from normal: 150
        // becomes rate 50, 50 becomes -50 and 100 becomes 0.
        const RunResult got = play_through(
            in,
            "qorheadphone mode=" + std::to_string(c.mode) + " strength=" + std::to_string(c.strength) +
                " bass=" + std::to_string(c.bass) + " ! qorspeed rate=" + std::to_string(c.speed - 100),
            1024);
        ASSERT_TRUE(got.errors.empty()) << got.errors[0];
        ASSERT_TRUE(got.eos);
        // Equal lengths must be settled first, because the loop below indexes both lists with the
        // same i.
        ASSERT_EQ(got.samples.size(), want.samples.size());
        size_t first_diff = got.samples.size();
        // Stops at the first mismatch, so a failure reports one sample index. If first_diff still
        // equals the size, nothing differed.
        for (size_t i = 0; i < got.samples.size() && first_diff == got.samples.size(); i++)
            if (got.samples[i] != want.samples[i]) first_diff = i;
        EXPECT_EQ(first_diff, got.samples.size()) << "first different sample";
    }
}

// Rate 100 halves the duration and rate -50 doubles it; the pitch stays,
// and the time stamps and durations follow the new speed.
TEST_F(AudioElements, SpeedChangesTempoNotPitch) {
    struct Case {
        int rate;
        double ratio;  // output duration / input duration
    };
    // The ratio is 100 / (100 + rate): rate 50 gives 100 / 150, or two thirds of the input's
    // length.
    const Case cases[] = {{100, 0.5}, {-50, 2.0}, {50, 1.0 / 1.5}, {0, 1.0}};
    Wav in;
    ASSERT_TRUE(read_wav(work("tone.wav"), &in));
    const double in_seconds = static_cast<double>(in.frames()) / in.rate;
    for (const Case& c : cases) {
        SCOPED_TRACE("rate " + std::to_string(c.rate));
        // Blocks of 1764 frames are 40 ms at 44100 Hz, a different buffer size from the 1024
        // frames used in the comparison with the renderer.
        const RunResult got = play_through(in, "qorspeed rate=" + std::to_string(c.rate), 1764);
        ASSERT_TRUE(got.errors.empty()) << got.errors[0];
        const double frames = static_cast<double>(got.samples.size() / 2);
        // The length may be off by up to 2048 frames, about 46 ms at 44100 Hz. The end time below
        // has the same margin in seconds.
        EXPECT_NEAR(frames, in.frames() * c.ratio, 2048.0);
        EXPECT_NEAR(frequency(got.samples, 2, in.rate), 1000.0, 10.0);
        ASSERT_FALSE(got.sample_pts.empty());
        // Each buffer must start exactly where the one before it ended, to the nanosecond;
        // rounding that left gaps or overlaps would fail here.
        for (size_t i = 1; i < got.sample_pts.size(); i++)
            ASSERT_EQ(got.sample_pts[i], got.sample_pts[i - 1] + got.sample_durations[i - 1]) << "buffer " << i;
        const double end = static_cast<double>(got.sample_pts.back() + got.sample_durations.back()) / GST_SECOND;
        EXPECT_NEAR(end, in_seconds * c.ratio, 2048.0 / in.rate);
    }
}

// Two effect elements in one process cannot share the engine.
TEST_F(AudioElements, SecondEffectStreamIsRefused) {
    Wav in;
    ASSERT_TRUE(read_wav(work("tone.wav"), &in));
    // No element is named sink, so no samples are collected and only the bus messages matter. The
    // run ends at the first error.
    const RunResult got = play_through(in, "tee name=t ! queue ! qorheadphone ! fakesink t. ! queue ! qorheadphone", 1024);
    ASSERT_FALSE(got.errors.empty());
    EXPECT_NE(got.errors[0].find("already serves another stream"), std::string::npos) << got.errors[0];
}
