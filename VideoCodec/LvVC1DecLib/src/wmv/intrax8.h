// IntraX8: whole I pictures coded as spatially predicted 8x8 blocks.
#pragma once

#include <cstdint>

#include "bitstream/vlc_table.h"
#include "common/decoder_core.h"

// The lookup tables IntraX8 reads; an entry is null when the build lacks it.
struct IntraX8Codes {
    const VlcEntry* ac[2][2][8];  // [quant >= 13][AC modes 2-3][table]
    const VlcEntry* dc[2][8];     // [quant >= 13][table]
    const VlcEntry* orient[6];    // 0..1 for quant >= 13, 2..5 for quant < 13
};

struct IntraX8State {
    const VlcEntry* ac_table[4];  // per AC mode, null until chosen in the picture
    const VlcEntry* orient_table;
    const VlcEntry* dc_table[3];  // per DC mode
    int32_t quant_matrix;
    ScanOrder scan[3];
    uint8_t* prediction;  // 4 bytes per macroblock column
    DecoderCore* core;
    int32_t quant, dquant, qsum;
    int32_t chroma_dc_quant;
    int32_t luma_divisor, chroma_divisor;
    int32_t edges;  // bit 0 first column, bit 1 first row, bit 2 last column
    int32_t flat_dc, predicted_dc;
    int32_t raw_orient, orient;
    int32_t est_run;
    int32_t chroma_orient;
    const IntraX8Codes* codes;
    // Per-block state of the block being decoded.
    int32_t block_x, block_y;
    uint8_t* dest[3];
    uint8_t edge_buffer[41];
};

// 0, or -1 when the prediction table cannot be allocated.
int32_t intrax8_open(IntraX8State* x8, DecoderCore* core);
void intrax8_close(IntraX8State* x8);
// The linked code tables of this build, null when any is missing.
const IntraX8Codes* intrax8_builtin_codes();
// Whether every table a picture may choose is present.
bool intrax8_codes_complete(const IntraX8Codes* codes);
// 0 for a whole picture; -1 when a block could not be read (the blocks
// before it stay decoded, the core's macroblock position names it).
int32_t intrax8_read_picture(IntraX8State* x8, int32_t dquant, int32_t qsum);
void intrax8_deblock_edge(uint8_t* ptr, int32_t across, int32_t along, int32_t quant);
