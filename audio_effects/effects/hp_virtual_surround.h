// Virtual surround for stereo content (effect mode 6): bass shelf, elevation
// notch, interaural delay with head shadow, then a four-comb, five-all-pass
// reverberation fed from the ear sums. State is process-wide.
#pragma once

#include <stdint.h>

#include "vireo.h"  // VIREO_EXPORT and the settings the effect reads

#ifdef __cplusplus
extern "C" {
#endif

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

#ifdef __cplusplus
}
#endif
