// Virtual surround for stereo content and for 5.1 content (effect mode 6).
// Names are exported unmangled; state is process-wide.
#ifndef QOR_VIREO_SURROUND_H
#define QOR_VIREO_SURROUND_H

#include <stdint.h>

#include "vireo.h"

#ifdef __cplusplus
extern "C" {
#endif

// ---- Stereo virtual surround ----

// Line sizes: twice the largest table value of each line.
enum {
    VIREO_VS_ITD_LEN = 31,  // slots in use of the interaural delay lines
    VIREO_VS_COMB0_LEN = 1256,
    VIREO_VS_COMB1_LEN = 1602,
    VIREO_VS_COMB2_LEN = 1342,
    VIREO_VS_COMB3_LEN = 1094,
    VIREO_VS_ALL0_LEN = 696,
    VIREO_VS_ALL1_LEN = 218,
    VIREO_VS_ALL2_LEN = 186,
    VIREO_VS_ALL3_LEN = 174,
    VIREO_VS_ALL4_LEN = 206
};

extern const int16_t VIREO_VS_LowBt_FreqCoeff[8];
extern const int16_t VIREO_VS_CombDelayCoeff0[8];
extern const int16_t VIREO_VS_CombDelayCoeff1[8];
extern const int16_t VIREO_VS_CombDelayCoeff2[8];
extern const int16_t VIREO_VS_CombDelayCoeff3[8];
extern const int16_t VIREO_VS_AllDelayCoeff0[8];
extern const int16_t VIREO_VS_AllDelayCoeff1[8];
extern const int16_t VIREO_VS_AllDelayCoeff2[8];
extern const int16_t VIREO_VS_AllDelayCoeff3[8];
extern const int16_t VIREO_VS_AllDelayCoeff4[8];
extern const int16_t VIREO_VS_HSCoeff[8][6];           // H0..H5
extern const int16_t VIREO_VS_ErLowFreqCoeff[8][3];    // A0, A0, A2
extern const int16_t VIREO_VS_LateLowFreqCoeff[8][3];  // B0, B0, B2

extern int32_t VIREO_VS_gLowBtShelvfiltSubL, VIREO_VS_gLowBoostLastInL;
extern int32_t VIREO_VS_gLowBtShelvfiltSubR, VIREO_VS_gLowBoostLastInR;
extern int32_t VIREO_VS_Evl_L_gFirstIn, VIREO_VS_Evl_L_gSecondIn, VIREO_VS_Evl_L_gSecondOut,
    VIREO_VS_Evl_L_gFourthOut, VIREO_VS_Evl_L_gFirstOut, VIREO_VS_Evl_L_gThirdOut;
extern int32_t VIREO_VS_Evl_R_gFirstIn, VIREO_VS_Evl_R_gSecondIn, VIREO_VS_Evl_R_gSecondOut,
    VIREO_VS_Evl_R_gFourthOut, VIREO_VS_Evl_R_gFirstOut, VIREO_VS_Evl_R_gThirdOut;
extern int32_t VIREO_VS_ITD_gDelayBufL[33], VIREO_VS_ITD_gDelayBufR[33];
extern int16_t VIREO_VS_ITD_gCir;
extern int32_t VIREO_VS_HeadShadowBuf0_L_gFirstIn, VIREO_VS_HeadShadowBuf0_L_gFirstOut;
extern int32_t VIREO_VS_HeadShadowBuf0_R_gFirstIn, VIREO_VS_HeadShadowBuf0_R_gFirstOut;
extern int32_t VIREO_VS_HeadShadowBuf1_L_gFirstIn, VIREO_VS_HeadShadowBuf1_L_gFirstOut;
extern int32_t VIREO_VS_HeadShadowBuf1_R_gFirstIn, VIREO_VS_HeadShadowBuf1_R_gFirstOut;
extern int16_t OldM;
extern int32_t VIREO_VS_gErlLoM, VIREO_VS_gBPHiY, VIREO_VS_gBPOut;
extern int32_t VIREO_VS_gCombBuf0[VIREO_VS_COMB0_LEN], VIREO_VS_gCombBuf1[VIREO_VS_COMB1_LEN],
    VIREO_VS_gCombBuf2[VIREO_VS_COMB2_LEN], VIREO_VS_gCombBuf3[VIREO_VS_COMB3_LEN];
extern int16_t VIREO_VS_gCombCir0, VIREO_VS_gCombCir1, VIREO_VS_gCombCir2, VIREO_VS_gCombCir3;
extern int32_t VIREO_VS_gAllBuf0[VIREO_VS_ALL0_LEN], VIREO_VS_gAllBuf1[VIREO_VS_ALL1_LEN],
    VIREO_VS_gAllBuf2[VIREO_VS_ALL2_LEN], VIREO_VS_gAllBuf3[VIREO_VS_ALL3_LEN], VIREO_VS_gAllBuf4[VIREO_VS_ALL4_LEN];
extern int16_t VIREO_VS_gAllPCir0, VIREO_VS_gAllPCir1, VIREO_VS_gAllPCir2, VIREO_VS_gAllPCir3, VIREO_VS_gAllPCir4;

// Zeroes every state word and line, indices 0.
VIREO_EXPORT void Vireo_HP_VirtualSurround_Init(void);
// n interleaved stereo frames in place; n below 1 does nothing. Returns 0.
VIREO_EXPORT int32_t Vireo_Process_HP_VirtualSurround(int16_t *frames, int32_t n);

// ---- 5.1 virtual surround ----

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
#endif

#endif
