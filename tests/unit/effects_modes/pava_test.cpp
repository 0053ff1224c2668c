// Spatialiser: interaural delay, the first output frame of the chain,
// strength 7 silence and the bass shelf's direction.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mode_fixture.h"

using namespace effects_modes_test;

namespace {

std::vector<int16_t> impulse(int frames, int16_t l, int16_t r)
{
    std::vector<int16_t> v(static_cast<size_t>(frames) * 2, 0);
    v[0] = l;
    v[1] = r;
    return v;
}

TEST(Spatialiser, FarEarHearsALeftImpulseExactly31FramesLater)
{
    // Strength 6 has no side or mid terms: the right ear gets nothing until the
    // far path delivers H3 * 9830 (frame 0 of the left chain) 31 frames later.
    for (int fs = 0; fs < 8; ++fs) {
        SCOPED_TRACE("fs " + std::to_string(fs));
        select(fs, 6, 0);
        Vireo_Pava_Init();
        std::vector<int16_t> buf = impulse(64, 16384, 0);
        ASSERT_EQ(Vireo_Process_HP_Pava(buf.data(), 64), 0);
        for (int k = 0; k < 31; ++k) ASSERT_EQ(buf[2 * k + 1], 0) << "frame " << k;
        EXPECT_EQ(buf[2 * 31 + 1], 1153);  // R(3845 * 9830, 15)
        EXPECT_NE(buf[0], 0);
    }
}

TEST(Spatialiser, DelayHoldsAcrossCallBoundaries)
{
    // The same impulse fed in calls of 1, 7 and 30 frames reaches the far ear at frame 31.
    for (int chunk : {1, 7, 30}) {
        select(2, 6, 0);
        Vireo_Pava_Init();
        std::vector<int16_t> buf = impulse(40, 16384, 0);
        run(kModes[0], buf, chunk);
        for (int k = 0; k < 31; ++k) ASSERT_EQ(buf[2 * k + 1], 0) << "chunk " << chunk << " frame " << k;
        EXPECT_EQ(buf[2 * 31 + 1], 1153) << "chunk " << chunk;
    }
}

TEST(Spatialiser, FirstFrameOfTheChain)
{
    // Before any line returns a value, frame 0 is the near head-shadow section
    // of the direct sound; negative results exercise the toward-zero rounding.
    const struct { int fs, strength; int16_t l, r, outL, outR; } cases[] = {
        {0, 6, -20000, 0, -8750, 0},      // unity pass: R(23895 * -12000, 15)
        {0, 6, 20000, 20000, 8749, 8749},   // floor on the way up: 11999, then 8749
        {7, 0, 16000, -8000, 8352, -3460},  // side, peak pre and post terms
        {7, 7, 16000, -8000, 0, 0},         // every gain of strength 7 is 0
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("fs " + std::to_string(c.fs) + " strength " + std::to_string(c.strength));
        select(c.fs, c.strength, 0);
        Vireo_Pava_Init();
        std::vector<int16_t> buf = impulse(1, c.l, c.r);
        Vireo_Process_HP_Pava(buf.data(), 1);
        EXPECT_EQ(buf[0], c.outL);
        EXPECT_EQ(buf[1], c.outR);
    }
}

TEST(Spatialiser, Strength7FallsSilentAfterTheTail)
{
    select(4, 3, 3);
    Vireo_Pava_Init();
    std::vector<int16_t> warm = noise(8000, 5u);
    run(kModes[0], warm, 1000);
    select(4, 7, 3);
    std::vector<int16_t> buf = noise(24000, 6u);
    run(kModes[0], buf, 1000);
    EXPECT_NE(std::vector<int16_t>(buf.begin(), buf.begin() + 200), std::vector<int16_t>(200, 0))
        << "the tail of the previous strength should still sound";
    EXPECT_EQ(std::vector<int16_t>(buf.end() - 2000, buf.end()), std::vector<int16_t>(2000, 0));
}

TEST(Spatialiser, BassShelfBoostsAndTheLastEntryCuts)
{
    // Level of a 60 Hz tone at 48 kHz by bass strength, relative to no shelf.
    const std::vector<int16_t> tone = sine(48000, 60.0, 48000, 6000.0, false);
    auto level = [&](int bass) {
        select(7, 6, bass);
        Vireo_Pava_Init();
        std::vector<int16_t> buf = tone;
        run(kModes[0], buf, 4800);
        return rms(buf, buf.size() / 2);
    };
    const double flat = level(0);
    double previous = flat;
    for (int b = 1; b <= 5; ++b) {
        const double now = level(b);
        EXPECT_GT(now, previous * 1.05) << "bass " << b;
        previous = now;
    }
    EXPECT_LT(level(6), flat * 0.95);
}

}  // namespace
