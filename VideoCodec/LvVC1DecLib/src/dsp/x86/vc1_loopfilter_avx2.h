// AVX2 builds of the VC-1 loop filter and overlap smoothing (x86 builds).
#pragma once

#include <cstdint>

void vc1_loop_filter_horz_avx2(uint8_t* src, int stride, int len, int pquant);
void vc1_loop_filter_vert_avx2(uint8_t* src, int stride, int len, int pquant);
void vc1_overlap_horz_avx2(uint8_t* src, int stride);
void vc1_overlap_vert_avx2(uint8_t* src, int stride);
