/*
 * Turns interleaved 5.1 frames into stereo for headphones. The front pair, the surround pair and
 * the centre channel pass through the same filter chain, each with its own parameters and state;
 * the centre's result is added into the front pair, and a downmix then reduces six samples to two.
 * Initialisation selects the parameter row for the sample rate and must come before processing. A
 * call takes one of two paths meant to give identical output: three chains one after another over
 * the block, or side by side in vector lanes. State is process-wide and carries over between
 * calls, so calls must not overlap.
 */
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
// The two single-chain entry points step this value plus one samples per frame: 1 gives 2 for
// plain stereo, 5 gives 6 for 5.1. Values below 1 also mean a step of 2.
int32_t g_nShortCntToNextSmp = 1;

}  // extern "C"

namespace {

// Parameter entries of the pair chain (see the parameter record).
enum : int {
    // Several names mark the first of a run of entries: kMid1 covers 5 to 7, kMid2 8 to 10, kPeak
    // 11 to 15, kNear 23 to 25, kElevation 26 to 29 and kFar 31 to 33. The entries for the second
    // and third all-pass are crossed, 52 and 51. A delay entry is the last index of a line, not
    // its length: 1254 for the comb at 48000 Hz means 1255 slots, about 26 ms.
    kPairGain = 1, kDiffShift = 2, kPreGain = 3, kPostGain = 4, kMid1 = 5, kMid2 = 8, kPeak = 11,
    kHeadModel = 16, kReverb = 17, kItdLast = 18, kShelfCoeff = 20, kShelfGain = 21, kNear = 23,
    kElevation = 26, kFar = 31, kErR0 = 38, kErR2 = 39, kCombLast = 45, kAll1Last = 50, kAll3Last = 51,
    kAll2Last = 52, kAll4Last = 53, kEarlyGain = 55, kDirectGain = 56, kOutputGain = 57
};

// One run of the pair chain for the length of a call: the parameters it
// reads are copied out of the record, and the state is worked on in a local
// copy that goes back to the record at the end, so that nothing the chain
// stores (its 16-bit lines above all) makes the compiler read them again.
class PairChain {
public:
    // Copies the scalar state but keeps pointers to the delay lines inside the record, so line
    // contents change in place while the run lasts and scalars and indices reach the record only
    // in the destructor. Until then the record is half updated, and a second chain on the same
    // state would overwrite this one's result. Both pointers must outlive their use here: the
    // parameters for the constructor, the state for the whole object.
    PairChain(const int16_t *p, VireoPava51State *st)
        : st_(st), s_(*st),
          comb_(open_line(st->comb, VIREO_HP51_COMB_LEN, line_last(p[kCombLast], VIREO_HP51_COMB_LEN), st->combIndex)),
          // Lines 1..4 run on p[50], p[52], p[51], p[53] in that order.
          all1_(open_line(st->all1, VIREO_HP51_ALL1_LEN, line_last(p[kAll1Last], VIREO_HP51_ALL1_LEN), st->allIndex[0])),
          all2_(open_line(st->all2, VIREO_HP51_ALL2_LEN, line_last(p[kAll2Last], VIREO_HP51_ALL2_LEN), st->allIndex[1])),
          all3_(open_line(st->all3, VIREO_HP51_ALL3_LEN, line_last(p[kAll3Last], VIREO_HP51_ALL3_LEN), st->allIndex[2])),
          all4_(open_line(st->all4, VIREO_HP51_ALL4_LEN, line_last(p[kAll4Last], VIREO_HP51_ALL4_LEN), st->allIndex[3])),
          itdL_(open_line(st->itdL, VIREO_HP51_ITD_LEN, line_last(p[kItdLast], VIREO_HP51_ITD_LEN), st->itdIndex)),
          itdR_(itdL_) {
        // The right line starts as a copy of the left one, so it has the same length and index,
        // and only its storage is swapped. The two step together, which is why the record needs a
        // single interaural index.
        itdR_.words = st->itdR;
        for (int k = 0; k < 3; ++k) {
            mid1_[k] = p[kMid1 + k];
            mid2_[k] = p[kMid2 + k];
            near_[k] = p[kNear + k];
            far_[k] = p[kFar + k];
        }
        for (int k = 0; k < 5; ++k) peak_[k] = p[kPeak + k];
        for (int k = 0; k < 4; ++k) elev_[k] = p[kElevation + k];
        // The gains have different scales, set by the multiply that uses them: 8192 is 1.0 for the
        // pair, pre and post gains, 4096 is 1.0 for the early gain, and 16384 is 1.0 for the
        // direct and output gains.
        pairGain_ = p[kPairGain];
        preGain_ = p[kPreGain];
        postGain_ = p[kPostGain];
        headModel_ = p[kHeadModel] != 0;
        reverb_ = p[kReverb] != 0;
        shelfCoeff_ = p[kShelfCoeff];
        shelfGain_ = p[kShelfGain];
        er0_ = p[kErR0];
        er2_ = p[kErR2];
        earlyGain_ = p[kEarlyGain];
        directGain_ = p[kDirectGain];
        outputGain_ = p[kOutputGain];
        // A shift register takes its low byte; 32 and more fill with the sign.
        shift_ = p[kDiffShift] & 0xFF;
        // Shifting a 32-bit value by 32 or more is undefined in C++, so the count stops at 31,
        // which leaves just the sign. An entry of -1 becomes 255 under the mask and then 31.
        if (shift_ > 31) shift_ = 31;
        // With all its gains and coefficients 0 the mid chain adds nothing;
        // only its state moves on.
        midChain_ = false;
        // Scans entries 3 to 15 in one go: both gains, both first-order sections and the peak
        // filter. This relies on the parameter indices staying contiguous in that range.
        for (int k = kPreGain; k <= kPeak + 4; ++k) midChain_ |= p[k] != 0;
    }
    // The positions moved in the line objects, not in the local scalars, so they are collected
    // first and then written back with the rest. The right interaural position is not stored
    // because it equals the left one.
    ~PairChain() {
        s_.combIndex = comb_.at;
        s_.allIndex[0] = all1_.at;
        s_.allIndex[1] = all2_.at;
        s_.allIndex[2] = all3_.at;
        s_.allIndex[3] = all4_.at;
        s_.itdIndex = itdL_.at;
        copy_scalars(s_, *st_);
    }
    // A copy would hold its own scalars and write them back when destroyed, undoing whatever the
    // other object had stored.
    PairChain(const PairChain &) = delete;
    PairChain &operator=(const PairChain &) = delete;

    // Callers pick the template argument of run() from this before their loop, so the choice costs
    // nothing per frame. Running the true variant on a chain with zero entries gives the same
    // output, just more slowly; the false variant on a chain with non-zero entries would drop its
    // mid part.
    bool mid_chain() const { return midChain_; }
    // Not applied inside run(): the callers clip the chain's result to 16 bits first, then scale
    // by this gain and clip again.
    int16_t output_gain() const { return static_cast<int16_t>(outputGain_); }

    // Steps 2 to 8 of the chain on one frame's (gained) pair; results in l, r.
    template <bool MidChain>
    __attribute__((always_inline)) void run(int32_t &l, int32_t &r) {
        // The shelf comes first and updates its two state words even when its gain is 0, as in the
        // front and surround rows. Only the centre rows have a non-zero shelf gain, 3380.
        l = shelf(l, shelfCoeff_, shelfGain_, s_.shelfSubL, s_.shelfLastL);
        r = shelf(r, shelfCoeff_, shelfGain_, s_.shelfSubR, s_.shelfLastR);

        // The mid signal is taken after the shelf, and halving the sum keeps it in the range of
        // one channel.
        const int32_t m = SHR32(ADD32(l, r), 1);
        int32_t pre = 0, post = 0;
        if (MidChain) {
            // Two first-order sections and a peak biquad.
            const int32_t *s1 = mid1_, *s2 = mid2_, *pk = peak_;
            // Each first-order section weighs the new input, the previous input and the previous
            // output, all with 16384 as 1.0. The old state must be read here before the next two
            // lines replace it.
            const int32_t y1 = SHR32(MAC16_32_32(MAC16_32_32(MULT16_32_32(s1[0], m), s1[1], s_.mid1.in), s1[2], s_.mid1.out), Q14);
            s_.mid1.in = m;
            s_.mid1.out = y1;
            const int32_t y2 = SHR32(MAC16_32_32(MAC16_32_32(MULT16_32_32(s2[0], y1), s2[1], s_.mid2.in), s2[2], s_.mid2.out), Q14);
            s_.mid2.in = y1;
            s_.mid2.out = y2;
            int32_t acc = MULT16_32_32(pk[0], y2);
            acc = MAC16_32_32(acc, pk[1], s_.peakX1);
            acc = MAC16_32_32(acc, pk[2], s_.peakX2);
            acc = MAC16_32_32(acc, pk[3], s_.peakY1);
            acc = MAC16_32_32(acc, pk[4], s_.peakY2);
            const int32_t peak = SHR32_NEG1(acc, Q14);
            // The older sample is moved before the newer one is replaced; in the reverse order
            // both slots would hold the same value.
            s_.peakX2 = s_.peakX1;
            s_.peakX1 = y2;
            s_.peakY2 = s_.peakY1;
            s_.peakY1 = peak;
            // The same peak output can enter at two points: the pre share joins both sides ahead
            // of the reverberation, the post share is added after it and skips the reverberation.
            pre = MULT16_32_Q13(preGain_, peak);
            post = MULT16_32_Q13(postGain_, peak);
        } else {
            // The same state steps with every coefficient 0.
            s_.mid1.in = m;
            s_.mid1.out = 0;
            s_.mid2.in = 0;
            s_.mid2.out = 0;
            s_.peakX2 = s_.peakX1;
            s_.peakX1 = 0;
            s_.peakY2 = s_.peakY1;
            s_.peakY1 = 0;
        }

        // A small part of the left-right difference widens the pair: it is added on the left and
        // taken off on the right. With shift 0 and pair gain 8192, l = 10000 and r = -6384 differ
        // by 16384, so d is 2 and the pair becomes 10002 and -6386. The shifts round down, so a
        // difference of -1 gives -1, not 0.
        const int32_t d = (SUB32(l, r) >> shift_) >> Q13;
        const int32_t a = ADD32(ADD32(d, MULT16_32_Q13(pairGain_, l)), pre);
        const int32_t b = ADD32(SUB32(MULT16_32_Q13(pairGain_, r), d), pre);

        int32_t eaL = 0, eaR = 0;
        if (reverb_) {
            // A quarter of the sum is half of the mid signal, the same scale as the halved sides
            // from which the filtered value is subtracted below.
            const int32_t e = SHR32(ADD32(a, b), 2);
            // First-order low-pass with equal weights on the new and the previous input. At 48000
            // Hz the coefficients are 499 and 15386, so a constant input is passed at 2 * 499 /
            // (16384 - 15386) = 1.
            const int32_t t = MAC16_32_32(MULT16_32_32(er0_, ADD32(s_.erIn, e)), er2_, s_.erOut);
            s_.erIn = e;
            const int32_t er = SHR32_NEG1(t, Q14);
            s_.erOut = er;
            // Removes the low part common to both sides from what feeds the comb. With a steady a
            // = b = 1000, e is 500, the low-pass settles near 500 and dl goes to about 0. The low
            // part is added back separately when the first two all-pass lines are written.
            const int32_t dl = SUB32(a >> 1, er);
            const int32_t dr = SUB32(b >> 1, er);

            // Everything is read before anything is written. A line holds its oldest value at the
            // current index, so writing first would lose it and the delay would vanish.
            const int32_t c = comb_.read();
            const int32_t pp = SUB32(all1_.read(), c);
            const int32_t q = ADD32(all2_.read(), c);
            const int32_t u = SUB32(all3_.read(), pp >> 1);
            const int32_t v = SUB32(all4_.read(), q >> 1);
            // The comb takes 9/16 of the summed sides, with 8 added before the shift to round to
            // nearest, plus an eighth of its own output as feedback. A sum of 16 gives (144 + 8)
            // >> 4 = 9.
            comb_.write(ADD32(SHR32(ADD32(MULT16_32_32(9, ADD32(dl, dr)), 8), Q4), c >> 3));
            all1_.write(ADD32(SHR32(ADD32(dl, pp), 1), er));
            all2_.write(ADD32(er, SHR32(ADD32(dr, q), 1)));
            // The second pair of lines stores half of its own result plus the undivided output of
            // the first stage, matching the half that was subtracted when u and v were formed.
            all3_.write(ADD32(u >> 1, pp));
            all4_.write(ADD32(v >> 1, q));
            // The five lines have different lengths, so each wraps on its own. Stepping has to
            // wait until the writes are done, since reads and writes of one frame share a slot.
            comb_.step();
            all1_.step();
            all2_.step();
            all3_.step();
            all4_.step();

            const int32_t c4 = c >> 2;
            // A quarter of the comb output is added on the left and subtracted on the right. With
            // 4096 as 1.0, the front's early gain of 6390 is about 1.56 and the centre's 1638 is
            // 0.4.
            eaL = MULT16_32_Q12(earlyGain_, ADD32(u, c4));
            eaR = MULT16_32_Q12(earlyGain_, SUB32(v, c4));
        }

        // The dry part uses the widened pair from before the reverberation. Its gain is 16384, or
        // 1.0, for front and surround and 19661, about 1.2, for the centre.
        int32_t oL = ADD32(ADD32(MULT16_32_Q14(directGain_, a), post), eaL);
        int32_t oR = ADD32(ADD32(MULT16_32_Q14(directGain_, b), post), eaR);

        if (headModel_) {
            VireoElevationState &el = s_.elvL, &er = s_.elvR;
            const int32_t *ev = elev_;
            // The notch runs ahead of the delay lines, so both the direct path and the path to the
            // opposite ear carry its effect while it is computed just once per side.
            const int32_t eL = elevation(oL, ev[0], ev[1], ev[2], ev[3], ElevationRefs{el.x1, el.x2, el.y1, el.y2, el.f1, el.f2});
            const int32_t eR = elevation(oR, ev[0], ev[1], ev[2], ev[3], ElevationRefs{er.x1, er.x2, er.y1, er.y2, er.f1, er.f2});
            // Read the slot before overwriting it: p[18] + 1 slots, p[18] + 1 frames of delay.
            const int32_t dL = itdL_.read();
            const int32_t dR = itdR_.read();
            itdL_.write(eL);
            itdR_.write(eR);
            itdL_.step();
            itdR_.step();
            const int32_t *nh = near_, *fh = far_;
            // The near filter shapes the sound reaching the ear on the same side. With the 48000
            // Hz front row its gain is (24000 - 22076) / (32768 - 28495), about 0.45, for a
            // constant input and about 0.75 at half the sample rate.
            const int32_t nearL = shadow(eL, nh[0], nh[1], nh[2], s_.nearL.in, s_.nearL.out, Q15);
            const int32_t nearR = shadow(eR, nh[0], nh[1], nh[2], s_.nearR.in, s_.nearR.out, Q15);
            // The sides cross here: the left ear gets the delayed right signal and the reverse.
            // The far filter darkens it, with a gain of about 0.44 for a constant input and 0.10
            // at half the sample rate for the 48000 Hz front row. The delay there is 23 + 1 = 24
            // frames, or 0.5 ms.
            const int32_t farToL = shadow(dR, fh[0], fh[1], fh[2], s_.farToL.in, s_.farToL.out, Q15);
            const int32_t farToR = shadow(dL, fh[0], fh[1], fh[2], s_.farToR.in, s_.farToR.out, Q15);
            oL = ADD32(nearL, farToL);
            oR = ADD32(nearR, farToR);
        }
        l = oL;
        r = oR;
    }

private:
    // The scalar part of the record (everything before the lines).
    struct Scalars {
        int32_t shelfSubL, shelfLastL, shelfSubR, shelfLastR;
        VireoSectionState mid1, mid2;
        int32_t peakX1, peakX2, peakY1, peakY2;
        int32_t erIn, erOut;
        VireoElevationState elvL, elvR;
        VireoSectionState nearL, nearR, farToL, farToR;
        // These are the positions found when the chain was opened. They go stale while the lines
        // step and are refreshed by the destructor just before the copy back.
        int32_t itdIndex, combIndex, allIndex[4];
        explicit Scalars(const VireoPava51State &r)
            : shelfSubL(r.shelfSubL), shelfLastL(r.shelfLastL), shelfSubR(r.shelfSubR), shelfLastR(r.shelfLastR),
              mid1(r.mid1), mid2(r.mid2), peakX1(r.peakX1), peakX2(r.peakX2), peakY1(r.peakY1), peakY2(r.peakY2),
              erIn(r.erIn), erOut(r.erOut), elvL(r.elvL), elvR(r.elvR), nearL(r.nearL), nearR(r.nearR),
              farToL(r.farToL), farToR(r.farToR), itdIndex(r.itdIndex), combIndex(r.combIndex),
              allIndex{r.allIndex[0], r.allIndex[1], r.allIndex[2], r.allIndex[3]} {}
    };
    // Written field by field because the record also holds the lines, which were updated in place.
    // A new scalar has to be added to the struct, its constructor and this function together, or
    // its value is lost between calls.
    static void copy_scalars(const Scalars &s, VireoPava51State &r) {
        r.shelfSubL = s.shelfSubL;
        r.shelfLastL = s.shelfLastL;
        r.shelfSubR = s.shelfSubR;
        r.shelfLastR = s.shelfLastR;
        r.mid1 = s.mid1;
        r.mid2 = s.mid2;
        r.peakX1 = s.peakX1;
        r.peakX2 = s.peakX2;
        r.peakY1 = s.peakY1;
        r.peakY2 = s.peakY2;
        r.erIn = s.erIn;
        r.erOut = s.erOut;
        r.elvL = s.elvL;
        r.elvR = s.elvR;
        r.nearL = s.nearL;
        r.nearR = s.nearR;
        r.farToL = s.farToL;
        r.farToR = s.farToR;
        r.itdIndex = s.itdIndex;
        r.combIndex = s.combIndex;
        for (int k = 0; k < 4; ++k) r.allIndex[k] = s.allIndex[k];
    }

    VireoPava51State *st_;
    // Must stay a local copy until destruction; the line members that follow are opened from the
    // record itself, not from this copy.
    Scalars s_;
    DelayLine<int16_t> comb_, all1_, all2_, all3_, all4_;
    // Members are initialised in the order they are declared, and the right line is copied from
    // the left, so the left has to come first.
    DelayLine<int32_t> itdL_, itdR_;
    int32_t mid1_[3], mid2_[3], peak_[5], elev_[4], near_[3], far_[3];
    int32_t pairGain_, preGain_, postGain_, shelfCoeff_, shelfGain_, er0_, er2_, earlyGain_, directGain_, outputGain_;
    bool headModel_, reverb_;
    int shift_;
    bool midChain_;
};

// Samples between the first samples of two frames.
inline int32_t frame_stride() { return g_nShortCntToNextSmp < 1 ? 2 : g_nShortCntToNextSmp + 1; }

// One pass of a pair chain over n frames, stride samples apart.
template <bool MidChain>
__attribute__((always_inline)) inline void run_pair(PairChain &ch, int16_t *pair, int32_t inputGain, int32_t n,
                                                    int32_t stride) {
    // The stride counts samples, not frames. Samples between the pairs are left alone, so with a
    // stride of 6 the other four channels pass through unchanged.
    for (int32_t i = 0; i < n; ++i, pair += stride) {
        int32_t l = MULT16_32_Q14(inputGain, pair[0]);
        int32_t r = MULT16_32_Q14(inputGain, pair[1]);
        ch.run<MidChain>(l, r);
        // Clipping to 16 bits comes before the output gain and again after it. The final clip is
        // symmetric, so -32768 is stored as -32767.
        pair[0] = SATURATE16_SYM(MULT16_17_Q14(ch.output_gain(), SATURATE16(l)));
        pair[1] = SATURATE16_SYM(MULT16_17_Q14(ch.output_gain(), SATURATE16(r)));
    }
}

// Feeds one channel to both sides of the chain and adds the result to a pair that already holds a
// signal, instead of replacing it. The chain's own output keeps the full range down to -32768; the
// symmetric limit applies to the sum.
template <bool MidChain>
__attribute__((always_inline)) inline void run_single(PairChain &ch, const int16_t *source, int16_t *pair,
                                                      int32_t inputGain, int32_t addGain, int32_t n, int32_t stride) {
    for (int32_t i = 0; i < n; ++i, source += stride, pair += stride) {
        int32_t l = MULT16_32_Q14(inputGain, source[0]);
        int32_t r = l;
        ch.run<MidChain>(l, r);
        l = SATURATE16(MULT16_17_Q14(ch.output_gain(), SATURATE16(l)));
        r = SATURATE16(MULT16_17_Q14(ch.output_gain(), SATURATE16(r)));
        pair[0] = SATURATE16_SYM(ADD32(pair[0], MULT16_32_Q14(addGain, l)));
        pair[1] = SATURATE16_SYM(ADD32(pair[1], MULT16_32_Q14(addGain, r)));
    }
}

// The 5.1 process on scalars: the front, surround and centre chains one
// after another over the frames, then the downmix.
template <bool MidChain>
void run_multi(VireoVsHp51Vars &v, int16_t *frames, int16_t *out, int32_t n) {
    // The order of the chains matters. The front chain has to finish first because the centre is
    // mixed into the processed front pair; the other way round, the centre would also run through
    // the front chain. The fourth sample of a frame is used by no chain and reaches the output
    // through the downmix.
    const int32_t g = v.inputGain;
    {
        // The block ends the chain's lifetime, and with it the state is written back before the
        // next chain starts.
        PairChain front(v.params[VIREO_HP51_FRONT], &v.state[VIREO_HP51_FRONT]);
        run_pair<MidChain>(front, frames + 0, g, n, 6);
    }
    {
        PairChain surround(v.params[VIREO_HP51_SURROUND], &v.state[VIREO_HP51_SURROUND]);
        run_pair<MidChain>(surround, frames + 4, g, n, 6);
    }
    {
        PairChain centre(v.params[VIREO_HP51_CENTRE], &v.state[VIREO_HP51_CENTRE]);
        run_single<MidChain>(centre, frames + 2, frames + 0, g, v.centreGain, n, 6);
    }
    // The centre is already in the front pair.
    vireo_downmix_into(frames, out, v.downmixFrontGain, v.downmixSurroundGain, 0, v.downmixLfeGain, n);
}

#if QOR_FIXED_VECTORS
// The 5.1 process with the three chains in step, one per vector lane (front,
// surround, centre; the fourth lane idles), for the parameter records the
// engine uses: no mid chain, no difference shift, reverberation and head
// model on. Every lane computes exactly what the chain computes.
enum { kFront = VIREO_HP51_FRONT, kSurround = VIREO_HP51_SURROUND, kCentre = VIREO_HP51_CENTRE, kLanes = 3 };

// Decides whether the vector path may stand in for the scalar one; a false result costs speed, not
// correctness. Besides the simple parameter set, it needs a centre gain strictly between -16384
// and 16384: at -16384 a sample of -32768 would become 32768, one more than 16 bits hold. The
// interaural lines are not compared, because the vector path keeps a separate one for each lane.
bool lanes_fit(const VireoVsHp51Vars &v) {
    for (int k = 0; k < kLanes; ++k) {
        const int16_t *p = v.params[k];
        for (int e = kPreGain; e <= kPeak + 4; ++e)
            if (p[e] != 0) return false;
        if ((p[kDiffShift] & 0xFF) != 0 || p[kReverb] == 0 || p[kHeadModel] == 0) return false;
    }
    // The centre's share of the front pair stays a 16-bit value.
    if (v.centreGain <= -16384 || v.centreGain >= 16384) return false;
    // The reverberation lines of the three chains must cycle in step.
    auto same = [&](int entry, int32_t words, int32_t (*index)(const VireoPava51State &)) {
        int32_t last[kLanes], at[kLanes];
        for (int k = 0; k < kLanes; ++k) {
            // Opened on a null pointer because just the resulting last index and position are
            // compared; nothing is read through it.
            const DelayLine<const int16_t> d =
                open_line(static_cast<const int16_t *>(nullptr), words, line_last(v.params[k][entry], words), index(v.state[k]));
            last[k] = d.last;
            at[k] = d.at;
        }
        // Equal lengths are not enough. If one chain had been run on its own, its position would
        // differ from the others and a shared index would read the wrong slots.
        return last[1] == last[0] && last[2] == last[0] && at[1] == at[0] && at[2] == at[0];
    };
    return same(kCombLast, VIREO_HP51_COMB_LEN, [](const VireoPava51State &s) { return s.combIndex; }) &&
           same(kAll1Last, VIREO_HP51_ALL1_LEN, [](const VireoPava51State &s) { return s.allIndex[0]; }) &&
           same(kAll2Last, VIREO_HP51_ALL2_LEN, [](const VireoPava51State &s) { return s.allIndex[1]; }) &&
           same(kAll3Last, VIREO_HP51_ALL3_LEN, [](const VireoPava51State &s) { return s.allIndex[2]; }) &&
           same(kAll4Last, VIREO_HP51_ALL4_LEN, [](const VireoPava51State &s) { return s.allIndex[3]; });
}

// One 16-bit line per lane, the three cycling in step (the rows of the
// table give the three chains the same line lengths, and their indices move
// together from the same start).
struct LaneLines {
    // One index serves three separate buffers, which is valid only while the lengths and positions
    // agree.
    int16_t *words[kLanes];
    int32_t last, at;
    v4i32 read() const { return (v4i32){words[0][at], words[1][at], words[2][at], 0}; }
    void write(v4i32 x) {
        // The cast keeps the low 16 bits, so a larger value wraps and is not clipped.
        for (int k = 0; k < kLanes; ++k) words[k][at] = static_cast<int16_t>(x[k]);
    }
    // The comparison is >= and not ==, so an index beyond the last slot also returns to 0.
    void step() { at = at >= last ? 0 : at + 1; }
};

// Opens the line of each lane; false when they do not cycle in step.
bool open_lanes(LaneLines &ln, VireoVsHp51Vars &v, int entry, int32_t words, int16_t *(*line)(VireoPava51State &),
                int32_t (*index)(const VireoPava51State &)) {
    // Each lane is opened with the same helpers as the scalar chain, so both paths start from the
    // same position for a given record. The shared index is taken from the first lane.
    DelayLine<int16_t> d[kLanes];
    for (int k = 0; k < kLanes; ++k) {
        d[k] = open_line(line(v.state[k]), words, line_last(v.params[k][entry], words), index(v.state[k]));
        ln.words[k] = d[k].words;
    }
    ln.last = d[0].last;
    ln.at = d[0].at;
    return d[1].last == ln.last && d[2].last == ln.last && d[1].at == ln.at && d[2].at == ln.at;
}

// Kept per lane because the interaural delays differ between the chains: at 48000 Hz the front,
// surround and centre entries are 23, 36 and 32, giving lines of 24, 37 and 33 slots.
struct LaneItd {
    DelayLine<int32_t> l[kLanes], r[kLanes];
};

// Gathers one parameter from the three records, widened to 32 bits. The idle lane gets 0.
v4i32 lanes_of(const VireoVsHp51Vars &v, int entry) {
    return (v4i32){v.params[0][entry], v.params[1][entry], v.params[2][entry], 0};
}

// Both macros need a local array named st with the three state records. The store macro evaluates
// its vector once, into a temporary, before writing the lanes.
#define QOR_LANES(field) (v4i32){st[0]->field, st[1]->field, st[2]->field, 0}
#define QOR_STORE_LANES(field, vec) \
    do {                            \
        const v4i32 x_ = (vec);     \
        st[0]->field = x_[0];       \
        st[1]->field = x_[1];       \
        st[2]->field = x_[2];       \
    } while (0)

// Holds two past inputs, two past outputs and, in f1 and f2, the 14 fraction bits dropped from
// those outputs.
struct VElevation {
    v4i32 x1, x2, y1, y2, f1, f2;
};

// Second-order notch whose outer input weights are exactly 1, hence the plain shift by 14. The
// middle weight is e[0] refined by e[1] / 16384: -32427 and 7279 together act as about -32426.56.
// The fraction bits of past outputs are fed back through the same weights as the outputs, so
// rounding loss does not build up in the recursion.
inline v4i32 velevation(v4i32 x, const v4i32 *e, VElevation &s) {
    constexpr int32_t kHalfQ14 = 1 << (Q14 - 1);
    const v4i32 f = VSHR32(VMAC16_32_32(VMAC16_32_32(VMAC16_32_32(VSPLAT(kHalfQ14), e[3], s.f2), e[2], s.f1), e[1], s.x1), Q14);
    v4i32 t = VADD32(f, VMULT16_32_32(e[0], s.x1));
    t = VADD32(t, VSHL32(VADD32(s.x2, x), Q14));
    t = VMAC16_32_32(VMAC16_32_32(t, e[2], s.y1), e[3], s.y2);
    // The history moves from old to new: x2, y2 and f2 take their values before x1, y1 and f1 are
    // replaced.
    s.x2 = s.x1;
    s.x1 = x;
    s.y2 = s.y1;
    s.f2 = s.f1;
    // Output and fraction are two halves of the same sum and must both come from t. For t = 20000
    // the output is 1 and the fraction 3616; for t = -1 they are -1 and 16383, which again add up
    // to -1.
    s.y1 = VSHR32(t, Q14);
    s.f1 = t & VSPLAT((1 << Q14) - 1);
    return s.y1;
}

// First-order section with 32768 as 1.0. The state passed in belongs to one path, so the near and
// far paths of both ears need four separate pairs.
inline v4i32 vshadow(v4i32 in, const v4i32 *g, v4i32 &prevIn, v4i32 &prevOut) {
    const v4i32 y = VSHR32_NEG1(VMAC16_32_32(VMAC16_32_32(VMULT16_32_32(g[0], in), g[1], prevIn), g[2], prevOut), Q15);
    prevIn = in;
    prevOut = y;
    return y;
}

// Valid only after lanes_fit() has accepted the same record, which is why the results of
// open_lanes() are ignored here. Works frame by frame through all three chains and the downmix,
// where the scalar path makes separate passes over the block. State is loaded into vectors once,
// and scalars and indices are stored back after the loop.
QOR_FIXED_VECTOR_LEVELS void run_multi_lanes(VireoVsHp51Vars &v, int16_t *frames, int16_t *out, int32_t n) {
    // Lane k must be chain k: some code indexes the records by 0 to 2 and some by the named
    // constants, so the three constants have to be 0, 1 and 2 in this order.
    VireoPava51State *st[kLanes] = {&v.state[kFront], &v.state[kSurround], &v.state[kCentre]};
    LaneLines comb, all1, all2, all3, all4;
    open_lanes(comb, v, kCombLast, VIREO_HP51_COMB_LEN, [](VireoPava51State &s) { return s.comb; },
               [](const VireoPava51State &s) { return s.combIndex; });
    open_lanes(all1, v, kAll1Last, VIREO_HP51_ALL1_LEN, [](VireoPava51State &s) { return s.all1; },
               [](const VireoPava51State &s) { return s.allIndex[0]; });
    open_lanes(all2, v, kAll2Last, VIREO_HP51_ALL2_LEN, [](VireoPava51State &s) { return s.all2; },
               [](const VireoPava51State &s) { return s.allIndex[1]; });
    open_lanes(all3, v, kAll3Last, VIREO_HP51_ALL3_LEN, [](VireoPava51State &s) { return s.all3; },
               [](const VireoPava51State &s) { return s.allIndex[2]; });
    open_lanes(all4, v, kAll4Last, VIREO_HP51_ALL4_LEN, [](VireoPava51State &s) { return s.all4; },
               [](const VireoPava51State &s) { return s.allIndex[3]; });
    LaneItd itd;
    for (int k = 0; k < kLanes; ++k) {
        VireoPava51State *s = st[k];
        itd.l[k] = open_line(s->itdL, VIREO_HP51_ITD_LEN, line_last(v.params[k][kItdLast], VIREO_HP51_ITD_LEN), s->itdIndex);
        itd.r[k] = itd.l[k];
        itd.r[k].words = s->itdR;
    }
    const v4i32 shelfC = lanes_of(v, kShelfCoeff), shelfG = lanes_of(v, kShelfGain);
    const v4i32 inGain = VSPLAT(v.inputGain), pairGain = lanes_of(v, kPairGain), er0 = lanes_of(v, kErR0), er2 = lanes_of(v, kErR2);
    const v4i32 early = lanes_of(v, kEarlyGain), direct = lanes_of(v, kDirectGain), outGain = lanes_of(v, kOutputGain);
    const v4i32 ev[4] = {lanes_of(v, kElevation), lanes_of(v, kElevation + 1), lanes_of(v, kElevation + 2),
                         lanes_of(v, kElevation + 3)};
    const v4i32 nh[3] = {lanes_of(v, kNear), lanes_of(v, kNear + 1), lanes_of(v, kNear + 2)};
    const v4i32 fh[3] = {lanes_of(v, kFar), lanes_of(v, kFar + 1), lanes_of(v, kFar + 2)};

    v4i32 subL = QOR_LANES(shelfSubL), lastL = QOR_LANES(shelfLastL);
    v4i32 subR = QOR_LANES(shelfSubR), lastR = QOR_LANES(shelfLastR);
    v4i32 mid1In = QOR_LANES(mid1.in), peakX1 = QOR_LANES(peakX1), peakX2 = QOR_LANES(peakX2);
    v4i32 peakY1 = QOR_LANES(peakY1), peakY2 = QOR_LANES(peakY2);
    v4i32 erIn = QOR_LANES(erIn), erOut = QOR_LANES(erOut);
    VElevation elL{QOR_LANES(elvL.x1), QOR_LANES(elvL.x2), QOR_LANES(elvL.y1), QOR_LANES(elvL.y2), QOR_LANES(elvL.f1),
                   QOR_LANES(elvL.f2)};
    VElevation elR{QOR_LANES(elvR.x1), QOR_LANES(elvR.x2), QOR_LANES(elvR.y1), QOR_LANES(elvR.y2), QOR_LANES(elvR.f1),
                   QOR_LANES(elvR.f2)};
    v4i32 nearLIn = QOR_LANES(nearL.in), nearLOut = QOR_LANES(nearL.out);
    v4i32 nearRIn = QOR_LANES(nearR.in), nearROut = QOR_LANES(nearR.out);
    v4i32 farLIn = QOR_LANES(farToL.in), farLOut = QOR_LANES(farToL.out);
    v4i32 farRIn = QOR_LANES(farToR.in), farROut = QOR_LANES(farToR.out);

    const int16_t centreGain = v.centreGain;
    const int32_t frontGain = v.downmixFrontGain, surroundGain = v.downmixSurroundGain, lfeGain = v.downmixLfeGain;
    for (int32_t i = 0; i < n; ++i) {
        int16_t *f = frames + 6 * i;
        // The centre chain takes its one channel on both sides.
        v4i32 l = VMULT16_32_Q(inGain, (v4i32){f[0], f[4], f[2], 0}, Q14);
        v4i32 r = VMULT16_32_Q(inGain, (v4i32){f[1], f[5], f[2], 0}, Q14);

        // The value a is a first-order all-pass of the input, equal to it at the lowest
        // frequencies and its negative at the highest. Adding both and scaling therefore lifts
        // just the lows: the centre's gain of 3380 raises them by 1 + 2 * 3380 / 16384, about
        // 1.41, and leaves the top unchanged.
        v4i32 a = VADD32(VMULT16_32_Q(shelfC, VSUB32(l, subL), Q14), lastL);
        subL = a;
        lastL = l;
        l = VADD32(VMULT16_32_Q(shelfG, VADD32(a, l), Q14), l);
        a = VADD32(VMULT16_32_Q(shelfC, VSUB32(r, subR), Q14), lastR);
        subR = a;
        lastR = r;
        r = VADD32(VMULT16_32_Q(shelfG, VADD32(a, r), Q14), r);

        // The mid chain's state steps with every coefficient 0.
        mid1In = VSHR32(VADD32(l, r), 1);
        // This history still has to move although it adds nothing now. Old values leave after two
        // frames, so a later scalar run with a mid chain finds the same state as if it had run
        // throughout.
        peakX2 = peakX1;
        peakX1 = VSPLAT(0);
        peakY2 = peakY1;
        peakY1 = VSPLAT(0);

        // One shift is enough here because lanes_fit() has checked that the extra difference shift
        // is 0.
        const v4i32 d = VSHR32(VSUB32(l, r), Q13);
        const v4i32 sa = VADD32(d, VMULT16_32_Q(pairGain, l, Q13));
        const v4i32 sb = VSUB32(VMULT16_32_Q(pairGain, r, Q13), d);

        const v4i32 e = VSHR32(VADD32(sa, sb), 2);
        const v4i32 t = VMAC16_32_32(VMULT16_32_32(er0, VADD32(erIn, e)), er2, erOut);
        erIn = e;
        const v4i32 er = VSHR32_NEG1(t, Q14);
        erOut = er;
        const v4i32 dl = VSUB32(sa >> 1, er);
        const v4i32 dr = VSUB32(sb >> 1, er);

        const v4i32 c = comb.read();
        const v4i32 pp = VSUB32(all1.read(), c);
        const v4i32 q = VADD32(all2.read(), c);
        const v4i32 u = VSUB32(all3.read(), pp >> 1);
        const v4i32 w = VSUB32(all4.read(), q >> 1);
        // The product is rounded by adding 8 before the shift by 4, as in the scalar chain; the
        // two must stay identical down to the last bit, since a block may be handled by either
        // path.
        comb.write(VADD32(VSHR32(VADD32(VMULT16_32_32(VSPLAT(9), VADD32(dl, dr)), VSPLAT(8)), Q4), c >> 3));
        all1.write(VADD32(VSHR32(VADD32(dl, pp), 1), er));
        all2.write(VADD32(er, VSHR32(VADD32(dr, q), 1)));
        all3.write(VADD32(u >> 1, pp));
        all4.write(VADD32(w >> 1, q));
        comb.step();
        all1.step();
        all2.step();
        all3.step();
        all4.step();

        const v4i32 c4 = c >> 2;
        const v4i32 oL = VADD32(VMULT16_32_Q(direct, sa, Q14), VMULT16_32_Q(early, VADD32(u, c4), Q12));
        const v4i32 oR = VADD32(VMULT16_32_Q(direct, sb, Q14), VMULT16_32_Q(early, VSUB32(w, c4), Q12));

        const v4i32 eL = velevation(oL, ev, elL);
        const v4i32 eR = velevation(oR, ev, elR);
        const v4i32 dL = (v4i32){itd.l[0].read(), itd.l[1].read(), itd.l[2].read(), 0};
        const v4i32 dR = (v4i32){itd.r[0].read(), itd.r[1].read(), itd.r[2].read(), 0};
        // The reads of both sides are finished above for the three lanes, so the slots can be
        // overwritten now.
        for (int k = 0; k < kLanes; ++k) {
            itd.l[k].write(eL[k]);
            itd.r[k].write(eR[k]);
            itd.l[k].step();
            itd.r[k].step();
        }
        const v4i32 nearL = vshadow(eL, nh, nearLIn, nearLOut);
        const v4i32 nearR = vshadow(eR, nh, nearRIn, nearROut);
        // The far path to the left ear is fed from the right delay line and the reverse, so the
        // names give the destination, not the source.
        const v4i32 farToL = vshadow(dR, fh, farLIn, farLOut);
        const v4i32 farToR = vshadow(dL, fh, farRIn, farROut);
        const v4i32 yL = VLIMIT32(VMULT16_32_Q(outGain, VLIMIT32(VADD32(nearL, farToL), -32768, 32767), Q14), -32768, 32767);
        const v4i32 yR = VLIMIT32(VMULT16_32_Q(outGain, VLIMIT32(VADD32(nearR, farToR), -32768, 32767), Q14), -32768, 32767);

        // The pairs stop at -32767; the centre is added into the front pair.
        const int32_t fl = SATURATE16_SYM(ADD16_SAT(SATURATE16_SYM(yL[kFront]), EXTRACT16(MULT16_17_Q14(centreGain, yL[kCentre]))));
        // The front value is limited to -32767 before the centre is added and the sum is limited
        // again, which gives the result the scalar path gets by mixing into an already stored
        // pair.
        const int32_t fr = SATURATE16_SYM(ADD16_SAT(SATURATE16_SYM(yR[kFront]), EXTRACT16(MULT16_17_Q14(centreGain, yR[kCentre]))));
        // The results go back into the frame because the downmix reads its front and surround
        // samples from there. Output may share the input buffer: frame i writes samples 2i and 2i
        // + 1, which never reach a later frame's six samples.
        f[0] = static_cast<int16_t>(fl);
        f[1] = static_cast<int16_t>(fr);
        f[4] = SATURATE16_SYM(yL[kSurround]);
        f[5] = SATURATE16_SYM(yR[kSurround]);
        // The centre is already in the front pair.
        vireo_downmix_frame(f, out + 2 * i, frontGain, surroundGain, 0, lfeGain);
    }

    QOR_STORE_LANES(shelfSubL, subL);
    QOR_STORE_LANES(shelfLastL, lastL);
    QOR_STORE_LANES(shelfSubR, subR);
    QOR_STORE_LANES(shelfLastR, lastR);
    QOR_STORE_LANES(mid1.in, mid1In);
    // The outputs of the first-order mid sections are stored as 0, the value they take with zero
    // coefficients; only the first section's input holds a live signal.
    QOR_STORE_LANES(mid1.out, VSPLAT(0));
    QOR_STORE_LANES(mid2.in, VSPLAT(0));
    QOR_STORE_LANES(mid2.out, VSPLAT(0));
    QOR_STORE_LANES(peakX1, peakX1);
    QOR_STORE_LANES(peakX2, peakX2);
    QOR_STORE_LANES(peakY1, peakY1);
    QOR_STORE_LANES(peakY2, peakY2);
    QOR_STORE_LANES(erIn, erIn);
    QOR_STORE_LANES(erOut, erOut);
    QOR_STORE_LANES(elvL.x1, elL.x1);
    QOR_STORE_LANES(elvL.x2, elL.x2);
    QOR_STORE_LANES(elvL.y1, elL.y1);
    QOR_STORE_LANES(elvL.y2, elL.y2);
    QOR_STORE_LANES(elvL.f1, elL.f1);
    QOR_STORE_LANES(elvL.f2, elL.f2);
    QOR_STORE_LANES(elvR.x1, elR.x1);
    QOR_STORE_LANES(elvR.x2, elR.x2);
    QOR_STORE_LANES(elvR.y1, elR.y1);
    QOR_STORE_LANES(elvR.y2, elR.y2);
    QOR_STORE_LANES(elvR.f1, elR.f1);
    QOR_STORE_LANES(elvR.f2, elR.f2);
    QOR_STORE_LANES(nearL.in, nearLIn);
    QOR_STORE_LANES(nearL.out, nearLOut);
    QOR_STORE_LANES(nearR.in, nearRIn);
    QOR_STORE_LANES(nearR.out, nearROut);
    QOR_STORE_LANES(farToL.in, farLIn);
    QOR_STORE_LANES(farToL.out, farLOut);
    QOR_STORE_LANES(farToR.in, farRIn);
    QOR_STORE_LANES(farToR.out, farROut);
    // The three chains receive the same reverberation positions, which keeps them in step for the
    // next call. The interaural position comes from each lane's own line.
    for (int k = 0; k < kLanes; ++k) {
        st[k]->combIndex = comb.at;
        st[k]->allIndex[0] = all1.at;
        st[k]->allIndex[1] = all2.at;
        st[k]->allIndex[2] = all3.at;
        st[k]->allIndex[3] = all4.at;
        st[k]->itdIndex = itd.l[k].at;
    }
}
#undef QOR_LANES
#undef QOR_STORE_LANES
#endif  // QOR_FIXED_VECTORS

}  // namespace

// Runs one chain in place on a pair with the caller's parameters and state; nothing is downmixed.
// Null pointers or a count below 1 leave samples and state untouched. The distance between frames
// comes from the global step, so that has to suit the buffer before the call.
extern "C" void ProcessPAVA2ch_16bit(int16_t *pair, const int16_t *params, VireoPava51State *state, int32_t inputGain,
                                     int32_t n) {
    if (pair == nullptr || params == nullptr || state == nullptr || n < 1) return;
    PairChain ch(params, state);
    if (ch.mid_chain())
        run_pair<true>(ch, pair, inputGain, n, frame_stride());
    else
        run_pair<false>(ch, pair, inputGain, n, frame_stride());
}

// The mono-source variant: the result is added to the pair, so the pair must already hold valid
// samples. Source and pair advance by the same global step.
extern "C" void ProcessPAVA2ch_16bit1chTo2(const int16_t *source, int16_t *pair, const int16_t *params,
                                           VireoPava51State *state, int32_t inputGain, int32_t addGain, int32_t n) {
    if (source == nullptr || pair == nullptr || params == nullptr || state == nullptr || n < 1) return;
    PairChain ch(params, state);
    if (ch.mid_chain())
        run_single<true>(ch, source, pair, inputGain, addGain, n, frame_stride());
    else
        run_single<false>(ch, source, pair, inputGain, addGain, n, frame_stride());
}

// Has to run before processing, since gains and parameters are zero at load, and again when the
// sample rate index changes. Gains use 16384 as 1.0, so the surround gain is about 1.26 and the
// centre and low-frequency gains about 0.5. Reverberation tails and filter history survive the
// call.
extern "C" void Vireo_PavaForVS_Multi_Init(void) {
    VireoVsHp51Vars &v = g_eVSHP51chVars;
    v.inputGain = kOneQ14;
    v.downmixFrontGain = kOneQ14;
    v.downmixSurroundGain = 20626;
    v.centreGain = 8211;
    v.downmixLfeGain = 8211;
    // 11025 and 12000 Hz share index 1; the 12000 row is never chosen.
    const int fs = rate_index(VIREO_IF_gFsIdx);
    // The rate index has eight steps but the table nine rows, so indices from 2 up skip a row:
    // index 2 selects row 3, 16000 Hz, and index 7 selects row 8, 48000 Hz.
    const int row = fs <= 1 ? fs : fs + 1;
    memcpy(v.params, eVSHP51_table[row], sizeof v.params);
}

// In-place form: n frames take 6n samples in, and the stereo result fills the first 2n of the same
// buffer. For 480 frames that is 2880 samples in and 960 out.
extern "C" int32_t Vireo_Process_HP_VirtualSurround_Multi(int16_t *frames, int32_t n) {
    return vireo_surround_multi_into(frames, frames, n);
}

// The input frames serve as working space and are overwritten even when the output is a different
// buffer. The return value is 0 whether or not anything was processed.
int32_t vireo_surround_multi_into(int16_t *frames, int16_t *out, int32_t n) {
    if (frames == nullptr || out == nullptr || n < 1) return 0;
    VireoVsHp51Vars &v = g_eVSHP51chVars;
    // Stays at 5 after the call. The single-chain entry points use it too, so they then step six
    // samples per frame until it is set again.
    g_nShortCntToNextSmp = 5;
#if QOR_FIXED_VECTORS
    if (lanes_fit(v)) {
        run_multi_lanes(v, frames, out, n);
        return 0;
    }
#endif
    bool midChain = false;
    // One variant is chosen for all three chains, so a single non-zero entry in one record selects
    // the full mid chain for the others as well, which does not alter their output.
    for (int k = 0; k < 3; ++k)
        for (int e = kPreGain; e <= kPeak + 4; ++e) midChain |= v.params[k][e] != 0;
    if (midChain)
        run_multi<true>(v, frames, out, n);
    else
        run_multi<false>(v, frames, out, n);
    return 0;
}
