// Table of block kernels that every decoder reaches through its core, and
// the kernels the decoders call directly.
#pragma once

#include <cstdint>

struct CodecContext;

using InvTransformInPlaceFn = void (*)(int16_t* block);
using InvTransformAddFn = void (*)(uint8_t* dst, int stride, int16_t* block);
// 8x8 prediction: dst, src, src_stride, dst_stride, rnd.
using QpelMcFn = void (*)(uint8_t* dst, const uint8_t* src, int src_stride, int dst_stride, int rnd);
using IntraX8PredFn = void (*)(const uint8_t* edge_buffer, uint8_t* dst, int stride);

struct PixelOps {
    uint8_t coeff_permutation[64];
    InvTransformInPlaceFn inv_transform_8x8;
    InvTransformAddFn inv_transform_8x4_add;
    InvTransformAddFn inv_transform_4x8_add;
    InvTransformAddFn inv_transform_4x4_add;
    InvTransformAddFn inv_transform_8x8_dc_add;
    InvTransformAddFn inv_transform_8x4_dc_add;
    InvTransformAddFn inv_transform_4x8_dc_add;
    InvTransformAddFn inv_transform_4x4_dc_add;
    QpelMcFn mc_bilinear_qpel[16];  // index dx + 4 * dy
    QpelMcFn mc_bicubic_qpel[16];
    IntraX8PredFn intrax8_ops[12];
};

struct ScanOrder {
    const uint8_t* source;
    uint8_t permuted[64];
    uint8_t running_max[64];
};

void pixel_ops_setup(PixelOps* ops, CodecContext* ctx);
void scan_order_setup(const uint8_t* permutation, ScanOrder* scan, const uint8_t* source);

// Direct-call kernels.
void fill_picture_borders(uint8_t* luma, uint8_t* cb, uint8_t* cr, int luma_stride, int width, int height);
void emulate_block_edges(uint8_t* dst, const uint8_t* src, int stride, int block_w, int block_h, int src_x,
                         int src_y, int pic_w, int pic_h);
void store_block_clamped(const int16_t* block, uint8_t* dst, int stride);
void store_signed_block_clamped(const int16_t* block, uint8_t* dst, int stride);
void add_block_clamped(const int16_t* block, uint8_t* dst, int stride);
// Plain forms of the three stores, which have a NEON build; exported so the
// checker can hold both against the reference.
void store_block_clamped_c(const int16_t* block, uint8_t* dst, int stride);
void store_signed_block_clamped_c(const int16_t* block, uint8_t* dst, int stride);
void add_block_clamped_c(const int16_t* block, uint8_t* dst, int stride);
void deblock_edge_h263_horz(uint8_t* src, int stride, int quantiser);
void deblock_edge_h263_vert(uint8_t* src, int stride, int quantiser);
void zero_block(int16_t* block);
void zero_macroblock_blocks(int16_t* blocks);
