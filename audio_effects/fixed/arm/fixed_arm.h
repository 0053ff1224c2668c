// 32-bit ARM choices of the fixed-point vocabulary.
#pragma once

// NEON (ARMv7 build): the four-lane forms map onto it.
#if defined(__ARM_NEON)
#define QOR_FIXED_VECTORS 1
#endif

// ARMv5TE and later: the DSP multiplies and the saturating add.
#if defined(__ARM_FEATURE_DSP)
#include "fixed_armv5e.h"
#define QOR_FIXED_ARMV5E 1
#endif
