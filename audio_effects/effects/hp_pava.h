// Headphone spatialiser (effect mode 1): bass shelf, mid peak filter, early
// reflections, elevation notch, interaural delay and head-shadow crossfeed.
// Tuning follows VIREO_IF_gFsIdx, VIREO_IF_gEffect_Str and VIREO_IF_gBass_Str.
#pragma once

#include <cstdint>

#include "vireo.h"  // VIREO_EXPORT and the settings the effect reads

extern "C" {

// Words of each line; a line cycles through (delay value + 1) of them.
enum {
    VIREO_PAVA_COMB_WORDS = 1577,
    VIREO_PAVA_ALLP_L1_WORDS = 277,
    VIREO_PAVA_ALLP_L2_WORDS = 341,
    VIREO_PAVA_ALLP_R1_WORDS = 374,
    VIREO_PAVA_ALLP_R2_WORDS = 509,
    VIREO_PAVA_ITD_WORDS = 35,
    VIREO_PAVA_ITD_SLOTS = 31  // interaural delay in frames
};

// Process-wide state, all zero after Vireo_Pava_Init.
extern int32_t VIREO_gPAVA_LowBstSubL, VIREO_gPAVA_LowBst_LX1;
extern int32_t VIREO_gPAVA_LowBstSubR, VIREO_gPAVA_LowBst_RX1;
extern int32_t VIREO_gPAVA_LPR_PeakFirstIn, VIREO_gPAVA_LPR_PeakSecondIn;
extern int32_t VIREO_gPAVA_LPR_PeakFirstOut, VIREO_gPAVA_LPR_PeakSecondOut;
extern int32_t VIREO_gPAVA_REX_Er_FirstIn, VIREO_gPAVA_REX_Er_FirstOut;
extern int32_t VIREO_gPAVA_CombLast1[VIREO_PAVA_COMB_WORDS];
extern int32_t VIREO_gPAVA_AllpLastL1[VIREO_PAVA_ALLP_L1_WORDS];
extern int32_t VIREO_gPAVA_AllpLastL2[VIREO_PAVA_ALLP_L2_WORDS];
extern int32_t VIREO_gPAVA_AllpLastR1[VIREO_PAVA_ALLP_R1_WORDS];
extern int32_t VIREO_gPAVA_AllpLastR2[VIREO_PAVA_ALLP_R2_WORDS];
extern int32_t VIREO_gPAVA_CombCir, VIREO_gPAVA_AllpCir1, VIREO_gPAVA_AllpCir2;
extern int32_t VIREO_gPAVA_AllpCir3, VIREO_gPAVA_AllpCir4;
extern int32_t VIREO_gPAVA_Evl_L_FirstIn, VIREO_gPAVA_Evl_L_SecondIn;
extern int32_t VIREO_gPAVA_Evl_L_SecondOut, VIREO_gPAVA_Evl_L_FourthOut;
extern int32_t VIREO_gPAVA_Evl_L_FirstOut, VIREO_gPAVA_Evl_L_ThirdOut;
extern int32_t VIREO_gPAVA_Evl_R_FirstIn, VIREO_gPAVA_Evl_R_SecondIn;
extern int32_t VIREO_gPAVA_Evl_R_SecondOut, VIREO_gPAVA_Evl_R_FourthOut;
extern int32_t VIREO_gPAVA_Evl_R_FirstOut, VIREO_gPAVA_Evl_R_ThirdOut;
extern int32_t VIREO_gPAVA_ITD_DelayL[VIREO_PAVA_ITD_WORDS];
extern int32_t VIREO_gPAVA_ITD_DelayR[VIREO_PAVA_ITD_WORDS];
extern int32_t VIREO_gPAVA_ITD_Cir;
extern int32_t VIREO_gPAVA_HeadShadowBuf0_L_FirstIn, VIREO_gPAVA_HeadShadowBuf0_L_FirstOut;
extern int32_t VIREO_gPAVA_HeadShadowBuf0_R_FirstIn, VIREO_gPAVA_HeadShadowBuf0_R_FirstOut;
extern int32_t VIREO_gPAVA_HeadShadowBuf1_L_FirstIn, VIREO_gPAVA_HeadShadowBuf1_L_FirstOut;
extern int32_t VIREO_gPAVA_HeadShadowBuf1_R_FirstIn, VIREO_gPAVA_HeadShadowBuf1_R_FirstOut;

// Clears every filter state and delay line of this effect.
VIREO_EXPORT void Vireo_Pava_Init(void);

// Processes n interleaved signed 16-bit stereo frames in place; n <= 0 does
// nothing. Always returns 0.
VIREO_EXPORT int32_t Vireo_Process_HP_Pava(int16_t *frames, int32_t n);

}
