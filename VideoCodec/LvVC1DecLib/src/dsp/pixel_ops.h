// The table of block kernels that every decoder reaches through its core.
// It is the context record of three kernel families, each filling its own
// slots: the VC-1 inverse transforms (dsp/vc1_itx.h), quarter-sample
// prediction (dsp/mc_qpel.h) and IntraX8 prediction (dsp/intrax8_pred.h).
#pragma once

#include <cstdint>

struct CodecContext;

#define decl_itx_fn(name) void(name)(int16_t * block)
#define decl_itx_add_fn(name) void(name)(uint8_t * dst, int stride, int16_t * block)
// 8x8 prediction: dst, src, src_stride, dst_stride, rnd.
#define decl_qpel_mc_fn(name) void(name)(uint8_t * dst, const uint8_t* src, int src_stride, int dst_stride, int rnd)
// Both 8x8 chroma predictions of one vector: the Cb and Cr blocks, the same
// strides and fraction.
#define decl_qpel_mc_pair_fn(name)                                                                          \
    void(name)(uint8_t * dst_cb, uint8_t * dst_cr, const uint8_t* src_cb, const uint8_t* src_cr, int src_stride, \
               int dst_stride, int rnd)
#define decl_intrax8_pred_fn(name) void(name)(const uint8_t* edge_buffer, uint8_t* dst, int stride)
typedef decl_itx_fn(*InvTransformInPlaceFn);
typedef decl_itx_add_fn(*InvTransformAddFn);
typedef decl_qpel_mc_fn(*QpelMcFn);
typedef decl_qpel_mc_pair_fn(*QpelMcPairFn);
typedef decl_intrax8_pred_fn(*IntraX8PredFn);

struct PixelOps {
    uint8_t coeff_permutation[64];
    InvTransformInPlaceFn inv_transform_8x8;
    InvTransformAddFn inv_transform_8x8_add;  // the same added to dst with saturation (inter blocks)
    // The same stored as saturate(value + 128) (intra blocks); null while
    // the simple inverse DCT replaces the transform (no such form there).
    InvTransformAddFn inv_transform_8x8_store_signed;
    InvTransformAddFn inv_transform_8x4_add;
    InvTransformAddFn inv_transform_4x8_add;
    InvTransformAddFn inv_transform_4x4_add;
    InvTransformAddFn inv_transform_8x8_dc_add;
    InvTransformAddFn inv_transform_8x4_dc_add;
    InvTransformAddFn inv_transform_4x8_dc_add;
    InvTransformAddFn inv_transform_4x4_dc_add;
    QpelMcFn mc_bilinear_qpel[16];  // index dx + 4 * dy
    QpelMcFn mc_bicubic_qpel[16];
    QpelMcFn mc_bicubic_qpel_16x16[16];  // the same over 16x16: one call per one-vector macroblock
    QpelMcPairFn mc_bilinear_qpel_pair[16];  // mc_bilinear_qpel on Cb and Cr in one call
    IntraX8PredFn intrax8_ops[12];
};

struct ScanOrder {
    const uint8_t* source;
    uint8_t permuted[64];
    uint8_t running_max[64];
};

// Fills the record: the VC-1 transform and both interpolation arrays, the
// IntraX8 slots, then the identity permutation. ctx is not used.
void pixel_ops_setup(PixelOps* ops, CodecContext* ctx);
void scan_order_setup(const uint8_t* permutation, ScanOrder* scan, const uint8_t* source);
