// Setters, windows, blend tables and the synthesis of the speed control.
#include <gtest/gtest.h>

#include <stdint.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "psc_fixture.h"

using namespace qor_psc;
using psc_test::Signal;
using psc_test::Snapshot;
using psc_test::process;

namespace {

// Output of a sample cross-faded with itself: 32767/32768 with the >> 15 floor.
int16_t self_faded(int16_t v) { return static_cast<int16_t>((v * 32767) >> 15); }

int16_t blend(int32_t t, int16_t now, int16_t old) {
    const int32_t v = (SinSQTableQ14[t] * now + CosSQTableQ14[t] * old) >> 14;
    return static_cast<int16_t>(v > 32767 ? 32767 : (v < -32768 ? -32768 : v));
}

// Dirties every buffer so that a test can see what init clears.
void run_some_stereo() {
    ASSERT_EQ(InitVireoPSC(44100, 2, 512), 1);
    ASSERT_NE(SetVireoPSC_Speed(37), 0);
    Signal sig(7);
    for (int i = 0; i < 30; ++i) process(sig.block(gInputSize, 2));
}

bool all_zero(const int16_t* b) {
    for (int32_t i = 0; i < kBufLen; ++i) {
        if (b[i]) return false;
    }
    return true;
}

struct InitCase {
    uint32_t rate;
    uint16_t channels;
    uint16_t block;
    int result;
    uint16_t wov, kmax, decim;
};

TEST(PscInit, AcceptsTheListedConfigurationsOnly) {
    const InitCase cases[] = {
        {8000, 1, 256, 1, 32, 128, 2},
        {11025, 2, 1024, 1, 64, 256, 4},
        {12000, 1, 1024, 1, 64, 256, 4},
        {16000, 2, 1024, 1, 128, 512, 8},
        {22050, 1, 1024, 1, 128, 512, 8},
        {24000, 2, 1024, 1, 128, 512, 8},
        {32000, 2, 1024, 1, 188, 752, 16},
        {44100, 2, 3072, 1, 256, 1024, 16},
        {48000, 1, 0, 1, 256, 1024, 16},
        {48000, 2, 1, 1, 256, 1024, 16},
        {44100, 2, 3073, 0, 0, 0, 0},
        {44100, 2, 65535, 0, 0, 0, 0},
        {44100, 3, 1024, 0, 0, 0, 0},
        {44100, 0, 1024, 0, 0, 0, 0},
        {96000, 2, 1024, 0, 0, 0, 0},
        {0, 2, 1024, 0, 0, 0, 0},
        {44099, 2, 1024, 0, 0, 0, 0},
        {44100u + 65536u, 2, 1024, 0, 0, 0, 0},  // no 16-bit truncation of the rate
    };
    auto before = std::make_unique<Snapshot>();
    for (const InitCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.channels << " ch, block " << c.block);
        run_some_stereo();
        gkm = 77;
        before->save();
        ASSERT_EQ(InitVireoPSC(c.rate, c.channels, c.block), c.result);
        if (!c.result) {
            EXPECT_TRUE(before->same_as_now()) << "a refused init changed the state";
            continue;
        }
        EXPECT_EQ(gWov, c.wov);
        EXPECT_EQ(gSs, c.wov);
        EXPECT_EQ(gKmax, c.kmax);
        EXPECT_EQ(gkdecim, c.decim);
        EXPECT_EQ(gxdecim, c.decim);
        EXPECT_EQ(gChannel, c.channels);
        EXPECT_EQ(gOutputSize, c.block);
        EXPECT_EQ(gInputSize, c.block);
        EXPECT_EQ(gPlayspeed, 1.0);
        EXPECT_EQ(gOldPlayspeed, 1.0);
        EXPECT_EQ(bCrossfade, 0);
        EXPECT_EQ(gkm, 0);
        EXPECT_EQ(gIndexQO, c.wov);
        for (const int16_t* b : {gQBufferIL, gQBufferIR, gQBufferOL, gQBufferOR, gQOutCrossBufferL,
                                 gQOutCrossBufferR}) {
            EXPECT_TRUE(all_zero(b));
        }
    }
}

struct WindowCase {
    uint32_t rate;
    uint16_t wov;
    int16_t first, second, middle, last;  // middle = entry wov / 2
};

TEST(PscWindows, RisingAndFallingWindowsPerRate) {
    const WindowCase cases[] = {
        {8000, 32, 992, 1985, 16880, 31775},    {12000, 64, 504, 1008, 16636, 32263},
        {16000, 128, 254, 508, 16511, 32513},   {32000, 188, 173, 346, 16470, 32594},
        {48000, 256, 127, 255, 16447, 32640},
    };
    for (const WindowCase& c : cases) {
        SCOPED_TRACE(c.rate);
        ASSERT_EQ(InitVireoPSC(c.rate, 2, 1024), 1);
        ASSERT_EQ(gWov, c.wov);
        EXPECT_EQ(xfwinR[0], c.first);
        EXPECT_EQ(xfwinR[1], c.second);
        EXPECT_EQ(xfwinR[c.wov / 2], c.middle);
        EXPECT_EQ(xfwinR[c.wov - 1], c.last);
        EXPECT_EQ(xfwinF[0], c.last);
        EXPECT_EQ(xfwinF[c.wov - 1], c.first);
        for (int i = 0; i < c.wov; ++i) {
            ASSERT_EQ(xfwinR[i] + xfwinF[i], 32767) << "entry " << i;
            if (i) {
                ASSERT_GT(xfwinR[i], xfwinR[i - 1]) << "entry " << i;
            }
        }
    }
}

TEST(PscBlendTables, SquaredCosineAndSine) {
    struct Row {
        int i;
        int16_t cos, sin;
    };
    // Both ends and the middle, where the stated values win over the floor of
    // an exact 8192.
    const Row rows[] = {{0, 16384, 0}, {1, 16383, 0}, {511, 8217, 8166}, {512, 8191, 8192},
                        {513, 8166, 8217}, {1023, 0, 16383}};
    for (const Row& r : rows) {
        EXPECT_EQ(CosSQTableQ14[r.i], r.cos) << "entry " << r.i;
        EXPECT_EQ(SinSQTableQ14[r.i], r.sin) << "entry " << r.i;
    }
    const long double pi = 3.141592653589793238462643383279502884L;
    for (int i = 0; i < 1024; ++i) {
        if (i == 512) continue;
        const long double c = std::cos(pi * i / 2048.0L);
        const long double s = std::sin(pi * i / 2048.0L);
        ASSERT_EQ(CosSQTableQ14[i], static_cast<int16_t>(std::floor(16384.0L * c * c))) << i;
        ASSERT_EQ(SinSQTableQ14[i], static_cast<int16_t>(std::floor(16384.0L * s * s))) << i;
        if (i) {
            ASSERT_LE(CosSQTableQ14[i], CosSQTableQ14[i - 1]) << i;
            ASSERT_GE(SinSQTableQ14[i], SinSQTableQ14[i - 1]) << i;
        }
    }
}

struct SpeedCase {
    uint16_t block;
    int32_t rate;
    int result;       // input size, 0 when refused
    int32_t readInx;  // read offset after a successful call
};

TEST(PscSpeed, InputSizeAndReadOffset) {
    const SpeedCase cases[] = {
        {1024, 100, 2048, 1024},  {1024, -50, 512, 2560},   {1024, 0, 1024, 2048},
        {1024, 30, 1331, 1741},   {1024, 50, 1536, 1536},   {1000, -1, 990, 2010},
        {3072, 100, 6144, 3072},  {3072, -50, 1536, 7680},  {1, -50, 0, 3},
        {1, 99, 1, 2},            {1024, 101, 0, 0},        {1024, -51, 0, 0},
        {1024, 150, 0, 0},        {1024, 65486, 0, 0},      {1024, 65536, 0, 0},
        {1024, -65536, 0, 0},     {1024, INT32_MIN, 0, 0},  {1024, INT32_MAX, 0, 0},
    };
    auto before = std::make_unique<Snapshot>();
    for (const SpeedCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "block " << c.block << ", rate " << c.rate);
        ASSERT_EQ(InitVireoPSC(44100, 2, c.block), 1);
        ASSERT_EQ(SetVireoPSC_Speed(0), c.block);
        before->save();
        EXPECT_EQ(SetVireoPSC_Speed(c.rate), c.result);
        if (c.rate < -50 || c.rate > 100) {
            EXPECT_TRUE(before->same_as_now()) << "a refused rate changed the state";
            continue;
        }
        EXPECT_EQ(gInputSize, c.result);
        EXPECT_EQ(QBufferReadInx, c.readInx);
        EXPECT_EQ(gPlayspeed, (c.rate + 100) / 100.0);
        EXPECT_EQ(gOldPlayspeed, 1.0);
        EXPECT_EQ(bCrossfade, c.rate != 0 ? 1 : 0);
    }
}

TEST(PscSpeed, SettingTheSameRateAgainStartsNoCrossFade) {
    ASSERT_EQ(InitVireoPSC(48000, 2, 1024), 1);
    ASSERT_EQ(SetVireoPSC_Speed(100), 2048);
    Signal sig(3);
    process(sig.block(gInputSize, 2));
    ASSERT_EQ(bCrossfade, 0);
    EXPECT_EQ(SetVireoPSC_Speed(100), 2048);
    EXPECT_EQ(bCrossfade, 0);
    EXPECT_EQ(gOldPlayspeed, 2.0);
    EXPECT_EQ(SetVireoPSC_Speed(-50), 512);
    EXPECT_EQ(bCrossfade, 1);
    EXPECT_EQ(gOldPlayspeed, 2.0);
}

// With a 256-sample block at 48 kHz every call places exactly one segment.
struct PredictionCase {
    int32_t rate;
    int32_t kmBefore;
    int32_t kmAfter;  // -1: a search decides
};

TEST(PscSynthesis, PredictionContinuesThePreviousSegment) {
    const PredictionCase cases[] = {
        {0, 0, 0},        {0, 500, 500},       {0, 1024, 1024},    {100, 1000, 745},
        {100, 255, 0},    {100, 254, -1},      {-50, 0, 128},      {-50, 896, 1024},
        {-50, 897, -1},   {50, 1000, 873},     {-25, 10, 74},      {0, -1, -1},
        {0, 1025, -1},
    };
    for (uint16_t channels : {uint16_t(1), uint16_t(2)}) {
        for (const PredictionCase& c : cases) {
            SCOPED_TRACE(testing::Message() << channels << " ch, rate " << c.rate << ", km " << c.kmBefore);
            ASSERT_EQ(InitVireoPSC(48000, channels, 256), 1);
            ASSERT_NE(SetVireoPSC_Speed(c.rate), 0);
            Signal sig(11);
            for (int i = 0; i < 4; ++i) process(sig.block(gInputSize, channels));
            gkm = gOldkm = c.kmBefore;
            bCrossfade = 0;
            const uint32_t searches = gSearchCount;
            process(sig.block(gInputSize, channels));
            if (c.kmAfter >= 0) {
                EXPECT_EQ(gkm, c.kmAfter);
                EXPECT_EQ(gSearchCount, searches);
            } else {
                EXPECT_EQ(gSearchCount, searches + 1);
                EXPECT_GE(gkm, 0);
                EXPECT_LT(gkm, static_cast<int32_t>(gKmax));
                EXPECT_EQ(gkm % gkdecim, 0);
            }
            if (channels == 2) {
                EXPECT_EQ(gOldkm, gkm);
            }
        }
    }
}

// The search on a hand-made history: mono, 8 kHz (overlap 32, range 128, steps
// of 2), block 64 at double speed, so every call places two segments and the
// prediction (km - 31) forces a search in both. The history holds a pattern
// of period 8 in [from, to) (positions as the call sees them, after its
// shift), silence elsewhere; the first segment's reference matches the
// pattern at lag 6 (and at every 8 after it) or is silent.
struct SearchCase {
    const char* what;
    int32_t from, to;
    bool reference;
    int32_t km;
};

TEST(PscSynthesis, SearchPicksTheFirstBestLagAndKeepsTheLastWinner) {
    const int16_t period[8] = {9000, 300, 2000, -700, -8000, 1100, -5000, 400};
    const SearchCase cases[] = {
        {"equal scores: the first lag wins", 0, kBufLen - 128, true, 6},
        {"second segment finds nothing: the first one's lag stays", 64, 102, true, 6},
        {"nothing matches anywhere: lag 0", 0, 0, true, 0},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(InitVireoPSC(8000, 1, 64), 1);
        ASSERT_EQ(SetVireoPSC_Speed(100), 128);
        gkm = 0;
        for (int32_t p = c.from; p < c.to; ++p) gQBufferIL[p + 128] = period[p % 8];
        for (int32_t j = 0; j < 32; ++j) gQBufferOL[j] = c.reference ? period[(70 + j) % 8] : 0;
        const uint32_t searches = gSearchCount;
        process(std::vector<int16_t>(128, 0));
        EXPECT_EQ(gSearchCount, searches + 2);
        EXPECT_EQ(gkm, c.km);
    }
}

TEST(PscSynthesis, BothPassesOfASpeedChangeShareTheLastWinner) {
    // 8 kHz stereo, block 64, 1.0 -> 2.0: the old-speed pass searches once and
    // lag 6 wins (the input block sits 6 samples on); the new-speed pass finds
    // nothing positive (its reference is silent), so it takes the candidate
    // that won last in this call: 6, not 0.
    ASSERT_EQ(InitVireoPSC(8000, 2, 64), 1);
    ASSERT_EQ(SetVireoPSC_Speed(100), 128);
    ASSERT_EQ(bCrossfade, 1);
    gkm = gOldkm = -1000;  // both predictions leave the search range
    // Input (before the call shifts it by 128): 1000 over 32 samples from 102.
    for (int32_t p = 102; p < 134; ++p) gQBufferIL[p + 128] = gQBufferIR[p + 128] = 1000;
    for (int32_t j = 0; j < 32; ++j) gQOutCrossBufferL[j] = gQOutCrossBufferR[j] = 1000;
    const uint32_t searches = gSearchCount;
    process(std::vector<int16_t>(2 * 128, 0));
    EXPECT_EQ(gSearchCount, searches + 3);
    EXPECT_EQ(gkm, 6);
    EXPECT_EQ(gOldkm, 6);
}

// At normal speed the output is the input delayed by a fixed amount, every
// sample cross-faded once with itself, and no search runs.
struct DelayCase {
    uint32_t rate;
    uint16_t channels;
    uint16_t block;
    int32_t delay;  // samples per channel
};

TEST(PscSynthesis, NormalSpeedIsAFixedDelay) {
    const DelayCase cases[] = {
        {44100, 1, 1024, 11008}, {44100, 2, 1024, 8960}, {48000, 2, 3072, 2816},
        {8000, 1, 100, 12156},   {8000, 2, 100, 11956},  {32000, 2, 777, 9769},
        {16000, 1, 1, 12159},    {22050, 2, 3000, 3160},
    };
    for (const DelayCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.channels << " ch, block " << c.block);
        ASSERT_EQ(InitVireoPSC(c.rate, c.channels, c.block), 1);
        ASSERT_EQ(SetVireoPSC_Speed(0), c.block);
        const int32_t total = c.delay + std::min(3 * 3072, 100 * c.block);
        const int32_t calls = (total + c.block - 1) / c.block;
        Signal sig(5);
        std::vector<int16_t> in = sig.block(calls * c.block, c.channels);
        const uint32_t searches = gSearchCount;
        std::vector<int16_t> out;
        for (int32_t k = 0; k < calls; ++k) {
            std::vector<int16_t> blk(in.begin() + static_cast<size_t>(k) * c.block * c.channels,
                                     in.begin() + static_cast<size_t>(k + 1) * c.block * c.channels);
            std::vector<int16_t> o = process(blk);
            out.insert(out.end(), o.begin(), o.end());
        }
        EXPECT_EQ(gSearchCount, searches);
        int mismatches = 0;
        for (int32_t t = 0; t < calls * c.block && mismatches < 5; ++t) {
            for (int ch = 0; ch < c.channels; ++ch) {
                const int32_t src = t - c.delay;
                const int16_t want = src < 0 ? 0 : self_faded(in[static_cast<size_t>(src) * c.channels + ch]);
                const int16_t got = out[static_cast<size_t>(t) * c.channels + ch];
                if (got != want) {
                    ADD_FAILURE() << "sample " << t << " ch " << ch << ": " << got << " != " << want;
                    ++mismatches;
                }
            }
        }
    }
}

TEST(PscSynthesis, ConstantInputLosesOneStepInTheOverlap) {
    ASSERT_EQ(InitVireoPSC(44100, 2, 1024), 1);
    ASSERT_EQ(SetVireoPSC_Speed(0), 1024);
    std::vector<int16_t> in(2048);
    for (size_t i = 0; i < in.size(); i += 2) {
        in[i] = 1000;
        in[i + 1] = -1000;
    }
    std::vector<int16_t> out;
    for (int k = 0; k < 12; ++k) out = process(in);
    for (size_t i = 0; i < out.size(); i += 2) {
        ASSERT_EQ(out[i], 999) << i;
        ASSERT_EQ(out[i + 1], -1000) << i;
    }
}

// A speed change: the block after it is the old-speed stream blended into
// the new-speed one, sin^2 up and cos^2 down, and only that block. The two
// streams are produced separately from the same saved moment: the new one
// by suppressing the blend, the old one by running the old speed as the
// current one (the old-speed synthesis reads with the new read offset).
struct ChangeCase {
    uint32_t rate;
    uint16_t channels;
    uint16_t block;
    int32_t from, to;
    bool clipped;            // the old-speed synthesis reaches past the history
    int32_t oldSilentFrom;   // old-speed output is silence from here (-1: not checked)
};

TEST(PscCrossFade, OneBlockFromOldToNewSpeed) {
    const ChangeCase cases[] = {
        {44100, 2, 1024, 0, 100, false, -1},
        {44100, 2, 1024, 100, -50, false, -1},
        {48000, 2, 3072, 0, 50, false, -1},
        {8000, 2, 100, -50, 100, false, -1},
        {22050, 2, 1000, 50, 0, false, -1},
        {32000, 2, 777, -20, 60, false, -1},
        {48000, 2, 300, 100, -50, false, -1},
        // Long blocks: the old, faster speed reads beyond the input history.
        {48000, 2, 3072, 100, -50, true, 2304},
        {44100, 2, 3072, 30, -50, true, -1},
        {44100, 2, 3000, 100, -50, true, -1},
        {44100, 2, 3071, 100, -40, true, -1},
        {16000, 2, 3072, 100, -50, true, -1},
        // No change of speed, and mono, which switches at once.
        {44100, 2, 1024, 50, 50, false, -1},
        {44100, 1, 1024, 0, 100, false, -1},
        {44100, 1, 3072, 100, -50, false, -1},
    };
    auto moment = std::make_unique<Snapshot>();
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.channels << " ch, block " << c.block
                                        << ", " << c.from << " -> " << c.to);
        ASSERT_EQ(InitVireoPSC(c.rate, c.channels, c.block), 1);
        ASSERT_NE(SetVireoPSC_Speed(c.from), 0);
        Signal sig(23);
        // Enough input that the whole history holds signal.
        const int warmup = 4 + (kBufLen + 2 * 3072) / gInputSize;
        for (int i = 0; i < warmup; ++i) process(sig.block(gInputSize, c.channels));
        ASSERT_EQ(bCrossfade, 0);
        const double oldSpeed = gPlayspeed;
        const int32_t inSize = (c.to + 100) * c.block / 100;
        const std::vector<int16_t> in = sig.block(inSize, c.channels);
        const std::vector<int16_t> in2 = sig.block(inSize, c.channels);
        moment->save();

        const uint32_t clippedBefore = gClippedSegments;
        ASSERT_EQ(SetVireoPSC_Speed(c.to), inSize);
        const std::vector<int16_t> mixed = process(in);
        EXPECT_EQ(bCrossfade, 0);
        EXPECT_EQ(gClippedSegments > clippedBefore, c.clipped);
        const std::vector<int16_t> mixedNext = process(in2);

        moment->restore();
        SetVireoPSC_Speed(c.to);
        bCrossfade = 0;
        const std::vector<int16_t> now = process(in);
        const std::vector<int16_t> nowNext = process(in2);

        moment->restore();
        SetVireoPSC_Speed(c.to);
        bCrossfade = 0;
        gPlayspeed = oldSpeed;
        gkm = gOldkm;
        const std::vector<int16_t> old = process(in);

        EXPECT_EQ(mixedNext, nowNext) << "the blend lasts one block";
        if (c.channels == 1 || c.from == c.to) {
            EXPECT_EQ(mixed, now);
            continue;
        }
        EXPECT_NE(old, now) << "the two streams should differ for the check to mean anything";
        int bad = 0;
        for (int32_t i = 0; i < c.block && bad < 5; ++i) {
            int32_t t = i * 1024 / c.block;
            if (t > 1023) t = 1023;
            for (int ch = 0; ch < 2; ++ch) {
                const size_t at = static_cast<size_t>(i) * 2 + ch;
                if (mixed[at] != blend(t, now[at], old[at])) {
                    ADD_FAILURE() << "sample " << i << " ch " << ch << ": " << mixed[at]
                                  << " != blend of " << now[at] << " and " << old[at];
                    ++bad;
                }
            }
        }
        EXPECT_EQ(mixed[0], old[0]);
        EXPECT_EQ(mixed[1], old[1]);
        if (c.oldSilentFrom >= 0) {
            for (int32_t i = c.oldSilentFrom; i < c.block; ++i) {
                ASSERT_EQ(old[2 * i], 0) << i;
                ASSERT_EQ(old[2 * i + 1], 0) << i;
            }
        }
    }
}

// Every rate of the renderer's range over long and short blocks, in both
// channel layouts, with speed changes in between: runs clean (the sanitizer
// variant watches the reads) and the read offset always matches the speed.
TEST(PscSynthesis, AllRatesAndBlockLengthsRunClean) {
    const uint16_t blocks[] = {0, 1, 2, 255, 256, 1023, 2048, 3071, 3072};
    const int32_t rates[] = {100, -50, 100, 0, 73, -50, -49, 99, 100, -50};
    for (uint16_t channels : {uint16_t(1), uint16_t(2)}) {
        for (uint16_t block : blocks) {
            SCOPED_TRACE(testing::Message() << channels << " ch, block " << block);
            ASSERT_EQ(InitVireoPSC(44100, channels, block), 1);
            Signal sig(block);
            const int calls = block < 256 ? 40 : 3;
            for (int32_t r : rates) {
                ASSERT_EQ(SetVireoPSC_Speed(r), static_cast<int>((r + 100) / 100.0 * block) & 0xffff);
                ASSERT_EQ(QBufferReadInx, 3 * block - gInputSize);
                for (int i = 0; i < calls; ++i) {
                    std::vector<int16_t> out = process(sig.block(gInputSize, channels));
                    ASSERT_EQ(out.size(), static_cast<size_t>(block) * channels);
                }
                ASSERT_GE(gIndexQO, gSs);
                ASSERT_LT(gIndexQO, 2 * gSs);
            }
        }
    }
}

TEST(PscSynthesis, ProcessWithoutBuffersDoesNothing) {
    auto before = std::make_unique<Snapshot>();
    ASSERT_EQ(InitVireoPSC(44100, 2, 64), 1);
    ASSERT_EQ(SetVireoPSC_Speed(0), 64);
    before->save();
    std::vector<int16_t> buf(128, 5);
    ProcessVireoPSC(nullptr, buf.data());
    ProcessVireoPSC(buf.data(), nullptr);
    EXPECT_TRUE(before->same_as_now());
    EXPECT_EQ(buf, std::vector<int16_t>(128, 5));
}

}  // namespace
