/*
 * Widens stereo in place: each sample is halved, then split into a bass-shelved direct path and a
 * low-cut path stored in that ear's circular line. Eight weighted echoes read back from the line
 * are mixed with the direct path and saturated to 16 bits. The left and right paths never feed
 * each other; the difference between the ears comes from their separate tap and weight tables.
 * Lines, position and filter states are globals carried from call to call, so consecutive buffers
 * continue one stream.
 */
#include "hp_wide.h"

#include <cstring>

#include "effect_filters.h"
#include "vireo.h"

using namespace qor_effects;

namespace {

// Tuning tables, by rate index (taps: eight per rate; gains: by strength).
const int16_t VIREO_WIDE_LowBoost_Frequency[8] = {
    -15386, -15654, -15877, -16015, -16044, -16129, -16198, -16213,
};
const int16_t VIREO_WIDE_LowCut_Frequency[8] = {
    -13446, -14201, -14850, -15257, -15345, -15599, -15811, -15856,
};
// Distances are in frames and grow with the rate, so the first echo stays near 15 ms: 120 frames
// at 8000 Hz, 662 at 44100 Hz. The first two taps of a row match those of the right ear.
const int16_t VIREO_WIDE_EarlyDelayL_Coefficient[64] = {
    120, 132, 147, 159, 171, 245, 257, 269,
    166, 182, 202, 219, 235, 338, 355, 371,
    240, 264, 293, 317, 341, 491, 515, 539,
    331, 364, 404, 437, 470, 677, 710, 743,
    360, 396, 440, 476, 512, 736, 772, 808,
    480, 528, 586, 634, 682, 982, 1030, 1078,
    662, 728, 808, 874, 940, 1353, 1419, 1485,
    662, 728, 808, 874, 940, 1353, 1419, 1485,
};
const int16_t VIREO_WIDE_EarlyDelayR_Coefficient[64] = {
    120, 132, 144, 171, 208, 245, 287, 299,
    166, 182, 199, 235, 287, 338, 396, 412,
    240, 264, 288, 341, 417, 491, 574, 598,
    331, 364, 397, 470, 575, 677, 791, 824,
    360, 396, 432, 512, 625, 736, 861, 897,
    480, 528, 576, 682, 834, 982, 1148, 1196,
    662, 728, 794, 940, 1149, 1353, 1582, 1648,
    662, 728, 794, 940, 1149, 1353, 1582, 1648,
};
// Q15 weights. The first two differ in sign from the right ear's at equal distances, so content
// common to both channels returns with opposite polarity there.
const int16_t VIREO_WIDE_EarlyWeightL[8] = {
    -8846, -8270, 12170, 13782, -7562, 9804, 11100, -6094,
};
const int16_t VIREO_WIDE_EarlyWeightR[8] = {
    8846, 11770, -7484, 11212, 12694, -6972, -6494, -7352,
};
// Applied with a 13-bit shift, so 8192 is unity: the direct path falls from about 1.12 to 0.79 as
// strength rises, while the echo gain below climbs from 0.63 to 1.26.
const int16_t VIREO_WIDE_Direct_Gain[7] = {
    9191, 8677, 8192, 7733, 7301, 6892, 6507,
};
const int16_t VIREO_WIDE_Early_Gain[7] = {
    5169, 5799, 6507, 7301, 8192, 9192, 10313,
};
const int16_t VIREO_WIDE_LowCut_Gain[7] = {
    -5285, -5285, -5285, -5285, -5285, -5285, -5285,
};
// Seven strengths per bass row: bass 2 with strength 3 reads entry 2 * 7 + 3 = 17, which is 6375.
const int16_t VIREO_WIDE_LowBoost_Gain[49] = {
    0, 0, 0, 0, 0, 0, 0,
    1000, 1544, 2121, 2732, 3379, 4065, 4791,
    4065, 4791, 5561, 6375, 7238, 8153, 9121,
    7238, 8153, 9121, 10147, 11234, 12385, 13605,
    11234, 12385, 13605, 14896, 16264, 17713, 19248,
    16264, 17713, 19248, 20874, 22597, 24421, 26353,
    20000, 20000, 22000, 22000, 28400, 28400, 28400,
};

constexpr int32_t kTaps = 8;
// Masking works as a modulo only while the line length is a power of two; the length must also
// exceed the longest tap, 1648.
constexpr int32_t kLineMask = VIREO_WIDE_LINE_WORDS - 1;

// The eight weighted echoes of one ear, read at w minus each tap.
int32_t early(const int32_t *line, const int16_t *taps, const int16_t *weights, int32_t w)
{
    int32_t acc = 0;
    for (int j = 0; j < kTaps; ++j) acc = MAC16_32_32(acc, weights[j], line[(w - taps[j]) & kLineMask]);
    return SHR32(acc, Q15);
}

}  // namespace

extern "C" {

int32_t VIREO_gWIDE_DBufL[VIREO_WIDE_LINE_WORDS];
int32_t VIREO_gWIDE_DBufR[VIREO_WIDE_LINE_WORDS];
int32_t VIREO_gWIDE_Cir;
int32_t VIREO_gWIDE_LB_SubFirstL, VIREO_gWIDE_LB_FirstInL;
int32_t VIREO_gWIDE_LB_SubFirstR, VIREO_gWIDE_LB_FirstInR;
int32_t VIREO_gWIDE_LC_SubFirstL, VIREO_gWIDE_LC_FirstInL;
int32_t VIREO_gWIDE_LC_SubFirstR, VIREO_gWIDE_LC_FirstInR;

// Samples left in the lines would return as echoes for up to 1648 frames, so they are cleared
// together with the filter memories.
void Vireo_Wide_Init(void)
{
    std::memset(VIREO_gWIDE_DBufL, 0, sizeof VIREO_gWIDE_DBufL);
    std::memset(VIREO_gWIDE_DBufR, 0, sizeof VIREO_gWIDE_DBufR);
    VIREO_gWIDE_Cir = 0;
    VIREO_gWIDE_LB_SubFirstL = VIREO_gWIDE_LB_FirstInL = 0;
    VIREO_gWIDE_LB_SubFirstR = VIREO_gWIDE_LB_FirstInR = 0;
    VIREO_gWIDE_LC_SubFirstL = VIREO_gWIDE_LC_FirstInL = 0;
    VIREO_gWIDE_LC_SubFirstR = VIREO_gWIDE_LC_FirstInR = 0;
}

int32_t Vireo_Process_HP_Wide(int16_t *frames, int32_t n)
{
    // A count of 40000 wraps to -25536 and is rejected below, so one call handles at most 32767
    // frames.
    const int32_t count = static_cast<int16_t>(n);
    if (frames == nullptr || count < 1) return 0;

    constexpr int32_t kStrengths = 7;
    // Settings are read once per call, so a change takes effect at the next buffer, not within
    // one.
    const int32_t fs = rate_index(VIREO_IF_gFsIdx);
    const int32_t s = table_index(VIREO_IF_gEffect_Str, kStrengths - 1);
    const int32_t bass = table_index(VIREO_IF_gBass_Str, 6);
    const int16_t lbc = VIREO_WIDE_LowBoost_Frequency[fs];
    const int16_t lcc = VIREO_WIDE_LowCut_Frequency[fs];
    const int16_t *tapL = &VIREO_WIDE_EarlyDelayL_Coefficient[fs * kTaps];
    const int16_t *tapR = &VIREO_WIDE_EarlyDelayR_Coefficient[fs * kTaps];
    const int16_t gDirect = VIREO_WIDE_Direct_Gain[s];
    const int16_t gEarly = VIREO_WIDE_Early_Gain[s];
    const int16_t gCut = VIREO_WIDE_LowCut_Gain[s];
    const int16_t gBoost = VIREO_WIDE_LowBoost_Gain[bass * kStrengths + s];

    // Only the position modulo the line length matters; reducing it fully keeps
    // the running value bounded over any length of playback, and w minus the
    // longest tap stays positive.
    const int32_t start = (VIREO_gWIDE_Cir & kLineMask) + VIREO_WIDE_LINE_WORDS;
    int32_t w = start;

    for (int32_t k = 0; k < count; ++k) {
        int16_t *f = frames + 2 * k;
        const int32_t l = f[0] >> 1;
        const int32_t r = f[1] >> 1;

        const int32_t dL = shelf(l, lbc, gBoost, VIREO_gWIDE_LB_SubFirstL, VIREO_gWIDE_LB_FirstInL);
        const int32_t dR = shelf(r, lbc, gBoost, VIREO_gWIDE_LB_SubFirstR, VIREO_gWIDE_LB_FirstInR);
        const int32_t kL = allpass1(l, lcc, VIREO_gWIDE_LC_SubFirstL, VIREO_gWIDE_LC_FirstInL);
        const int32_t kR = allpass1(r, lcc, VIREO_gWIDE_LC_SubFirstR, VIREO_gWIDE_LC_FirstInR);

        // The shortest tap is 120, so an echo never contains the current frame, which is stored at
        // w just below.
        const int32_t eL = early(VIREO_gWIDE_DBufL, tapL, VIREO_WIDE_EarlyWeightL, w);
        const int32_t eR = early(VIREO_gWIDE_DBufR, tapR, VIREO_WIDE_EarlyWeightR, w);

        // gCut is about -0.32 in Q14. Where the all-pass output equals l, the sum is 2 * l and
        // roughly 0.35 * l is stored; where it is -l, the sum cancels and l is stored unchanged.
        VIREO_gWIDE_DBufL[w & kLineMask] = ADD32(l, MULT16_32_Q14(gCut, ADD32(kL, l)));
        VIREO_gWIDE_DBufR[w & kLineMask] = ADD32(r, MULT16_32_Q14(gCut, ADD32(kR, r)));
        ++w;

        f[0] = SATURATE16(SHR32(MAC16_32_32(MULT16_32_32(gEarly, eL), gDirect, dL), Q13));
        f[1] = SATURATE16(SHR32(MAC16_32_32(MULT16_32_32(gEarly, eR), gDirect, dR), Q13));
    }

    // At most 4095 + 32767, well inside 32 bits; the next call reduces it again.
    VIREO_gWIDE_Cir = start + count;
    return 0;
}

}
