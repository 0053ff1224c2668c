// NEON forms of the WMV inverse DCT.
#pragma once

#include "dsp/wmv_idct.h"

decl_itx_add_fn(wmv_idct_put_neon);
decl_itx_add_fn(wmv_idct_add_neon);
