// VC-1 integer inverse transforms (8x8, 8x4, 4x8, 4x4 and their DC-only
// forms) and the overlap smoothing of intra block edges.
#pragma once

#include <cstdint>

#include "core/pixel_ops.h"

// Public names: the NEON forms on ARMv7, the plain ones elsewhere.
void vc1_inv_transform_8x8(int16_t* block);
void vc1_inv_transform_8x4_add(uint8_t* dst, int stride, int16_t* block);
void vc1_inv_transform_4x8_add(uint8_t* dst, int stride, int16_t* block);
void vc1_inv_transform_4x4_add(uint8_t* dst, int stride, int16_t* block);
void vc1_inv_transform_8x8_dc_add(uint8_t* dst, int stride, int16_t* block);
void vc1_inv_transform_8x4_dc_add(uint8_t* dst, int stride, int16_t* block);
void vc1_inv_transform_4x8_dc_add(uint8_t* dst, int stride, int16_t* block);
void vc1_inv_transform_4x4_dc_add(uint8_t* dst, int stride, int16_t* block);

// Plain forms, exported so the checker can hold both against the reference.
void vc1_inv_transform_8x8_c(int16_t* block);
void vc1_inv_transform_8x4_add_c(uint8_t* dst, int stride, int16_t* block);
void vc1_inv_transform_4x8_add_c(uint8_t* dst, int stride, int16_t* block);
void vc1_inv_transform_4x4_add_c(uint8_t* dst, int stride, int16_t* block);
void vc1_inv_transform_8x8_dc_add_c(uint8_t* dst, int stride, int16_t* block);
void vc1_inv_transform_8x4_dc_add_c(uint8_t* dst, int stride, int16_t* block);
void vc1_inv_transform_4x8_dc_add_c(uint8_t* dst, int stride, int16_t* block);
void vc1_inv_transform_4x4_dc_add_c(uint8_t* dst, int stride, int16_t* block);

// Fills the eight transform slots with the VC-1 transforms.
void vc1_transform_setup(PixelOps* ops);
// Replaces them with the inverse DCT, for streams that do not use the fast
// transform; the DC-only slots then run the full transforms too.
void vc1_transform_use_idct(PixelOps* ops);

// Smooth across the edge between row -1 and row 0 (horz) or column -1 and
// column 0 (vert), over 8 lines.
void overlap_edge_horz(uint8_t* src, int stride);
void overlap_edge_vert(uint8_t* src, int stride);
// Plain forms of the two (NEON forms on ARMv7 under the names above).
void overlap_edge_horz_c(uint8_t* src, int stride);
void overlap_edge_vert_c(uint8_t* src, int stride);
