// WMV1 picture header, macroblock layer and block layer (WMV2 shares the
// block layer and the motion-vector decoding).
#pragma once

#include <cstdint>

#include "common/decoder_core.h"

extern const uint8_t kWmv1InterScan[64];
extern const uint8_t kWmv1IntraScan[64];
extern const uint8_t kWmv1IntraHorizontalScan[64];
extern const uint8_t kWmv1IntraVerticalScan[64];

// DC scales by quantiser 0..31, luma and chroma.
extern const uint8_t kWmv1LumaDcScale[32];
extern const uint8_t kWmv1ChromaDcScale[32];

// Opens a WMV1 (or, for WMV2's own open, WMV2) core: the core at the coded
// size with the WMV1 DC scales, scans, code tables and macroblock decoder.
int32_t wmv1_open(CodecContext* ctx, int32_t decoder_version);
// The WMV1 part of the open: scans, code tables, macroblock and header readers.
void wmv1_setup(DecoderCore* s);

int32_t wmv1_decode_picture_header(DecoderCore* s);
// The I-picture extension with `left` bits left of its 32-bit budget.
void wmv1_read_extension(DecoderCore* s, int32_t left);
int32_t wmv1_decode_macroblock(DecoderCore* s, int16_t (*blocks)[64]);
// scan null: the inter scan (inter blocks) or the scan DC prediction picks.
int32_t wmv1_decode_block(DecoderCore* s, int16_t* block, int32_t n, int32_t coded, const ScanOrder* scan);
int32_t wmv1_decode_motion(DecoderCore* s, int32_t* mx, int32_t* my);
void predict_ac(DecoderCore* s, int16_t* block, int32_t n, int32_t dir);
// Coded-block prediction of luma block n: the predicted flag, and where the
// decoded flag goes.
int32_t wmv1_coded_block_pred(DecoderCore* s, int32_t n, uint8_t** slot);
// Reads the I-picture pattern with coded-block prediction: the pattern, or -1.
int32_t wmv1_read_intra_pattern(DecoderCore* s);
