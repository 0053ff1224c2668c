// Virtual surround for 5.1 content: the spatialiser chain run on the front
// pair, the surround pair and the centre, then mixed down to stereo.
#include "vireo.h"
#include "vireo_fixed.h"
#include "vireo_surround.h"

#include <string.h>

using namespace vireo_fx;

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

// Highest index a line of `size` words may take for parameter value v.
inline int32_t last_index(int16_t v, int32_t size) { return v < 0 ? 0 : (v >= size ? size - 1 : v); }

inline void step(int32_t &index, int32_t last) { index = index >= last ? 0 : index + 1; }

inline void keep_in(int32_t &index, int32_t size) {
    if (index < 0 || index >= size) index = 0;
}

// Steps 2 to 8 of the chain on one frame's (gained) pair; results in l, r.
void chain(int32_t &l, int32_t &r, const int16_t *p, VireoPava51State *st) {
    l = shelf(l, p[20], p[21], st->shelfSubL, st->shelfLastL);
    r = shelf(r, p[20], p[21], st->shelfSubR, st->shelfLastR);

    // Mid chain: two first-order sections and a peak biquad.
    const int32_t m = sr(static_cast<i64>(l) + r, 1);
    const int32_t y1 = sr(static_cast<i64>(p[5]) * m + static_cast<i64>(p[6]) * st->mid1.in +
                              static_cast<i64>(p[7]) * st->mid1.out, 14);
    st->mid1.in = m;
    st->mid1.out = y1;
    const int32_t y2 = sr(static_cast<i64>(p[8]) * y1 + static_cast<i64>(p[9]) * st->mid2.in +
                              static_cast<i64>(p[10]) * st->mid2.out, 14);
    st->mid2.in = y1;
    st->mid2.out = y2;
    const int32_t pk = rnd(static_cast<i64>(p[11]) * y2 + static_cast<i64>(p[12]) * st->peakX1 +
                               static_cast<i64>(p[13]) * st->peakX2 + static_cast<i64>(p[14]) * st->peakY1 +
                               static_cast<i64>(p[15]) * st->peakY2, 14);
    st->peakX2 = st->peakX1;
    st->peakX1 = y2;
    st->peakY2 = st->peakY1;
    st->peakY1 = pk;
    const int32_t pre = sr(static_cast<i64>(p[3]) * pk, 13);
    const int32_t post = sr(static_cast<i64>(p[4]) * pk, 13);

    // A shift register takes its low byte; 32 and more fill with the sign.
    int shift = p[2] & 0xFF;
    if (shift > 31) shift = 31;
    const int32_t d = (w32(static_cast<i64>(l) - r) >> shift) >> 13;
    const int32_t a = w32(static_cast<i64>(d) + sr(static_cast<i64>(l) * p[1], 13) + pre);
    const int32_t b = w32(static_cast<i64>(sr(static_cast<i64>(r) * p[1], 13)) - d + pre);

    int32_t eaL = 0, eaR = 0;
    if (p[17] != 0) {
        const int32_t e = sr(static_cast<i64>(a) + b, 2);
        const int32_t t = w32((static_cast<i64>(st->erIn) + e) * p[38] + static_cast<i64>(p[39]) * st->erOut);
        st->erIn = e;
        st->erOut = rnd(t, 14);
        const int32_t dl = w32(static_cast<i64>(a >> 1) - st->erOut);
        const int32_t dr = w32(static_cast<i64>(b >> 1) - st->erOut);

        const int32_t combLast = last_index(p[45], VIREO_HP51_COMB_LEN);
        // Lines 1..4 run on p[50], p[52], p[51], p[53] in that order.
        const int32_t last1 = last_index(p[50], VIREO_HP51_ALL1_LEN);
        const int32_t last2 = last_index(p[52], VIREO_HP51_ALL2_LEN);
        const int32_t last3 = last_index(p[51], VIREO_HP51_ALL3_LEN);
        const int32_t last4 = last_index(p[53], VIREO_HP51_ALL4_LEN);
        keep_in(st->combIndex, VIREO_HP51_COMB_LEN);
        keep_in(st->allIndex[0], VIREO_HP51_ALL1_LEN);
        keep_in(st->allIndex[1], VIREO_HP51_ALL2_LEN);
        keep_in(st->allIndex[2], VIREO_HP51_ALL3_LEN);
        keep_in(st->allIndex[3], VIREO_HP51_ALL4_LEN);

        const int32_t c = st->comb[st->combIndex];
        const int32_t l1 = st->all1[st->allIndex[0]];
        const int32_t l2 = st->all2[st->allIndex[1]];
        const int32_t r1 = st->all3[st->allIndex[2]];
        const int32_t r2 = st->all4[st->allIndex[3]];
        const int32_t pp = w32(static_cast<i64>(l1) - c);
        const int32_t q = w32(static_cast<i64>(l2) + c);
        const int32_t u = w32(static_cast<i64>(r1) - (pp >> 1));
        const int32_t v = w32(static_cast<i64>(r2) - (q >> 1));
        st->comb[st->combIndex] =
            static_cast<int16_t>(w32(static_cast<i64>(sr((static_cast<i64>(dl) + dr) * 9 + 8, 4)) + (c >> 3)));
        st->all1[st->allIndex[0]] = static_cast<int16_t>(w32(static_cast<i64>(sr(static_cast<i64>(dl) + pp, 1)) + st->erOut));
        st->all2[st->allIndex[1]] = static_cast<int16_t>(w32(static_cast<i64>(st->erOut) + sr(static_cast<i64>(dr) + q, 1)));
        st->all3[st->allIndex[2]] = static_cast<int16_t>(w32(static_cast<i64>(u >> 1) + pp));
        st->all4[st->allIndex[3]] = static_cast<int16_t>(w32(static_cast<i64>(v >> 1) + q));
        step(st->combIndex, combLast);
        step(st->allIndex[0], last1);
        step(st->allIndex[1], last2);
        step(st->allIndex[2], last3);
        step(st->allIndex[3], last4);

        const int32_t c4 = c >> 2;
        eaL = sr(static_cast<i64>(p[55]) * (static_cast<i64>(u) + c4), 12);
        eaR = sr(static_cast<i64>(p[55]) * (static_cast<i64>(v) - c4), 12);
    }

    int32_t oL = w32(static_cast<i64>(sr(static_cast<i64>(a) * p[56], 14)) + post + eaL);
    int32_t oR = w32(static_cast<i64>(sr(static_cast<i64>(b) * p[56], 14)) + post + eaR);

    if (p[16] != 0) {
        VireoElevationState &el = st->elvL, &er = st->elvR;
        const int32_t eL = elevation(oL, p[26], p[27], p[28], p[29], el.x1, el.x2, el.y1, el.y2, el.f1, el.f2);
        const int32_t eR = elevation(oR, p[26], p[27], p[28], p[29], er.x1, er.x2, er.y1, er.y2, er.f1, er.f2);
        // Read the slot before overwriting it: p[18] + 1 slots, p[18] + 1 frames of delay.
        keep_in(st->itdIndex, VIREO_HP51_ITD_LEN);
        const int32_t dL = st->itdL[st->itdIndex];
        const int32_t dR = st->itdR[st->itdIndex];
        st->itdL[st->itdIndex] = eL;
        st->itdR[st->itdIndex] = eR;
        step(st->itdIndex, last_index(p[18], VIREO_HP51_ITD_LEN));
        const int32_t nearL = section(eL, p[23], p[24], p[25], st->nearL.in, st->nearL.out, 15);
        const int32_t nearR = section(eR, p[23], p[24], p[25], st->nearR.in, st->nearR.out, 15);
        const int32_t farToL = section(dR, p[31], p[32], p[33], st->farToL.in, st->farToL.out, 15);
        const int32_t farToR = section(dL, p[31], p[32], p[33], st->farToR.in, st->farToR.out, 15);
        oL = w32(static_cast<i64>(nearL) + farToL);
        oR = w32(static_cast<i64>(nearR) + farToR);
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
    for (int32_t i = 0; i < n; ++i, pair += stride) {
        int32_t l = sr(static_cast<i64>(pair[0]) * inputGain, 14);
        int32_t r = sr(static_cast<i64>(pair[1]) * inputGain, 14);
        chain(l, r, params, state);
        l = sat16sym(sr(static_cast<i64>(sat16(l)) * params[57], 14));
        r = sat16sym(sr(static_cast<i64>(sat16(r)) * params[57], 14));
        pair[0] = static_cast<int16_t>(l);
        pair[1] = static_cast<int16_t>(r);
    }
}

extern "C" void ProcessPAVA2ch_16bit1chTo2(const int16_t *source, int16_t *pair, const int16_t *params,
                                           VireoPava51State *state, int32_t inputGain, int32_t addGain, int32_t n) {
    if (source == nullptr || pair == nullptr || params == nullptr || state == nullptr || n < 1) return;
    const int32_t stride = frame_stride();
    for (int32_t i = 0; i < n; ++i, source += stride, pair += stride) {
        int32_t l = sr(static_cast<i64>(source[0]) * inputGain, 14);
        int32_t r = l;
        chain(l, r, params, state);
        l = sat16(sr(static_cast<i64>(sat16(l)) * params[57], 14));
        r = sat16(sr(static_cast<i64>(sat16(r)) * params[57], 14));
        pair[0] = sat16sym(w32(static_cast<i64>(pair[0]) + sr(static_cast<i64>(l) * addGain, 14)));
        pair[1] = sat16sym(w32(static_cast<i64>(pair[1]) + sr(static_cast<i64>(r) * addGain, 14)));
    }
}

extern "C" void Vireo_PavaForVS_Multi_Init(void) {
    VireoVsHp51Vars &v = g_eVSHP51chVars;
    v.inputGain = 16384;
    v.downmixFrontGain = 16384;
    v.downmixSurroundGain = 20626;
    v.centreGain = 8211;
    v.downmixLfeGain = 8211;
    // 11025 and 12000 Hz share index 1; the 12000 row is never chosen.
    const int fs = fs_index(VIREO_IF_gFsIdx);
    const int row = fs <= 1 ? fs : fs + 1;
    memcpy(v.params, eVSHP51_table[row], sizeof v.params);
}

extern "C" int32_t Vireo_Process_HP_VirtualSurround_Multi(int16_t *frames, int32_t n) {
    if (frames == nullptr || n < 1) return 0;
    VireoVsHp51Vars &v = g_eVSHP51chVars;
    g_nShortCntToNextSmp = 5;
    ProcessPAVA2ch_16bit(frames + 0, v.params[VIREO_HP51_FRONT], &v.state[VIREO_HP51_FRONT], v.inputGain, n);
    ProcessPAVA2ch_16bit(frames + 4, v.params[VIREO_HP51_SURROUND], &v.state[VIREO_HP51_SURROUND], v.inputGain, n);
    ProcessPAVA2ch_16bit1chTo2(frames + 2, frames + 0, v.params[VIREO_HP51_CENTRE], &v.state[VIREO_HP51_CENTRE],
                               v.inputGain, v.centreGain, n);
    // The centre is already in the front pair.
    Downmix6chTo2ch_16bit(frames, v.downmixFrontGain, v.downmixSurroundGain, 0, v.downmixLfeGain, n);
    return 0;
}
