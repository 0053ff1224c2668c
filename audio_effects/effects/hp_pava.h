// Headphone spatialiser (effect mode 1).
#pragma once

#include <cstdint>

extern "C" {

// Clears every filter state and delay line of this effect.
void Vireo_Pava_Init(void);

// Processes n interleaved signed 16-bit stereo frames in place; always returns 0.
int32_t Vireo_Process_HP_Pava(int16_t *frames, int32_t n);

}
