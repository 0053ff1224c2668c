// Plain reference versions of the library kernels, written straight from
// their defining formulas (no shortcuts, no word tricks), for the checker.
#pragma once

#include <cstdint>

// Pixel kernels. ref_emulate_block_edges takes the picture origin instead of
// the block's source pointer.
void ref_fill_picture_borders(uint8_t* luma, uint8_t* cb, uint8_t* cr, int luma_stride, int width, int height);
void ref_emulate_block_edges(uint8_t* dst, const uint8_t* pic, int stride, int block_w, int block_h, int src_x,
                             int src_y, int pic_w, int pic_h);
void ref_store_block_clamped(const int16_t* block, uint8_t* dst, int stride);
void ref_store_signed_block_clamped(const int16_t* block, uint8_t* dst, int stride);
void ref_add_block_clamped(const int16_t* block, uint8_t* dst, int stride);
void ref_deblock_edge_h263_horz(uint8_t* src, int stride, int quantiser);
void ref_deblock_edge_h263_vert(uint8_t* src, int stride, int quantiser);
void ref_scan_order(const uint8_t* permutation, const uint8_t* source, uint8_t permuted[64],
                    uint8_t running_max[64]);

// Inverse transforms.
void ref_simple_idct_block(int16_t* block);
void ref_simple_idct_block_add(uint8_t* dst, int stride, int16_t* block);
void ref_simple_idct_8x4_add(uint8_t* dst, int stride, int16_t* block);
void ref_simple_idct_4x8_add(uint8_t* dst, int stride, int16_t* block);
void ref_simple_idct_4x4_add(uint8_t* dst, int stride, int16_t* block);
void ref_wmv_idct_block_put(uint8_t* dst, int stride, int16_t* block);
void ref_wmv_idct_block_add(uint8_t* dst, int stride, int16_t* block);

// VC-1 transforms: w x h sub-block (w wide) at block with row stride 8.
void ref_vc1_inv_transform_8x8(int16_t* block);
void ref_vc1_inv_transform_add(uint8_t* dst, int stride, const int16_t* block, int w, int h);
void ref_vc1_inv_transform_dc_add(uint8_t* dst, int stride, const int16_t* block, int w, int h);
// Overlap smoothing across the edge above src (horizontal) or left of it.
void ref_overlap_edge(uint8_t* src, int stride, bool horizontal_edge);
// VC-1 loop filter across the edge above src (horizontal) or left of it,
// over len lines.
void ref_loop_filter_edge(uint8_t* src, int stride, int len, int pquant, bool horizontal_edge);
void ref_vc1_range_reduce_area(uint8_t* p, int stride, int w, int h);
