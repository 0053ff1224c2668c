// Effect engine front: rate index, settings, bypass, downmix, cross-fade.
#include <gtest/gtest.h>

#include <math.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <string>

#include "vireo_test_util.h"

namespace {

// The index is that of the first rate step not below the content rate, so each step is tested at
// its limit and one above it: 12000 still gives 1 and 12001 gives 2. Rates above 44100 all share
// index 7, and 0 falls into the lowest step.
TEST(VireoFront, RateIndexFromContentRate) {
    struct Case { uint32_t rate; int16_t index; };
    const Case cases[] = {
        {0, 0},     {8000, 0},  {8001, 1},  {11025, 1}, {12000, 1}, {12001, 2}, {16000, 2},
        {16001, 3}, {22050, 3}, {22051, 4}, {24000, 4}, {24001, 5}, {32000, 5}, {32001, 6},
        {44100, 6}, {44101, 7}, {48000, 7}, {96000, 7}, {0xFFFFFFFFu, 7},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(VireoContentProperty(c.rate, 2), 0);
        EXPECT_EQ(VIREO_IF_gFsIdx, c.index) << c.rate;
    }
}

// The settings arrive as 32-bit values and only their low 16 bits are kept, read as signed: 65537
// becomes 1, 0xFFFFFFFF becomes -1, and 65536 + 3 selects mode 3.
TEST(VireoFront, SettingsKeepSixteenBits) {
    struct Case { uint32_t channels; int16_t stored; };
    const Case channelCases[] = {{1, 1}, {2, 2}, {6, 6}, {65537, 1}, {0xFFFFFFFFu, -1}};
    for (const Case &c : channelCases) {
        VireoContentProperty(48000, c.channels);
        EXPECT_EQ(g_VIREO_Channels, c.stored) << c.channels;
    }
    EXPECT_EQ(VireoSetParam(65536 + 3, -1, 0x12345), 0);
    EXPECT_EQ(VIREO_IF_gEffect_Mode, 3);
    EXPECT_EQ(VIREO_IF_gEffect_Str, -1);
    EXPECT_EQ(VIREO_IF_gBass_Str, 0x2345);
    // The settings are globals that outlive the test, so the mode and both strengths are put back
    // to 0.
    VireoSetParam(0, 0, 0);
}

// Entry i holds 16384 * cos² of i * pi / 2048 and the matching sine square, each rounded down.
// Past entry 0 a pair therefore sums to 16383, not 16384, which is why a blend of two equal
// signals comes out slightly low.
TEST(VireoFront, CrossFadeTablesHoldSquaredCosineAndSine) {
    for (int i = 0; i < 1024; ++i) {
        const double c = cos(M_PI * i / 2048.0);
        const double want = 16384.0 * c * c;
        // At 512 both weights are exactly 8192 in theory, so a tiny floating-point error would
        // decide the rounding. The table has 8191 and 8192, which the case list below checks
        // directly.
        if (i == 512) continue;  // exact half: given below
        ASSERT_EQ(CosSQTabeQ14[i], static_cast<int16_t>(floor(want))) << i;
        ASSERT_EQ(SinSQTabeQ14[i], static_cast<int16_t>(floor(16384.0 - want))) << i;
    }
    struct Case { int i; int16_t cosine, sine; };
    const Case cases[] = {{0, 16384, 0}, {512, 8191, 8192}, {1023, 0, 16383}};
    for (const Case &c : cases) {
        EXPECT_EQ(CosSQTabeQ14[c.i], c.cosine) << c.i;
        EXPECT_EQ(SinSQTabeQ14[c.i], c.sine) << c.i;
    }
}

// Runs one buffer through the front with no mode change.
std::vector<int16_t> run_steady(uint32_t channels, int32_t mode, std::vector<int16_t> buf, int32_t frames) {
    // The engine is reset before the mode is set, and the previous mode is then made equal to the
    // new one. Otherwise the first buffer would be cross-faded from bypass and would not show the
    // mode alone.
    fresh_engine(48000, channels);
    VireoSetParam(mode, 0, 0);
    VIREO_IF_gEffect_nOldCmd = static_cast<int16_t>(mode);
    EXPECT_EQ(VireoSound_Process(buf.data(), frames), 0);
    return buf;
}

// Mode 0 halves the samples; 5 and the unknown modes pass them through, and mono passes in each
// mode tried. Channel counts such as 4 and 0 are handled as stereo, so four frames are exactly the
// eight samples here.
TEST(VireoFront, ModesThatOnlyPassOrHalve) {
    const std::vector<int16_t> in = {-32768, 32767, -1, 1, 3, -3, 0, 12345};
    std::vector<int16_t> halved;
    // The halving is an arithmetic shift that rounds down: 3 becomes 1, but -3 becomes -2 and -1
    // stays -1.
    for (int16_t x : in) halved.push_back(static_cast<int16_t>(x >> 1));
    struct Case { uint32_t channels; int32_t mode; bool halves; };
    const Case cases[] = {
        {2, 0, true},   {2, 5, false}, {2, 7, false}, {2, 100, false}, {2, -1, false},
        {1, 0, false},  {1, 1, false}, {1, 6, false}, {4, 0, true},    {0, 0, true},
        {3, 5, false},
    };
    for (const Case &c : cases) {
        const auto out = run_steady(c.channels, c.mode, in, 4);
        EXPECT_EQ(out, c.halves ? halved : in) << "channels " << c.channels << " mode " << c.mode;
    }
}

// Equality between one long call and many short ones also requires the effects to carry their
// state from call to call, as a filter restarted every 1024 frames would differ at the seams.
TEST(VireoFront, EveryFrameOfALongBufferIsProcessed) {
    // Counts past 16 bits: 40000 frames once came back untouched and 65541
    // processed 5. The whole buffer must come out as calls of 1024 frames give it.
    struct Case { uint32_t channels; int32_t mode; int32_t frames; };
    const Case cases[] = {
        {2, 0, 40000}, {2, 0, 65541}, {2, 1, 40000}, {2, 2, 40000}, {2, 3, 40000}, {2, 4, 65541},
        {2, 6, 40000}, {6, 0, 40000}, {6, 6, 65541}, {6, 1, 40000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " ch mode " << c.mode << ", " << c.frames << " frames");
        const auto in = noise(static_cast<size_t>(c.frames) * c.channels, 77);
        const auto whole = run_steady(c.channels, c.mode, in, c.frames);
        // A second reset, so the split run starts from the same state as the whole run did.
        fresh_engine(48000, c.channels);
        VireoSetParam(c.mode, 0, 0);
        VIREO_IF_gEffect_nOldCmd = static_cast<int16_t>(c.mode);
        auto parts = in;
        // Six channels are mixed down to two in place, so the result takes up only the first third
        // of the buffer; the other counts listed keep their size.
        const size_t outChannels = c.channels == 6 ? 2 : c.channels;
        for (int32_t at = 0; at < c.frames; at += 1024) {
            // The last piece may be short: 65541 frames leave 5 after 64 full calls.
            const int32_t n = std::min(1024, c.frames - at);
            // 5.1: each call leaves its stereo frames at its start; gather them.
            std::vector<int16_t> buf(in.begin() + static_cast<ptrdiff_t>(at) * c.channels,
                                     in.begin() + static_cast<ptrdiff_t>(at + n) * c.channels);
            VireoSound_Process(buf.data(), n);
            std::copy(buf.begin(), buf.begin() + static_cast<ptrdiff_t>(n * outChannels),
                      parts.begin() + static_cast<ptrdiff_t>(at * outChannels));
        }
        const size_t outSamples = static_cast<size_t>(c.frames) * outChannels;
        ASSERT_TRUE(std::equal(whole.begin(), whole.begin() + outSamples, parts.begin()));
        // Equality alone would also hold if both runs skipped the end of the buffer, so the last
        // 64 output samples must differ from the input.
        EXPECT_FALSE(std::equal(whole.begin() + outSamples - 64, whole.begin() + outSamples,
                                in.begin() + outSamples - 64)) << "the last frames were not processed";
    }
    // Counts of 0 and below do nothing.
    const std::vector<int16_t> in = {100, 200, 300, 400};
    for (int32_t count : {0, -5, INT32_MIN}) EXPECT_EQ(run_steady(2, 0, in, count), in) << count;
}

// Front and surround channels have gain 16834 and centre and LFE 8192, in units of 1/16384. The
// shift rounds down, so 10000 gives 10274 and -10000 gives -10275. Left takes FL and SL, right
// takes FR and SR, and both take centre and LFE.
TEST(VireoFront, SixChannelDownmixGainsAndLimit) {
    struct Case { int16_t fl, fr, c, lfe, sl, sr; int16_t left, right; };
    const Case cases[] = {
        {32767, 0, 0, 0, 0, 0, 32767, 0},        // 16834 x 32767 >> 14 saturates
        {-32768, 0, 0, 0, 0, 0, -32767, 0},      // negative limit is -32767
        {0, 0, 0, 0, -32768, -32768, -32767, -32767},
        {10000, -10000, 0, 0, 0, 0, 10274, -10275},
        {0, 0, 10000, 0, 0, 0, 5000, 5000},      // centre gain 8192
        {0, 0, 0, -10000, 0, 0, -5000, -5000},   // LFE gain 8192
        {0, 0, 0, 0, 1000, 2000, 1027, 2054},
        {1, 1, 1, 1, 1, 1, 3, 3},     // (2 x 16834 + 2 x 8192) >> 14
    };
    for (const Case &c : cases) {
        // Two frames: the second must land right after the first.
        std::vector<int16_t> buf = {c.fl, c.fr, c.c, c.lfe, c.sl, c.sr, c.fl, c.fr, c.c, c.lfe, c.sl, c.sr};
        // On six channels these modes all give the plain downmix; mode 0 does not halve it.
        for (int32_t mode : {0, 1, 5, 9}) {
            const auto out = run_steady(6, mode, buf, 2);
            const std::string what = "mode " + std::to_string(mode) + " FL " + std::to_string(c.fl);
            EXPECT_EQ(out[0], c.left) << what;
            EXPECT_EQ(out[1], c.right) << what;
            EXPECT_EQ(out[2], c.left) << what;
            EXPECT_EQ(out[3], c.right) << what;
        }
    }
}

TEST(VireoFront, DownmixNeverWrapsWithLargeGains) {
    // Four products of 32767 x 32767 pass 2^31.
    std::vector<int16_t> buf = {32767, 32767, 32767, 32767, 32767, 32767};
    // The full sum is 4294705156. Kept in 32 signed bits it would wrap to -262140 and come out as
    // -16 instead of the upper limit.
    Downmix6chTo2ch_16bit(buf.data(), 32767, 32767, 32767, 32767, 1);
    EXPECT_EQ(buf[0], 32767);
    EXPECT_EQ(buf[1], 32767);
    buf = {-32768, -32768, -32768, -32768, -32768, -32768};
    Downmix6chTo2ch_16bit(buf.data(), 32767, 32767, 32767, 32767, 1);
    EXPECT_EQ(buf[0], -32767);
    EXPECT_EQ(buf[1], -32767);
}

// Selectors 0 and 2 both give the first channel, 1 the second, and 3 to 6 the third to sixth. The
// higher ones tried give the constant. Each value is limited to -32767..32767, and the right
// output is 0.
TEST(VireoFront, TestmixPicksOneChannel) {
    struct Case { int32_t selector; int32_t constant; int16_t left; };
    const Case cases[] = {{0, 0, 11}, {1, 0, -22}, {2, 0, 11}, {3, 0, 33}, {4, 0, 44},
                          {5, 0, -32767}, {6, 0, 32767}, {7, 99, 99}, {7, -40000, -32767}, {100, 40000, 32767}};
    for (const Case &c : cases) {
        std::vector<int16_t> buf = {11, -22, 33, 44, -32768, 32767, 11, -22, 33, 44, -32768, 32767};
        Testmix6chTo2ch_16bit(buf.data(), c.selector, 2, c.constant);
        for (int f = 0; f < 2; ++f) {
            EXPECT_EQ(buf[2 * f], c.left) << c.selector;
            EXPECT_EQ(buf[2 * f + 1], 0) << c.selector;
        }
    }
}

// The blend computed independently of the engine. Frame i of n uses table entry i * 1024 / n, so n
// = 3 uses entries 0, 341 and 682: short buffers start at the old signal but end before the new
// one is reached.
int16_t expected_blend(int i, int n, int16_t fresh, int16_t old) {
    const unsigned t = static_cast<unsigned>(i * 1024) / static_cast<unsigned>(n);
    int32_t v = (SinSQTabeQ14[t] * fresh + CosSQTabeQ14[t] * old) >> 14;
    return static_cast<int16_t>(v < -32768 ? -32768 : (v > 32767 ? 32767 : v));
}

TEST(VireoFront, ModeChangeFadesOldIntoNewAcrossOneBuffer) {
    // From bypass (halves) to mode 5 (untouched): the buffer starts at the
    // halved input and ends at the input.
    struct Case { uint32_t channels; int32_t frames; };
    // One frame is the extreme case, as it uses entry 0 alone and is purely the old effect. 4096
    // frames use each table entry four times.
    const Case cases[] = {{2, 1}, {2, 3}, {2, 1024}, {2, 4096}, {1, 1000}};
    for (const Case &c : cases) {
        fresh_engine(44100, c.channels);
        const auto in = noise(static_cast<size_t>(c.frames) * c.channels, 7);
        auto buf = in;
        VireoSetParam(5, 0, 0);
        ASSERT_EQ(VireoSound_Process(buf.data(), c.frames), 0);
        // The new mode is recorded as the old one within the same call, so the fade lasts exactly
        // one buffer.
        EXPECT_EQ(VIREO_IF_gEffect_nOldCmd, 5);
        for (int i = 0; i < c.frames; ++i) {
            for (uint32_t k = 0; k < c.channels; ++k) {
                const size_t at = static_cast<size_t>(i) * c.channels + k;
                // Mono is never processed: both copies hold the input.
                const int16_t old = c.channels == 1 ? in[at] : static_cast<int16_t>(in[at] >> 1);
                ASSERT_EQ(buf[at], expected_blend(i, c.frames, in[at], old)) << c.frames << " at " << at;
                if (c.channels == 1) {
                    ASSERT_LE(abs(buf[at] - in[at]), 2);  // x * 16383 >> 14
                }
            }
        }
        if (c.channels == 2) {
            EXPECT_EQ(buf[0], in[0] >> 1);  // first frame: the old effect alone
            EXPECT_EQ(buf[1], in[1] >> 1);
        }
        // The next buffer is the new mode alone.
        auto next = in;
        VireoSound_Process(next.data(), c.frames);
        EXPECT_EQ(next, in);
    }
}

// For six channels a mode change switches at once. The expected result comes from the unblended
// call on a freshly reset engine, and only the stereo output at the start of the buffer is
// compared.
TEST(VireoFront, ModeChangeOnSixChannelsKeepsNewResultAlone) {
    const int32_t frames = 512;
    const auto in = noise(frames * 6, 3);
    fresh_engine(48000, 6);
    auto want = in;
    VireoSound_Real_Process(6, want.data(), frames);

    fresh_engine(48000, 6);
    auto buf = in;
    VireoSetParam(6, 0, 0);
    VireoSound_Process(buf.data(), frames);
    EXPECT_EQ(VIREO_IF_gEffect_nOldCmd, 6);
    EXPECT_TRUE(std::equal(want.begin(), want.begin() + 2 * frames, buf.begin()));
}

TEST(VireoFront, ModeChangeOnOtherChannelCountsRunsAsStereoWithoutBlend) {
    // Counts the engine does not know run as stereo; the cross-fade copy must
    // stay inside the stereo frames and no blend is made.
    const int32_t frames = 777;
    const uint32_t counts[] = {0, 3, 4, 7, 0xFFFFFFFFu};
    const int32_t modes[] = {1, 2, 3, 4, 5, 6, 7, -1};
    // Room for eight samples per frame, although only two are used. Comparing the whole buffer
    // then also shows any write past the 1554 stereo samples.
    const auto in = noise(static_cast<size_t>(frames) * 8, 21);
    for (uint32_t channels : counts) {
        for (int32_t mode : modes) {
            fresh_engine(48000, channels);
            VireoSetParam(mode, 3, 3);
            auto want = in;
            VireoSound_Real_Process(mode, want.data(), frames);

            fresh_engine(48000, channels);  // the engine ran bypass last
            VireoSetParam(mode, 3, 3);
            auto buf = in;
            EXPECT_EQ(VireoSound_Process(buf.data(), frames), 0);
            EXPECT_EQ(VIREO_IF_gEffect_nOldCmd, mode);
            EXPECT_EQ(buf, want) << "channels " << channels << " mode " << mode;
            // Modes 1 to 4 and 6 change the samples, while 5, 7 and -1 pass them through. This
            // keeps the comparison above from succeeding merely because nothing ran.
            const bool effect = mode >= 1 && mode <= 6 && mode != 5;
            EXPECT_EQ(buf != in, effect) << "channels " << channels << " mode " << mode;
        }
    }
}

// With no frames there is nothing to fade, but the mode change still counts as done, so the next
// buffer runs in the new mode without a blend. A null buffer returns 0 even with a positive frame
// count.
TEST(VireoFront, ModeChangeWithEmptyBufferOnlyTakesTheNewMode) {
    for (int32_t count : {0, -1, INT32_MIN}) {
        fresh_engine(48000, 2);
        int16_t buf[4] = {1000, 2000, 3000, 4000};
        VireoSetParam(6, 0, 0);
        EXPECT_EQ(VireoSound_Process(buf, count), 0);
        EXPECT_EQ(VIREO_IF_gEffect_nOldCmd, 6);
        EXPECT_EQ(buf[0], 1000);
        EXPECT_EQ(buf[3], 4000);
    }
    EXPECT_EQ(VireoSound_Process(nullptr, 100), 0);
    EXPECT_EQ(VireoSound_Real_Process(0, nullptr, 100), 0);
}

// Compares mode 6 with a direct call of the surround expected for each channel count, each on a
// freshly reset engine because the surrounds keep state between calls.
TEST(VireoFront, ModeSixReachesTheSurroundForItsChannelCount) {
    const int32_t frames = 2048;
    struct Case { uint32_t channels; std::function<void(int16_t *)> direct; };
    const auto stereo = [](int16_t *b) { Vireo_Process_HP_VirtualSurround(b, frames); };
    const Case cases[] = {
        {2, stereo},
        {3, stereo},  // unlisted counts run as stereo
        {0, stereo},
        {6, [](int16_t *b) { Vireo_Process_HP_VirtualSurround_Multi(b, frames); }},
    };
    for (const Case &c : cases) {
        // Count 0 would give an empty buffer, so it is sized as stereo. With 3 channels the last
        // third lies past the stereo frames and must come back unchanged.
        const size_t samples = frames * (c.channels ? c.channels : 2);
        const auto in = noise(samples, 11);
        fresh_engine(48000, c.channels);
        auto want = in;
        c.direct(want.data());
        const auto got = run_steady(c.channels, 6, in, frames);
        EXPECT_EQ(got, want) << c.channels;
        EXPECT_NE(got, in) << c.channels;
        // The surrounds read no strength: any value, in range or not, gives the same.
        fresh_engine(48000, c.channels);
        VireoSetParam(6, 99, -7);
        VIREO_IF_gEffect_nOldCmd = 6;
        auto odd = in;
        VireoSound_Process(odd.data(), frames);
        EXPECT_EQ(odd, want) << c.channels;
    }
}

// These setters return 0 and change nothing that can be observed: mode, rate index and channel
// count keep their values, and a bypass buffer comes out as it does without the call. Two of them
// are also given a null pointer.
TEST(VireoFront, EntriesAcceptedWithoutEffect) {
    const uint32_t seven[7] = {1, 2, 3, 4, 5, 6, 7};
    const std::function<int()> calls[] = {
        [] { return VireoSetOutputPath(3); },
        [] { return VireoSetVolumeProperty(0.25f); },
        [&] { return VireoEQSetParam(2, seven); },
        [] { return VireoEQSetParam(2, nullptr); },
        [] { return VIREO_Multi_VMS2_SetParam(1, 2, 3, 4); },
        [] { return VIREO_Multi_DRE_SetParam(5, 6, 7, 8); },
        [] { return VIREO_Multi_ACM_SetParam(9, 10); },
        [] { return VIREO_Multi_VMS2_FILTER_SetMode(); },
        [&] { return VIREO_Multi_VMS2_F1_SetParam(seven); },
        [&] { return VIREO_Multi_VMS2_F2_SetParam(seven); },
        [&] { return VIREO_Multi_VMS2_F3_SetParam(seven); },
        [] { return VIREO_Multi_VMS2_F4_SetParam(nullptr); },
    };
    const auto in = noise(256, 5);
    const auto want = run_steady(2, 0, in, 128);
    for (size_t k = 0; k < sizeof calls / sizeof calls[0]; ++k) {
        // Reset for each entry, so an effect left by one call cannot be blamed on the next.
        fresh_engine(48000, 2);
        EXPECT_EQ(calls[k](), 0) << k;
        EXPECT_EQ(VIREO_IF_gEffect_Mode, 0) << k;
        EXPECT_EQ(VIREO_IF_gFsIdx, 7) << k;
        EXPECT_EQ(g_VIREO_Channels, 2) << k;
        auto buf = in;
        VireoSound_Process(buf.data(), 128);
        EXPECT_EQ(buf, want) << k;
    }
}

}  // namespace
