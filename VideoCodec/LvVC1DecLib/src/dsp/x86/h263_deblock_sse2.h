// SSE2 forms of the H.263 deblocking (x86 builds).
#pragma once

#include <cstdint>

void h263_deblock_horz_sse2(uint8_t* src, int stride, int quantiser);
void h263_deblock_vert_sse2(uint8_t* src, int stride, int quantiser);
