// Bass and width (effect mode 4).
#pragma once

#include <cstdint>

extern "C" {

// Clears every filter state and delay line of this effect.
void Vireo_Kiv_Init(void);

// Processes n interleaved signed 16-bit stereo frames in place; always returns 0.
int32_t Vireo_Process_HP_Kiv(int16_t *frames, int32_t n);

}
