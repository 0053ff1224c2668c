// NEON forms of the VC-1 in-loop smoothing.
#pragma once

#include "dsp/vc1_loopfilter.h"

decl_vc1_loop_filter_fn(vc1_loop_filter_horz_neon);
decl_vc1_loop_filter_fn(vc1_loop_filter_vert_neon);
decl_vc1_overlap_fn(vc1_overlap_horz_neon);
decl_vc1_overlap_fn(vc1_overlap_vert_neon);
