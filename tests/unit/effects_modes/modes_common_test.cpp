// Behaviour every effect mode shares: repeatable output independent of how a
// stream is split into calls, silence after a reset, and refusal of bad counts
// and out-of-range settings without touching memory it was not given.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mode_fixture.h"

using namespace effects_modes_test;

namespace {

struct Signal {
    const char *name;
    std::vector<int16_t> (*make)(int frames, int rate);
};

const Signal kSignals[] = {
    {"noise", [](int frames, int) { return noise(frames, 12345u); }},
    // Loud bass drives every shelf and the harmonic path into saturation.
    {"loud-bass", [](int frames, int rate) { return sine(frames, 55.0, rate, 32767.0, false); }},
};

TEST(EffectModes, OneSecondAtEveryRateRepeatsWhateverTheCallSizes)
{
    for (const Mode &m : kModes) {
        for (int fs = 0; fs < 8; ++fs) {
            const struct { int strength, bass; } settings[] = {{0, 0}, {m.maxStrength > 6 ? 5 : 6, m.maxBass}};
            for (const auto &set : settings) {
                for (const Signal &sig : kSignals) {
                    SCOPED_TRACE(std::string(m.name) + " fs " + std::to_string(fs) + " " + sig.name +
                                 " strength " + std::to_string(set.strength) + " bass " +
                                 std::to_string(set.bass));
                    const std::vector<int16_t> in = sig.make(kRates[fs], kRates[fs]);
                    select(fs, set.strength, set.bass);

                    std::vector<int16_t> first = in;
                    m.init();
                    run(m, first, 1024);

                    std::vector<int16_t> second = in;
                    m.init();
                    run(m, second, 997);  // calls split elsewhere, lines wrap at other points

                    ASSERT_EQ(first, second);
                    EXPECT_GT(rms(first, first.size() / 2), 100.0) << "effect produced (near) silence";
                    EXPECT_NE(first, in);
                }
            }
        }
    }
}

TEST(EffectModes, SilenceAfterResetStaysSilent)
{
    for (const Mode &m : kModes) {
        for (int fs : {0, 7}) {
            SCOPED_TRACE(std::string(m.name) + " fs " + std::to_string(fs));
            // Leave tails in every line, then reset.
            select(fs, 3, 3);
            std::vector<int16_t> loud = noise(4000, 7u);
            m.init();
            run(m, loud, 4000);
            m.init();
            for (int pass = 0; pass < 2; ++pass) {
                std::vector<int16_t> quiet(2 * 3000, 0);
                run(m, quiet, 3000);
                ASSERT_EQ(quiet, std::vector<int16_t>(2 * 3000, 0)) << "pass " << pass;
            }
        }
    }
}

TEST(EffectModes, FrameCountsOutsideTheBufferAreRefused)
{
    // 16-bit counts: 65541 is 5 frames, 40000 and -3 are negative, 0 is nothing.
    const struct { int32_t n; int frames16; int frames32; } cases[] = {
        {0, 0, 0}, {-3, 0, 0}, {5, 5, 5}, {65536 + 5, 5, 65541}, {40000, 0, 40000}, {32767, 32767, 32767},
    };
    const std::vector<int16_t> in = noise(70000, 99u);
    for (const Mode &m : kModes) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(m.name) + " n " + std::to_string(c.n));
            select(6, 2, 2);
            m.init();
            std::vector<int16_t> buf = in;
            EXPECT_EQ(m.process(buf.data(), c.n), 0);
            const int processed = m.count16 ? c.frames16 : c.frames32;
            // Everything past the processed frames is untouched; the processed part changed.
            EXPECT_TRUE(std::equal(buf.begin() + 2 * processed, buf.end(), in.begin() + 2 * processed));
            if (processed > 0) {
                EXPECT_FALSE(std::equal(buf.begin(), buf.begin() + 2 * processed, in.begin()));
            }
        }
        EXPECT_EQ(m.process(nullptr, 64), 0);
    }
}

TEST(EffectModes, SettingsOutsideTheTablesActLikeTheNearestEntry)
{
    struct Case {
        int fs, strength, bass;        // as set by the host
        int sameFs, sameStr, sameBass;  // the table entry it must behave like
    };
    const std::vector<Case> common = {
        {-1, 2, 2, 0, 2, 2}, {9, 2, 2, 7, 2, 2}, {3, -4, 2, 3, 0, 2}, {3, 2, -1, 3, 2, 0},
        {3, 2, 300, 3, 2, 999}, {3, 300, 2, 3, 999, 2}, {32767, -32768, 32767, 7, 0, 999},
    };
    const std::vector<int16_t> in = noise(6000, 4242u);
    for (const Mode &m : kModes) {
        for (Case c : common) {
            if (c.sameBass == 999) c.sameBass = m.maxBass;
            if (c.sameStr == 999) c.sameStr = m.maxStrength;
            SCOPED_TRACE(std::string(m.name) + " fs " + std::to_string(c.fs) + " strength " +
                         std::to_string(c.strength) + " bass " + std::to_string(c.bass));
            std::vector<int16_t> got = in, want = in;
            select(c.fs, c.strength, c.bass);
            m.init();
            run(m, got, 1500);
            select(c.sameFs, c.sameStr, c.sameBass);
            m.init();
            run(m, want, 1500);
            EXPECT_EQ(got, want);
        }
    }
}

TEST(EffectModes, EveryStrengthAndBassEntryIsDistinct)
{
    // Each table entry must reach the output: neighbouring settings differ.
    const std::vector<int16_t> in = noise(3000, 31u);
    for (const Mode &m : kModes) {
        for (int fs : {0, 4, 7}) {
            std::vector<std::vector<int16_t>> outs;
            for (int s = 0; s <= m.maxStrength; ++s) {
                for (int b = 0; b <= m.maxBass; ++b) {
                    select(fs, s, b);
                    m.init();
                    std::vector<int16_t> out = in;
                    run(m, out, 3000);
                    outs.push_back(out);
                }
            }
            const int nb = m.maxBass + 1;
            for (int s = 0; s <= m.maxStrength; ++s) {
                for (int b = 0; b + 1 < nb; ++b) {
                    // At the silent strength of the spatialiser bass makes no difference.
                    if (m.maxStrength == 7 && s == 7) continue;
                    EXPECT_NE(outs[s * nb + b], outs[s * nb + b + 1])
                        << m.name << " fs " << fs << " strength " << s << " bass " << b << "/" << b + 1;
                }
            }
        }
    }
}

}  // namespace
