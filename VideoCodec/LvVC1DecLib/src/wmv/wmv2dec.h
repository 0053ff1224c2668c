// WMV2: configuration record, headers, skip maps, motion prediction and
// compensation, and the adaptive block transform.
#pragma once

#include <cstdint>

#include "common/decoder_core.h"
#include "wmv/intrax8.h"

struct Wmv2State {
    DecoderCore s;
    IntraX8State x8;
    int32_t mspel_bit;
    int32_t abt_flag;
    int32_t j_type_bit;
    int32_t top_left_mv_flag;
    int32_t per_mb_rl_bit;
    int32_t j_type;
    int32_t per_mb_abt;
    int32_t abt_type;
    int32_t per_block_abt;
    int32_t abt_type_table[6];
    int32_t cbp_table_index;
    int32_t skip_type;
    int32_t hshift;
    alignas(16) int16_t abt_block2[6][64];
    ScanOrder abt_scantable[2];
};

extern const uint8_t kWmv2Abt8x4Scan[64];
extern const uint8_t kWmv2Abt4x8Scan[64];

int32_t wmv2_open(CodecContext* ctx);
int32_t wmv2_close(CodecContext* ctx);
// Reads the configuration record; missing bytes read as zero.
void wmv2_read_config(Wmv2State* w, const uint8_t* config, int32_t length);
int32_t wmv2_read_picture_header(DecoderCore* s);
int32_t wmv2_read_secondary_header(DecoderCore* s);
void wmv2_read_skip_map(Wmv2State* w);
int32_t wmv2_decode_macroblock(DecoderCore* s, int16_t (*blocks)[64]);
// The vector predictor; may read the explicit left/top choice.
void wmv2_predict_motion(Wmv2State* w, int32_t* mx, int32_t* my);
void wmv2_motion_compensate(DecoderCore* s, uint8_t* dest_y, uint8_t* dest_cb, uint8_t* dest_cr,
                            uint8_t* const ref[3], int mx, int my);
void wmv2_add_macroblock(DecoderCore* s, int16_t (*blocks)[64], uint8_t* dest_y, uint8_t* dest_cb,
                         uint8_t* dest_cr);
void wmv2_add_residual_block(DecoderCore* s, int16_t* block, uint8_t* dst, int32_t stride, int32_t n);
// The quarter-sample luma kernel of case d 0..7 on one 8x8 quadrant.
void wmv2_mspel_8x8(uint8_t* dst, const uint8_t* src, int32_t stride, int32_t d);
