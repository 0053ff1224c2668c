// Measured behaviour on a tone burst: the pitch stays, the duration follows
// the speed. Prints the figures it measures.
#include <gtest/gtest.h>

#include <stdint.h>
#include <stdio.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "vireo_psc.h"
#include "vireo_psc_internal.h"

namespace {

// Plays a 1 kHz burst framed by silence through the speed control at several rates and checks that
// pitch and level hold while the length scales. burst builds the interleaved input, and play sets
// up the process-wide instance afresh for each case before it feeds that input block by block.
// envelope then finds the loud part of the output, and its bounds, drawn in by a margin, tell
// frequency and rms where the steady tone lies.
constexpr uint32_t kRate = 44100;
constexpr uint16_t kBlock = 1024;
constexpr double kToneHz = 1000.0;
constexpr int32_t kLead = kRate / 2;     // silence before the burst
constexpr int32_t kBurst = 2 * kRate;    // tone length
constexpr int32_t kTail = kRate * 3 / 2; // silence after, to flush the history
constexpr double kAmp = 16000.0;
constexpr int32_t kLoud = 8000;          // envelope threshold

// Channel 0 is a sine, channel 1 the matching cosine.
std::vector<int16_t> burst(int channels) {
    // Four seconds in all: 22050 + 88200 + 66150 = 176400 frames. The vector starts as zeros, so
    // only the burst has to be written.
    const int32_t total = kLead + kBurst + kTail;
    std::vector<int16_t> v(static_cast<size_t>(total) * channels, 0);
    for (int32_t i = 0; i < kBurst; ++i) {
        const double ph = 2.0 * M_PI * kToneHz * i / kRate;
        for (int ch = 0; ch < channels; ++ch) {
            const double x = ch == 0 ? std::sin(ph) : std::cos(ph);
            v[static_cast<size_t>(kLead + i) * channels + ch] = static_cast<int16_t>(std::lround(kAmp * x));
        }
    }
    return v;
}

// Plays the whole input through the speed control, zero-padding the last call.
std::vector<int16_t> play(const std::vector<int16_t>& in, int channels, int32_t rate) {
    EXPECT_EQ(InitVireoPSC(kRate, static_cast<uint16_t>(channels), kBlock), 1);
    // n is the number of input frames each call takes, while each call yields kBlock output
    // frames, so n against kBlock sets the speed.
    const int n = SetVireoPSC_Speed(rate);
    EXPECT_GT(n, 0);
    const size_t frames = in.size() / channels;
    std::vector<int16_t> out;
    std::vector<int16_t> chunk(static_cast<size_t>(n) * channels);
    std::vector<int16_t> blk(static_cast<size_t>(kBlock) * channels);
    for (size_t pos = 0; pos < frames; pos += n) {
        for (size_t i = 0; i < chunk.size(); ++i) {
            // This index counts samples, not frames, so the bounds check holds for stereo as well
            // as mono.
            const size_t at = pos * channels + i;
            chunk[i] = at < in.size() ? in[at] : 0;
        }
        ProcessVireoPSC(chunk.data(), blk.data());
        out.insert(out.end(), blk.begin(), blk.end());
    }
    return out;
}

struct Envelope {
    int32_t first = -1, last = -1;  // frames where the channel is loud
};

// A channel that never exceeds kLoud keeps both fields at -1. In the input the sine first passes
// 8000 four frames into the burst (about 8633), so first is 22054; the cosine starts at its peak
// and gives 22050.
Envelope envelope(const std::vector<int16_t>& v, int channels, int ch) {
    Envelope e;
    const int32_t frames = static_cast<int32_t>(v.size() / channels);
    for (int32_t i = 0; i < frames; ++i) {
        if (std::abs(v[static_cast<size_t>(i) * channels + ch]) > kLoud) {
            if (e.first < 0) e.first = i;
            e.last = i;
        }
    }
    return e;
}

// Frequency from interpolated rising zero crossings between from and to.
double frequency(const std::vector<int16_t>& v, int channels, int ch, int32_t from, int32_t to) {
    double firstT = -1, lastT = -1;
    int crossings = 0;
    for (int32_t i = from; i + 1 < to; ++i) {
        const double a = v[static_cast<size_t>(i) * channels + ch];
        const double b = v[static_cast<size_t>(i + 1) * channels + ch];
        if (a < 0 && b >= 0) {
            // Linear interpolation between the two samples: a = -100 and b = 300 put the crossing
            // at i + 0.25. The test above makes a - b negative, so it cannot be zero.
            const double t = i + a / (a - b);
            if (firstT < 0) firstT = t;
            lastT = t;
            ++crossings;
        }
    }
    if (crossings < 2) return 0;
    // n crossings enclose n - 1 periods: 10 crossings over 396.9 frames give 9 * 44100 / 396.9 =
    // 1000 Hz.
    return (crossings - 1) * static_cast<double>(kRate) / (lastT - firstT);
}

double rms(const std::vector<int16_t>& v, int channels, int ch, int32_t from, int32_t to) {
    double acc = 0;
    for (int32_t i = from; i < to; ++i) {
        const double x = v[static_cast<size_t>(i) * channels + ch];
        acc += x * x;
    }
    return to > from ? std::sqrt(acc / (to - from)) : 0;
}

struct ToneCase {
    int channels;
    int32_t rate;  // percent offset as the renderer passes it
};

TEST(PscMeasured, ToneKeepsItsPitchAndDurationFollowsTheSpeed) {
    const ToneCase cases[] = {{2, -50}, {2, 0}, {2, 50}, {2, 100}, {1, -50}, {1, 100}};
    for (const ToneCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " ch, rate " << c.rate);
        const double speed = (c.rate + 100) / 100.0;
        const std::vector<int16_t> in = burst(c.channels);
        const std::vector<int16_t> out = play(in, c.channels, c.rate);
        for (int ch = 0; ch < c.channels; ++ch) {
            // Each channel is measured against its own input, because sine and cosine cross the
            // threshold at different frames.
            const Envelope ein = envelope(in, c.channels, ch);
            const Envelope eout = envelope(out, c.channels, ch);
            ASSERT_GE(eout.first, 0) << "no tone in the output";
            // At least a block must follow the last loud frame, or a cut-off burst would pass for
            // a short one.
            ASSERT_LT(eout.last + kBlock, static_cast<int32_t>(out.size() / c.channels))
                << "the burst did not end inside the output";
            const double inDur = ein.last - ein.first;
            const double outDur = eout.last - eout.first;
            const double wantDur = inDur / speed;
            // Skip the edges, where the burst fades in and out.
            const int32_t margin = kRate / 10;
            const double f = frequency(out, c.channels, ch, eout.first + margin, eout.last - margin);
            // Seams that join out of phase would show as a loss of level.
            const double level = rms(out, c.channels, ch, eout.first + margin, eout.last - margin) /
                                 (kAmp / std::sqrt(2.0));
            printf("[ measured ] %d ch, rate %4d (speed %.2f), ch %d: tone %.2f Hz (%+.3f %%), "
                   "duration %.0f frames for %.0f expected (%+.0f), level %.3f\n",
                   c.channels, c.rate, speed, ch, f, 100.0 * (f - kToneHz) / kToneHz, outDur, wantDur,
                   outDur - wantDur, level);
            // Plain resampling at double speed would give 2000 Hz, far outside this 1 % band.
            EXPECT_NEAR(f, kToneHz, kToneHz * 0.01);
            // The length may be off by up to one output block, 1024 frames.
            EXPECT_NEAR(outDur, wantDur, kBlock);
            EXPECT_NEAR(level, 1.0, 0.05);
        }
    }
}

}  // namespace
