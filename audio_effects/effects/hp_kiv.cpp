/*
 * Processes stereo frames in place: the halved mid signal passes a low-pass section, whose output
 * splits into a direct bass path and a clipped path that two more sections band-limit. Both are
 * added to the delayed left and right samples, themselves rebalanced by mid and side gains. Filter
 * memory, delay lines and the index shared by both lines are exported globals that carry the sound
 * from one call to the next, so they serve one stream at a time, and Vireo_Kiv_Init starts a new
 * one from silence. The settings are read once per call.
 */
#include "hp_kiv.h"

#include <cstring>

#include "delay_line.h"
#include "effect_filters.h"
#include "vireo.h"

using namespace qor_effects;

namespace {

// Section coefficients per rate: b0 low, b0 high, b1 low, b1 high, b2 low,
// b2 high, a1, a2 (b = (high + low / 16384) / 16384, a in Q14).
const int16_t VIREO_KIV_BassLowBoostCoeff[64] = {
    2546, 29, 5093, 58, 2546, 29, 31152, -14885,
    9021, 15, 1658, 31, 9021, 15, 31604, -15282,
    7582, 7, 15164, 14, 7582, 7, 31970, -15616,
    15648, 3, 14912, 7, 15648, 3, 32191, -15823,
    5622, 3, 11245, 6, 5622, 3, 32239, -15868,
    14549, 1, 12714, 3, 14549, 1, 32372, -15996,
    16337, 0, 16291, 1, 16337, 0, 32481, -16101,
    13803, 0, 11222, 1, 13803, 0, 32505, -16124,
};
// The numerator of each row sums to almost zero, which blocks a constant input. Row 0: high parts
// 15745 - 31492 + 15745 = -2, low parts 32766 / 16384 = 1.9999.
const int16_t VIREO_KIV_PostHighPassCoeff[64] = {
    11870, 15745, 9026, -31492, 11870, 15745, 31452, -15147,
    12916, 15919, 6934, -31840, 12916, 15919, 31819, -15477,
    8894, 16063, 14979, -32128, 8894, 16063, 32117, -15753,
    3532, 16151, 9319, -32303, 3532, 16151, 32297, -15924,
    1308, 16170, 13766, -32341, 1308, 16170, 32336, -15961,
    7468, 16223, 1447, -32447, 7468, 16223, 32444, -16065,
    7264, 16267, 1856, -32535, 7264, 16267, 32533, -16152,
    14776, 16276, 3214, -32554, 14776, 16276, 32553, -16171,
};
// Gain for a constant input is close to 1. Row 0: the numerator sums to about 138.2, and 16384 -
// 31002 + 14756 = 138.
const int16_t VIREO_KIV_PostLowPassCoeff[64] = {
    9011, 34, 1639, 69, 9011, 34, 31002, -14756,
    7356, 18, 14713, 36, 7356, 18, 31496, -15185,
    14126, 8, 11869, 17, 14126, 8, 31897, -15548,
    11460, 4, 6537, 9, 11460, 4, 32138, -15773,
    15940, 3, 15496, 7, 15940, 3, 32190, -15822,
    4005, 2, 8010, 4, 4005, 2, 32336, -15961,
    3047, 1, 6095, 2, 3047, 1, 32455, -16076,
    30, 1, 61, 2, 30, 1, 32481, -16101,
};
// Last line index per rate, not the delay itself: 8 cycles through 9 words and so delays by 9
// frames. The largest, 48, needs 49 of the 50 words.
const int16_t VIREO_KIV_DelayBuf[8] = {
    8, 11, 16, 22, 24, 32, 44, 48,
};
// Pairs by bass strength: direct gain in Q13, then harmonic gain in Q11. The last pair is 12983 /
// 8192 = 1.58 and 2298 / 2048 = 1.12.
const int16_t VIREO_KIV_BassValue[20] = {
    1834, 324,
    2308, 408,
    2906, 514,
    3659, 647,
    4606, 815,
    5799, 1026,
    7301, 1292,
    9191, 1626,
    11571, 2048,
    12983, 2298,
};
// Side gain in Q14 by effect strength, from 65 / 16384 = 0.004 up to 11598 / 16384 = 0.71.
const int16_t VIREO_KIV_LiteValue[7] = {
    65, 259, 1033, 4115, 5813, 8211, 11598,
};

// Holds pointers because the state lives in separately named globals; section() updates them even
// through a const Section.
struct Section {
    int32_t *x1, *x2, *y1, *y2, *f1, *f2;
};

// Entry 0 filters the mid signal, entries 1 and 2 the clipped copy. The initialisers follow the
// member order, not the numbering in the names: the Second output word is y1 and the First output
// word is f1.
const Section kSections[3] = {
    {&VIREO_gKIV_BassFirst0InValue, &VIREO_gKIV_BassSecond0InValue, &VIREO_gKIV_BassSecond0OutValue,
     &VIREO_gKIV_BassFourth0OutValue, &VIREO_gKIV_BassFirst0OutValue, &VIREO_gKIV_BassThird0OutValue},
    {&VIREO_gKIV_BassFirst1InValue, &VIREO_gKIV_BassSecond1InValue, &VIREO_gKIV_BassSecond1OutValue,
     &VIREO_gKIV_BassFourth1OutValue, &VIREO_gKIV_BassFirst1OutValue, &VIREO_gKIV_BassThird1OutValue},
    {&VIREO_gKIV_BassFirst2InValue, &VIREO_gKIV_BassSecond2InValue, &VIREO_gKIV_BassSecond2OutValue,
     &VIREO_gKIV_BassFourth2OutValue, &VIREO_gKIV_BassFirst2OutValue, &VIREO_gKIV_BassThird2OutValue},
};

// Second-order section carrying 14 fraction bits of its output; each
// numerator coefficient comes as a low part (Q28) and a high part (Q14).
int32_t section(const Section &st, const int16_t *c, int32_t x)
{
    int32_t &x1 = *st.x1, &x2 = *st.x2, &y1 = *st.y1, &y2 = *st.y2, &f1 = *st.f1, &f2 = *st.f2;
    // Gathers the terms at Q28: the low coefficient parts, and the Q14 feedback applied to the
    // 14-bit output fractions. One shift by 14 then brings the sum to the Q14 scale of t.
    int32_t lo = MULT16_32_32(c[0], x);
    lo = MAC16_32_32(lo, c[2], x1);
    lo = MAC16_32_32(lo, c[4], x2);
    lo = MAC16_32_32(lo, c[6], f1);
    lo = MAC16_32_32(lo, c[7], f2);
    int32_t t = MULT16_32_32(c[1], x);
    t = MAC16_32_32(t, c[3], x1);
    t = MAC16_32_32(t, c[5], x2);
    t = MAC16_32_32(t, c[6], y1);
    t = MAC16_32_32(t, c[7], y2);
    t = ADD32(t, lo >> Q14);
    // Older values move first; storing the new x1, y1 or f1 earlier would lose the one that x2, y2
    // and f2 still need.
    x2 = x1;
    x1 = x;
    y2 = y1;
    f2 = f1;
    y1 = t >> Q14;
    // The shift rounds down, so the fraction is never negative and y1 * 16384 + f1 gives t back.
    // For t = -1, y1 is -1 and f1 is 16383.
    f1 = t & ((1 << Q14) - 1);
    return y1;
}

}  // namespace

extern "C" {

int32_t VIREO_gKIV_BassFirst0InValue, VIREO_gKIV_BassSecond0InValue;
int32_t VIREO_gKIV_BassSecond0OutValue, VIREO_gKIV_BassFourth0OutValue;
int32_t VIREO_gKIV_BassFirst0OutValue, VIREO_gKIV_BassThird0OutValue;
int32_t VIREO_gKIV_BassFirst1InValue, VIREO_gKIV_BassSecond1InValue;
int32_t VIREO_gKIV_BassSecond1OutValue, VIREO_gKIV_BassFourth1OutValue;
int32_t VIREO_gKIV_BassFirst1OutValue, VIREO_gKIV_BassThird1OutValue;
int32_t VIREO_gKIV_BassFirst2InValue, VIREO_gKIV_BassSecond2InValue;
int32_t VIREO_gKIV_BassSecond2OutValue, VIREO_gKIV_BassFourth2OutValue;
int32_t VIREO_gKIV_BassFirst2OutValue, VIREO_gKIV_BassThird2OutValue;
int32_t VIREO_gKIV_GDelayBL[VIREO_KIV_DELAY_WORDS];
int32_t VIREO_gKIV_GDelayBR[VIREO_KIV_DELAY_WORDS];
int32_t VIREO_gKIV_GroupDelayoffset;

void Vireo_Kiv_Init(void)
{
    for (const Section &s : kSections) *s.x1 = *s.x2 = *s.y1 = *s.y2 = *s.f1 = *s.f2 = 0;
    std::memset(VIREO_gKIV_GDelayBL, 0, sizeof VIREO_gKIV_GDelayBL);
    std::memset(VIREO_gKIV_GDelayBR, 0, sizeof VIREO_gKIV_GDelayBR);
    VIREO_gKIV_GroupDelayoffset = 0;
}

int32_t Vireo_Process_HP_Kiv(int16_t *frames, int32_t n)
{
    // The cast wraps larger counts: 40000 becomes -25536 and leaves the buffer untouched.
    const int32_t count = static_cast<int16_t>(n);
    if (frames == nullptr || count < 1) return 0;

    constexpr int32_t kSectionTaps = 8;
    constexpr int32_t kDriveGain = 8153;   // Q11: overdrive of the bass copy
    constexpr int16_t kMidGain = 4115;     // Q14
    constexpr int16_t kDirectGain = 11626; // Q14
    // The settings are clamped before they index a table, so out-of-range values act as the
    // nearest valid entry.
    const int32_t fs = rate_index(VIREO_IF_gFsIdx);
    const int32_t s = table_index(VIREO_IF_gEffect_Str, 6);
    const int32_t bass = table_index(VIREO_IF_gBass_Str, 9);
    const int16_t *lowPass = &VIREO_KIV_BassLowBoostCoeff[fs * kSectionTaps];
    const int16_t *postHigh = &VIREO_KIV_PostHighPassCoeff[fs * kSectionTaps];
    const int16_t *postLow = &VIREO_KIV_PostLowPassCoeff[fs * kSectionTaps];
    const int16_t gDirect = VIREO_KIV_BassValue[bass * 2];
    const int16_t gHarmonic = VIREO_KIV_BassValue[bass * 2 + 1];
    const int16_t gSide = VIREO_KIV_LiteValue[s];

    DelayLine<int32_t> lineL = open_line(VIREO_gKIV_GDelayBL, VIREO_KIV_DELAY_WORDS, VIREO_KIV_DelayBuf[fs], VIREO_gKIV_GroupDelayoffset);
    // The copy takes over the position and cycle length, and only the storage differs; both lines
    // must therefore step together.
    DelayLine<int32_t> lineR = lineL;
    lineR.words = VIREO_gKIV_GDelayBR;

    for (int32_t k = 0; k < count; ++k) {
        int16_t *f = frames + 2 * k;
        // Halving leaves headroom for the sums below. Since nothing doubles the level again, the
        // output gains apply to half-level samples.
        const int32_t l = f[0] >> 1;
        const int32_t r = f[1] >> 1;
        const int32_t mid = (l + r) >> 1;

        const int32_t bass0 = section(kSections[0], lowPass, mid);
        const int32_t bd = MULT16_32_Q13(gDirect, bass0);

        // Overdriven copy: clipped to 16 bits, then band-limited.
        const int32_t t = SATURATE16(MULT16_32_Q11(kDriveGain, bass0)) >> 1;
        // The high-pass runs first and its output feeds the low-pass; each keeps its own state, so
        // the two calls cannot share a section.
        const int32_t h = section(kSections[2], postLow, section(kSections[1], postHigh, t));
        const int32_t bh = MULT16_32_Q11(gHarmonic, h);

        // Reading before writing yields the sample stored one full cycle ago; the other order
        // would return the current one.
        const int32_t dL = lineL.read();
        lineL.write(l);
        const int32_t dR = lineR.read();
        lineR.write(r);
        lineL.step();
        lineR.step();

        // The delayed pair holds half-level samples: their sums and
        // differences stay below 2^16, so the narrow forms apply.
        const int32_t m = MULT16_17_Q14(kMidGain, ADD32(dR, dL));
        // Side is added on the left and subtracted on the right. At strength 0 the left output is
        // about 0.96 dL + 0.25 dR; at strength 6 it is about 1.67 dL - 0.46 dR, which widens the
        // image.
        const int32_t sd = MULT16_17_Q14(gSide, SUB32(dL, dR));

        f[0] = SATURATE16(MAC16_17_Q14(ADD32(ADD32(ADD32(bd, m), sd), bh), kDirectGain, dL));
        f[1] = SATURATE16(ADD32(ADD32(SUB32(MAC16_17_Q14(m, kDirectGain, dR), sd), bd), bh));
    }

    // One index is enough for both lines, as they moved in step.
    VIREO_gKIV_GroupDelayoffset = lineL.at;
    return 0;
}

}
