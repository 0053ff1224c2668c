// SSE2 forms of the VC-1 in-loop deblocking of one edge and of the overlap
// smoothing of intra block edges (x86 builds).
#pragma once

#include <cstdint>

void vc1_loop_filter_horz_sse2(uint8_t* src, int stride, int len, int pquant);
void vc1_loop_filter_vert_sse2(uint8_t* src, int stride, int len, int pquant);
void vc1_overlap_horz_sse2(uint8_t* src, int stride);
void vc1_overlap_vert_sse2(uint8_t* src, int stride);
