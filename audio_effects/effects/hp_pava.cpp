/*
 * Turns interleaved 16-bit stereo into a headphone mix in which each ear also hears a delayed,
 * filtered copy of the other channel. Samples pass a bass shelf and are split into mid and side,
 * with a peak filter on the mid; the recombined pair feeds a small reverberation network, and
 * direct sound plus reverberation then goes through the elevation and head-shadow filters.
 * Coefficients are picked once per call from integer tables by rate, strength and bass setting.
 * Filter memory and ring positions live in globals, so one stream can be cut into blocks of any
 * size, but Vireo_Pava_Init has to run before an unrelated stream starts.
 */
#include "hp_pava.h"

#include <cstring>

#include "delay_line.h"
#include "effect_filters.h"
#include "vireo.h"

using namespace qor_effects;

namespace {

// Tuning tables, by rate index (and strength where named).
const int16_t VIREO_PAVA_LB_FREQUENCY[8] = {
    -14558, -15039, -15445, -15697, -15752, -15907, -16037, -16064,
};
// The largest value, 1153, makes the comb line cycle through 1154 of its 1577 words. Check any
// larger entry against VIREO_PAVA_COMB_WORDS.
const int16_t VIREO_PAVA_CombDelay1[8] = {
    209, 288, 418, 576, 627, 836, 1153, 1153,
};
// Tables 1 and 2 time the first allpass stage of the left and right channel, 3 and 4 the second
// stage. At each rate the four values differ (36, 31, 29 and 34 at index 0), which keeps their
// echoes from landing on the same frame.
const int16_t VIREO_PAVA_AllDelay1[8] = {
    36, 50, 72, 100, 109, 145, 201, 201,
};
const int16_t VIREO_PAVA_AllDelay2[8] = {
    31, 42, 62, 85, 93, 124, 171, 171,
};
const int16_t VIREO_PAVA_AllDelay3[8] = {
    29, 39, 57, 79, 86, 115, 159, 159,
};
const int16_t VIREO_PAVA_AllDelay4[8] = {
    34, 47, 68, 94, 102, 137, 189, 189,
};
// Four coefficients per rate, handed to elevation() in column order. The fourth is the same at
// each rate.
const int16_t VIREO_PAVA_ELV_Coeff[32] = {
    -21277, 9121, 20326, -14919,
    -26535, 5422, 25350, -14919,
    -29757, 4100, 28428, -14919,
    -31171, 4287, 29779, -14919,
    -31419, 15998, 30015, -14919,
    -32007, 10891, 30577, -14919,
    -32367, 12757, 30921, -14919,
    -32429, 4101, 30980, -14919,
};
// Six coefficients per rate: the first three filter the near ear, the last three the far ear. They
// are used with a Q15 shift.
const int16_t VIREO_PAVA_HEAD_Coeff[48] = {
    23895, -17236, 17974, 3845, 2507, 17895,
    23895, -18685, 21194, 3845, 1127, 21126,
    23895, -20069, 24269, 3845, -191, 24215,
    23895, -21007, 26353, 3845, -1086, 26311,
    23895, -21219, 26823, 3845, -1288, 26784,
    23895, -21838, 28200, 3845, -1880, 28169,
    23895, -22372, 29386, 3845, -2390, 29362,
    23895, -22489, 29647, 3845, -2502, 29625,
};
// Q14 one-pole low-pass per rate: two equal input weights, then the feedback weight, which is
// added. A constant input passes at about unity gain: for row 0, (2625 + 2625) / (16384 - 11135)
// is about 1.
const int16_t VIREO_PAVA_ErLowFreq[24] = {
    2625, 2625, 11135,
    1982, 1982, 12420,
    1415, 1415, 13554,
    1050, 1050, 14283,
    970, 970, 14444,
    738, 738, 14908,
    542, 542, 15300,
    499, 499, 15386,
};
// Eight rates of seven strength rows, five Q14 values each: three input weights, then two feedback
// weights whose signs are already set for adding. Rows 0 to 4 of a rate are equal and boost the
// peak, by (17638 - 9053) / (16384 - 10305) = 1.41 at the first rate. Row 5 cuts it by the
// inverse, and in row 6 input and feedback weights nearly cancel, so the signal passes almost
// unchanged.
const int16_t VIREO_PAVA_LPR_Peak_Coeff[280] = {
    17638, -24658, 9053, 24659, -10305,
    17638, -24658, 9053, 24659, -10305,
    17638, -24658, 9053, 24659, -10305,
    17638, -24658, 9053, 24659, -10305,
    17638, -24658, 9053, 24659, -10305,
    15219, -22905, 9574, 22906, -8408,
    16384, -23825, 9405, 23826, -9404,
    17353, -26939, 10720, 26940, -11687,
    17353, -26939, 10720, 26940, -11687,
    17353, -26939, 10720, 26940, -11687,
    17353, -26939, 10720, 26940, -11687,
    17353, -26939, 10720, 26940, -11687,
    15469, -25435, 11036, 25436, -10120,
    16384, -26231, 10950, 26232, -10949,
    17087, -28795, 12273, 28796, -12975,
    17087, -28795, 12273, 28796, -12975,
    17087, -28795, 12273, 28796, -12975,
    17087, -28795, 12273, 28796, -12975,
    17087, -28795, 12273, 28796, -12975,
    15710, -27610, 12442, 27611, -11767,
    16384, -28241, 12411, 28242, -12410,
    16911, -29908, 13304, 29909, -13830,
    16911, -29908, 13304, 29909, -13830,
    16911, -29908, 13304, 29909, -13830,
    16911, -29908, 13304, 29909, -13830,
    16911, -29908, 13304, 29909, -13830,
    15874, -28977, 13400, 28978, -12889,
    16384, -29475, 13394, 29476, -13393,
    16871, -30145, 13535, 30146, -14021,
    16871, -30145, 13535, 30146, -14021,
    16871, -30145, 13535, 30146, -14021,
    16871, -30145, 13535, 30146, -14021,
    16871, -30145, 13535, 30146, -14021,
    15911, -29275, 13617, 29276, -13143,
    16384, -29741, 13615, 29742, -13614,
    16756, -30812, 14206, 30813, -14577,
    16756, -30812, 14206, 30813, -14577,
    16756, -30812, 14206, 30813, -14577,
    16756, -30812, 14206, 30813, -14577,
    16756, -30812, 14206, 30813, -14577,
    16020, -30127, 14254, 30128, -13889,
    16384, -30495, 14260, 30496, -14259,
    16659, -31356, 14778, 31357, -15052,
    16659, -31356, 14778, 31357, -15052,
    16659, -31356, 14778, 31357, -15052,
    16659, -31356, 14778, 31357, -15052,
    16659, -31356, 14778, 31357, -15052,
    16114, -30839, 14804, 30840, -14533,
    16384, -31117, 14814, 31118, -14813,
    16637, -31472, 14903, 31473, -15156,
    16637, -31472, 14903, 31473, -15156,
    16637, -31472, 14903, 31473, -15156,
    16637, -31472, 14903, 31473, -15156,
    16637, -31472, 14903, 31473, -15156,
    16135, -30993, 14926, 30994, -14676,
    16384, -31251, 14935, 31252, -14934,
};
// Q13 gains, where 8192 is 1.0. Strength 6 passes the shelved channels through as they are, while
// strengths 0 to 5 rebuild the pair from side and filtered mid; GainLmR below is the complementary
// switch.
const int16_t VIREO_PAVA_GainOrignal[8] = {
    0, 0, 0, 0, 0, 0, 8192, 0,
};
const int16_t VIREO_PAVA_GainLmR[8] = {
    8192, 8192, 8192, 8192, 8192, 8192, 0, 0,
};
// Q14, so 22118 is 1.35. The early gains below are Q12, so 11468 is 2.8; the two tables can't be
// compared entry by entry.
const int16_t VIREO_PAVA_GainDirect[8] = {
    22118, 22118, 21790, 21790, 21790, 21790, 19660, 0,
};
const int16_t VIREO_PAVA_GainEarly[8] = {
    11468, 12288, 13926, 13926, 14745, 15564, 1638, 0,
};
// Q13 shares of the filtered mid. From strength 0 to 5 the part sent into the reverberation grows
// by about 1.26 a step, while the part in the Post table, which bypasses it, shrinks by the same
// factor.
const int16_t VIREO_PAVA_GainLPR_Pre[8] = {
    1457, 1834, 2309, 2907, 3659, 4607, 0, 0,
};
const int16_t VIREO_PAVA_GainLPR_Post[8] = {
    11572, 9192, 7301, 5799, 4607, 3659, 0, 0,
};
// Indexed by bass strength, not by rate. The last entry is negative, so bass setting 6 gives the
// shelf a gain of the opposite sign to settings 1 to 5.
const int16_t VIREO_PAVA_LB_GAIN[7] = {
    0, 1544, 3379, 5560, 8153, 11234, -2392,
};

}  // namespace

extern "C" {

// Shelf memory, one pair per channel. These globals carry the filters across calls, so changing
// them between blocks is audible in the next block.
int32_t VIREO_gPAVA_LowBstSubL, VIREO_gPAVA_LowBst_LX1;
int32_t VIREO_gPAVA_LowBstSubR, VIREO_gPAVA_LowBst_RX1;
int32_t VIREO_gPAVA_LPR_PeakFirstIn, VIREO_gPAVA_LPR_PeakSecondIn;
int32_t VIREO_gPAVA_LPR_PeakFirstOut, VIREO_gPAVA_LPR_PeakSecondOut;
int32_t VIREO_gPAVA_REX_Er_FirstIn, VIREO_gPAVA_REX_Er_FirstOut;
int32_t VIREO_gPAVA_CombLast1[VIREO_PAVA_COMB_WORDS];
// L and R in these names do not mean the channel. L1 followed by R1 is the left channel's chain,
// L2 followed by R2 the right channel's.
int32_t VIREO_gPAVA_AllpLastL1[VIREO_PAVA_ALLP_L1_WORDS];
int32_t VIREO_gPAVA_AllpLastL2[VIREO_PAVA_ALLP_L2_WORDS];
int32_t VIREO_gPAVA_AllpLastR1[VIREO_PAVA_ALLP_R1_WORDS];
int32_t VIREO_gPAVA_AllpLastR2[VIREO_PAVA_ALLP_R2_WORDS];
// Ring positions, loaded into local delay lines at the start of a call and stored back at its end.
int32_t VIREO_gPAVA_CombCir, VIREO_gPAVA_AllpCir1, VIREO_gPAVA_AllpCir2;
int32_t VIREO_gPAVA_AllpCir3, VIREO_gPAVA_AllpCir4;
int32_t VIREO_gPAVA_Evl_L_FirstIn, VIREO_gPAVA_Evl_L_SecondIn;
int32_t VIREO_gPAVA_Evl_L_SecondOut, VIREO_gPAVA_Evl_L_FourthOut;
int32_t VIREO_gPAVA_Evl_L_FirstOut, VIREO_gPAVA_Evl_L_ThirdOut;
int32_t VIREO_gPAVA_Evl_R_FirstIn, VIREO_gPAVA_Evl_R_SecondIn;
int32_t VIREO_gPAVA_Evl_R_SecondOut, VIREO_gPAVA_Evl_R_FourthOut;
int32_t VIREO_gPAVA_Evl_R_FirstOut, VIREO_gPAVA_Evl_R_ThirdOut;
// The lines cycle through the first 31 of these 35 words, and both share the single position
// VIREO_gPAVA_ITD_Cir.
int32_t VIREO_gPAVA_ITD_DelayL[VIREO_PAVA_ITD_WORDS];
int32_t VIREO_gPAVA_ITD_DelayR[VIREO_PAVA_ITD_WORDS];
int32_t VIREO_gPAVA_ITD_Cir;
// Buf0 belongs to the left source and Buf1 to the right one. The L suffix marks the near-ear path
// and R the far-ear path, so Buf1_L feeds the right output.
int32_t VIREO_gPAVA_HeadShadowBuf0_L_FirstIn, VIREO_gPAVA_HeadShadowBuf0_L_FirstOut;
int32_t VIREO_gPAVA_HeadShadowBuf0_R_FirstIn, VIREO_gPAVA_HeadShadowBuf0_R_FirstOut;
int32_t VIREO_gPAVA_HeadShadowBuf1_L_FirstIn, VIREO_gPAVA_HeadShadowBuf1_L_FirstOut;
int32_t VIREO_gPAVA_HeadShadowBuf1_R_FirstIn, VIREO_gPAVA_HeadShadowBuf1_R_FirstOut;

// Zeroes the history that Vireo_Process_HP_Pava carries from call to call. Without it, the delay
// lines would play the tail of the previous stream into the next one.
void Vireo_Pava_Init(void)
{
    // Each scalar state variable has to be listed here by hand; one added to the filters but not
    // to this list would keep its old value.
    int32_t *scalars[] = {
        &VIREO_gPAVA_LowBstSubL, &VIREO_gPAVA_LowBst_LX1, &VIREO_gPAVA_LowBstSubR,
        &VIREO_gPAVA_LowBst_RX1, &VIREO_gPAVA_LPR_PeakFirstIn, &VIREO_gPAVA_LPR_PeakSecondIn,
        &VIREO_gPAVA_LPR_PeakFirstOut, &VIREO_gPAVA_LPR_PeakSecondOut,
        &VIREO_gPAVA_REX_Er_FirstIn, &VIREO_gPAVA_REX_Er_FirstOut, &VIREO_gPAVA_CombCir,
        &VIREO_gPAVA_AllpCir1, &VIREO_gPAVA_AllpCir2, &VIREO_gPAVA_AllpCir3,
        &VIREO_gPAVA_AllpCir4, &VIREO_gPAVA_Evl_L_FirstIn, &VIREO_gPAVA_Evl_L_SecondIn,
        &VIREO_gPAVA_Evl_L_SecondOut, &VIREO_gPAVA_Evl_L_FourthOut, &VIREO_gPAVA_Evl_L_FirstOut,
        &VIREO_gPAVA_Evl_L_ThirdOut, &VIREO_gPAVA_Evl_R_FirstIn, &VIREO_gPAVA_Evl_R_SecondIn,
        &VIREO_gPAVA_Evl_R_SecondOut, &VIREO_gPAVA_Evl_R_FourthOut, &VIREO_gPAVA_Evl_R_FirstOut,
        &VIREO_gPAVA_Evl_R_ThirdOut, &VIREO_gPAVA_ITD_Cir,
        &VIREO_gPAVA_HeadShadowBuf0_L_FirstIn, &VIREO_gPAVA_HeadShadowBuf0_L_FirstOut,
        &VIREO_gPAVA_HeadShadowBuf0_R_FirstIn, &VIREO_gPAVA_HeadShadowBuf0_R_FirstOut,
        &VIREO_gPAVA_HeadShadowBuf1_L_FirstIn, &VIREO_gPAVA_HeadShadowBuf1_L_FirstOut,
        &VIREO_gPAVA_HeadShadowBuf1_R_FirstIn, &VIREO_gPAVA_HeadShadowBuf1_R_FirstOut,
    };
    for (int32_t *p : scalars) *p = 0;
    // sizeof yields the full byte count because these are arrays, not pointers. The whole buffer
    // is cleared, not just the part in use at the present rate, since a later rate may use more.
    std::memset(VIREO_gPAVA_CombLast1, 0, sizeof VIREO_gPAVA_CombLast1);
    std::memset(VIREO_gPAVA_AllpLastL1, 0, sizeof VIREO_gPAVA_AllpLastL1);
    std::memset(VIREO_gPAVA_AllpLastL2, 0, sizeof VIREO_gPAVA_AllpLastL2);
    std::memset(VIREO_gPAVA_AllpLastR1, 0, sizeof VIREO_gPAVA_AllpLastR1);
    std::memset(VIREO_gPAVA_AllpLastR2, 0, sizeof VIREO_gPAVA_AllpLastR2);
    std::memset(VIREO_gPAVA_ITD_DelayL, 0, sizeof VIREO_gPAVA_ITD_DelayL);
    std::memset(VIREO_gPAVA_ITD_DelayR, 0, sizeof VIREO_gPAVA_ITD_DelayR);
}

// Works in place on 2 * n samples, left first. Settings are read once before the loop, so a change
// to them takes effect at the next call.
int32_t Vireo_Process_HP_Pava(int16_t *frames, int32_t n)
{
    // Leaving here keeps the filter history as it was, so an empty block doesn't disturb the
    // stream.
    if (frames == nullptr || n <= 0) return 0;

    constexpr int32_t kPeakRowsPerRate = 7;
    constexpr int32_t kPeakTaps = 5;
    constexpr int32_t kElevationTaps = 4;
    constexpr int32_t kHeadTaps = 6;
    constexpr int32_t kErTaps = 3;
    constexpr int32_t kCombFeedShift = 3;  // comb feedback c >> 3
    const int32_t fs = rate_index(VIREO_IF_gFsIdx);
    // The gain tables carry an all-zero eighth strength; the peak table stops at 6.
    const int32_t s = table_index(VIREO_IF_gEffect_Str, 7);
    // The bass table has seven entries, so its last index is 6, against 7 for the gain tables.
    const int32_t bass = table_index(VIREO_IF_gBass_Str, 6);

    const int16_t lbc = VIREO_PAVA_LB_FREQUENCY[fs];
    const int16_t lbg = VIREO_PAVA_LB_GAIN[bass];
    // Strength 7 borrows row 6. Unclamped it would land on the next rate's first row, and at rate
    // index 7 on (49 + 7) * 5 = 280, one past the end. For rate 2 and strength 6 the offset is (14
    // + 6) * 5 = 100.
    const int16_t *pk = &VIREO_PAVA_LPR_Peak_Coeff[(fs * kPeakRowsPerRate + (s > 6 ? 6 : s)) * kPeakTaps];
    const int16_t *ev = &VIREO_PAVA_ELV_Coeff[fs * kElevationTaps];
    const int16_t *hs = &VIREO_PAVA_HEAD_Coeff[fs * kHeadTaps];
    const int16_t r0 = VIREO_PAVA_ErLowFreq[fs * kErTaps];
    // The middle column equals the first, so it isn't loaded: one multiplication by r0 covers the
    // current and the previous input.
    const int16_t r2 = VIREO_PAVA_ErLowFreq[fs * kErTaps + 2];
    const int16_t gOrig = VIREO_PAVA_GainOrignal[s];
    const int16_t gLmR = VIREO_PAVA_GainLmR[s];
    const int16_t gDirect = VIREO_PAVA_GainDirect[s];
    const int16_t gEarly = VIREO_PAVA_GainEarly[s];
    const int16_t gPre = VIREO_PAVA_GainLPR_Pre[s];
    const int16_t gPost = VIREO_PAVA_GainLPR_Post[s];

    // Each line pairs a buffer with the delay table and stored position that belong to it.
    // Swapping any of them changes the echo times or resumes at the wrong slot.
    DelayLine<int32_t> comb = open_line(VIREO_gPAVA_CombLast1, VIREO_PAVA_COMB_WORDS, VIREO_PAVA_CombDelay1[fs], VIREO_gPAVA_CombCir);
    DelayLine<int32_t> apL1 = open_line(VIREO_gPAVA_AllpLastL1, VIREO_PAVA_ALLP_L1_WORDS, VIREO_PAVA_AllDelay1[fs], VIREO_gPAVA_AllpCir1);
    DelayLine<int32_t> apL2 = open_line(VIREO_gPAVA_AllpLastL2, VIREO_PAVA_ALLP_L2_WORDS, VIREO_PAVA_AllDelay2[fs], VIREO_gPAVA_AllpCir2);
    DelayLine<int32_t> apR1 = open_line(VIREO_gPAVA_AllpLastR1, VIREO_PAVA_ALLP_R1_WORDS, VIREO_PAVA_AllDelay3[fs], VIREO_gPAVA_AllpCir3);
    DelayLine<int32_t> apR2 = open_line(VIREO_gPAVA_AllpLastR2, VIREO_PAVA_ALLP_R2_WORDS, VIREO_PAVA_AllDelay4[fs], VIREO_gPAVA_AllpCir4);
    // The interaural slot is read before it is refilled, so the far-ear
    // signal is exactly one full cycle (31 frames) old.
    DelayLine<int32_t> itdL = open_line(VIREO_gPAVA_ITD_DelayL, VIREO_PAVA_ITD_SLOTS, VIREO_PAVA_ITD_SLOTS - 1, VIREO_gPAVA_ITD_Cir);
    // The copy takes over length and position, then gets its own buffer. Both lines are stepped
    // once per frame and so stay in lockstep.
    DelayLine<int32_t> itdR = itdL;
    itdR.words = VIREO_gPAVA_ITD_DelayR;

    // The globals are matched by position, and the order isn't numeric: second and fourth output
    // come before first and third.
    const ElevationRefs elvL{VIREO_gPAVA_Evl_L_FirstIn, VIREO_gPAVA_Evl_L_SecondIn, VIREO_gPAVA_Evl_L_SecondOut,
                             VIREO_gPAVA_Evl_L_FourthOut, VIREO_gPAVA_Evl_L_FirstOut, VIREO_gPAVA_Evl_L_ThirdOut};
    const ElevationRefs elvR{VIREO_gPAVA_Evl_R_FirstIn, VIREO_gPAVA_Evl_R_SecondIn, VIREO_gPAVA_Evl_R_SecondOut,
                             VIREO_gPAVA_Evl_R_FourthOut, VIREO_gPAVA_Evl_R_FirstOut, VIREO_gPAVA_Evl_R_ThirdOut};

    for (int32_t k = 0; k < n; ++k) {
        int16_t *f = frames + 2 * k;
        // Headroom for the sums below.
        const int32_t l = f[0] >> 1;
        const int32_t r = f[1] >> 1;

        const int32_t ls = shelf(l, lbc, lbg, VIREO_gPAVA_LowBstSubL, VIREO_gPAVA_LowBst_LX1);
        const int32_t rs = shelf(r, lbc, lbg, VIREO_gPAVA_LowBstSubR, VIREO_gPAVA_LowBst_RX1);

        // Peak filter on the mid signal.
        const int32_t m = SHR32(ADD32(ls, rs), 1);
        // Second-order section: three weighted inputs plus two weighted past outputs, summed in
        // Q14 and shifted down once at the end, so precision isn't lost per term.
        int32_t acc = MULT16_32_32(pk[0], m);
        acc = MAC16_32_32(acc, pk[1], VIREO_gPAVA_LPR_PeakFirstIn);
        acc = MAC16_32_32(acc, pk[2], VIREO_gPAVA_LPR_PeakSecondIn);
        acc = MAC16_32_32(acc, pk[3], VIREO_gPAVA_LPR_PeakFirstOut);
        acc = MAC16_32_32(acc, pk[4], VIREO_gPAVA_LPR_PeakSecondOut);
        const int32_t peak = SHR32_NEG1(acc, Q14);
        // Older values have to move before newer ones are stored, or both history slots would hold
        // the same sample.
        VIREO_gPAVA_LPR_PeakSecondIn = VIREO_gPAVA_LPR_PeakFirstIn;
        VIREO_gPAVA_LPR_PeakFirstIn = m;
        VIREO_gPAVA_LPR_PeakSecondOut = VIREO_gPAVA_LPR_PeakFirstOut;
        VIREO_gPAVA_LPR_PeakFirstOut = peak;

        // Half the channel difference, with ls = 1000 and rs = 600 giving 200. It is added to a
        // and subtracted from b, so below strength 6 the outputs are pre + 200 and pre - 200.
        const int32_t side = MULT16_32_Q13(gLmR, SHR32(SUB32(ls, rs), 1));
        const int32_t pre = MULT16_32_Q13(gPre, peak);
        const int32_t post = MULT16_32_Q13(gPost, peak);
        const int32_t a = ADD32(ADD32(side, MULT16_32_Q13(gOrig, ls)), pre);
        const int32_t b = ADD32(SUB32(MULT16_32_Q13(gOrig, rs), side), pre);

        // Early-reflection low-pass of the sum.
        const int32_t e = SHR32(ADD32(a, b), 2);
        // e is a quarter of a + b. With both steady at 400, e is 200 and the settled filter at
        // rate 0 gives (2625 * 400 + 11135 * 200) >> 14 = 200.
        const int32_t t = MAC16_32_32(MULT16_32_32(r0, ADD32(VIREO_gPAVA_REX_Er_FirstIn, e)), r2, VIREO_gPAVA_REX_Er_FirstOut);
        VIREO_gPAVA_REX_Er_FirstIn = e;
        VIREO_gPAVA_REX_Er_FirstOut = SHR32_NEG1(t, Q14);
        const int32_t er = VIREO_gPAVA_REX_Er_FirstOut;

        // Takes the low frequencies common to both channels out of the reverberation feed: in the
        // steady case above, 200 - 200 = 0. They return as er in the first-stage writes below.
        const int32_t dl = SUB32(a >> 1, er);
        const int32_t dr = SUB32(b >> 1, er);

        // Reverberation network: every line is read before any is written.
        const int32_t c = comb.read();
        // The comb output enters left and right with opposite signs, which makes the two
        // reverberation chains differ even for a mono input.
        const int32_t p = SUB32(apL1.read(), c);
        const int32_t q = ADD32(apL2.read(), c);
        const int32_t u = SUB32(apR1.read(), p >> 1);
        const int32_t v = SUB32(apR2.read(), q >> 1);
        // Stores 9/16 of the sum, with 8 added to round to nearest, plus an eighth of the old comb
        // output. For dl + dr = 103 and c = 80 that is (927 + 8) >> 4 = 58, plus 10.
        comb.write(ADD32(SHR32(ADD32(MULT16_32_32(9, ADD32(dl, dr)), 8), Q4), c >> kCombFeedShift));
        apL1.write(ADD32(SHR32(ADD32(dl, p), 1), er));
        apL2.write(ADD32(er, SHR32(ADD32(dr, q), 1)));
        // Second stage, an allpass with gain one half: u is the delayed word minus p / 2, and p +
        // u / 2 is stored. With p = 100 and 40 read, u is -10 and 95 is written.
        apR1.write(ADD32(u >> 1, p));
        apR2.write(ADD32(v >> 1, q));
        comb.step();
        apL1.step();
        apL2.step();
        apR1.step();
        apR2.step();

        // Direct plus early sound.
        const int32_t c4 = c >> 2;
        // post reaches both ears equally and skips the reverberation network. The comb share c4
        // again changes sign between left and right.
        const int32_t oL = ADD32(ADD32(MULT16_32_Q12(gEarly, ADD32(u, c4)), post), MULT16_32_Q14(gDirect, a));
        const int32_t oR = ADD32(ADD32(post, MULT16_32_Q12(gEarly, SUB32(v, c4))), MULT16_32_Q14(gDirect, b));

        const int32_t eL = elevation(oL, ev[0], ev[1], ev[2], ev[3], elvL);
        const int32_t eR = elevation(oR, ev[0], ev[1], ev[2], ev[3], elvR);

        const int32_t dL = itdL.read();
        const int32_t dR = itdR.read();
        itdL.write(eL);
        itdR.write(eR);
        itdL.step();
        itdR.step();

        // Each source is filtered twice: the current sample for its own ear, the delayed one for
        // the opposite ear. All four calls need separate memory because they run on different
        // signals.
        const int32_t nearL = shadow(eL, hs[0], hs[1], hs[2], VIREO_gPAVA_HeadShadowBuf0_L_FirstIn,
                                     VIREO_gPAVA_HeadShadowBuf0_L_FirstOut, Q15);
        const int32_t farR = shadow(dL, hs[3], hs[4], hs[5], VIREO_gPAVA_HeadShadowBuf0_R_FirstIn,
                                    VIREO_gPAVA_HeadShadowBuf0_R_FirstOut, Q15);
        const int32_t nearR = shadow(eR, hs[0], hs[1], hs[2], VIREO_gPAVA_HeadShadowBuf1_L_FirstIn,
                                     VIREO_gPAVA_HeadShadowBuf1_L_FirstOut, Q15);
        const int32_t farL = shadow(dR, hs[3], hs[4], hs[5], VIREO_gPAVA_HeadShadowBuf1_R_FirstIn,
                                    VIREO_gPAVA_HeadShadowBuf1_R_FirstOut, Q15);

        // The sum of two paths can exceed 16 bits; clamping keeps a loud peak from wrapping to the
        // opposite sign.
        f[0] = SATURATE16(ADD32(nearL, farL));
        f[1] = SATURATE16(ADD32(farR, nearR));
    }

    // The loop moved only the local positions. Without storing them, the next block would resume
    // at old slots and the echoes would jump. One interaural position serves both lines.
    VIREO_gPAVA_CombCir = comb.at;
    VIREO_gPAVA_AllpCir1 = apL1.at;
    VIREO_gPAVA_AllpCir2 = apL2.at;
    VIREO_gPAVA_AllpCir3 = apR1.at;
    VIREO_gPAVA_AllpCir4 = apR2.at;
    VIREO_gPAVA_ITD_Cir = itdL.at;
    return 0;
}

}
