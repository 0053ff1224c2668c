// ARMv5 form of the VC-1 loop filter (ARMv5 build).
#pragma once

#include "dsp/vc1_loopfilter.h"

decl_vc1_loop_filter_fn(vc1_loop_filter_horz_armv5te);
decl_vc1_loop_filter_fn(vc1_loop_filter_vert_armv5te);
