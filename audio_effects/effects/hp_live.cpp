#include "hp_live.h"

#include <cstring>

#include "hp_fixed.h"
#include "vireo.h"

using namespace qor_hp;

namespace {

// Tuning tables, by rate index or by strength.
const int16_t VIREO_LIVE_LowBoost_Freq[8] = {
    -15386, -15654, -15877, -16015, -16044, -16129, -16198, -16213,
};
const int16_t VIREO_LIVE_CombDelay1[8] = {
    394, 394, 572, 788, 858, 1144, 1576, 1576,
};
const int16_t VIREO_LIVE_CombDelay2[8] = {
    487, 487, 707, 974, 1060, 1414, 1848, 1848,
};
const int16_t VIREO_LIVE_CombDelay3[8] = {
    528, 528, 766, 1056, 1149, 1533, 2012, 2012,
};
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
const int16_t VIREO_LIVE_Direct_Gain[7] = {
    9191, 8982, 8777, 8578, 8382, 8286, 8192,
};
const int16_t VIREO_LIVE_Diffuse_Gain[7] = {
    2590, 2417, 2840, 3261, 3659, 4105, 4105,
};
const int16_t VIREO_LIVE_FeedbackGainA[7] = {
    25595, 25595, 26176, 26176, 26433, 26433, 26891,
};
const int16_t VIREO_LIVE_FeedbackGainB[7] = {
    24505, 24505, 25158, 25158, 25448, 25448, 25966,
};
const int16_t VIREO_LIVE_FeedbackGainC[7] = {
    23905, 23905, 24600, 24600, 24909, 24909, 25461,
};
const int16_t VIREO_LIVE_LowBoost_Gain[7] = {
    0, 1000, 4065, 7238, 11234, 16264, 20000,
};

// The all-pass taps of the two ear chains, (x * g + 8) >> 4.
int32_t tap16(int32_t x, int32_t g)
{
    return sr(i64(x) * g + 8, 4);
}

}  // namespace

extern "C" {

int32_t VIREO_gLIVE_LB_SubFirstInL, VIREO_gLIVE_LB_FirstInL;
int32_t VIREO_gLIVE_LB_SubFirstInR, VIREO_gLIVE_LB_FirstInR;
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
int32_t VIREO_gLIVE_AllpCir1, VIREO_gLIVE_AllpCir2, VIREO_gLIVE_AllpCir3, VIREO_gLIVE_AllpCir4;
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

    const int32_t fs = limit(VIREO_IF_gFsIdx, 7);
    const int32_t s = limit(VIREO_IF_gEffect_Str, 6);
    const int32_t bass = limit(VIREO_IF_gBass_Str, 6);
    const int16_t lbc = VIREO_LIVE_LowBoost_Freq[fs];
    const int16_t *bp = &VIREO_LIVE_BP_LIVE[fs * 3];
    const int32_t d1 = VIREO_LIVE_CombDelay1[fs];
    const int32_t d2 = VIREO_LIVE_CombDelay2[fs];
    const int32_t d3 = VIREO_LIVE_CombDelay3[fs];
    const int32_t dL1 = VIREO_LIVE_AllDelay1L[fs];
    const int32_t dL2 = VIREO_LIVE_AllDelay2L[fs];
    const int32_t dR1 = VIREO_LIVE_AllDelay1R[fs];
    const int32_t dR2 = VIREO_LIVE_AllDelay2R[fs];
    const int16_t gDirect = VIREO_LIVE_Direct_Gain[s];
    const int16_t gDiffuse = VIREO_LIVE_Diffuse_Gain[s];
    const int16_t fbA = VIREO_LIVE_FeedbackGainA[s];
    const int16_t fbB = VIREO_LIVE_FeedbackGainB[s];
    const int16_t fbC = VIREO_LIVE_FeedbackGainC[s];
    const int16_t gBoost = VIREO_LIVE_LowBoost_Gain[bass];

    int32_t c1i = inLine(VIREO_gLIVE_CombCir1, VIREO_LIVE_COMB1_WORDS);
    int32_t c2i = inLine(VIREO_gLIVE_CombCir2, VIREO_LIVE_COMB2_WORDS);
    int32_t c3i = inLine(VIREO_gLIVE_CombCir3, VIREO_LIVE_COMB3_WORDS);
    int32_t j1 = inLine(VIREO_gLIVE_AllpCir1, VIREO_LIVE_ALLP_L1_WORDS);
    int32_t j2 = inLine(VIREO_gLIVE_AllpCir2, VIREO_LIVE_ALLP_L2_WORDS);
    int32_t j3 = inLine(VIREO_gLIVE_AllpCir3, VIREO_LIVE_ALLP_R1_WORDS);
    int32_t j4 = inLine(VIREO_gLIVE_AllpCir4, VIREO_LIVE_ALLP_R2_WORDS);

    for (int32_t k = 0; k < count; ++k) {
        int16_t *f = frames + 2 * k;
        const int32_t l = f[0] >> 1;
        const int32_t r = f[1] >> 1;

        // Bass shelf all-pass per channel.
        const int32_t aL = w32(i64(sr(i64(lbc) * (i64(l) - VIREO_gLIVE_LB_SubFirstInL), 14)) +
                               VIREO_gLIVE_LB_FirstInL);
        VIREO_gLIVE_LB_FirstInL = l;
        VIREO_gLIVE_LB_SubFirstInL = aL;
        const int32_t aR = w32(i64(sr(i64(lbc) * (i64(r) - VIREO_gLIVE_LB_SubFirstInR), 14)) +
                               VIREO_gLIVE_LB_FirstInR);
        VIREO_gLIVE_LB_FirstInR = r;
        VIREO_gLIVE_LB_SubFirstInR = aR;

        // Band-pass of the mid signal.
        const int32_t m = (l + r) >> 1;
        const int32_t y = rnd(i64(bp[2]) * VIREO_gLIVE_BPSecondOut + i64(bp[1]) * VIREO_gLIVE_BPFirstOut +
                                  (i64(m) - VIREO_gLIVE_BPSecondIn) * bp[0],
                              14);
        VIREO_gLIVE_BPSecondIn = VIREO_gLIVE_BPFirstIn;
        VIREO_gLIVE_BPFirstIn = static_cast<int16_t>(m);
        VIREO_gLIVE_BPSecondOut = VIREO_gLIVE_BPFirstOut;
        VIREO_gLIVE_BPFirstOut = y;

        // Parallel combs, read before written.
        const int32_t c1 = VIREO_gLIVE_CombLast1[c1i];
        const int32_t c2 = VIREO_gLIVE_CombLast2[c2i];
        const int32_t c3 = VIREO_gLIVE_CombLast3[c3i];
        const int32_t sum = sr((i64(c1) + c2 + c3) * 11261, 14);
        VIREO_gLIVE_CombLast1[c1i] = w32(i64(sr(i64(fbA) * c1, 15)) + y);
        VIREO_gLIVE_CombLast2[c2i] = w32(i64(y) + sr(i64(fbB) * c2, 15));
        VIREO_gLIVE_CombLast3[c3i] = w32(i64(y) + sr(i64(fbC) * c3, 15));

        // Each ear's chain takes the other ear's previous diffuse output.
        const int32_t uL = w32(i64(sum) + sr(i64(VIREO_gLIVE_LowR) * 5, 4));
        const int32_t uR = w32(i64(sum) + sr(i64(VIREO_gLIVE_LowL) * 5, 4));

        const int32_t p = w32(i64(tap16(uL, -11)) + VIREO_gLIVE_AllpLastL1[j1]);
        VIREO_gLIVE_AllpLastL1[j1] = w32(i64(tap16(p, 11)) + uL);
        const int32_t q = w32(i64(VIREO_gLIVE_AllpLastL2[j2]) + tap16(p, -10));
        VIREO_gLIVE_AllpLastL2[j2] = w32(i64(p) + tap16(q, 10));

        const int32_t pr = w32(i64(VIREO_gLIVE_AllpLastR1[j3]) + tap16(uR, -11));
        VIREO_gLIVE_AllpLastR1[j3] = w32(i64(tap16(pr, 11)) + uR);
        const int32_t qr = w32(i64(VIREO_gLIVE_AllpLastR2[j4]) + tap16(pr, -10));
        VIREO_gLIVE_AllpLastR2[j4] = w32(i64(pr) + tap16(qr, 10));

        c1i = step(c1i, d1);
        c2i = step(c2i, d2);
        c3i = step(c3i, d3);
        j1 = step(j1, dL1);
        j2 = step(j2, dL2);
        j3 = step(j3, dR1);
        j4 = step(j4, dR2);

        VIREO_gLIVE_LowL = sr(i64(q) + VIREO_gLIVE_LowL, 1);
        VIREO_gLIVE_LowR = sr(i64(qr) + VIREO_gLIVE_LowR, 1);

        const int32_t dirL = w32(i64(sr((i64(aL) + l) * gBoost, 14)) + l);
        const int32_t dirR = w32(i64(sr((i64(aR) + r) * gBoost, 14)) + r);
        f[0] = sat16(sr(i64(VIREO_gLIVE_LowL) * gDiffuse + i64(dirL) * gDirect, 13));
        f[1] = sat16(sr(i64(VIREO_gLIVE_LowR) * gDiffuse + i64(dirR) * gDirect, 13));
    }

    VIREO_gLIVE_CombCir1 = c1i;
    VIREO_gLIVE_CombCir2 = c2i;
    VIREO_gLIVE_CombCir3 = c3i;
    VIREO_gLIVE_AllpCir1 = j1;
    VIREO_gLIVE_AllpCir2 = j2;
    VIREO_gLIVE_AllpCir3 = j3;
    VIREO_gLIVE_AllpCir4 = j4;
    return 0;
}

}
