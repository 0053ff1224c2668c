// Virtual surround for stereo content: bass shelf, elevation notch,
// interaural delay with head shadow, then a four-comb, five-all-pass
// reverberation fed from the ear sums.
#include "vireo.h"
#include "vireo_fixed.h"
#include "vireo_surround.h"

#include <string.h>

using namespace vireo_fx;

extern "C" {

const int16_t VIREO_VS_LowBt_FreqCoeff[8] = {-15145, -15476, -15753, -15924, -15961, -16065, -16152, -16171};
const int16_t VIREO_VS_CombDelayCoeff0[8] = {104, 144, 209, 288, 314, 418, 577, 628};
const int16_t VIREO_VS_CombDelayCoeff1[8] = {133, 184, 267, 368, 400, 534, 736, 801};
const int16_t VIREO_VS_CombDelayCoeff2[8] = {111, 154, 223, 308, 335, 447, 617, 671};
const int16_t VIREO_VS_CombDelayCoeff3[8] = {91, 125, 182, 251, 273, 364, 503, 547};
const int16_t VIREO_VS_AllDelayCoeff0[8] = {58, 80, 116, 160, 174, 232, 320, 348};
const int16_t VIREO_VS_AllDelayCoeff1[8] = {18, 25, 36, 50, 54, 73, 101, 109};
const int16_t VIREO_VS_AllDelayCoeff2[8] = {15, 21, 31, 43, 46, 62, 86, 93};
const int16_t VIREO_VS_AllDelayCoeff3[8] = {14, 20, 29, 40, 43, 58, 80, 87};
const int16_t VIREO_VS_AllDelayCoeff4[8] = {17, 23, 34, 47, 51, 68, 95, 103};
const int16_t VIREO_VS_HSCoeff[8][6] = {
    {13699, -9513, 7082, 2558, 1466, 7048},
    {13699, -10338, 8915, 2558, 674, 8884},
    {13699, -11174, 10772, 2558, -128, 10746},
    {13699, -11765, 12085, 2558, -696, 12064},
    {13699, -11901, 12388, 2558, -827, 12368},
    {13699, -12305, 13285, 2558, -1215, 13269},
    {13353, -12675, 14878, 2169, -1564, 14878},
    {13538, -12919, 15007, 2352, -1775, 14999}};
const int16_t VIREO_VS_ErLowFreqCoeff[8][3] = {
    {2625, 2625, -11135},
    {1982, 1982, -12420},
    {1415, 1415, -13554},
    {1050, 1050, -14283},
    {970, 970, -14444},
    {738, 738, -15386},
    {543, 543, -15298},
    {499, 499, -15386}};
const int16_t VIREO_VS_LateLowFreqCoeff[8][3] = {
    {14283, 14283, 12183},
    {13665, 13665, 10948},
    {14283, 14283, 12183},
    {14477, 14477, 12572},
    {9963, 9963, 3543},
    {13665, 13665, 10947},
    {9963, 9963, 3543},
    {9270, 9270, 2156}};

int32_t VIREO_VS_gLowBtShelvfiltSubL, VIREO_VS_gLowBoostLastInL;
int32_t VIREO_VS_gLowBtShelvfiltSubR, VIREO_VS_gLowBoostLastInR;
int32_t VIREO_VS_Evl_L_gFirstIn, VIREO_VS_Evl_L_gSecondIn, VIREO_VS_Evl_L_gSecondOut, VIREO_VS_Evl_L_gFourthOut,
    VIREO_VS_Evl_L_gFirstOut, VIREO_VS_Evl_L_gThirdOut;
int32_t VIREO_VS_Evl_R_gFirstIn, VIREO_VS_Evl_R_gSecondIn, VIREO_VS_Evl_R_gSecondOut, VIREO_VS_Evl_R_gFourthOut,
    VIREO_VS_Evl_R_gFirstOut, VIREO_VS_Evl_R_gThirdOut;
int32_t VIREO_VS_ITD_gDelayBufL[33], VIREO_VS_ITD_gDelayBufR[33];
int16_t VIREO_VS_ITD_gCir;
int32_t VIREO_VS_HeadShadowBuf0_L_gFirstIn, VIREO_VS_HeadShadowBuf0_L_gFirstOut;
int32_t VIREO_VS_HeadShadowBuf0_R_gFirstIn, VIREO_VS_HeadShadowBuf0_R_gFirstOut;
int32_t VIREO_VS_HeadShadowBuf1_L_gFirstIn, VIREO_VS_HeadShadowBuf1_L_gFirstOut;
int32_t VIREO_VS_HeadShadowBuf1_R_gFirstIn, VIREO_VS_HeadShadowBuf1_R_gFirstOut;
int16_t OldM;
int32_t VIREO_VS_gErlLoM, VIREO_VS_gBPHiY, VIREO_VS_gBPOut;
int32_t VIREO_VS_gCombBuf0[VIREO_VS_COMB0_LEN], VIREO_VS_gCombBuf1[VIREO_VS_COMB1_LEN],
    VIREO_VS_gCombBuf2[VIREO_VS_COMB2_LEN], VIREO_VS_gCombBuf3[VIREO_VS_COMB3_LEN];
int16_t VIREO_VS_gCombCir0, VIREO_VS_gCombCir1, VIREO_VS_gCombCir2, VIREO_VS_gCombCir3;
int32_t VIREO_VS_gAllBuf0[VIREO_VS_ALL0_LEN], VIREO_VS_gAllBuf1[VIREO_VS_ALL1_LEN], VIREO_VS_gAllBuf2[VIREO_VS_ALL2_LEN],
    VIREO_VS_gAllBuf3[VIREO_VS_ALL3_LEN], VIREO_VS_gAllBuf4[VIREO_VS_ALL4_LEN];
int16_t VIREO_VS_gAllPCir0, VIREO_VS_gAllPCir1, VIREO_VS_gAllPCir2, VIREO_VS_gAllPCir3, VIREO_VS_gAllPCir4;

}  // extern "C"

namespace {

constexpr int32_t kShelfGain = 8153;  // Q14
constexpr int32_t kE0 = -30208, kE1 = 12103, kE2 = 28836, kE3 = -14895;
constexpr int32_t kEarGain = 26942;  // Q15
constexpr int32_t kLateGain1 = 5662;   // Q14
constexpr int32_t kLateGain2 = 11261;  // Q15
constexpr int32_t kComb1Feedback = 9075, kComb2Feedback = 11168, kComb3Feedback = 13626;  // Q15
constexpr int32_t kOutputGain = 27566;  // Q14

// A line index that a rate change may have left past its new length starts over.
inline void keep_in(int16_t &index, int32_t length) {
    if (index < 0 || index >= length) index = 0;
}

inline void step(int16_t &index, int32_t length) {
    index = static_cast<int16_t>(index + 1);
    if (index >= length) index = 0;
}

}  // namespace

extern "C" void Vireo_HP_VirtualSurround_Init(void) {
    VIREO_VS_gLowBtShelvfiltSubL = VIREO_VS_gLowBoostLastInL = 0;
    VIREO_VS_gLowBtShelvfiltSubR = VIREO_VS_gLowBoostLastInR = 0;
    VIREO_VS_Evl_L_gFirstIn = VIREO_VS_Evl_L_gSecondIn = VIREO_VS_Evl_L_gSecondOut = 0;
    VIREO_VS_Evl_L_gFourthOut = VIREO_VS_Evl_L_gFirstOut = VIREO_VS_Evl_L_gThirdOut = 0;
    VIREO_VS_Evl_R_gFirstIn = VIREO_VS_Evl_R_gSecondIn = VIREO_VS_Evl_R_gSecondOut = 0;
    VIREO_VS_Evl_R_gFourthOut = VIREO_VS_Evl_R_gFirstOut = VIREO_VS_Evl_R_gThirdOut = 0;
    memset(VIREO_VS_ITD_gDelayBufL, 0, sizeof VIREO_VS_ITD_gDelayBufL);
    memset(VIREO_VS_ITD_gDelayBufR, 0, sizeof VIREO_VS_ITD_gDelayBufR);
    VIREO_VS_ITD_gCir = 0;
    VIREO_VS_HeadShadowBuf0_L_gFirstIn = VIREO_VS_HeadShadowBuf0_L_gFirstOut = 0;
    VIREO_VS_HeadShadowBuf0_R_gFirstIn = VIREO_VS_HeadShadowBuf0_R_gFirstOut = 0;
    VIREO_VS_HeadShadowBuf1_L_gFirstIn = VIREO_VS_HeadShadowBuf1_L_gFirstOut = 0;
    VIREO_VS_HeadShadowBuf1_R_gFirstIn = VIREO_VS_HeadShadowBuf1_R_gFirstOut = 0;
    OldM = 0;
    VIREO_VS_gErlLoM = VIREO_VS_gBPHiY = VIREO_VS_gBPOut = 0;
    memset(VIREO_VS_gCombBuf0, 0, sizeof VIREO_VS_gCombBuf0);
    memset(VIREO_VS_gCombBuf1, 0, sizeof VIREO_VS_gCombBuf1);
    memset(VIREO_VS_gCombBuf2, 0, sizeof VIREO_VS_gCombBuf2);
    memset(VIREO_VS_gCombBuf3, 0, sizeof VIREO_VS_gCombBuf3);
    VIREO_VS_gCombCir0 = VIREO_VS_gCombCir1 = VIREO_VS_gCombCir2 = VIREO_VS_gCombCir3 = 0;
    memset(VIREO_VS_gAllBuf0, 0, sizeof VIREO_VS_gAllBuf0);
    memset(VIREO_VS_gAllBuf1, 0, sizeof VIREO_VS_gAllBuf1);
    memset(VIREO_VS_gAllBuf2, 0, sizeof VIREO_VS_gAllBuf2);
    memset(VIREO_VS_gAllBuf3, 0, sizeof VIREO_VS_gAllBuf3);
    memset(VIREO_VS_gAllBuf4, 0, sizeof VIREO_VS_gAllBuf4);
    VIREO_VS_gAllPCir0 = VIREO_VS_gAllPCir1 = VIREO_VS_gAllPCir2 = VIREO_VS_gAllPCir3 = VIREO_VS_gAllPCir4 = 0;
}

extern "C" int32_t Vireo_Process_HP_VirtualSurround(int16_t *frames, int32_t n) {
    if (frames == nullptr || n < 1) return 0;
    const int fs = fs_index(VIREO_IF_gFsIdx);
    const int32_t shelfCoeff = VIREO_VS_LowBt_FreqCoeff[fs];
    const int16_t *h = VIREO_VS_HSCoeff[fs];
    const int32_t a0 = VIREO_VS_ErLowFreqCoeff[fs][0], a2 = VIREO_VS_ErLowFreqCoeff[fs][2];
    const int32_t b0 = VIREO_VS_LateLowFreqCoeff[fs][0], b2 = VIREO_VS_LateLowFreqCoeff[fs][2];
    const int32_t comb0Len = 2 * VIREO_VS_CombDelayCoeff0[fs], comb1Len = 2 * VIREO_VS_CombDelayCoeff1[fs];
    const int32_t comb2Len = 2 * VIREO_VS_CombDelayCoeff2[fs], comb3Len = 2 * VIREO_VS_CombDelayCoeff3[fs];
    const int32_t all0Len = 2 * VIREO_VS_AllDelayCoeff0[fs], all1Len = 2 * VIREO_VS_AllDelayCoeff1[fs];
    const int32_t all2Len = 2 * VIREO_VS_AllDelayCoeff2[fs], all3Len = 2 * VIREO_VS_AllDelayCoeff3[fs];
    const int32_t all4Len = 2 * VIREO_VS_AllDelayCoeff4[fs];

    keep_in(VIREO_VS_ITD_gCir, VIREO_VS_ITD_LEN);
    keep_in(VIREO_VS_gCombCir0, comb0Len);
    keep_in(VIREO_VS_gCombCir1, comb1Len);
    keep_in(VIREO_VS_gCombCir2, comb2Len);
    keep_in(VIREO_VS_gCombCir3, comb3Len);
    keep_in(VIREO_VS_gAllPCir0, all0Len);
    keep_in(VIREO_VS_gAllPCir1, all1Len);
    keep_in(VIREO_VS_gAllPCir2, all2Len);
    keep_in(VIREO_VS_gAllPCir3, all3Len);
    keep_in(VIREO_VS_gAllPCir4, all4Len);

    for (int32_t i = 0; i < n; ++i) {
        int16_t *frame = frames + 2 * i;
        int32_t l = frame[0] >> 1;
        int32_t r = frame[1] >> 1;

        l = shelf(l, shelfCoeff, kShelfGain, VIREO_VS_gLowBtShelvfiltSubL, VIREO_VS_gLowBoostLastInL);
        r = shelf(r, shelfCoeff, kShelfGain, VIREO_VS_gLowBtShelvfiltSubR, VIREO_VS_gLowBoostLastInR);

        const int32_t eL = elevation(l, kE0, kE1, kE2, kE3, VIREO_VS_Evl_L_gFirstIn, VIREO_VS_Evl_L_gSecondIn,
                                     VIREO_VS_Evl_L_gSecondOut, VIREO_VS_Evl_L_gFourthOut, VIREO_VS_Evl_L_gFirstOut,
                                     VIREO_VS_Evl_L_gThirdOut);
        const int32_t eR = elevation(r, kE0, kE1, kE2, kE3, VIREO_VS_Evl_R_gFirstIn, VIREO_VS_Evl_R_gSecondIn,
                                     VIREO_VS_Evl_R_gSecondOut, VIREO_VS_Evl_R_gFourthOut, VIREO_VS_Evl_R_gFirstOut,
                                     VIREO_VS_Evl_R_gThirdOut);

        // Read the slot before overwriting it: 31 slots give 31 frames of delay.
        const int32_t dL = VIREO_VS_ITD_gDelayBufL[VIREO_VS_ITD_gCir];
        const int32_t dR = VIREO_VS_ITD_gDelayBufR[VIREO_VS_ITD_gCir];
        VIREO_VS_ITD_gDelayBufL[VIREO_VS_ITD_gCir] = eL;
        VIREO_VS_ITD_gDelayBufR[VIREO_VS_ITD_gCir] = eR;
        step(VIREO_VS_ITD_gCir, VIREO_VS_ITD_LEN);

        const int32_t nearL = section(eL, h[0], h[1], h[2], VIREO_VS_HeadShadowBuf0_L_gFirstIn,
                                      VIREO_VS_HeadShadowBuf0_L_gFirstOut, 14);
        const int32_t farToR = section(dL, h[3], h[4], h[5], VIREO_VS_HeadShadowBuf0_R_gFirstIn,
                                       VIREO_VS_HeadShadowBuf0_R_gFirstOut, 14);
        const int32_t nearR = section(eR, h[0], h[1], h[2], VIREO_VS_HeadShadowBuf1_L_gFirstIn,
                                      VIREO_VS_HeadShadowBuf1_L_gFirstOut, 14);
        const int32_t farToL = section(dR, h[3], h[4], h[5], VIREO_VS_HeadShadowBuf1_R_gFirstIn,
                                       VIREO_VS_HeadShadowBuf1_R_gFirstOut, 14);

        const int32_t earB = w32(static_cast<i64>(farToL) + nearL);  // left ear
        const int32_t earA = w32(static_cast<i64>(nearR) + farToR);  // right ear

        const int32_t mono = sr(static_cast<i64>(earB) + earA, 1);
        const int32_t t = w32(static_cast<i64>(mono) + OldM);
        OldM = static_cast<int16_t>(mono);

        VIREO_VS_gErlLoM = sr(static_cast<i64>(t) * a0 - static_cast<i64>(a2) * VIREO_VS_gErlLoM, 14);
        const int32_t e = sr(static_cast<i64>(VIREO_VS_gErlLoM) * kEarGain, 15);
        const int32_t fB = w32(static_cast<i64>(sr(static_cast<i64>(earB) * kEarGain, 15)) - e);
        const int32_t fA = w32(static_cast<i64>(sr(static_cast<i64>(earA) * kEarGain, 15)) - e);

        VIREO_VS_gBPOut =
            sr((static_cast<i64>(mono) + VIREO_VS_gBPHiY) * b0 - static_cast<i64>(b2) * VIREO_VS_gBPOut, 14);
        VIREO_VS_gBPHiY = mono;
        const int32_t late = sr(static_cast<i64>(sr(static_cast<i64>(VIREO_VS_gBPOut) * kLateGain1, 14)) * kLateGain2, 15);

        // All nine lines are read before any is written.
        const int32_t c0 = VIREO_VS_gCombBuf0[VIREO_VS_gCombCir0];
        const int32_t c1 = VIREO_VS_gCombBuf1[VIREO_VS_gCombCir1];
        const int32_t c2 = VIREO_VS_gCombBuf2[VIREO_VS_gCombCir2];
        const int32_t c3 = VIREO_VS_gCombBuf3[VIREO_VS_gCombCir3];
        const int32_t ap0 = VIREO_VS_gAllBuf0[VIREO_VS_gAllPCir0];
        const int32_t ap1 = VIREO_VS_gAllBuf1[VIREO_VS_gAllPCir1];
        const int32_t ap2 = VIREO_VS_gAllBuf2[VIREO_VS_gAllPCir2];
        const int32_t ap3 = VIREO_VS_gAllBuf3[VIREO_VS_gAllPCir3];
        const int32_t ap4 = VIREO_VS_gAllBuf4[VIREO_VS_gAllPCir4];

        const int32_t s = w32(static_cast<i64>(c1) + c2 + c3);
        const int32_t p0 = w32(static_cast<i64>(ap0) - (s >> 2) - (s >> 3));
        const int32_t half = p0 >> 1;
        const int32_t p1 = w32(static_cast<i64>(ap1) - half - c0);
        const int32_t p2 = w32(static_cast<i64>(ap2) + c0 - half);
        const int32_t p3 = w32(static_cast<i64>(ap3) - (p1 >> 1));
        const int32_t p4 = w32(static_cast<i64>(ap4) - (p2 >> 1));

        VIREO_VS_gCombBuf0[VIREO_VS_gCombCir0] = w32(static_cast<i64>(sr((static_cast<i64>(fA) + fB) * 9, 4)) + (c0 >> 3));
        VIREO_VS_gCombBuf1[VIREO_VS_gCombCir1] = w32(static_cast<i64>(late) + sr(static_cast<i64>(c1) * kComb1Feedback, 15));
        VIREO_VS_gCombBuf2[VIREO_VS_gCombCir2] = w32(static_cast<i64>(late) + sr(static_cast<i64>(c2) * kComb2Feedback, 15));
        VIREO_VS_gCombBuf3[VIREO_VS_gCombCir3] = w32(static_cast<i64>(late) + sr(static_cast<i64>(c3) * kComb3Feedback, 15));
        VIREO_VS_gAllBuf0[VIREO_VS_gAllPCir0] = w32(static_cast<i64>(p0 >> 1) + (s >> 1));
        VIREO_VS_gAllBuf1[VIREO_VS_gAllPCir1] = w32(static_cast<i64>(p1 >> 1) + p0 + e + (fB >> 1));
        VIREO_VS_gAllBuf2[VIREO_VS_gAllPCir2] = w32(static_cast<i64>(p2 >> 1) + p0 + e + (fA >> 1));
        VIREO_VS_gAllBuf3[VIREO_VS_gAllPCir3] = w32(static_cast<i64>(p3 >> 1) + p1);
        VIREO_VS_gAllBuf4[VIREO_VS_gAllPCir4] = w32(static_cast<i64>(p4 >> 1) + p2);

        step(VIREO_VS_gCombCir0, comb0Len);
        step(VIREO_VS_gCombCir1, comb1Len);
        step(VIREO_VS_gCombCir2, comb2Len);
        step(VIREO_VS_gCombCir3, comb3Len);
        step(VIREO_VS_gAllPCir0, all0Len);
        step(VIREO_VS_gAllPCir1, all1Len);
        step(VIREO_VS_gAllPCir2, all2Len);
        step(VIREO_VS_gAllPCir3, all3Len);
        step(VIREO_VS_gAllPCir4, all4Len);

        const int32_t q = c0 >> 2;
        const int32_t left = w32(static_cast<i64>(sr(static_cast<i64>(earB) * kOutputGain, 14)) + sr(static_cast<i64>(p3) + q, 1));
        const int32_t right = w32(static_cast<i64>(sr(static_cast<i64>(earA) * kOutputGain, 14)) + sr(static_cast<i64>(p4) - q, 1));
        frame[0] = sat16(left);
        frame[1] = sat16(right);
    }
    return 0;
}
