// Virtual surround for stereo and for 5.1 content.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "vireo_test_util.h"

namespace {

// Runs the stereo and 5.1 virtual surround processors in place on 16-bit buffers and checks
// delays, line lengths, tails, gains and limits by exact sample values. The engine keeps its
// parameters, delay lines and line indices in globals, so tests that depend on them call
// fresh_engine first and then feed an impulse, silence or seeded noise. The 5.1 process runs a
// front, a surround and a centre chain over six-channel frames, then packs the stereo result into
// the first 2 * frames samples of the same buffer. Several tests call these chains directly, and
// must set g_nShortCntToNextSmp to suit the frame layout before they do.
const uint32_t kRates[] = {8000, 11025, 16000, 22050, 24000, 32000, 44100, 48000};

// Frame index of the first non-zero sample of one channel, or -1.
int first_nonzero(const std::vector<int16_t> &buf, int channel, int channels) {
    // Starting at the channel's own offset and stepping by whole frames keeps i / channels equal
    // to the frame number: with 2 channels, index 63 of channel 1 gives frame 31.
    for (size_t i = channel; i < buf.size(); i += channels)
        if (buf[i] != 0) return static_cast<int>(i / channels);
    return -1;
}

TEST(VirtualSurround, InterauralDelayIs31FramesAt48k) {
    // The other ear hears an impulse only through the delayed far path; the
    // reverberation's shortest line (174 frames at 48 kHz) comes later.
    for (int side = 0; side < 2; ++side) {
        // A new engine for each side, since the first impulse would otherwise still be in the
        // lines when the second is sent.
        fresh_engine(48000, 2);
        std::vector<int16_t> buf(2 * 100, 0);
        buf[side] = 32767;
        // 100 frames cover the 31-frame delay but end before frame 174, so no reverberation can be
        // mistaken for the far path.
        Vireo_Process_HP_VirtualSurround(buf.data(), 100);
        EXPECT_EQ(first_nonzero(buf, 1 - side, 2), 31) << "impulse on channel " << side;
        // The near ear gets the impulse in the frame it arrives, with no delay.
        EXPECT_EQ(first_nonzero(buf, side, 2), 0) << side;
    }
}

TEST(VirtualSurround, IdenticalEarsDifferOnlyOnceTheReverberationAnswers) {
    // Equal channels give equal ear sums; the two outputs part only when the
    // shorter of the two ear-fed all-passes (line 2: 186 frames at 48 kHz,
    // 30 at 8 kHz) first returns its input.
    struct Case { uint32_t rate; int firstDifference; };
    const Case cases[] = {{48000, 186}, {8000, 30}};
    for (const Case &c : cases) {
        fresh_engine(c.rate, 2);
        // The seed matters: its first sample is 16258, not zero, so there is something for the
        // all-pass to return at exactly the expected frame. A seed that began with a very small
        // value could move the first difference later.
        const auto mono = noise(1000, 31);
        std::vector<int16_t> buf(2000);
        for (int i = 0; i < 1000; ++i) buf[2 * i] = buf[2 * i + 1] = mono[i];
        Vireo_Process_HP_VirtualSurround(buf.data(), 1000);
        int first = -1;
        for (int i = 0; i < 1000 && first < 0; ++i)
            if (buf[2 * i] != buf[2 * i + 1]) first = i;
        EXPECT_EQ(first, c.firstDifference) << c.rate;
    }
}

// 4000 frames exceed the 1602-word comb line, the longest one listed in this file for 48 kHz, so
// that line is read right round. An offset added by rounding or a line left uncleared would show
// as a non-zero sample.
TEST(VirtualSurround, SilenceStaysSilentAtEveryRate) {
    for (uint32_t rate : kRates) {
        fresh_engine(rate, 2);
        std::vector<int16_t> buf(2 * 4000, 0);
        Vireo_Process_HP_VirtualSurround(buf.data(), 4000);
        EXPECT_TRUE(std::all_of(buf.begin(), buf.end(), [](int16_t v) { return v == 0; })) << rate;
    }
}

// An index moves one place per frame and returns to 0 on reaching its length. For the 1256-word
// comb, 1255 frames must leave it at 1255 and one more frame at 0; a length wrong by one fails one
// of the two checks.
TEST(VirtualSurround, LineIndicesCycleThroughTwiceTheTableValue) {
    struct Case { uint32_t rate; const int16_t *index; int length; };
    const Case cases[] = {
        {48000, &VIREO_VS_gCombCir0, 1256}, {48000, &VIREO_VS_gCombCir1, 1602}, {48000, &VIREO_VS_gAllPCir0, 696},
        {48000, &VIREO_VS_gAllPCir3, 174},  {8000, &VIREO_VS_gCombCir3, 182},   {8000, &VIREO_VS_gAllPCir2, 30},
        {22050, &VIREO_VS_gAllPCir4, 94},   {48000, &VIREO_VS_ITD_gCir, 31},
    };
    for (const Case &c : cases) {
        fresh_engine(c.rate, 2);
        const auto in = noise(2 * c.length, 1);
        auto buf = in;
        Vireo_Process_HP_VirtualSurround(buf.data(), c.length - 1);
        EXPECT_EQ(*c.index, c.length - 1) << c.rate << " length " << c.length;
        // The frame reused here has already been processed, which does no harm because the index
        // depends on the number of frames and not on their content.
        Vireo_Process_HP_VirtualSurround(buf.data(), 1);
        EXPECT_EQ(*c.index, 0) << c.rate << " length " << c.length;
    }
}

TEST(VirtualSurround, InitClearsTheTails) {
    fresh_engine(44100, 2);
    auto buf = noise(2 * 4410, 9);
    Vireo_Process_HP_VirtualSurround(buf.data(), 4410);
    // Called directly and not through fresh_engine, so that the clearing seen here is the work of
    // the format change alone. The 5.1 records behave the opposite way, see
    // ReinitAtAnotherRateKeepsTheStateRecords.
    VireoContentProperty(32000, 2);
    std::vector<int16_t> quiet(2 * 3000, 0);
    Vireo_Process_HP_VirtualSurround(quiet.data(), 3000);
    EXPECT_TRUE(std::all_of(quiet.begin(), quiet.end(), [](int16_t v) { return v == 0; }));
}

TEST(SurroundMulti, InterauralDelayPerChainAt48k) {
    // Reverberation and near paths off, the difference term shifted away:
    // the other ear then hears only the delayed far path.
    struct Case { int block; int delay; };
    const Case cases[] = {{VIREO_HP51_FRONT, 24}, {VIREO_HP51_SURROUND, 37}, {VIREO_HP51_CENTRE, 33}};
    for (const Case &c : cases) {
        int16_t p[VIREO_HP51_PARAMS];
        memcpy(p, eVSHP51_table[8][c.block], sizeof p);
        // p[18] holds the last index of the delay line, not its length: 23 in the front block
        // means a delay of 24 frames.
        EXPECT_EQ(p[18] + 1, c.delay);
        p[17] = 0;
        p[23] = p[24] = p[25] = 0;
        p[2] = 31;
        VireoPava51State st;
        memset(&st, 0, sizeof st);
        // The number of words from the second sample of a pair to the next pair: 1 for packed
        // stereo, 5 for six-channel frames. The step between frames is therefore this value plus
        // one.
        g_nShortCntToNextSmp = 1;
        std::vector<int16_t> buf(2 * 80, 0);
        buf[0] = 32767;
        if (c.block == VIREO_HP51_CENTRE) {
            std::vector<int16_t> src(2 * 80, 0);
            src[0] = 32767;
            // The centre chain adds into its output pair, so that pair must start empty or the
            // impulse would be found at frame 0.
            buf[0] = 0;
            ProcessPAVA2ch_16bit1chTo2(src.data(), buf.data(), p, &st, 16384, 16384, 80);
            // The centre source is heard by both ears over the delayed path, so both outputs must
            // start at the same frame. For the pair chains the test looks at the opposite ear
            // alone.
            EXPECT_EQ(first_nonzero(buf, 0, 2), c.delay) << c.block;
        } else {
            ProcessPAVA2ch_16bit(buf.data(), p, &st, 16384, 80);
        }
        EXPECT_EQ(first_nonzero(buf, 1, 2), c.delay) << c.block;
    }
}

TEST(SurroundMulti, RowChosenByRateIndex) {
    struct Case { uint32_t rate; int row; };
    // 12000 shares row 1 with 11025, so none of these rates selects row 2. Rates above 48000 stay
    // on the last row, 8.
    const Case cases[] = {{8000, 0}, {11025, 1}, {12000, 1}, {16000, 3}, {22050, 4},
                          {24000, 5}, {32000, 6}, {44100, 7}, {48000, 8}, {192000, 8}};
    for (const Case &c : cases) {
        fresh_engine(c.rate, 6);
        EXPECT_EQ(memcmp(g_eVSHP51chVars.params, eVSHP51_table[c.row], sizeof g_eVSHP51chVars.params), 0) << c.rate;
        // Gains are in units of 1/16384: 16384 is 1.0, 20626 about 1.26 and 8211 about 0.5.
        EXPECT_EQ(g_eVSHP51chVars.inputGain, 16384);
        EXPECT_EQ(g_eVSHP51chVars.downmixFrontGain, 16384);
        EXPECT_EQ(g_eVSHP51chVars.downmixSurroundGain, 20626);
        EXPECT_EQ(g_eVSHP51chVars.centreGain, 8211);
        EXPECT_EQ(g_eVSHP51chVars.downmixLfeGain, 8211);
    }
}

TEST(SurroundMulti, LfeOnlyGoesThroughTheDownmixAlone) {
    // The two extremes and the values next to zero show the rounding of the shift, which goes
    // downwards: -1 gives -1 but 1 gives 0, and -32768 gives -16422.
    for (int16_t lfe : {static_cast<int16_t>(-32768), static_cast<int16_t>(-1), static_cast<int16_t>(1),
                        static_cast<int16_t>(12345), static_cast<int16_t>(32767)}) {
        fresh_engine(48000, 6);
        const int frames = 300;
        std::vector<int16_t> buf(6 * frames, 0);
        for (int i = 0; i < frames; ++i) buf[6 * i + 3] = lfe;
        Vireo_Process_HP_VirtualSurround_Multi(buf.data(), frames);
        const int16_t want = static_cast<int16_t>((lfe * 8211) >> 14);
        // The chains hear silence and start from cleared state, so they add nothing and both
        // stereo samples equal the scaled LFE. Samples beyond 2 * frames are scratch and are not
        // compared.
        for (int i = 0; i < 2 * frames; ++i) ASSERT_EQ(buf[i], want) << lfe << " at " << i;
    }
}

TEST(SurroundMulti, CentreOnlyIsTheCentreChainAddedIntoBothOutputs) {
    const int frames = 2000;
    const auto centre = noise(frames, 21);
    fresh_engine(48000, 6);
    std::vector<int16_t> buf(6 * frames, 0);
    for (int i = 0; i < frames; ++i) buf[6 * i + 2] = centre[i];
    Vireo_Process_HP_VirtualSurround_Multi(buf.data(), frames);

    // The same chain into an empty pair, then the downmix's front gain 1.0.
    fresh_engine(48000, 6);
    // The mono source is laid out with a stride of two because the chain steps over it as over
    // stereo pairs; the odd words stay zero.
    std::vector<int16_t> want(2 * frames, 0), source(2 * frames, 0);
    for (int i = 0; i < frames; ++i) source[2 * i] = centre[i];
    g_nShortCntToNextSmp = 1;
    ProcessPAVA2ch_16bit1chTo2(source.data(), want.data(), g_eVSHP51chVars.params[VIREO_HP51_CENTRE],
                               &g_eVSHP51chVars.state[VIREO_HP51_CENTRE], 16384, 8211, frames);
    // A front gain of 16384 followed by a shift of 14 returns the sample unchanged, so the downmix
    // need not be repeated here.
    EXPECT_TRUE(std::equal(want.begin(), want.end(), buf.begin()));
    EXPECT_NE(first_nonzero(buf, 0, 2), -1);
    EXPECT_NE(first_nonzero(buf, 1, 2), -1);
    // Scaled by 8211/16384: never above half scale.
    for (int i = 0; i < 2 * frames; ++i) ASSERT_LE(abs(buf[i]), 16422) << i;
}

// A rate change on the 5.1 path loads new parameters but leaves the delay lines and indices byte
// for byte as they were. An index can then lie beyond the end of its new, shorter line and has to
// be brought back within it while processing.
TEST(SurroundMulti, ReinitAtAnotherRateKeepsTheStateRecords) {
    fresh_engine(48000, 6);
    auto buf = noise(6 * 4800, 4);
    Vireo_Process_HP_VirtualSurround_Multi(buf.data(), 4800);
    VireoPava51State before[3];
    memcpy(before, g_eVSHP51chVars.state, sizeof before);

    VireoContentProperty(8000, 6);
    EXPECT_EQ(memcmp(before, g_eVSHP51chVars.state, sizeof before), 0);
    EXPECT_EQ(memcmp(g_eVSHP51chVars.params, eVSHP51_table[0], sizeof g_eVSHP51chVars.params), 0);

    // The old tails still sound, and every line index keeps to its new length.
    std::vector<int16_t> quiet(6 * 1000, 0);
    Vireo_Process_HP_VirtualSurround_Multi(quiet.data(), 1000);
    // Silent input with audible output proves that the sound held in the lines survived the
    // change.
    EXPECT_NE(first_nonzero(quiet, 0, 2), -1);
    for (int b = 0; b < 3; ++b) {
        const int16_t *p = g_eVSHP51chVars.params[b];
        const VireoPava51State &st = g_eVSHP51chVars.state[b];
        // These parameters are last indices, so equality is allowed. Indices 1 and 2 are checked
        // against p[52] and p[51], in crossed order.
        EXPECT_LE(st.combIndex, p[45]) << b;
        EXPECT_LE(st.allIndex[0], p[50]) << b;
        EXPECT_LE(st.allIndex[1], p[52]) << b;
        EXPECT_LE(st.allIndex[2], p[51]) << b;
        EXPECT_LE(st.allIndex[3], p[53]) << b;
        EXPECT_LE(st.itdIndex, p[18]) << b;
    }
}

TEST(SurroundMulti, AllPassLinesFollowTheParameterTheyUse) {
    // Line 2 runs on p[52] and line 3 on p[51]: at 48 kHz 187 and 174 words.
    struct Case { int line; int length; };
    const Case cases[] = {{0, 219}, {1, 187}, {2, 174}, {3, 206}};
    const VireoPava51State probe{};
    const size_t words[4] = {sizeof probe.all1 / 2, sizeof probe.all2 / 2, sizeof probe.all3 / 2, sizeof probe.all4 / 2};
    const int param[4] = {50, 52, 51, 53};
    for (int row = 0; row < 9; ++row)
        for (int b = 0; b < 3; ++b)
            for (int k = 0; k < 4; ++k) {
                // The array must hold more words than the last index in the table, for every row
                // and block. Enlarging a table value without its array would let the chain write
                // into the neighbouring line.
                EXPECT_GT(words[k], static_cast<size_t>(eVSHP51_table[row][b][param[k]])) << row << " line " << k;
                EXPECT_GT(sizeof probe.comb / 2, static_cast<size_t>(eVSHP51_table[row][b][45]));
                EXPECT_GT(sizeof probe.itdL / 4, static_cast<size_t>(eVSHP51_table[row][b][18]));
            }
    for (const Case &c : cases) {
        fresh_engine(48000, 6);
        auto buf = noise(6 * c.length, 8);
        // A reference to the live record, so the checks below see the index after each call.
        const VireoPava51State &st = g_eVSHP51chVars.state[VIREO_HP51_FRONT];
        Vireo_Process_HP_VirtualSurround_Multi(buf.data(), c.length - 1);
        EXPECT_EQ(st.allIndex[c.line], c.length - 1) << c.line;
        buf = noise(6, 8);
        Vireo_Process_HP_VirtualSurround_Multi(buf.data(), 1);
        EXPECT_EQ(st.allIndex[c.line], 0) << c.line;
    }
}

// One second of noise at every rate of the tables; output inside the stated
// limits and the same on a second run from the same state.

std::vector<int16_t> stereo_second(uint32_t rate) {
    fresh_engine(rate, 2);
    auto buf = noise(2 * rate, rate);
    // Blocks of 1024 frames with a shorter last one: 8000 frames make seven full blocks and one of
    // 832.
    for (uint32_t at = 0; at < rate; at += 1024)
        Vireo_Process_HP_VirtualSurround(buf.data() + 2 * at, static_cast<int32_t>(std::min<uint32_t>(1024, rate - at)));
    return buf;
}

std::vector<int16_t> multi_second(uint32_t rate, int row) {
    fresh_engine(rate, 6);
    // Loads the wanted row over the one chosen by the rate. Row 2 needs this, since 12000 Hz
    // selects row 1.
    memcpy(g_eVSHP51chVars.params, eVSHP51_table[row], sizeof g_eVSHP51chVars.params);
    auto buf = noise(6 * rate, rate + 1);
    std::vector<int16_t> out;
    for (uint32_t at = 0; at < rate; at += 1024) {
        const uint32_t n = std::min<uint32_t>(1024, rate - at);
        Vireo_Process_HP_VirtualSurround_Multi(buf.data() + 6 * at, static_cast<int32_t>(n));
        // Each call leaves its stereo result at the front of its own block, so 2 * n samples are
        // taken from every block and the scratch behind them is skipped.
        out.insert(out.end(), buf.begin() + 6 * at, buf.begin() + 6 * at + 2 * n);
    }
    return out;
}

TEST(VirtualSurround, OneSecondOfNoiseAtEveryRateIsRepeatable) {
    for (uint32_t rate : kRates) {
        const auto first = stereo_second(rate);
        const auto second = stereo_second(rate);
        EXPECT_EQ(first, second) << rate;
        const auto in = noise(2 * rate, rate);
        // A process that passed its input through would also be repeatable; this rules it out.
        EXPECT_NE(first, in) << rate;
    }
}

TEST(SurroundMulti, OneSecondOfNoiseAtEveryRowIsRepeatableAndLimited) {
    const uint32_t rates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
    for (int row = 0; row < 9; ++row) {
        const auto first = multi_second(rates[row], row);
        const auto second = multi_second(rates[row], row);
        EXPECT_EQ(first, second) << rates[row];
        // The output limit is symmetrical, -32767 to 32767, so the lowest 16-bit value must not
        // appear even with full-range noise.
        EXPECT_EQ(std::count(first.begin(), first.end(), static_cast<int16_t>(-32768)), 0) << rates[row];
        EXPECT_GT(std::count_if(first.begin(), first.end(), [](int16_t v) { return v != 0; }), 0) << rates[row];
    }
}

TEST(SurroundMulti, WholeProcessIsThePairChainsThenTheDownmix) {
    // The 5.1 process (which may run its three chains side by side) against
    // its definition through the exported pieces, one after another: the same
    // output and the same scratch in the 5.1 frames, at every rate, from loud
    // noise, over calls of several lengths (later calls show the state).
    const int32_t calls[] = {1, 7, 1024, 2000, 2968, 3000};
    // The call lengths above add up to 9000, the number of frames in the input; keep both in step.
    const uint32_t rates[] = {8000, 11025, 16000, 22050, 24000, 32000, 44100, 48000};
    for (uint32_t rate : rates) {
        SCOPED_TRACE(rate);
        const auto in = noise(static_cast<size_t>(6) * 9000, rate + 5);
        fresh_engine(rate, 6);
        // Copies parameters, gains and state together, so the second pass starts from exactly what
        // the first one had.
        const VireoVsHp51Vars start = g_eVSHP51chVars;
        auto whole = in;
        // The offset grows by the current length before k moves on, which starts the calls at
        // frames 0, 1, 8, 1032, 3032 and 6000.
        for (int32_t at = 0, k = 0; k < 6; at += calls[k++])
            Vireo_Process_HP_VirtualSurround_Multi(whole.data() + 6 * at, calls[k]);

        g_eVSHP51chVars = start;
        auto pieces = in;
        VireoVsHp51Vars &v = g_eVSHP51chVars;
        for (int32_t at = 0, k = 0; k < 6; at += calls[k++]) {
            const int32_t n = calls[k];
            int16_t *f = pieces.data() + 6 * at;
            g_nShortCntToNextSmp = 5;
            ProcessPAVA2ch_16bit(f, v.params[VIREO_HP51_FRONT], &v.state[VIREO_HP51_FRONT], v.inputGain, n);
            ProcessPAVA2ch_16bit(f + 4, v.params[VIREO_HP51_SURROUND], &v.state[VIREO_HP51_SURROUND], v.inputGain, n);
            // Has to follow the front chain: it adds the centre into the front pair, and the front
            // chain works on that pair in place, so the other order would send the centre through
            // both.
            ProcessPAVA2ch_16bit1chTo2(f + 2, f, v.params[VIREO_HP51_CENTRE], &v.state[VIREO_HP51_CENTRE], v.inputGain,
                                       v.centreGain, n);
            // The centre is already in the front pair, scaled by centreGain, so the downmix gets 0
            // in that place.
            Downmix6chTo2ch_16bit(f, v.downmixFrontGain, v.downmixSurroundGain, 0, v.downmixLfeGain, n);
        }
        // Compares whole six-channel buffers, so what is left behind the stereo samples must match
        // as well.
        ASSERT_EQ(whole, pieces);
    }
}

TEST(SurroundMulti, PairChainOutputStopsAtMinus32767) {
    fresh_engine(48000, 6);
    for (int16_t x : {static_cast<int16_t>(-32768), static_cast<int16_t>(32767)}) {
        std::vector<int16_t> buf(2 * 2000, x);
        // One channel held at an extreme and the other swinging between both extremes, with an
        // input gain of almost 2.0, drive the chain hard against its limits. The second value of x
        // continues from the state left by the first.
        for (int i = 0; i < 2000; ++i) buf[2 * i + 1] = static_cast<int16_t>(i % 2 ? 32767 : -32768);
        g_nShortCntToNextSmp = 1;
        ProcessPAVA2ch_16bit(buf.data(), g_eVSHP51chVars.params[VIREO_HP51_FRONT],
                             &g_eVSHP51chVars.state[VIREO_HP51_FRONT], 32767, 2000);
        EXPECT_EQ(std::count(buf.begin(), buf.end(), static_cast<int16_t>(-32768)), 0);
    }
}

TEST(SurroundMulti, BadInputChangesNothing) {
    fresh_engine(48000, 6);
    const auto in = noise(6 * 4, 2);
    // -65536 has zero in its low 16 bits, so it tells a full 32-bit test of the count from a
    // shortened one.
    for (int32_t n : {0, -1, -65536}) {
        auto buf = in;
        EXPECT_EQ(Vireo_Process_HP_VirtualSurround_Multi(buf.data(), n), 0);
        EXPECT_EQ(Vireo_Process_HP_VirtualSurround(buf.data(), n), 0);
        ProcessPAVA2ch_16bit(buf.data(), g_eVSHP51chVars.params[0], &g_eVSHP51chVars.state[0], 16384, n);
        ProcessPAVA2ch_16bit1chTo2(buf.data(), buf.data(), g_eVSHP51chVars.params[0], &g_eVSHP51chVars.state[0],
                                   16384, 8211, n);
        // The same buffer has been through all four calls, so a change made by one of them shows
        // here.
        EXPECT_EQ(buf, in) << n;
    }
    EXPECT_EQ(Vireo_Process_HP_VirtualSurround_Multi(nullptr, 10), 0);
    EXPECT_EQ(Vireo_Process_HP_VirtualSurround(nullptr, 10), 0);
    ProcessPAVA2ch_16bit(nullptr, g_eVSHP51chVars.params[0], &g_eVSHP51chVars.state[0], 16384, 10);
    auto buf = in;
    ProcessPAVA2ch_16bit(buf.data(), nullptr, nullptr, 16384, 10);
    ProcessPAVA2ch_16bit1chTo2(nullptr, buf.data(), g_eVSHP51chVars.params[0], &g_eVSHP51chVars.state[0], 16384, 8211, 4);
    // Covers the two calls above that were given a valid buffer but a null record, state or
    // source.
    EXPECT_EQ(buf, in);
}

TEST(SurroundMulti, HostileParameterRecordStaysInsideItsLines) {
    // Shifts past 31, negative and oversized line values: no undefined
    // shift, no access outside a line.
    int16_t p[VIREO_HP51_PARAMS];
    memcpy(p, eVSHP51_table[8][0], sizeof p);
    p[2] = 200;
    p[18] = 500;
    p[45] = -3;
    p[50] = 32767;
    p[51] = -32768;
    p[52] = 4000;
    // One more than 205, the highest index this line reaches with the 48 kHz front block.
    p[53] = 206;
    VireoPava51State st;
    memset(&st, 0, sizeof st);
    g_nShortCntToNextSmp = 1;
    auto buf = noise(2 * 3000, 17);
    // 3000 frames are enough for an index to run well past the ordinary line lengths if nothing
    // held it back.
    ProcessPAVA2ch_16bit(buf.data(), p, &st, 16384, 3000);
    EXPECT_LT(st.itdIndex, VIREO_HP51_ITD_LEN);
    EXPECT_EQ(st.combIndex, 0);
    EXPECT_LT(st.allIndex[0], VIREO_HP51_ALL1_LEN);
    EXPECT_LT(st.allIndex[1], VIREO_HP51_ALL2_LEN);
    EXPECT_EQ(st.allIndex[2], 0);
    EXPECT_LT(st.allIndex[3], VIREO_HP51_ALL4_LEN);
}

TEST(SurroundMulti, SixChannelFrameCountsBeyondSixteenBits) {
    // 65536 + 2 frames are all processed: the same stereo frames as two calls give.
    const int32_t frames = 65536 + 2;
    const auto in = noise(static_cast<size_t>(6) * frames, 6);
    fresh_engine(48000, 6);
    VireoSetParam(6, 0, 0);
    // Matches the command just set, as fresh_engine does with 0 and 0. Both runs need the same
    // setting to be comparable.
    VIREO_IF_gEffect_nOldCmd = 6;
    auto whole = in;
    VireoSound_Process(whole.data(), frames);

    fresh_engine(48000, 6);
    VireoSetParam(6, 0, 0);
    VIREO_IF_gEffect_nOldCmd = 6;
    auto first = std::vector<int16_t>(in.begin(), in.begin() + 6 * (frames - 2));
    auto last = std::vector<int16_t>(in.begin() + 6 * (frames - 2), in.end());
    VireoSound_Process(first.data(), frames - 2);
    // Continues on the state left by the first call, without a reset; otherwise these two frames
    // would lack the tails that the single call hears.
    VireoSound_Process(last.data(), 2);
    EXPECT_TRUE(std::equal(first.begin(), first.begin() + 2 * (frames - 2), whole.begin()));
    // Two stereo frames are four samples, and in the single call they follow directly after the
    // 65536 frames before them.
    EXPECT_TRUE(std::equal(last.begin(), last.begin() + 4, whole.begin() + 2 * (frames - 2)));
}

}  // namespace
