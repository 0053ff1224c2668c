// Private state of the VC-1 decoder (WMV3 and WVC1): the shared decoder
// core first, then the sequence, entry-point, picture and block-layer
// fields. The codec context's private record is one of these.
#pragma once

#include <cstdint>

#include "bitstream/bit_reader.h"
#include "common/decoder_core.h"
#include "vc1/vc1_mc_source.h"

enum { VC1_PROFILE_SIMPLE = 0, VC1_PROFILE_MAIN = 1, VC1_PROFILE_ADVANCED = 3 };
// Picture types while the header is parsed; BI leaves the header as B with bi_type set.
enum { VC1_PICTURE_BI = 7 };
// Motion modes of MVMODE / MVMODE2.
enum {
    VC1_MV_1MV_HPEL_BILIN = 0,
    VC1_MV_1MV = 1,
    VC1_MV_1MV_HPEL = 2,
    VC1_MV_MIXED = 3,
    VC1_MV_INTENSITY_COMP = 4,
};
enum { VC1_CONDOVER_NONE = 0, VC1_CONDOVER_ALL = 1, VC1_CONDOVER_SELECT = 2 };

struct Vc1DecoderState {
    DecoderCore s;

    // Sequence header.
    int32_t profile;  // 0 Simple, 1 Main, 2 handled as Main, 3 Advanced
    int32_t level;
    int32_t colordiff_format;
    int32_t frmrtq_postproc, bitrtq_postproc;
    int32_t postprocflag;
    int32_t pulldown, interlace, tfcntrflag;
    int32_t finterpflag;
    int32_t psf;
    int32_t color_prim, transfer_char, matrix_coef;
    int32_t hrd_param_flag, hrd_num_leaky_buckets;
    int32_t res_x8, multires, res_fasttx;
    int32_t fastuvmc, extended_mv;
    int32_t dquant;
    int32_t vstransform, overlap;
    int32_t syncmarker, rangered;
    int32_t max_b_frames;
    int32_t quantizer_mode;  // QUANTIZER
    int32_t res_rtm_flag;
    const uint8_t* zz_8x4;  // 32-entry scans of the stream's profile
    const uint8_t* zz_4x8;

    // Entry point.
    uint8_t broken_link, closed_entry;
    int32_t panscan_flag, refdist_flag;
    int32_t extended_dmv;
    uint8_t range_mapy_flag, range_mapuv_flag;
    uint8_t range_mapy, range_mapuv;

    // Picture header.
    int32_t pict_type_raw;  // 1 I, 2 P, 3 B, 7 BI while parsing
    int32_t bi_type;
    int32_t p_frame_skipped;  // Advanced PTYPE says skipped
    int32_t rnd;              // RNDCTRL
    uint8_t interpfrm, rangeredfrm;
    uint8_t fcm, rptfrm, tff, rff, uvsamp, postproc;
    int16_t bfraction;  // fraction of 256
    int32_t pqindex, pquant, halfpq, pquantizer;
    int32_t mvrange;
    int32_t k_x, k_y, range_x, range_y;
    uint8_t respic;
    int32_t x8_type;         // picture uses IntraX8 coding
    int32_t tt_index;        // transform-table index 0..2
    int32_t mv_mode, mv_mode2;
    int32_t quarter_sample;  // picture-level quarter-sample flag
    int32_t bicubic;         // four-tap filter flag
    uint8_t lumscale, lumshift;
    int32_t use_ic;  // intensity compensation in this picture
    uint8_t luty[256], lutuv[256];
    int32_t condover;
    int32_t mvtab, cbptab;
    // VOPDQUANT.
    uint8_t dquantfrm, dqprofile, dqsbedge, dqbilevel;
    int32_t altpquant;
    int32_t ttmbf, ttfrm;
    int32_t transacfrm, transacfrm2, transdctab;

    // Bitplanes: macroblock stride x macroblock height bytes, each with a raw flag.
    uint8_t* mv_type_mb_plane;
    uint8_t* direct_mb_plane;
    uint8_t* acpred_plane;
    uint8_t* over_flags_plane;
    int32_t mv_type_is_raw, direct_mb_is_raw, skip_is_raw, acpred_is_raw, overflg_is_raw;

    // Frame driver.
    uint8_t* unescape_buf;  // WVC1: receives each unit's payload without emulation prevention
    int32_t unescape_size;
    int32_t start_mb_row, end_mb_row;  // rows the picture loop decodes next
    uint32_t* cbp_base;                // two rows of macroblock stride pattern words
    uint32_t* cbp;                     // current row (previous row is cbp - mb_stride)
    uint8_t* is_intra_base;            // per-block intra flags, luma then two chroma planes
    uint8_t* is_intra[3];              // one row and one column in
    int32_t slices_present;
    // The held reference that a drain handed out: the next reference must not hand it out again.
    const PictureSlot* drained_reference;

    // Picture loops. The B-picture loop is a hook that the codec open sets,
    // so that the picture loops need not reach into the B macroblock layer.
    int32_t (*decode_b_picture)(Vc1DecoderState* v);  // 0, or -1 when the bits ran out
    int32_t coding_set_intra;  // luma-intra coding set 0..7
    int32_t coding_set_inter;  // chroma/inter coding set 0..7
    int32_t mb_overlap;        // overlap flag of the current macroblock
    int32_t top_available, left_available;
    int32_t mquant;

    // block layer fields
    int32_t coeff_row_hint;  // leading coefficient rows the next full transform may find nonzero

    // Prediction sources of the picture being decoded, from its forward and
    // backward references.
    Vc1McSource mc_forward, mc_backward;
    // Still skipped macroblocks of the current row not yet copied: first
    // column, count, and 1 when they copy the backward reference (B runs
    // only; the copy clears it).
    int32_t still_first, still_count, still_backward;
    // Second prediction of bidirectional macroblocks, averaged into the first.
    alignas(8) uint8_t mc_luma[16 * 16];
    alignas(8) uint8_t mc_cb[8 * 8];
    alignas(8) uint8_t mc_cr[8 * 8];
};
