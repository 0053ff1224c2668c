// State shared by every decoder: geometry, picture slots and references,
// per-macroblock tables, predictors, quantiser and the kernel table. It is
// the first member of each codec's private record.
#pragma once

#include <cstdint>

#include "bitstream/bit_reader.h"
#include "dsp/dsp_context.h"
#include "dsp/pixel_ops.h"
#include "common/codec_context.h"

// One entry of the picture array: the public head, then the allocation
// bases of the side tables, which belong to the slot, not to its buffer.
struct PictureSlot {
    DecodedFrame f;
    uint8_t* skip_table_base;
    int8_t* qscale_table_base;
    uint32_t* mb_type_base;
    int16_t (*motion_val_base[2])[2];
    int8_t* ref_index_base[2];
};

enum { PICTURE_I = 1, PICTURE_P = 2, PICTURE_B = 3 };
enum { PICTURE_REFERENCE = 3 };
enum { MV_TYPE_16X16 = 0, MV_TYPE_8X8 = 1 };
enum { MV_DIR_FORWARD = 1, MV_DIR_BACKWARD = 2 };
enum { MB_TYPE_SKIP = 0x800 };
// mb_type of a coded forward-predicted 16x16 macroblock (WMV1/WMV2 P pictures).
inline constexpr uint32_t MB_TYPE_INTER_16X16 = 0x3008;
// decoder_version: the WMV1/WMV2 syntax generation; other codecs leave it 0.
enum { DECODER_VERSION_NONE = 0, DECODER_VERSION_WMV1 = 4, DECODER_VERSION_WMV2 = 5 };

struct DecoderCore;
using DecodeMacroblockFn = int32_t (*)(DecoderCore* core, int16_t (*blocks)[64]);
// Codec hooks of macroblock reconstruction (WMV2 fills them).
using PredictMotionFn = void (*)(DecoderCore* core, uint8_t* dest_y, uint8_t* dest_cb, uint8_t* dest_cr,
                                 uint8_t* const ref[3], int mx, int my);
using AddResidualFn = void (*)(DecoderCore* core, int16_t (*blocks)[64], uint8_t* dest_y, uint8_t* dest_cb,
                               uint8_t* dest_cr);
// Codec hooks of the H.263-family frame driver: the picture header, and the
// part read after the frame start (WMV2; 1 when it decoded the whole picture).
using ReadHeaderFn = int32_t (*)(DecoderCore* core);

struct DecoderCore {
    CodecContext* ctx;
    BitReader gb;  // the picture being parsed
    int32_t flags;
    int32_t decoder_version;  // DECODER_VERSION_*

    // Geometry.
    int32_t width, height;
    int32_t mb_width, mb_height;
    int32_t mb_stride;  // mb_width + 1
    int32_t b8_stride;  // 2 * mb_width + 1
    int32_t mb_num;
    int32_t h_edge_pos, v_edge_pos;  // area whose borders frame end extends
    int32_t chroma_x_shift, chroma_y_shift;
    int32_t linesize, uvlinesize;  // 0 until the first picture takes a buffer

    // Pictures.
    PictureSlot* picture;
    uint32_t picture_count;
    PictureSlot* current_picture_ptr;
    PictureSlot* last_picture_ptr;  // forward reference
    PictureSlot* next_picture_ptr;  // backward reference, the latest reference
    int32_t pict_type;
    int32_t picture_number;
    int32_t low_delay;
    int32_t context_initialized;

    // Per-macroblock tables.
    int32_t* mb_index2xy;  // mb_num + 1 entries
    int32_t mb_positions;  // entries of each per-position table
    uint8_t* mbskip_table;
    uint8_t* mbintra_table;
    uint8_t* cbp_table;
    uint8_t* pred_dir_table;
    uint8_t* coded_block_base;
    uint8_t* coded_block;  // one row and one column in

    // Prediction: indexed through block_index from dc_val[0] / ac_val[0].
    int16_t* dc_val_base;
    int16_t* dc_val[3];
    int16_t (*ac_val_base)[16];
    int16_t (*ac_val[3])[16];

    // Scratch.
    int16_t (*blocks)[64];  // six coefficient blocks
    uint8_t* edge_emu_buffer;
    uint8_t* edge_emu_second;  // second half of the edge scratch

    // Quantiser.
    int32_t qscale, chroma_qscale;
    int32_t y_dc_scale, c_dc_scale;
    const uint8_t* y_dc_scale_table;
    const uint8_t* c_dc_scale_table;
    const uint8_t* chroma_qscale_table;

    // Position of the current macroblock.
    int32_t mb_x, mb_y;
    int32_t start_mb_y, end_mb_y;  // slice range
    int32_t first_slice_line;
    int32_t resync_mb_x, resync_mb_y;
    int32_t slice_height;
    int32_t block_index[6];
    uint8_t* dest[3];

    // The macroblock being decoded.
    int32_t mb_intra;
    int32_t mb_skipped;
    int32_t mv_type, mv_dir;
    int16_t mv[2][4][2];
    int32_t block_last_index[6];
    int32_t ac_pred;
    int32_t no_rounding;
    int32_t loop_filter;
    int32_t quarter_sample;  // WMV2 P picture with quarter-sample luma motion
    DecodeMacroblockFn decode_mb;
    PredictMotionFn predict_motion;  // used while quarter_sample is set
    AddResidualFn add_residual;      // null: WMV inverse DCT per coded block
    ReadHeaderFn read_picture_header;
    ReadHeaderFn read_secondary_header;  // null: none

    // WMV1 picture and block coding state; WMV2 runs the same block layer,
    // so it lives here rather than in a codec's own record.
    int32_t bit_rate;
    int32_t flipflop_rounding;
    int32_t per_mb_rl_table;
    int32_t rl_table_index;  // luma and inter coefficient table 0..2
    int32_t rl_chroma_table_index;
    int32_t dc_table_index;
    int32_t mv_table_index;
    int32_t use_skip_mb_code;
    int32_t inter_intra_pred;
    int32_t intra_pred_dir;  // 0..3
    int32_t esc3_level_length, esc3_run_length;  // 0 until the first third escape
    const struct WmvCodeTables* wmv_tables;  // linked by the WMV1/WMV2 open

    // Kernels.
    PixelOps ops;
    DspContext dsp;  // the families outside the table
    ScanOrder intra_scantable;
    ScanOrder intra_h_scantable;
    ScanOrder intra_v_scantable;
    ScanOrder inter_scantable;
};

// 8 for every quantiser, and the identity chroma mapping.
extern const uint8_t kDefaultDcScale[32];
extern const uint8_t kIdentityQscale[32];
extern const uint8_t kAlternateHorizontalScan[64];
extern const uint8_t kAlternateVerticalScan[64];

void core_set_defaults(DecoderCore* core);
int32_t core_init(DecoderCore* core);
void core_teardown(DecoderCore* core);
void core_set_qscale(DecoderCore* core, int32_t qscale);
// Opens the core of ctx->priv at the context's coded size with the default
// tables: 0, or -1 when it cannot be initialised. Every codec opens so.
int32_t core_open(CodecContext* ctx, int32_t decoder_version);

#include "common/block_index.h"
#include "common/picture_slots.h"
