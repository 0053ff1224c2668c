// ARMv6 media-instruction form of the VC-1 loop filter.
#pragma once

#include "dsp/vc1_loopfilter.h"

decl_vc1_loop_filter_fn(vc1_loop_filter_horz_armv6);
decl_vc1_loop_filter_fn(vc1_loop_filter_vert_armv6);
