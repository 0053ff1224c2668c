#include "hp_virtual_surround_multi.h"

#include <string.h>

#include "delay_line.h"
#include "effect_filters.h"
#include "vireo_downmix.h"

using namespace qor_effects;

extern "C" {

// Entries p[5] .. p[15] (the mid peak chain) are 0: with p[3] = p[4] = 0 that
// chain never reaches the output. Entries the chain does not read are 0.
const int16_t eVSHP51_table[9][3][58] = {
    {  // 8000
        {0, 8192, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 3, 0, 0, 0, 0, 24000, -15629, 14169, -21207, 4634, 20268, -14933, 0, 3981, 4140, 14089, 0, 0, 0, 0, 2625, 11135, 0, 0, 0, 0, 0, 209, 0, 0, 0, 0, 36, 28, 31, 34, 0, 6390, 16384, 16384},
        {0, 8192, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 6, 0, 0, 0, 0, 23839, -17807, 19366, -21312, 3611, 20356, -14913, 0, 3781, 1925, 19290, 0, 0, 0, 0, 2625, 11135, 0, 0, 0, 0, 0, 209, 0, 0, 0, 0, 36, 28, 31, 34, 0, 6390, 16384, 16384},
        {0, 8192, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 5, 0, -15385, 3380, 0, 26706, -20048, 17974, -21277, 9121, 20326, -14919, 0, 4297, 2055, 17895, 0, 0, 0, 0, 2625, 11135, 0, 0, 0, 0, 0, 209, 0, 0, 0, 0, 36, 28, 31, 34, 0, 1638, 19661, 16384}},
    {  // 11025
        {0, 8192, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 5, 0, -3585, 0, 0, 24000, -17279, 17834, -26496, 6105, 25323, -14933, 0, 3981, 2543, 17761, 0, 0, 0, 0, 1982, 12420, 0, 0, 0, 0, 0, 288, 0, 0, 0, 0, 50, 39, 42, 47, 0, 6390, 16384, 16384},
        {0, 8192, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 9, 0, -3585, 0, 0, 23839, -19160, 22372, -26555, 9032, 25363, -14913, 0, 3781, 647, 22308, 0, 0, 0, 0, 1982, 12420, 0, 0, 0, 0, 0, 288, 0, 0, 0, 0, 50, 39, 42, 47, 0, 6390, 16384, 16384},
        {0, 8192, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 8, 0, -15653, 3380, 0, 26706, -21496, 21194, -26535, 5422, 25350, -14919, 0, 4297, 675, 21126, 0, 0, 0, 0, 1982, 12420, 0, 0, 0, 0, 0, 288, 0, 0, 0, 0, 50, 39, 42, 47, 0, 1638, 19661, 16384}},
    {  // 12000
        {0, 8192, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 6, 0, -4389, 0, 0, 24000, -17685, 18737, -27447, 15994, 26231, -14933, 0, 3981, 2149, 18667, 0, 0, 0, 0, 1838, 12709, 0, 0, 0, 0, 0, 313, 0, 0, 0, 0, 54, 43, 46, 51, 0, 6390, 16384, 16384},
        {0, 8192, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 9, 0, -4389, 0, 0, 23839, -19477, 23077, -27497, 13131, 26263, -14913, 0, 3781, 347, 23016, 0, 0, 0, 0, 1838, 12709, 0, 0, 0, 0, 0, 313, 0, 0, 0, 0, 54, 43, 46, 51, 0, 6390, 16384, 16384},
        {0, 8192, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 8, 0, -15711, 3380, 0, 26706, -21840, 21957, -27480, 11026, 26252, -14919, 0, 4297, 347, 21893, 0, 0, 0, 0, 1838, 12709, 0, 0, 0, 0, 0, 313, 0, 0, 0, 0, 54, 43, 46, 51, 0, 1638, 19661, 16384}},
    {  // 16000
        {0, 8192, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 8, 0, -6785, 0, 0, 24000, -18950, 21547, -29738, 7405, 28421, -14933, 0, 3981, 924, 21486, 0, 0, 0, 0, 1415, 13554, 0, 0, 0, 0, 0, 418, 0, 0, 0, 0, 72, 57, 62, 68, 0, 6390, 16384, 16384},
        {0, 8192, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 12, 0, -6785, 0, 0, 23839, -20428, 25191, -29767, 8582, 28431, -14913, 0, 3781, -551, 25141, 0, 0, 0, 0, 1415, 13554, 0, 0, 0, 0, 0, 418, 0, 0, 0, 0, 72, 57, 62, 68, 0, 6390, 16384, 16384},
        {0, 8192, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 11, 0, -15876, 3380, 0, 26706, -22880, 24269, -29757, 4100, 28428, -14919, 0, 4297, -644, 24215, 0, 0, 0, 0, 1415, 13554, 0, 0, 0, 0, 0, 418, 0, 0, 0, 0, 72, 57, 62, 68, 0, 1638, 19661, 16384}},
    {  // 22050
        {0, 8192, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 10, 0, -8959, 0, 0, 24000, -20132, 24174, -31161, 8584, 29781, -14933, 0, 3981, -222, 24124, 0, 0, 0, 0, 1050, 14283, 0, 0, 0, 0, 0, 576, 0, 0, 0, 0, 100, 79, 85, 94, 0, 6390, 16384, 16384},
        {0, 8192, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 17, 0, -8959, 0, 0, 23839, -21276, 27076, -31176, 1045, 29777, -14913, 0, 3781, -1354, 27037, 0, 0, 0, 0, 1050, 14283, 0, 0, 0, 0, 0, 576, 0, 0, 0, 0, 100, 79, 85, 94, 0, 6390, 16384, 16384},
        {0, 8192, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 14, 0, -16014, 3380, 0, 26706, -23818, 26353, -31171, 4287, 29779, -14919, 0, 4297, -1539, 26311, 0, 0, 0, 0, 1050, 14283, 0, 0, 0, 0, 0, 576, 0, 0, 0, 0, 100, 79, 85, 94, 0, 1638, 19661, 16384}},
    {  // 24000
        {0, 8192, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 11, 0, -9458, 0, 0, 24000, -20404, 24779, -31410, 10833, 30019, -14933, 0, 3981, -486, 24732, 0, 0, 0, 0, 970, 14444, 0, 0, 0, 0, 0, 627, 0, 0, 0, 0, 109, 86, 93, 102, 0, 6390, 16384, 16384},
        {0, 8192, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 19, 0, -9458, 0, 0, 23839, -21467, 27499, -31423, 9464, 30013, -14913, 0, 3781, -1534, 27463, 0, 0, 0, 0, 970, 14444, 0, 0, 0, 0, 0, 627, 0, 0, 0, 0, 109, 86, 93, 102, 0, 6390, 16384, 16384},
        {0, 8192, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 16, 0, -16043, 3380, 0, 26706, -24030, 26823, -31419, 15998, 30015, -14919, 0, 4297, -1741, 26784, 0, 0, 0, 0, 970, 14444, 0, 0, 0, 0, 0, 627, 0, 0, 0, 0, 109, 86, 93, 102, 0, 1638, 19661, 16384}},
    {  // 32000
        {0, 8192, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 15, 0, -10946, 0, 0, 24000, -21211, 26572, -32002, 9499, 30585, -14933, 0, 3981, -1270, 26534, 0, 0, 0, 0, 738, 14908, 0, 0, 0, 0, 0, 836, 0, 0, 0, 0, 145, 115, 124, 137, 0, 6390, 16384, 16384},
        {0, 8192, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 25, 0, -10946, 0, 0, 23839, -22021, 28731, -32009, 2873, 30573, -14913, 0, 3781, -2059, 28703, 0, 0, 0, 0, 738, 14908, 0, 0, 0, 0, 0, 836, 0, 0, 0, 0, 145, 115, 124, 137, 0, 6390, 16384, 16384},
        {0, 8192, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 21, 0, -16128, 3380, 0, 26706, -24649, 28200, -32007, 10891, 30577, -14919, 0, 4297, -2332, 28169, 0, 0, 0, 0, 738, 14908, 0, 0, 0, 0, 0, 836, 0, 0, 0, 0, 145, 115, 124, 137, 0, 1638, 19661, 16384}},
    {  // 44100
        {0, 8192, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 21, 0, -12272, 0, 0, 24000, -21919, 28145, -32364, 6163, 30931, -14933, 0, 3981, -1957, 28116, 0, 0, 0, 0, 542, 15300, 0, 0, 0, 0, 0, 1153, 0, 0, 0, 0, 201, 159, 171, 189, 0, 6390, 16384, 16384},
        {0, 8192, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 34, 0, -12272, 0, 0, 23839, -22496, 29786, -32368, 7587, 30916, -14913, 0, 3781, -2508, 29765, 0, 0, 0, 0, 542, 15300, 0, 0, 0, 0, 0, 1153, 0, 0, 0, 0, 201, 159, 171, 189, 0, 6390, 16384, 16384},
        {0, 8192, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 30, 0, -16197, 3380, 0, 26706, -25183, 29386, -32367, 12757, 30921, -14919, 0, 4297, -2842, 29362, 0, 0, 0, 0, 542, 15300, 0, 0, 0, 0, 0, 1153, 0, 0, 0, 0, 201, 159, 171, 189, 0, 1638, 19661, 16384}},
    {  // 48000
        {0, 8192, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 23, 0, -12571, 0, 0, 24000, -22076, 28495, -32427, 7279, 30991, -14933, 0, 3981, -2110, 28468, 0, 0, 0, 0, 499, 15386, 0, 0, 0, 0, 0, 1254, 0, 0, 0, 0, 218, 173, 186, 205, 0, 6390, 16384, 16384},
        {0, 8192, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 36, 0, -12571, 0, 0, 23839, -22600, 30018, -32430, 2279, 30975, -14913, 0, 3781, -2607, 29998, 0, 0, 0, 0, 499, 15386, 0, 0, 0, 0, 0, 1254, 0, 0, 0, 0, 218, 173, 186, 205, 0, 6390, 16384, 16384},
        {0, 8192, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 32, 0, -16212, 3380, 0, 26706, -25300, 29647, -32429, 4101, 30980, -14919, 0, 4297, -2954, 29625, 0, 0, 0, 0, 499, 15386, 0, 0, 0, 0, 0, 1254, 0, 0, 0, 0, 218, 173, 186, 205, 0, 1638, 19661, 16384}}};

// State records are zero at load; the initialiser leaves them alone.
VireoVsHp51Vars g_eVSHP51chVars;
int32_t g_nShortCntToNextSmp = 1;

}  // extern "C"

namespace {

// Parameter entries of the pair chain (see the parameter record).
enum : int {
    kInputGain = 1, kDiffShift = 2, kPreGain = 3, kPostGain = 4, kMid1 = 5, kMid2 = 8, kPeak = 11,
    kHeadModel = 16, kReverb = 17, kItdLast = 18, kShelfCoeff = 20, kShelfGain = 21, kNear = 23,
    kElevation = 26, kFar = 31, kErR0 = 38, kErR2 = 39, kCombLast = 45, kAll1Last = 50, kAll3Last = 51,
    kAll2Last = 52, kAll4Last = 53, kEarlyGain = 55, kDirectGain = 56, kOutputGain = 57
};

// The lines of one chain, opened for a call.
struct ChainLines {
    DelayLine<int16_t> comb, all1, all2, all3, all4;
    DelayLine<int32_t> itdL, itdR;
};

ChainLines open_chain(const int16_t *p, VireoPava51State *st) {
    ChainLines ln{
        open_line(st->comb, VIREO_HP51_COMB_LEN, line_last(p[kCombLast], VIREO_HP51_COMB_LEN), st->combIndex),
        // Lines 1..4 run on p[50], p[52], p[51], p[53] in that order.
        open_line(st->all1, VIREO_HP51_ALL1_LEN, line_last(p[kAll1Last], VIREO_HP51_ALL1_LEN), st->allIndex[0]),
        open_line(st->all2, VIREO_HP51_ALL2_LEN, line_last(p[kAll2Last], VIREO_HP51_ALL2_LEN), st->allIndex[1]),
        open_line(st->all3, VIREO_HP51_ALL3_LEN, line_last(p[kAll3Last], VIREO_HP51_ALL3_LEN), st->allIndex[2]),
        open_line(st->all4, VIREO_HP51_ALL4_LEN, line_last(p[kAll4Last], VIREO_HP51_ALL4_LEN), st->allIndex[3]),
        open_line(st->itdL, VIREO_HP51_ITD_LEN, line_last(p[kItdLast], VIREO_HP51_ITD_LEN), st->itdIndex),
        {},
    };
    ln.itdR = ln.itdL;
    ln.itdR.words = st->itdR;
    return ln;
}

void close_chain(const ChainLines &ln, VireoPava51State *st) {
    st->combIndex = ln.comb.at;
    st->allIndex[0] = ln.all1.at;
    st->allIndex[1] = ln.all2.at;
    st->allIndex[2] = ln.all3.at;
    st->allIndex[3] = ln.all4.at;
    st->itdIndex = ln.itdL.at;
}

// Steps 2 to 8 of the chain on one frame's (gained) pair; results in l, r.
void chain(int32_t &l, int32_t &r, const int16_t *p, VireoPava51State *st, ChainLines &ln) {
    l = shelf(l, p[kShelfCoeff], p[kShelfGain], st->shelfSubL, st->shelfLastL);
    r = shelf(r, p[kShelfCoeff], p[kShelfGain], st->shelfSubR, st->shelfLastR);

    // Mid chain: two first-order sections and a peak biquad.
    const int32_t m = SHR32(ADD32(l, r), 1);
    const int16_t *s1 = p + kMid1, *s2 = p + kMid2, *pk = p + kPeak;
    const int32_t y1 = SHR32(MAC16_32_32(MAC16_32_32(MULT16_32_32(s1[0], m), s1[1], st->mid1.in), s1[2], st->mid1.out), Q14);
    st->mid1.in = m;
    st->mid1.out = y1;
    const int32_t y2 = SHR32(MAC16_32_32(MAC16_32_32(MULT16_32_32(s2[0], y1), s2[1], st->mid2.in), s2[2], st->mid2.out), Q14);
    st->mid2.in = y1;
    st->mid2.out = y2;
    int32_t acc = MULT16_32_32(pk[0], y2);
    acc = MAC16_32_32(acc, pk[1], st->peakX1);
    acc = MAC16_32_32(acc, pk[2], st->peakX2);
    acc = MAC16_32_32(acc, pk[3], st->peakY1);
    acc = MAC16_32_32(acc, pk[4], st->peakY2);
    const int32_t peak = SHR32_NEG1(acc, Q14);
    st->peakX2 = st->peakX1;
    st->peakX1 = y2;
    st->peakY2 = st->peakY1;
    st->peakY1 = peak;
    const int32_t pre = MULT16_32_Q13(p[kPreGain], peak);
    const int32_t post = MULT16_32_Q13(p[kPostGain], peak);

    // A shift register takes its low byte; 32 and more fill with the sign.
    int shift = p[kDiffShift] & 0xFF;
    if (shift > 31) shift = 31;
    const int32_t d = (SUB32(l, r) >> shift) >> Q13;
    const int32_t a = ADD32(ADD32(d, MULT16_32_Q13(p[kInputGain], l)), pre);
    const int32_t b = ADD32(SUB32(MULT16_32_Q13(p[kInputGain], r), d), pre);

    int32_t eaL = 0, eaR = 0;
    if (p[kReverb] != 0) {
        const int32_t e = SHR32(ADD32(a, b), 2);
        const int32_t t = MAC16_32_32(MULT16_32_32(p[kErR0], ADD32(st->erIn, e)), p[kErR2], st->erOut);
        st->erIn = e;
        st->erOut = SHR32_NEG1(t, Q14);
        const int32_t dl = SUB32(a >> 1, st->erOut);
        const int32_t dr = SUB32(b >> 1, st->erOut);

        const int32_t c = ln.comb.read();
        const int32_t pp = SUB32(ln.all1.read(), c);
        const int32_t q = ADD32(ln.all2.read(), c);
        const int32_t u = SUB32(ln.all3.read(), pp >> 1);
        const int32_t v = SUB32(ln.all4.read(), q >> 1);
        ln.comb.write(ADD32(SHR32(ADD32(MULT16_32_32(9, ADD32(dl, dr)), 8), Q4), c >> 3));
        ln.all1.write(ADD32(SHR32(ADD32(dl, pp), 1), st->erOut));
        ln.all2.write(ADD32(st->erOut, SHR32(ADD32(dr, q), 1)));
        ln.all3.write(ADD32(u >> 1, pp));
        ln.all4.write(ADD32(v >> 1, q));
        ln.comb.step();
        ln.all1.step();
        ln.all2.step();
        ln.all3.step();
        ln.all4.step();

        const int32_t c4 = c >> 2;
        eaL = MULT16_32_Q12(p[kEarlyGain], ADD32(u, c4));
        eaR = MULT16_32_Q12(p[kEarlyGain], SUB32(v, c4));
    }

    int32_t oL = ADD32(ADD32(MULT16_32_Q14(p[kDirectGain], a), post), eaL);
    int32_t oR = ADD32(ADD32(MULT16_32_Q14(p[kDirectGain], b), post), eaR);

    if (p[kHeadModel] != 0) {
        VireoElevationState &el = st->elvL, &er = st->elvR;
        const int16_t *ev = p + kElevation;
        const int32_t eL = elevation(oL, ev[0], ev[1], ev[2], ev[3], ElevationRefs{el.x1, el.x2, el.y1, el.y2, el.f1, el.f2});
        const int32_t eR = elevation(oR, ev[0], ev[1], ev[2], ev[3], ElevationRefs{er.x1, er.x2, er.y1, er.y2, er.f1, er.f2});
        // Read the slot before overwriting it: p[18] + 1 slots, p[18] + 1 frames of delay.
        const int32_t dL = ln.itdL.read();
        const int32_t dR = ln.itdR.read();
        ln.itdL.write(eL);
        ln.itdR.write(eR);
        ln.itdL.step();
        ln.itdR.step();
        const int16_t *nh = p + kNear, *fh = p + kFar;
        const int32_t nearL = shadow(eL, nh[0], nh[1], nh[2], st->nearL.in, st->nearL.out, Q15);
        const int32_t nearR = shadow(eR, nh[0], nh[1], nh[2], st->nearR.in, st->nearR.out, Q15);
        const int32_t farToL = shadow(dR, fh[0], fh[1], fh[2], st->farToL.in, st->farToL.out, Q15);
        const int32_t farToR = shadow(dL, fh[0], fh[1], fh[2], st->farToR.in, st->farToR.out, Q15);
        oL = ADD32(nearL, farToL);
        oR = ADD32(nearR, farToR);
    }
    l = oL;
    r = oR;
}

// Samples between the first samples of two frames.
inline int32_t frame_stride() { return g_nShortCntToNextSmp < 1 ? 2 : g_nShortCntToNextSmp + 1; }

}  // namespace

extern "C" void ProcessPAVA2ch_16bit(int16_t *pair, const int16_t *params, VireoPava51State *state, int32_t inputGain,
                                     int32_t n) {
    if (pair == nullptr || params == nullptr || state == nullptr || n < 1) return;
    const int32_t stride = frame_stride();
    ChainLines lines = open_chain(params, state);
    for (int32_t i = 0; i < n; ++i, pair += stride) {
        int32_t l = MULT16_32_Q14(inputGain, pair[0]);
        int32_t r = MULT16_32_Q14(inputGain, pair[1]);
        chain(l, r, params, state, lines);
        pair[0] = SATURATE16_SYM(MULT16_32_Q14(params[kOutputGain], SATURATE16(l)));
        pair[1] = SATURATE16_SYM(MULT16_32_Q14(params[kOutputGain], SATURATE16(r)));
    }
    close_chain(lines, state);
}

extern "C" void ProcessPAVA2ch_16bit1chTo2(const int16_t *source, int16_t *pair, const int16_t *params,
                                           VireoPava51State *state, int32_t inputGain, int32_t addGain, int32_t n) {
    if (source == nullptr || pair == nullptr || params == nullptr || state == nullptr || n < 1) return;
    const int32_t stride = frame_stride();
    ChainLines lines = open_chain(params, state);
    for (int32_t i = 0; i < n; ++i, source += stride, pair += stride) {
        int32_t l = MULT16_32_Q14(inputGain, source[0]);
        int32_t r = l;
        chain(l, r, params, state, lines);
        l = SATURATE16(MULT16_32_Q14(params[kOutputGain], SATURATE16(l)));
        r = SATURATE16(MULT16_32_Q14(params[kOutputGain], SATURATE16(r)));
        pair[0] = SATURATE16_SYM(ADD32(pair[0], MULT16_32_Q14(addGain, l)));
        pair[1] = SATURATE16_SYM(ADD32(pair[1], MULT16_32_Q14(addGain, r)));
    }
    close_chain(lines, state);
}

extern "C" void Vireo_PavaForVS_Multi_Init(void) {
    VireoVsHp51Vars &v = g_eVSHP51chVars;
    v.inputGain = kOneQ14;
    v.downmixFrontGain = kOneQ14;
    v.downmixSurroundGain = 20626;
    v.centreGain = 8211;
    v.downmixLfeGain = 8211;
    // 11025 and 12000 Hz share index 1; the 12000 row is never chosen.
    const int fs = rate_index(VIREO_IF_gFsIdx);
    const int row = fs <= 1 ? fs : fs + 1;
    memcpy(v.params, eVSHP51_table[row], sizeof v.params);
}

extern "C" int32_t Vireo_Process_HP_VirtualSurround_Multi(int16_t *frames, int32_t n) {
    return vireo_surround_multi_into(frames, frames, n);
}

int32_t vireo_surround_multi_into(int16_t *frames, int16_t *out, int32_t n) {
    if (frames == nullptr || out == nullptr || n < 1) return 0;
    VireoVsHp51Vars &v = g_eVSHP51chVars;
    g_nShortCntToNextSmp = 5;
    ProcessPAVA2ch_16bit(frames + 0, v.params[VIREO_HP51_FRONT], &v.state[VIREO_HP51_FRONT], v.inputGain, n);
    ProcessPAVA2ch_16bit(frames + 4, v.params[VIREO_HP51_SURROUND], &v.state[VIREO_HP51_SURROUND], v.inputGain, n);
    ProcessPAVA2ch_16bit1chTo2(frames + 2, frames + 0, v.params[VIREO_HP51_CENTRE], &v.state[VIREO_HP51_CENTRE],
                               v.inputGain, v.centreGain, n);
    // The centre is already in the front pair.
    vireo_downmix_into(frames, out, v.downmixFrontGain, v.downmixSurroundGain, 0, v.downmixLfeGain, n);
    return 0;
}
