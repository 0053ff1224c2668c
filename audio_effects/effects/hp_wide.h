// Widener (effect mode 3): each ear gets eight weighted echoes of its own
// low-cut signal at rate-dependent tap distances; a bass shelf sets the low end
// of the direct sound. Tuning follows VIREO_IF_gFsIdx, VIREO_IF_gEffect_Str and
// VIREO_IF_gBass_Str.
#pragma once

#include <cstdint>

#include "vireo.h"  // VIREO_EXPORT and the settings the effect reads

extern "C" {

enum { VIREO_WIDE_LINE_WORDS = 2048 };

// Process-wide state, all zero after Vireo_Wide_Init.
extern int32_t VIREO_gWIDE_DBufL[VIREO_WIDE_LINE_WORDS];
extern int32_t VIREO_gWIDE_DBufR[VIREO_WIDE_LINE_WORDS];
extern int32_t VIREO_gWIDE_Cir;  // running position; lines are addressed at (position & 2047)
extern int32_t VIREO_gWIDE_LB_SubFirstL, VIREO_gWIDE_LB_FirstInL;
extern int32_t VIREO_gWIDE_LB_SubFirstR, VIREO_gWIDE_LB_FirstInR;
extern int32_t VIREO_gWIDE_LC_SubFirstL, VIREO_gWIDE_LC_FirstInL;
extern int32_t VIREO_gWIDE_LC_SubFirstR, VIREO_gWIDE_LC_FirstInR;

// Clears both lines, the position and the filter states.
VIREO_EXPORT void Vireo_Wide_Init(void);

// Processes n interleaved signed 16-bit stereo frames in place; n is taken as
// signed 16 bits and below 1 does nothing. Always returns 0.
VIREO_EXPORT int32_t Vireo_Process_HP_Wide(int16_t *frames, int32_t n);

}
