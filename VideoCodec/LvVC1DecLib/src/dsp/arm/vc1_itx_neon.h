// NEON forms of the VC-1 inverse transforms.
#pragma once

#include "dsp/vc1_itx.h"

// Declares kernels that hold their intermediates in vectors, so only the in-place 8x8 form writes
// block; the DC forms read block[0] alone.
decl_itx_fn(vc1_inv_transform_8x8_neon);
decl_itx_add_fn(vc1_inv_transform_8x8_add_neon);
decl_itx_add_fn(vc1_inv_transform_8x8_store_signed_neon);
decl_itx_add_fn(vc1_inv_transform_8x4_add_neon);
decl_itx_add_fn(vc1_inv_transform_4x8_add_neon);
decl_itx_add_fn(vc1_inv_transform_4x4_add_neon);
decl_itx_add_fn(vc1_inv_transform_8x8_dc_add_neon);
decl_itx_add_fn(vc1_inv_transform_8x4_dc_add_neon);
decl_itx_add_fn(vc1_inv_transform_4x8_dc_add_neon);
decl_itx_add_fn(vc1_inv_transform_4x4_dc_add_neon);
