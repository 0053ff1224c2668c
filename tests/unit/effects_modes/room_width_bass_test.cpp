// Widener, live room and bass-and-width: where each path first reaches the
// output, and the gains of their strength tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mode_fixture.h"

using namespace effects_modes_test;

namespace {

const Mode &kLive = kModes[1];
const Mode &kWide = kModes[2];
const Mode &kKiv = kModes[3];

std::vector<int16_t> impulse(int frames, int16_t l, int16_t r)
{
    std::vector<int16_t> v(static_cast<size_t>(frames) * 2, 0);
    v[0] = l;
    v[1] = r;
    return v;
}

int firstNonZero(const std::vector<int16_t> &v, int channel, int from)
{
    for (size_t k = static_cast<size_t>(from); 2 * k < v.size(); ++k)
        if (v[2 * k + channel] != 0) return static_cast<int>(k);
    return -1;
}

TEST(Widener, FirstEchoArrivesAtTheShortestTapOfEachRate)
{
    // Bass strength 0 leaves the direct sound unshelved, so after frame 0 only echoes sound.
    const int firstTap[8] = {120, 166, 240, 331, 360, 480, 662, 662};
    for (int fs = 0; fs < 8; ++fs) {
        for (int channel = 0; channel < 2; ++channel) {
            SCOPED_TRACE("fs " + std::to_string(fs) + " channel " + std::to_string(channel));
            select(fs, 2, 0);
            kWide.init();
            std::vector<int16_t> buf = impulse(2048, channel == 0 ? 16384 : 0, channel == 1 ? 16384 : 0);
            run(kWide, buf, 500);
            EXPECT_EQ(buf[channel], 8192);  // 8192 * direct gain 8192 >> 13
            EXPECT_EQ(firstNonZero(buf, channel, 1), firstTap[fs]);
            EXPECT_EQ(firstNonZero(buf, 1 - channel, 0), -1) << "the ears have separate lines";
            if (fs == 0) {
                EXPECT_EQ(buf[2 * 120 + channel], channel == 0 ? -1656 : 1654);
            }
        }
    }
}

TEST(Widener, DirectGainByStrength)
{
    const int16_t direct[7] = {9191, 8677, 8192, 7733, 7301, 6892, 6507};
    for (int s = 0; s < 7; ++s) {
        select(3, s, 0);
        kWide.init();
        std::vector<int16_t> buf = impulse(1, 16384, -16384);
        kWide.process(buf.data(), 1);
        EXPECT_EQ(buf[0], direct[s]) << "strength " << s;
        EXPECT_EQ(buf[1], -direct[s]) << "strength " << s;
    }
}

TEST(LiveRoom, DirectSoundAloneUntilTheFirstCombReturns)
{
    const int comb1[8] = {394, 394, 572, 788, 858, 1144, 1576, 1576};
    const int16_t direct[7] = {9191, 8982, 8777, 8578, 8382, 8286, 8192};
    for (int fs = 0; fs < 8; ++fs) {
        for (int s = 0; s < 7; ++s) {
            SCOPED_TRACE("fs " + std::to_string(fs) + " strength " + std::to_string(s));
            select(fs, s, 0);
            kLive.init();
            std::vector<int16_t> buf = impulse(2100, 16000, 12000);
            run(kLive, buf, 700);
            EXPECT_EQ(buf[0], (8000 * direct[s]) >> 13);
            EXPECT_EQ(buf[1], (6000 * direct[s]) >> 13);
            EXPECT_EQ(firstNonZero(buf, 0, 1), comb1[fs] + 1);
            EXPECT_EQ(firstNonZero(buf, 1, 1), comb1[fs] + 1);
        }
    }
}

TEST(LiveRoom, MonoInputSplitsOnlyWhereTheEarChainsDiffer)
{
    // At rate index 0 both ears' all-pass lines have the same lengths, so mono
    // stays mono; at every other rate the diffuse sound differs between ears.
    for (int fs = 0; fs < 8; ++fs) {
        SCOPED_TRACE("fs " + std::to_string(fs));
        select(fs, 4, 2);
        kLive.init();
        std::vector<int16_t> buf = noise(kRates[fs], 77u);
        for (size_t k = 0; k < buf.size(); k += 2) buf[k + 1] = buf[k];
        run(kLive, buf, 1000);
        int firstDiff = -1;
        for (size_t k = 0; k < buf.size() / 2 && firstDiff < 0; ++k)
            if (buf[2 * k] != buf[2 * k + 1]) firstDiff = static_cast<int>(k);
        if (fs == 0) {
            EXPECT_EQ(firstDiff, -1);
        } else {
            EXPECT_GT(firstDiff, 394) << "the combs must return before the ears can differ";
        }
    }
}

TEST(BassAndWidth, SideSignalIsDelayedAndScaledWithoutBass)
{
    // L = -R leaves the mid (and so both bass paths) at 0: the pair comes out
    // D + 1 frames late, scaled by 11626 / 16384 plus or minus the side gain.
    const int late[8] = {9, 12, 17, 23, 25, 33, 45, 49};
    const struct { int strength; int16_t outL, outR; } gains[] = {
        {0, 2869, -2870}, {3, 4847, -4848}, {6, 8501, -8502}};
    for (int fs = 0; fs < 8; ++fs) {
        for (const auto &g : gains) {
            for (int bass : {0, 9}) {
                SCOPED_TRACE("fs " + std::to_string(fs) + " strength " + std::to_string(g.strength) +
                             " bass " + std::to_string(bass));
                select(fs, g.strength, bass);
                kKiv.init();
                std::vector<int16_t> buf = impulse(60, 8000, -8000);
                run(kKiv, buf, 7);
                for (int k = 0; k < 60; ++k) {
                    if (k == late[fs]) continue;
                    ASSERT_EQ(buf[2 * k], 0) << "frame " << k;
                    ASSERT_EQ(buf[2 * k + 1], 0) << "frame " << k;
                }
                EXPECT_EQ(buf[2 * late[fs]], g.outL);
                EXPECT_EQ(buf[2 * late[fs] + 1], g.outR);
            }
        }
    }
}

TEST(BassAndWidth, BassStrengthRaisesTheLowBand)
{
    const std::vector<int16_t> tone = sine(44100, 50.0, 44100, 4000.0, false);
    double previous = 0;
    for (int b = 0; b <= 9; ++b) {
        select(6, 3, b);
        kKiv.init();
        std::vector<int16_t> buf = tone;
        run(kKiv, buf, 4410);
        const double level = rms(buf, buf.size() / 2);
        EXPECT_GT(level, previous * 1.02) << "bass " << b;
        previous = level;
    }
}

}  // namespace

namespace {

// Amplitude of one frequency in the left channel (Goertzel over whole periods).
double level_at(const std::vector<int16_t> &v, size_t from, double hz, int rate)
{
    const double w = 2 * M_PI * hz / rate;
    double s1 = 0, s2 = 0;
    size_t n = 0;
    for (size_t k = from; 2 * k < v.size(); ++k, ++n) {
        const double s = v[2 * k] + 2 * std::cos(w) * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return std::sqrt(s1 * s1 + s2 * s2 - 2 * std::cos(w) * s1 * s2) / double(n);
}

TEST(BassAndWidth, OverdrivenBassAddsHarmonics)
{
    // Below the clip the chain is linear and a tone keeps its spectrum; a tone
    // loud enough to clip the harmonic path gains a third harmonic.
    auto thirdHarmonicShare = [](double amp) {
        select(7, 3, 0);
        kKiv.init();
        std::vector<int16_t> buf = sine(48000, 40.0, 48000, amp, false);
        run(kKiv, buf, 4800);
        return level_at(buf, 24000, 120.0, 48000) / level_at(buf, 24000, 40.0, 48000);
    };
    const double quiet = thirdHarmonicShare(6000.0);
    const double loud = thirdHarmonicShare(30000.0);
    EXPECT_LT(quiet, 0.002);
    EXPECT_GT(loud, 10 * quiet + 0.005);
}

}  // namespace

namespace {

TEST(Widener, EchoPatternOfEachEar)
{
    // One word placed 100 samples back in each line is heard at every tap
    // distance minus 100, weighted by that tap (early gain 8192 at strength 4).
    // The ears share their first two distances and differ after them.
    struct Echo { int frame, value; };
    const struct { int fs; Echo left[8], right[8]; } cases[] = {
        {0,
         {{20, -8846}, {32, -8270}, {47, 12170}, {59, 13782}, {71, -7562}, {145, 9804}, {157, 11100}, {169, -6094}},
         {{20, 8846}, {32, 11770}, {44, -7484}, {71, 11212}, {108, 12694}, {145, -6972}, {187, -6494}, {199, -7352}}},
        {7,
         {{562, -8846}, {628, -8270}, {708, 12170}, {774, 13782}, {840, -7562}, {1253, 9804}, {1319, 11100},
          {1385, -6094}},
         {{562, 8846}, {628, 11770}, {694, -7484}, {840, 11212}, {1049, 12694}, {1253, -6972}, {1482, -6494},
          {1548, -7352}}},
    };
    for (const auto &c : cases) {
        for (int32_t position : {0, 1000, 2047 + 2048 * 5}) {
            SCOPED_TRACE("fs " + std::to_string(c.fs) + " position " + std::to_string(position));
            select(c.fs, 4, 0);
            kWide.init();
            VIREO_gWIDE_Cir = position;
            VIREO_gWIDE_DBufL[(position - 100) & 2047] = 32768;
            VIREO_gWIDE_DBufR[(position - 100) & 2047] = 32768;
            std::vector<int16_t> buf(2 * 1600, 0);
            run(kWide, buf, 333);
            std::vector<int16_t> want(2 * 1600, 0);
            for (const Echo &e : c.left) want[2 * e.frame] = static_cast<int16_t>(e.value);
            for (const Echo &e : c.right) want[2 * e.frame + 1] = static_cast<int16_t>(e.value);
            EXPECT_EQ(buf, want);
        }
    }
}

TEST(LiveRoom, EachEarChainIsFedByTheOtherEar)
{
    // A diffuse output left in one ear's smoother reaches the other ear's chain
    // on the next frame; the ear itself only halves it (strength 6: gain 4105).
    const struct { int32_t lowL, lowR; int16_t outL, outR; } cases[] = {
        {0, 16000, 538, 4008},
        {16000, 0, 4008, 538},
        {-16000, 0, -4009, -539},  // every shift floors
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("low " + std::to_string(c.lowL) + " / " + std::to_string(c.lowR));
        select(2, 6, 0);
        kLive.init();
        VIREO_gLIVE_LowL = c.lowL;
        VIREO_gLIVE_LowR = c.lowR;
        std::vector<int16_t> buf(2, 0);
        kLive.process(buf.data(), 1);
        EXPECT_EQ(buf[0], c.outL);
        EXPECT_EQ(buf[1], c.outR);
    }
}

}  // namespace

namespace {

TEST(BassAndWidth, SteadyBassFollowsTheLowPassDcGain)
{
    // Mono DC of 8000: the low-pass settles at its DC gain
    // (b0 + b1 + b2) / (1 - a1 - a2), the harmonic path's high-pass removes
    // DC (but for rounding residue), and the direct pair adds 2009 (mid) and
    // 2838 (direct) once delayed.
    const int16_t lowPass[8][8] = {
        {2546, 29, 5093, 58, 2546, 29, 31152, -14885},    {9021, 15, 1658, 31, 9021, 15, 31604, -15282},
        {7582, 7, 15164, 14, 7582, 7, 31970, -15616},     {15648, 3, 14912, 7, 15648, 3, 32191, -15823},
        {5622, 3, 11245, 6, 5622, 3, 32239, -15868},      {14549, 1, 12714, 3, 14549, 1, 32372, -15996},
        {16337, 0, 16291, 1, 16337, 0, 32481, -16101},    {13803, 0, 11222, 1, 13803, 0, 32505, -16124},
    };
    for (int fs = 0; fs < 8; ++fs) {
        const int16_t *c = lowPass[fs];
        const double b = (c[1] + c[3] + c[5] + (c[0] + c[2] + c[4]) / 16384.0) / 16384.0;
        const double gain = b / (1.0 - c[6] / 16384.0 - c[7] / 16384.0);
        const double want = 4000.0 * gain * 12983.0 / 8192.0 + 2009 + 2838;
        select(fs, 3, 9);
        kKiv.init();
        std::vector<int16_t> buf(2 * 30000, 8000);
        run(kKiv, buf, 3000);
        EXPECT_NEAR(VIREO_gKIV_BassSecond0OutValue, 4000.0 * gain - 0.5, 1.0) << "fs " << fs;
        // Floors bias the section low by up to 1.5; the harmonic path keeps a
        // residue of -1 or -2, worth up to -3 at the output.
        EXPECT_NEAR(buf[buf.size() - 2], want - 3.0, 3.0) << "fs " << fs;
        EXPECT_EQ(buf[buf.size() - 2], buf[buf.size() - 1]) << "fs " << fs;
    }
}

}  // namespace
