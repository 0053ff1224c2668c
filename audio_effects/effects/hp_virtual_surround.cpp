/*
 * Renders stereo for headphones with a fixed tuning in which only the sample rate selects table
 * rows. Each channel goes through a bass shelf and elevation filter, then to its own ear directly
 * and to the other ear delayed and head-shadowed. The two ear signals are sent to the output and
 * also drive a reverberation network of four combs and five allpass-like lines, whose result is
 * mixed in before clamping. As in hp_pava.cpp, all history is global, so blocks of one stream must
 * arrive in order and Vireo_HP_VirtualSurround_Init separates unrelated streams.
 */
#include "hp_virtual_surround.h"

#include <string.h>

#include "delay_line.h"
#include "effect_filters.h"

using namespace qor_effects;

extern "C" {

const int16_t VIREO_VS_LowBt_FreqCoeff[8] = {-15145, -15476, -15753, -15924, -15961, -16065, -16152, -16171};
// Delay tables, one entry per rate, holding half of each line's length: 104 here means 208 words.
// The buffers have to hold twice the largest entry of their table, which is 2 * 628 = 1256 for
// this one.
const int16_t VIREO_VS_CombDelayCoeff0[8] = {104, 144, 209, 288, 314, 418, 577, 628};
const int16_t VIREO_VS_CombDelayCoeff1[8] = {133, 184, 267, 368, 400, 534, 736, 801};
const int16_t VIREO_VS_CombDelayCoeff2[8] = {111, 154, 223, 308, 335, 447, 617, 671};
const int16_t VIREO_VS_CombDelayCoeff3[8] = {91, 125, 182, 251, 273, 364, 503, 547};
const int16_t VIREO_VS_AllDelayCoeff0[8] = {58, 80, 116, 160, 174, 232, 320, 348};
const int16_t VIREO_VS_AllDelayCoeff1[8] = {18, 25, 36, 50, 54, 73, 101, 109};
const int16_t VIREO_VS_AllDelayCoeff2[8] = {15, 21, 31, 43, 46, 62, 86, 93};
const int16_t VIREO_VS_AllDelayCoeff3[8] = {14, 20, 29, 40, 43, 58, 80, 87};
const int16_t VIREO_VS_AllDelayCoeff4[8] = {17, 23, 34, 47, 51, 68, 95, 103};
// Columns 0 to 2 filter the near ear and 3 to 5 the far ear, as in VIREO_PAVA_HEAD_Coeff, but
// these are used with a Q14 shift instead of Q15.
const int16_t VIREO_VS_HSCoeff[8][6] = {
    {13699, -9513, 7082, 2558, 1466, 7048},
    {13699, -10338, 8915, 2558, 674, 8884},
    {13699, -11174, 10772, 2558, -128, 10746},
    {13699, -11765, 12085, 2558, -696, 12064},
    {13699, -11901, 12388, 2558, -827, 12368},
    {13699, -12305, 13285, 2558, -1215, 13269},
    {13353, -12675, 14878, 2169, -1564, 14878},
    {13538, -12919, 15007, 2352, -1775, 14999}};
// Q14 low-pass: two equal input weights and a feedback weight. The feedback is stored negative and
// subtracted in the loop, so it acts as a positive one; VIREO_PAVA_ErLowFreq stores it positive
// and adds it.
const int16_t VIREO_VS_ErLowFreqCoeff[8][3] = {
    {2625, 2625, -11135},
    {1982, 1982, -12420},
    {1415, 1415, -13554},
    {1050, 1050, -14283},
    {970, 970, -14444},
    {738, 738, -15386},
    {543, 543, -15298},
    {499, 499, -15386}};
// Same layout, but the feedback weight is positive and still subtracted, so the previous output
// counts with opposite sign. A constant input passes at about unity: for row 0, (14283 + 14283) /
// (16384 + 12183).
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
// Both interaural buffers share the one position VIREO_VS_ITD_gCir.
int32_t VIREO_VS_ITD_gDelayBufL[33], VIREO_VS_ITD_gDelayBufR[33];
int16_t VIREO_VS_ITD_gCir;
// As in the other effect, Buf0 is the left source and Buf1 the right, with L for the near-ear path
// and R for the far-ear path.
int32_t VIREO_VS_HeadShadowBuf0_L_gFirstIn, VIREO_VS_HeadShadowBuf0_L_gFirstOut;
int32_t VIREO_VS_HeadShadowBuf0_R_gFirstIn, VIREO_VS_HeadShadowBuf0_R_gFirstOut;
int32_t VIREO_VS_HeadShadowBuf1_L_gFirstIn, VIREO_VS_HeadShadowBuf1_L_gFirstOut;
int32_t VIREO_VS_HeadShadowBuf1_R_gFirstIn, VIREO_VS_HeadShadowBuf1_R_gFirstOut;
// OldM and VIREO_VS_gBPHiY both remember the previous mono sample, the first in 16 bits for the
// early filter, the second in 32 bits for the late one.
int16_t OldM;
int32_t VIREO_VS_gErlLoM, VIREO_VS_gBPHiY, VIREO_VS_gBPOut;
int32_t VIREO_VS_gCombBuf0[VIREO_VS_COMB0_LEN], VIREO_VS_gCombBuf1[VIREO_VS_COMB1_LEN],
    VIREO_VS_gCombBuf2[VIREO_VS_COMB2_LEN], VIREO_VS_gCombBuf3[VIREO_VS_COMB3_LEN];
// Positions are kept in 16 bits. The longest line, comb 1 at 2 * 801 = 1602 words, leaves ample
// room.
int16_t VIREO_VS_gCombCir0, VIREO_VS_gCombCir1, VIREO_VS_gCombCir2, VIREO_VS_gCombCir3;
int32_t VIREO_VS_gAllBuf0[VIREO_VS_ALL0_LEN], VIREO_VS_gAllBuf1[VIREO_VS_ALL1_LEN], VIREO_VS_gAllBuf2[VIREO_VS_ALL2_LEN],
    VIREO_VS_gAllBuf3[VIREO_VS_ALL3_LEN], VIREO_VS_gAllBuf4[VIREO_VS_ALL4_LEN];
int16_t VIREO_VS_gAllPCir0, VIREO_VS_gAllPCir1, VIREO_VS_gAllPCir2, VIREO_VS_gAllPCir3, VIREO_VS_gAllPCir4;

}  // extern "C"

namespace {

// Equals the entry for bass strength 4 in VIREO_PAVA_LB_GAIN. The bass setting itself is not read
// in this effect.
constexpr int32_t kShelfGain = 8153;  // Q14
// One set of elevation coefficients for all rates, unlike the per-rate table of the other effect.
constexpr int32_t kE0 = -30208, kE1 = 12103, kE2 = 28836, kE3 = -14895;
constexpr int32_t kEarGain = 26942;  // Q15
constexpr int32_t kLateGain1 = 5662;   // Q14
constexpr int32_t kLateGain2 = 11261;  // Q15
// About 0.28, 0.34 and 0.42. The shorter the comb line, the larger its feedback; values must stay
// below 1.0 (32768) or the echoes would grow instead of dying away.
constexpr int32_t kComb1Feedback = 9075, kComb2Feedback = 11168, kComb3Feedback = 13626;  // Q15
constexpr int32_t kOutputGain = 27566;  // Q14

// A line's length is twice its table value; its index cycles 0 ... length - 1
// and an index that a rate change left past the new length starts over.
template <typename Word>
DelayLine<Word> open_vs_line(Word *words, int16_t tableValue, int16_t stored) {
    // length is passed as the buffer size too, so open_line is not told the real array size; the
    // table and the buffer constant have to be kept in step by hand. The third argument is one
    // less because a line cycles through that value plus one words.
    const int32_t length = 2 * tableValue;
    return open_line(words, length, length - 1, stored);
}

}  // namespace

// Zeroes the filter memory, delay lines and positions used by Vireo_Process_HP_VirtualSurround.
// New state has to be added here as well, or it would leak from one stream into the next.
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

// Processes n frames, 2 * n samples, in place. A null pointer or n below 1 returns early and
// leaves the history untouched.
extern "C" int32_t Vireo_Process_HP_VirtualSurround(int16_t *frames, int32_t n) {
    if (frames == nullptr || n < 1) return 0;
    const int fs = rate_index(VIREO_IF_gFsIdx);
    const int32_t shelfCoeff = VIREO_VS_LowBt_FreqCoeff[fs];
    const int16_t *h = VIREO_VS_HSCoeff[fs];
    // Only columns 0 and 2 are loaded, because column 1 repeats column 0 in both low-pass tables.
    const int32_t a0 = VIREO_VS_ErLowFreqCoeff[fs][0], a2 = VIREO_VS_ErLowFreqCoeff[fs][2];
    const int32_t b0 = VIREO_VS_LateLowFreqCoeff[fs][0], b2 = VIREO_VS_LateLowFreqCoeff[fs][2];

    DelayLine<int32_t> itdL = open_line(VIREO_VS_ITD_gDelayBufL, VIREO_VS_ITD_LEN, VIREO_VS_ITD_LEN - 1, VIREO_VS_ITD_gCir);
    DelayLine<int32_t> itdR = itdL;
    // Same length and position as itdL, different storage; the two must be stepped together, since
    // only itdL.at is saved.
    itdR.words = VIREO_VS_ITD_gDelayBufR;
    DelayLine<int32_t> comb0 = open_vs_line(VIREO_VS_gCombBuf0, VIREO_VS_CombDelayCoeff0[fs], VIREO_VS_gCombCir0);
    DelayLine<int32_t> comb1 = open_vs_line(VIREO_VS_gCombBuf1, VIREO_VS_CombDelayCoeff1[fs], VIREO_VS_gCombCir1);
    DelayLine<int32_t> comb2 = open_vs_line(VIREO_VS_gCombBuf2, VIREO_VS_CombDelayCoeff2[fs], VIREO_VS_gCombCir2);
    DelayLine<int32_t> comb3 = open_vs_line(VIREO_VS_gCombBuf3, VIREO_VS_CombDelayCoeff3[fs], VIREO_VS_gCombCir3);
    DelayLine<int32_t> all0 = open_vs_line(VIREO_VS_gAllBuf0, VIREO_VS_AllDelayCoeff0[fs], VIREO_VS_gAllPCir0);
    DelayLine<int32_t> all1 = open_vs_line(VIREO_VS_gAllBuf1, VIREO_VS_AllDelayCoeff1[fs], VIREO_VS_gAllPCir1);
    DelayLine<int32_t> all2 = open_vs_line(VIREO_VS_gAllBuf2, VIREO_VS_AllDelayCoeff2[fs], VIREO_VS_gAllPCir2);
    DelayLine<int32_t> all3 = open_vs_line(VIREO_VS_gAllBuf3, VIREO_VS_AllDelayCoeff3[fs], VIREO_VS_gAllPCir3);
    DelayLine<int32_t> all4 = open_vs_line(VIREO_VS_gAllBuf4, VIREO_VS_AllDelayCoeff4[fs], VIREO_VS_gAllPCir4);

    // Matched by position, with second and fourth output ahead of first and third.
    const ElevationRefs elvL{VIREO_VS_Evl_L_gFirstIn, VIREO_VS_Evl_L_gSecondIn, VIREO_VS_Evl_L_gSecondOut,
                             VIREO_VS_Evl_L_gFourthOut, VIREO_VS_Evl_L_gFirstOut, VIREO_VS_Evl_L_gThirdOut};
    const ElevationRefs elvR{VIREO_VS_Evl_R_gFirstIn, VIREO_VS_Evl_R_gSecondIn, VIREO_VS_Evl_R_gSecondOut,
                             VIREO_VS_Evl_R_gFourthOut, VIREO_VS_Evl_R_gFirstOut, VIREO_VS_Evl_R_gThirdOut};

    for (int32_t i = 0; i < n; ++i) {
        int16_t *frame = frames + 2 * i;
        // Halving leaves headroom for the filter gains and sums; the output gain of 1.68 makes up
        // most of it.
        int32_t l = frame[0] >> 1;
        int32_t r = frame[1] >> 1;

        l = shelf(l, shelfCoeff, kShelfGain, VIREO_VS_gLowBtShelvfiltSubL, VIREO_VS_gLowBoostLastInL);
        r = shelf(r, shelfCoeff, kShelfGain, VIREO_VS_gLowBtShelvfiltSubR, VIREO_VS_gLowBoostLastInR);

        const int32_t eL = elevation(l, kE0, kE1, kE2, kE3, elvL);
        const int32_t eR = elevation(r, kE0, kE1, kE2, kE3, elvR);

        // Read the slot before overwriting it: 31 slots give 31 frames of delay.
        const int32_t dL = itdL.read();
        const int32_t dR = itdR.read();
        itdL.write(eL);
        itdR.write(eR);
        itdL.step();
        itdR.step();

        // The far-ear calls take the delayed samples dL and dR, so each source reaches the
        // opposite ear later and through the other three coefficients.
        const int32_t nearL = shadow(eL, h[0], h[1], h[2], VIREO_VS_HeadShadowBuf0_L_gFirstIn,
                                     VIREO_VS_HeadShadowBuf0_L_gFirstOut, Q14);
        const int32_t farToR = shadow(dL, h[3], h[4], h[5], VIREO_VS_HeadShadowBuf0_R_gFirstIn,
                                      VIREO_VS_HeadShadowBuf0_R_gFirstOut, Q14);
        const int32_t nearR = shadow(eR, h[0], h[1], h[2], VIREO_VS_HeadShadowBuf1_L_gFirstIn,
                                     VIREO_VS_HeadShadowBuf1_L_gFirstOut, Q14);
        const int32_t farToL = shadow(dR, h[3], h[4], h[5], VIREO_VS_HeadShadowBuf1_R_gFirstIn,
                                      VIREO_VS_HeadShadowBuf1_R_gFirstOut, Q14);

        // From here on the suffix B means left and A means right, through fB and fA down to the
        // output.
        const int32_t earB = ADD32(farToL, nearL);  // left ear
        const int32_t earA = ADD32(nearR, farToR);  // right ear

        const int32_t mono = SHR32(ADD32(earB, earA), 1);
        // Current plus previous mono sample; OldM may be replaced only after this sum is taken.
        const int32_t t = ADD32(mono, OldM);
        OldM = EXTRACT16(mono);

        // With mono steady at 1000 at rate 0 this settles at (2625 * 2000 + 11135 * 1000) >> 14 =
        // 1000.
        VIREO_VS_gErlLoM = SHR32(SUB32(MULT16_32_32(a0, t), MULT16_32_32(a2, VIREO_VS_gErlLoM)), Q14);
        const int32_t e = MULT16_32_Q15(kEarGain, VIREO_VS_gErlLoM);
        // Subtracts the shared low band from each scaled ear signal (26942 / 32768 = 0.82). The
        // band is added back as e when the second-stage lines are written.
        const int32_t fB = SUB32(MULT16_32_Q15(kEarGain, earB), e);
        const int32_t fA = SUB32(MULT16_32_Q15(kEarGain, earA), e);

        // Adding the previous input cancels content at half the sample rate. VIREO_VS_gBPHiY holds
        // the last input, not a filter result, and is updated only after its use here.
        VIREO_VS_gBPOut = SHR32(SUB32(MULT16_32_32(b0, ADD32(mono, VIREO_VS_gBPHiY)), MULT16_32_32(b2, VIREO_VS_gBPOut)), Q14);
        VIREO_VS_gBPHiY = mono;
        // The two gains multiply to about 0.12, so a filtered value of 1000 feeds the late combs
        // with about 118.
        const int32_t late = MULT16_32_Q15(kLateGain2, MULT16_32_Q14(kLateGain1, VIREO_VS_gBPOut));

        // All nine lines are read before any is written.
        const int32_t c0 = comb0.read();
        const int32_t c1 = comb1.read();
        const int32_t c2 = comb2.read();
        const int32_t c3 = comb3.read();

        const int32_t s = ADD32(ADD32(c1, c2), c3);
        // Two shifts subtract 3/8 of s. With s = 100 and 200 read, p0 is 200 - 25 - 12 = 163; the
        // write below then stores 81 + 50 = 131.
        const int32_t p0 = SUB32(SUB32(all0.read(), s >> 2), s >> 3);
        const int32_t half = p0 >> 1;
        // c0 is subtracted on the left and added on the right, so the reverberation differs
        // between the ears even for mono material.
        const int32_t p1 = SUB32(SUB32(all1.read(), half), c0);
        const int32_t p2 = SUB32(ADD32(all2.read(), c0), half);
        const int32_t p3 = SUB32(all3.read(), p1 >> 1);
        const int32_t p4 = SUB32(all4.read(), p2 >> 1);

        // Comb 0 is fed by the ear signals without their shared lows, at 9/16 of the sum, with an
        // eighth of its own output fed back. The other three combs take only the late signal.
        comb0.write(ADD32(SHR32(MULT16_32_32(9, ADD32(fA, fB)), Q4), c0 >> 3));
        comb1.write(ADD32(late, MULT16_32_Q15(kComb1Feedback, c1)));
        comb2.write(ADD32(late, MULT16_32_Q15(kComb2Feedback, c2)));
        comb3.write(ADD32(late, MULT16_32_Q15(kComb3Feedback, c3)));
        all0.write(ADD32(p0 >> 1, s >> 1));
        all1.write(ADD32(ADD32(ADD32(p1 >> 1, p0), e), fB >> 1));
        all2.write(ADD32(ADD32(ADD32(p2 >> 1, p0), e), fA >> 1));
        // Last stage, an allpass with gain one half: p3 is the delayed word minus p1 / 2, and p1 +
        // p3 / 2 goes back into the line.
        all3.write(ADD32(p3 >> 1, p1));
        all4.write(ADD32(p4 >> 1, p2));

        // Positions move only after all reads and writes of the frame, so each line reads and
        // refills the same slot.
        comb0.step();
        comb1.step();
        comb2.step();
        comb3.step();
        all0.step();
        all1.step();
        all2.step();
        all3.step();
        all4.step();

        const int32_t q = c0 >> 2;
        // Dry ear signal at 27566 / 16384 = 1.68 plus half the reverberation, clamped because the
        // sum can exceed 16 bits. The comb share q is added on the left and subtracted on the
        // right.
        frame[0] = SATURATE16(ADD32(MULT16_32_Q14(kOutputGain, earB), SHR32(ADD32(p3, q), 1)));
        frame[1] = SATURATE16(ADD32(MULT16_32_Q14(kOutputGain, earA), SHR32(SUB32(p4, q), 1)));
    }

    // Saves the local positions for the next block; the filter memories were updated in their
    // globals during the loop. The casts lose nothing, as each position is below its line's
    // length.
    VIREO_VS_ITD_gCir = static_cast<int16_t>(itdL.at);
    VIREO_VS_gCombCir0 = static_cast<int16_t>(comb0.at);
    VIREO_VS_gCombCir1 = static_cast<int16_t>(comb1.at);
    VIREO_VS_gCombCir2 = static_cast<int16_t>(comb2.at);
    VIREO_VS_gCombCir3 = static_cast<int16_t>(comb3.at);
    VIREO_VS_gAllPCir0 = static_cast<int16_t>(all0.at);
    VIREO_VS_gAllPCir1 = static_cast<int16_t>(all1.at);
    VIREO_VS_gAllPCir2 = static_cast<int16_t>(all2.at);
    VIREO_VS_gAllPCir3 = static_cast<int16_t>(all3.at);
    VIREO_VS_gAllPCir4 = static_cast<int16_t>(all4.at);
    return 0;
}
