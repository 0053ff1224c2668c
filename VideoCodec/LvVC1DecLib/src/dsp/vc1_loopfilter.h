// VC-1 in-loop smoothing of block edges: the deblocking filter (groups of
// four lines whose third line decides for the group) and the overlap
// smoothing of intra block edges.
#pragma once

#include <cstdint>

// Edge between row -1 and row 0 of src over len columns (horz), or between
// column -1 and column 0 over len rows (vert); len is a multiple of 4.
#define decl_vc1_loop_filter_fn(name) void(name)(uint8_t * src, int stride, int len, int pquant)
// The same edges over 8 lines.
#define decl_vc1_overlap_fn(name) void(name)(uint8_t * src, int stride)
typedef decl_vc1_loop_filter_fn(*vc1_loop_filter_fn);
typedef decl_vc1_overlap_fn(*vc1_overlap_fn);

struct Vc1LoopFilterDSPContext {
    vc1_loop_filter_fn loop_filter_horz;
    vc1_loop_filter_fn loop_filter_vert;
    vc1_overlap_fn overlap_horz;
    vc1_overlap_fn overlap_vert;
};

void vc1_loopfilter_dsp_init(Vc1LoopFilterDSPContext* c);
// Replaces the slots that the CPU flags allow (dsp/arm or dsp/x86).
void vc1_loopfilter_dsp_init_arch(Vc1LoopFilterDSPContext* c, unsigned cpu_flags);
