// Virtual surround for 5.1 content (effect mode 6, six channels): the
// spatialiser chain run on the front pair, the surround pair and the centre,
// then mixed down to stereo. State is process-wide.
#pragma once

#include <stdint.h>

#include "vireo.h"  // VIREO_EXPORT and the settings the effect reads

#ifdef __cplusplus
extern "C" {
#endif

enum {
    VIREO_HP51_PARAMS = 58,
    VIREO_HP51_ITD_LEN = 64,
    VIREO_HP51_COMB_LEN = 1255,
    // Each all-pass line sized for the parameter that drives it (p[50], p[52], p[51], p[53]).
    VIREO_HP51_ALL1_LEN = 219,
    VIREO_HP51_ALL2_LEN = 187,
    VIREO_HP51_ALL3_LEN = 174,
    VIREO_HP51_ALL4_LEN = 206
};

enum { VIREO_HP51_FRONT = 0, VIREO_HP51_SURROUND = 1, VIREO_HP51_CENTRE = 2 };

typedef struct VireoElevationState {
    int32_t x1, x2;  // previous inputs
    int32_t y1, y2;  // integer parts of previous outputs
    int32_t f1, f2;  // their 14-bit fractions
} VireoElevationState;

typedef struct VireoSectionState {
    int32_t in, out;
} VireoSectionState;

// One run of the pair chain.
typedef struct VireoPava51State {
    int32_t shelfSubL, shelfLastL, shelfSubR, shelfLastR;
    VireoSectionState mid1, mid2;
    int32_t peakX1, peakX2, peakY1, peakY2;
    int32_t erIn, erOut;
    VireoElevationState elvL, elvR;
    VireoSectionState nearL, nearR, farToL, farToR;
    int32_t itdIndex;
    int32_t itdL[VIREO_HP51_ITD_LEN], itdR[VIREO_HP51_ITD_LEN];
    int32_t combIndex;
    int16_t comb[VIREO_HP51_COMB_LEN];
    int32_t allIndex[4];
    int16_t all1[VIREO_HP51_ALL1_LEN], all2[VIREO_HP51_ALL2_LEN], all3[VIREO_HP51_ALL3_LEN],
        all4[VIREO_HP51_ALL4_LEN];
} VireoPava51State;

typedef struct VireoVsHp51Vars {
    int16_t inputGain;            // Q14, all three runs
    int16_t downmixFrontGain;
    int16_t downmixSurroundGain;
    int16_t centreGain;           // centre run added into the front pair
    int16_t downmixLfeGain;
    int16_t params[3][VIREO_HP51_PARAMS];  // front, surround, centre
    VireoPava51State state[3];
} VireoVsHp51Vars;

// Rows for 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000 Hz.
extern const int16_t eVSHP51_table[9][3][VIREO_HP51_PARAMS];
extern VireoVsHp51Vars g_eVSHP51chVars;
extern int32_t g_nShortCntToNextSmp;

// Sets the gains and copies the rate's parameter blocks; the state records stay.
VIREO_EXPORT void Vireo_PavaForVS_Multi_Init(void);
// n six-channel frames (FL FR C LFE SL SR) in; n stereo frames at the start out. Returns 0.
VIREO_EXPORT int32_t Vireo_Process_HP_VirtualSurround_Multi(int16_t *frames, int32_t n);
// Pair chain on samples pair[0], pair[1] of n frames, g_nShortCntToNextSmp + 1 samples apart.
VIREO_EXPORT void ProcessPAVA2ch_16bit(int16_t *pair, const int16_t *params, VireoPava51State *state, int32_t inputGain,
                          int32_t n);
// One channel through the chain, added (times addGain, Q14) into the destination pair.
VIREO_EXPORT void ProcessPAVA2ch_16bit1chTo2(const int16_t *source, int16_t *pair, const int16_t *params,
                                VireoPava51State *state, int32_t inputGain, int32_t addGain, int32_t n);

#ifdef __cplusplus
}

// The same with the n stereo frames written from out (at most frames).
int32_t vireo_surround_multi_into(int16_t *frames, int16_t *out, int32_t n);
#endif
