// Live room (effect mode 2): the band-passed mid signal drives three comb
// lines whose sum feeds two cross-coupled all-pass chains, one per ear; the
// smoothed diffuse sound is mixed with the bass-shelved direct sound. Tuning
// follows VIREO_IF_gFsIdx, VIREO_IF_gEffect_Str and VIREO_IF_gBass_Str.
#pragma once

#include <cstdint>

#include "vireo.h"  // VIREO_EXPORT and the settings the effect reads

extern "C" {

// Words of each line; a line cycles through (delay value + 1) of them.
enum {
    VIREO_LIVE_COMB1_WORDS = 1577,
    VIREO_LIVE_COMB2_WORDS = 2048,
    VIREO_LIVE_COMB3_WORDS = 2048,
    VIREO_LIVE_ALLP_L1_WORDS = 277,
    VIREO_LIVE_ALLP_L2_WORDS = 341,
    VIREO_LIVE_ALLP_R1_WORDS = 374,
    VIREO_LIVE_ALLP_R2_WORDS = 509
};

// Process-wide state, all zero after Vireo_Live_Init.
extern int32_t VIREO_gLIVE_LB_SubFirstInL, VIREO_gLIVE_LB_FirstInL;
extern int32_t VIREO_gLIVE_LB_SubFirstInR, VIREO_gLIVE_LB_FirstInR;
extern int16_t VIREO_gLIVE_BPFirstIn, VIREO_gLIVE_BPSecondIn;
extern int32_t VIREO_gLIVE_BPFirstOut, VIREO_gLIVE_BPSecondOut;
extern int32_t VIREO_gLIVE_CombLast1[VIREO_LIVE_COMB1_WORDS];
extern int32_t VIREO_gLIVE_CombLast2[VIREO_LIVE_COMB2_WORDS];
extern int32_t VIREO_gLIVE_CombLast3[VIREO_LIVE_COMB3_WORDS];
extern int32_t VIREO_gLIVE_CombCir1, VIREO_gLIVE_CombCir2, VIREO_gLIVE_CombCir3;
extern int32_t VIREO_gLIVE_AllpLastL1[VIREO_LIVE_ALLP_L1_WORDS];
extern int32_t VIREO_gLIVE_AllpLastL2[VIREO_LIVE_ALLP_L2_WORDS];
extern int32_t VIREO_gLIVE_AllpLastR1[VIREO_LIVE_ALLP_R1_WORDS];
extern int32_t VIREO_gLIVE_AllpLastR2[VIREO_LIVE_ALLP_R2_WORDS];
extern int32_t VIREO_gLIVE_AllpCir1, VIREO_gLIVE_AllpCir2, VIREO_gLIVE_AllpCir3, VIREO_gLIVE_AllpCir4;
extern int32_t VIREO_gLIVE_LowL, VIREO_gLIVE_LowR;

// Clears every line and filter state, indices 0.
VIREO_EXPORT void Vireo_Live_Init(void);

// Processes n interleaved signed 16-bit stereo frames in place; n is taken as
// signed 16 bits and below 1 does nothing. Always returns 0.
VIREO_EXPORT int32_t Vireo_Process_HP_Live(int16_t *frames, int32_t n);

}
