// H.263-family frame driver of WMV1 and WMV2: picture decode, slices, the
// motion-vector store and predictor, and the per-macroblock deblocking.
#pragma once

#include <cstdint>

#include "common/decoder_core.h"

int32_t h263dec_close(CodecContext* ctx);
// Bytes consumed, 0 for an empty packet, or -1.
int32_t h263dec_decode_picture(CodecContext* ctx, DecodedFrame* pict, int32_t* got_picture,
                               const CodecPacket* packet);
// 0 when the slice ended at its last row, -1 otherwise.
int32_t h263dec_decode_slice(DecoderCore* s);
void store_macroblock_motion(DecoderCore* s);
void deblock_macroblock(DecoderCore* s);
// Median predictor in half samples; returns the block's motion-table entry.
int16_t* predict_h263_motion_vector(DecoderCore* s, int32_t block, int32_t dir, int32_t* px, int32_t* py);

// The picture's motion-table entry of an 8x8 luma block index.
inline int16_t* motion_entry(DecoderCore* s, int32_t dir, int32_t index) {
    return s->current_picture_ptr->f.motion_val[dir][index];
}
