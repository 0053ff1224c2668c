// Bass and width (effect mode 4): the low band of the mid signal is added back
// directly and, overdriven and band-limited, as harmonics; the stereo pair is
// delayed to line up with the filters and re-balanced in mid and side. Tuning
// follows VIREO_IF_gFsIdx, VIREO_IF_gEffect_Str and VIREO_IF_gBass_Str.
#pragma once

#include <cstdint>

#include "vireo.h"  // VIREO_EXPORT and the settings the effect reads

extern "C" {

enum { VIREO_KIV_DELAY_WORDS = 50 };

// Process-wide state, all zero after Vireo_Kiv_Init. Per section k: inputs
// x[n-1], x[n-2]; integer outputs y[n-1] (Second), y[n-2] (Fourth) and their
// 14-bit fractions (First, Third).
extern int32_t VIREO_gKIV_BassFirst0InValue, VIREO_gKIV_BassSecond0InValue;
extern int32_t VIREO_gKIV_BassSecond0OutValue, VIREO_gKIV_BassFourth0OutValue;
extern int32_t VIREO_gKIV_BassFirst0OutValue, VIREO_gKIV_BassThird0OutValue;
extern int32_t VIREO_gKIV_BassFirst1InValue, VIREO_gKIV_BassSecond1InValue;
extern int32_t VIREO_gKIV_BassSecond1OutValue, VIREO_gKIV_BassFourth1OutValue;
extern int32_t VIREO_gKIV_BassFirst1OutValue, VIREO_gKIV_BassThird1OutValue;
extern int32_t VIREO_gKIV_BassFirst2InValue, VIREO_gKIV_BassSecond2InValue;
extern int32_t VIREO_gKIV_BassSecond2OutValue, VIREO_gKIV_BassFourth2OutValue;
extern int32_t VIREO_gKIV_BassFirst2OutValue, VIREO_gKIV_BassThird2OutValue;
extern int32_t VIREO_gKIV_GDelayBL[VIREO_KIV_DELAY_WORDS];
extern int32_t VIREO_gKIV_GDelayBR[VIREO_KIV_DELAY_WORDS];
extern int32_t VIREO_gKIV_GroupDelayoffset;

// Clears the three sections, both delay lines and the index.
VIREO_EXPORT void Vireo_Kiv_Init(void);

// Processes n interleaved signed 16-bit stereo frames in place; n is taken as
// signed 16 bits and below 1 does nothing. Always returns 0.
VIREO_EXPORT int32_t Vireo_Process_HP_Kiv(int16_t *frames, int32_t n);

}
