/*
 * Mixes two paths for every stereo frame: a bass-shelved direct path for each ear, and a diffuse
 * path in which the band-passed mid signal excites three parallel combs whose sum enters two
 * all-pass stages per ear. Each ear's smoothed diffuse output is also fed into the other ear's
 * chain on the next frame. Filter words and delay lines are exported globals shared by all calls,
 * so they hold one stream at a time, and Vireo_Live_Init clears them for a new one. Line positions
 * are worked on as local copies and stored back at the end of the call.
 */
#include "hp_live.h"

#include <cstring>

#include "delay_line.h"
#include "effect_filters.h"
#include "vireo.h"

using namespace qor_effects;

namespace {

// Tuning tables, by rate index or by strength.
const int16_t VIREO_LIVE_LowBoost_Freq[8] = {
    -15386, -15654, -15877, -16015, -16044, -16129, -16198, -16213,
};
// Last index per rate, so the delay is one frame longer: 394 means 395 frames. The largest value
// here, 1576, uses all 1577 words of its line; raising it needs a larger enum value too.
const int16_t VIREO_LIVE_CombDelay1[8] = {
    394, 394, 572, 788, 858, 1144, 1576, 1576,
};
const int16_t VIREO_LIVE_CombDelay2[8] = {
    487, 487, 707, 974, 1060, 1414, 1848, 1848,
};
const int16_t VIREO_LIVE_CombDelay3[8] = {
    528, 528, 766, 1056, 1149, 1533, 2012, 2012,
};
// The left and right all-pass lengths differ at most rates, so the two ears get different diffuse
// sound from the same comb sum.
const int16_t VIREO_LIVE_AllDelay1L[8] = {
    64, 69, 101, 139, 151, 201, 276, 276,
};
const int16_t VIREO_LIVE_AllDelay2L[8] = {
    51, 85, 124, 171, 185, 247, 340, 340,
};
const int16_t VIREO_LIVE_AllDelay1R[8] = {
    64, 94, 136, 187, 203, 271, 373, 373,
};
const int16_t VIREO_LIVE_AllDelay2R[8] = {
    51, 127, 185, 255, 277, 369, 508, 508,
};
// Three Q14 values per rate: input gain, then feedback for the last output and for the one before
// it.
const int16_t VIREO_LIVE_BP_LIVE[24] = {
    9821, 4609, 3259,
    7592, 12605, -1198,
    5706, 18717, -4970,
    4442, 22379, -7498,
    4152, 23171, -8079,
    3281, 25435, -9820,
    2499, 27344, -11385,
    2321, 27761, -11740,
};
// Q13 by effect strength: the direct gain falls from 9191 / 8192 = 1.12 to exactly 1.
const int16_t VIREO_LIVE_Direct_Gain[7] = {
    9191, 8982, 8777, 8578, 8382, 8286, 8192,
};
const int16_t VIREO_LIVE_Diffuse_Gain[7] = {
    2590, 2417, 2840, 3261, 3659, 4105, 4105,
};
// Comb feedback in Q15. Every value in the three tables is below 32768, that is below 1, so the
// combs die away. The shortest line has the highest gain, as its sound passes the loop more often:
// at strength 0 the gains are 0.78, 0.75 and 0.73.
const int16_t VIREO_LIVE_FeedbackGainA[7] = {
    25595, 25595, 26176, 26176, 26433, 26433, 26891,
};
const int16_t VIREO_LIVE_FeedbackGainB[7] = {
    24505, 24505, 25158, 25158, 25448, 25448, 25966,
};
const int16_t VIREO_LIVE_FeedbackGainC[7] = {
    23905, 23905, 24600, 24600, 24909, 24909, 25461,
};
// Q14 by bass strength. At 0 the shelf returns its input unchanged, though its filter state still
// advances.
const int16_t VIREO_LIVE_LowBoost_Gain[7] = {
    0, 1000, 4065, 7238, 11234, 16264, 20000,
};

// The all-pass taps of the two ear chains, (x g + 8) >> 4.
int32_t tap16(int32_t x, int32_t g)
{
    // Adding 8 before the shift by 4 rounds to the nearest integer: x = 10 with g = 11 gives 118
    // >> 4 = 7, for 6.875.
    return SHR32(ADD32(MULT16_32_32(g, x), 8), Q4);
}

}  // namespace

extern "C" {

int32_t VIREO_gLIVE_LB_SubFirstInL, VIREO_gLIVE_LB_FirstInL;
int32_t VIREO_gLIVE_LB_SubFirstInR, VIREO_gLIVE_LB_FirstInR;
// The inputs fit 16 bits because the mid of two halved samples stays within -16384 to 16383.
int16_t VIREO_gLIVE_BPFirstIn, VIREO_gLIVE_BPSecondIn;
int32_t VIREO_gLIVE_BPFirstOut, VIREO_gLIVE_BPSecondOut;
int32_t VIREO_gLIVE_CombLast1[VIREO_LIVE_COMB1_WORDS];
int32_t VIREO_gLIVE_CombLast2[VIREO_LIVE_COMB2_WORDS];
int32_t VIREO_gLIVE_CombLast3[VIREO_LIVE_COMB3_WORDS];
int32_t VIREO_gLIVE_CombCir1, VIREO_gLIVE_CombCir2, VIREO_gLIVE_CombCir3;
int32_t VIREO_gLIVE_AllpLastL1[VIREO_LIVE_ALLP_L1_WORDS];
int32_t VIREO_gLIVE_AllpLastL2[VIREO_LIVE_ALLP_L2_WORDS];
int32_t VIREO_gLIVE_AllpLastR1[VIREO_LIVE_ALLP_R1_WORDS];
int32_t VIREO_gLIVE_AllpLastR2[VIREO_LIVE_ALLP_R2_WORDS];
// Positions of the lines L1, L2, R1 and R2, in that order.
int32_t VIREO_gLIVE_AllpCir1, VIREO_gLIVE_AllpCir2, VIREO_gLIVE_AllpCir3, VIREO_gLIVE_AllpCir4;
// Smoothed diffuse outputs, used both in the mix and as the cross-feed of the next frame.
int32_t VIREO_gLIVE_LowL, VIREO_gLIVE_LowR;

void Vireo_Live_Init(void)
{
    VIREO_gLIVE_LB_SubFirstInL = VIREO_gLIVE_LB_FirstInL = 0;
    VIREO_gLIVE_LB_SubFirstInR = VIREO_gLIVE_LB_FirstInR = 0;
    VIREO_gLIVE_BPFirstIn = VIREO_gLIVE_BPSecondIn = 0;
    VIREO_gLIVE_BPFirstOut = VIREO_gLIVE_BPSecondOut = 0;
    std::memset(VIREO_gLIVE_CombLast1, 0, sizeof VIREO_gLIVE_CombLast1);
    std::memset(VIREO_gLIVE_CombLast2, 0, sizeof VIREO_gLIVE_CombLast2);
    std::memset(VIREO_gLIVE_CombLast3, 0, sizeof VIREO_gLIVE_CombLast3);
    VIREO_gLIVE_CombCir1 = VIREO_gLIVE_CombCir2 = VIREO_gLIVE_CombCir3 = 0;
    std::memset(VIREO_gLIVE_AllpLastL1, 0, sizeof VIREO_gLIVE_AllpLastL1);
    std::memset(VIREO_gLIVE_AllpLastL2, 0, sizeof VIREO_gLIVE_AllpLastL2);
    std::memset(VIREO_gLIVE_AllpLastR1, 0, sizeof VIREO_gLIVE_AllpLastR1);
    std::memset(VIREO_gLIVE_AllpLastR2, 0, sizeof VIREO_gLIVE_AllpLastR2);
    VIREO_gLIVE_AllpCir1 = VIREO_gLIVE_AllpCir2 = VIREO_gLIVE_AllpCir3 = VIREO_gLIVE_AllpCir4 = 0;
    VIREO_gLIVE_LowL = VIREO_gLIVE_LowR = 0;
}

int32_t Vireo_Process_HP_Live(int16_t *frames, int32_t n)
{
    const int32_t count = static_cast<int16_t>(n);
    if (frames == nullptr || count < 1) return 0;

    constexpr int32_t kBandTaps = 3;
    constexpr int32_t kCombSumGain = 11261;   // Q14
    constexpr int32_t kCrossFeedGain = 5;     // Q4: the other ear's diffuse output
    constexpr int32_t kApGainIn = 11, kApGainOut = 10;  // Q4 all-pass taps
    const int32_t fs = rate_index(VIREO_IF_gFsIdx);
    const int32_t s = table_index(VIREO_IF_gEffect_Str, 6);
    // The table has seven entries, so bass strengths above 6 act as 6.
    const int32_t bass = table_index(VIREO_IF_gBass_Str, 6);
    const int16_t lbc = VIREO_LIVE_LowBoost_Freq[fs];
    const int16_t *bp = &VIREO_LIVE_BP_LIVE[fs * kBandTaps];
    const int16_t gDirect = VIREO_LIVE_Direct_Gain[s];
    const int16_t gDiffuse = VIREO_LIVE_Diffuse_Gain[s];
    const int16_t fbA = VIREO_LIVE_FeedbackGainA[s];
    const int16_t fbB = VIREO_LIVE_FeedbackGainB[s];
    const int16_t fbC = VIREO_LIVE_FeedbackGainC[s];
    const int16_t gBoost = VIREO_LIVE_LowBoost_Gain[bass];

    // A stored position outside the array restarts at 0. One that is inside it but past a newly
    // shortened cycle is used for one frame, and then step() takes it back to 0.
    DelayLine<int32_t> comb1 = open_line(VIREO_gLIVE_CombLast1, VIREO_LIVE_COMB1_WORDS, VIREO_LIVE_CombDelay1[fs], VIREO_gLIVE_CombCir1);
    DelayLine<int32_t> comb2 = open_line(VIREO_gLIVE_CombLast2, VIREO_LIVE_COMB2_WORDS, VIREO_LIVE_CombDelay2[fs], VIREO_gLIVE_CombCir2);
    DelayLine<int32_t> comb3 = open_line(VIREO_gLIVE_CombLast3, VIREO_LIVE_COMB3_WORDS, VIREO_LIVE_CombDelay3[fs], VIREO_gLIVE_CombCir3);
    DelayLine<int32_t> apL1 = open_line(VIREO_gLIVE_AllpLastL1, VIREO_LIVE_ALLP_L1_WORDS, VIREO_LIVE_AllDelay1L[fs], VIREO_gLIVE_AllpCir1);
    DelayLine<int32_t> apL2 = open_line(VIREO_gLIVE_AllpLastL2, VIREO_LIVE_ALLP_L2_WORDS, VIREO_LIVE_AllDelay2L[fs], VIREO_gLIVE_AllpCir2);
    DelayLine<int32_t> apR1 = open_line(VIREO_gLIVE_AllpLastR1, VIREO_LIVE_ALLP_R1_WORDS, VIREO_LIVE_AllDelay1R[fs], VIREO_gLIVE_AllpCir3);
    DelayLine<int32_t> apR2 = open_line(VIREO_gLIVE_AllpLastR2, VIREO_LIVE_ALLP_R2_WORDS, VIREO_LIVE_AllDelay2R[fs], VIREO_gLIVE_AllpCir4);

    for (int32_t k = 0; k < count; ++k) {
        int16_t *f = frames + 2 * k;
        const int32_t l = f[0] >> 1;
        const int32_t r = f[1] >> 1;

        // The direct sound passes no delay line, so it comes ahead of the diffuse sound.
        const int32_t dirL = shelf(l, lbc, gBoost, VIREO_gLIVE_LB_SubFirstInL, VIREO_gLIVE_LB_FirstInL);
        const int32_t dirR = shelf(r, lbc, gBoost, VIREO_gLIVE_LB_SubFirstInR, VIREO_gLIVE_LB_FirstInR);

        // Band-pass of the mid signal.
        const int32_t m = (l + r) >> 1;
        int32_t acc = MULT16_32_32(bp[2], VIREO_gLIVE_BPSecondOut);
        acc = MAC16_32_32(acc, bp[1], VIREO_gLIVE_BPFirstOut);
        // The input enters as the difference from two frames ago, so a constant mid signal adds
        // nothing and cannot build up in the combs.
        acc = MAC16_32_32(acc, bp[0], SUB32(m, VIREO_gLIVE_BPSecondIn));
        const int32_t y = SHR32_NEG1(acc, Q14);
        // The older words are filled first, before the newest input and output overwrite their
        // source.
        VIREO_gLIVE_BPSecondIn = VIREO_gLIVE_BPFirstIn;
        VIREO_gLIVE_BPFirstIn = EXTRACT16(m);
        VIREO_gLIVE_BPSecondOut = VIREO_gLIVE_BPFirstOut;
        VIREO_gLIVE_BPFirstOut = y;

        // Parallel combs, read before written.
        const int32_t c1 = comb1.read();
        const int32_t c2 = comb2.read();
        const int32_t c3 = comb3.read();
        // The sum uses the delayed values alone; the new band-pass output y is heard only after a
        // full trip through a line.
        const int32_t sum = MULT16_32_Q14(kCombSumGain, ADD32(ADD32(c1, c2), c3));
        // Each comb stores y plus its own delayed value scaled by a gain below 1, which makes the
        // decaying echoes.
        comb1.write(ADD32(MULT16_32_Q15(fbA, c1), y));
        comb2.write(ADD32(y, MULT16_32_Q15(fbB, c2)));
        comb3.write(ADD32(y, MULT16_32_Q15(fbC, c3)));

        // Each ear's chain takes the other ear's previous diffuse output.
        const int32_t uL = ADD32(sum, SHR32(MULT16_32_32(kCrossFeedGain, VIREO_gLIVE_LowR), Q4));
        // Both cross-feed terms read the Low words before either is updated further down, so the
        // ears are treated alike.
        const int32_t uR = ADD32(sum, SHR32(MULT16_32_32(kCrossFeedGain, VIREO_gLIVE_LowL), Q4));

        // All-pass stage with taps of -11/16 and 11/16. With an empty line, uL = 16 gives p = -11
        // and stores 16 - 8 = 8, which comes back one cycle later. The write needs the p just
        // computed.
        const int32_t p = ADD32(tap16(uL, -kApGainIn), apL1.read());
        apL1.write(ADD32(tap16(p, kApGainIn), uL));
        // The second stage takes the first one's output and uses the weaker tap 10/16.
        const int32_t q = ADD32(apL2.read(), tap16(p, -kApGainOut));
        apL2.write(ADD32(p, tap16(q, kApGainOut)));

        const int32_t pr = ADD32(apR1.read(), tap16(uR, -kApGainIn));
        apR1.write(ADD32(tap16(pr, kApGainIn), uR));
        const int32_t qr = ADD32(apR2.read(), tap16(pr, -kApGainOut));
        apR2.write(ADD32(pr, tap16(qr, kApGainOut)));

        // The lines move only after their read and write, so that both touch the same word.
        comb1.step();
        comb2.step();
        comb3.step();
        apL1.step();
        apL2.step();
        apR1.step();
        apR2.step();

        // Averaging with the previous value softens the high frequencies of the diffuse sound, in
        // the mix and in the cross-feed alike.
        VIREO_gLIVE_LowL = SHR32(ADD32(q, VIREO_gLIVE_LowL), 1);
        VIREO_gLIVE_LowR = SHR32(ADD32(qr, VIREO_gLIVE_LowR), 1);

        // Both products are summed at Q13 before the single shift, and only the final value is
        // clipped to 16 bits.
        f[0] = SATURATE16(SHR32(MAC16_32_32(MULT16_32_32(gDiffuse, VIREO_gLIVE_LowL), gDirect, dirL), Q13));
        f[1] = SATURATE16(SHR32(MAC16_32_32(MULT16_32_32(gDiffuse, VIREO_gLIVE_LowR), gDirect, dirR), Q13));
    }

    // Without storing these back, the next block would resume at old positions and break the
    // echoes.
    VIREO_gLIVE_CombCir1 = comb1.at;
    VIREO_gLIVE_CombCir2 = comb2.at;
    VIREO_gLIVE_CombCir3 = comb3.at;
    VIREO_gLIVE_AllpCir1 = apL1.at;
    VIREO_gLIVE_AllpCir2 = apL2.at;
    VIREO_gLIVE_AllpCir3 = apR1.at;
    VIREO_gLIVE_AllpCir4 = apR2.at;
    return 0;
}

}
