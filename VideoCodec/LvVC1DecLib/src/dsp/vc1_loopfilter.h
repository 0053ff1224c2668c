// VC-1 in-loop deblocking of one edge, in groups of four lines whose third
// line decides for the group.
#pragma once

#include <cstdint>

// Edge between row -1 and row 0 of src over len columns (horz), or between
// column -1 and column 0 over len rows (vert); len is a multiple of 4.
void loop_filter_edge_horz(uint8_t* src, int stride, int len, int pquant);
void loop_filter_edge_vert(uint8_t* src, int stride, int len, int pquant);
// Plain forms (the public edge functions are the NEON forms on ARMv7),
// exported so the checker can hold both against the reference.
void loop_filter_edge_horz_c(uint8_t* src, int stride, int len, int pquant);
void loop_filter_edge_vert_c(uint8_t* src, int stride, int len, int pquant);
void loop_filter_horz4(uint8_t* src, int stride, int pquant);
void loop_filter_horz8(uint8_t* src, int stride, int pquant);
void loop_filter_vert4(uint8_t* src, int stride, int pquant);
void loop_filter_vert8(uint8_t* src, int stride, int pquant);
