// SSE2 forms of the WMV inverse DCT (x86 builds).
#pragma once

#include <cstdint>

void wmv_idct_put_sse2(uint8_t* dst, int stride, int16_t* block);
void wmv_idct_add_sse2(uint8_t* dst, int stride, int16_t* block);
