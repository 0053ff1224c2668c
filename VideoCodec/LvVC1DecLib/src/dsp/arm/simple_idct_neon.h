// NEON forms of the simple inverse DCT.
#pragma once

#include "dsp/simple_idct.h"

decl_itx_fn(simple_idct_neon);
decl_itx_add_fn(simple_idct_add_neon);
