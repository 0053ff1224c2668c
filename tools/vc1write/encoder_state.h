// State the writer keeps while coding a stream: the pictures as the decoder
// holds them (same line sizes and borders), the per-picture side tables the
// decoder's predictions read, and the picture-level values of the header
// being written.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "bit_writer.h"
#include "dsp/dsp_context.h"
#include "dsp/pixel_ops.h"
#include "vc1/vc1_mc_source.h"
#include "vc1write.h"

namespace vc1write {

// A picture laid out as the decoder's buffer pool lays it out: 32 luma and
// 16 chroma samples of border, line sizes of the macroblock-aligned width.
struct Frame {
    int32_t stride = 0, cstride = 0;
    std::vector<uint8_t> buf[3];
    uint8_t* plane[3] = {nullptr, nullptr, nullptr};
    // Vector of each macroblock's first block in motion field 1 (what a
    // following B picture's direct prediction reads); pairs per macroblock.
    std::vector<int16_t> colocated;
    bool colocated_known = true;  // false after a skipped picture
};

// Side tables over the block and macroblock grids, with a border of one
// entry on every side so that neighbours outside the picture read zero.
struct Grid {
    int32_t w = 0, h = 0, stride = 0;
    int32_t at(int32_t x, int32_t y) const { return (y + 1) * stride + x + 1; }
};

// Run/level events of one transform, in scan order.
struct Event {
    int32_t run, level, last;
};

struct Encoder {
    SequenceOptions seq;
    Stream out;
    int32_t mbw = 0, mbh = 0;
    int32_t edge_w = 0, edge_h = 0;  // border fill area and edge-emulation limits
    PixelOps ops{};
    DspContext dsp{};

    std::vector<std::unique_ptr<Frame>> frames;
    Frame* last = nullptr;  // forward reference
    Frame* next = nullptr;  // backward reference (most recent reference)
    Frame* cur = nullptr;
    std::vector<uint8_t> edge_buffer;
    int32_t frame_count = 0;
    int32_t rnd = 0;          // Simple/Main rounding control, toggled by P pictures
    int32_t use_ic = 0;       // intensity compensation of the latest P picture
    uint8_t luty[256] = {}, lutuv[256] = {};
    int32_t references_seen = 0;

    // Picture being coded.
    PictureOptions opt;
    const Picture* src = nullptr;
    int32_t type = kI;        // kI, kP, kB (BI is kB with bi set)
    int32_t bi = 0;
    int32_t pquant = 0, halfqp = 0, pquantizer = 1;
    int32_t dquantfrm = 0, dqprofile = 0, dqsbedge = 0, dqbilevel = 0, altpquant = 0;
    int32_t tt_index = 0, ttmbf = 1, ttfrm = 0;
    int32_t k_x = 9, k_y = 8, range_x = 256, range_y = 128;
    int32_t quarter = 1, bicubic = 1;
    int32_t coding_set_intra = 0, coding_set_inter = 0;
    int32_t rangeredfrm = 0;
    int32_t pic_rnd = 0;
    int32_t condover = 0;
    int32_t bfraction = 128;
    int32_t level_len = 0, run_len = 0;  // escape-mode-3 lengths once written
    int32_t mb_x = 0, mb_y = 0, first_row = 1;
    int32_t mb_index = 0;  // raster number of the macroblock
    Vc1McSource mc_forward{}, mc_backward{};  // the decoder's prediction sources of this picture

    // Per-picture tables.
    Grid bgrid, mgrid;
    std::vector<int16_t> dc_luma, dc_chroma[2];
    std::vector<int16_t> ac_luma, ac_chroma[2];  // 16 per entry
    std::vector<uint8_t> coded_flags;            // luma blocks
    std::vector<uint8_t> intra_luma, intra_chroma[2];
    std::vector<int8_t> qtab;
    std::vector<int16_t> field0, field1;  // pairs per luma block
    std::vector<uint32_t> pattern_prev, pattern_cur;  // loop-filter pattern rows

    // Per-picture flag planes (macroblock raster), for the bitplanes.
    std::vector<uint8_t> skip_plane, direct_plane, mvtype_plane, acpred_plane, overflags_plane;
};

// Picture layout.
void frame_setup(Frame* f, int32_t mbw, int32_t mbh, int32_t width);
void fill_borders(Encoder* e, Frame* f);

// Picture header of the profile, up to the macroblock layer.
void write_picture_header(Encoder* e, BitWriter* bw);
void write_vopdquant(Encoder* e, BitWriter* bw);
void write_bitplane(Encoder* e, BitWriter* bw, const std::vector<uint8_t>& plane, const PlaneCoding& c);
// Sequence header (STRUCT_C) or sequence header and entry-point units.
std::vector<uint8_t> sequence_config(const SequenceOptions& seq);

// Macroblock-layer pieces.
void put_mquant_bits(Encoder* e, BitWriter* bw, int32_t mquant);
int32_t mquant_of(Encoder* e);  // the quantiser the picture's DQUANT choice gives this macroblock
void put_event(Encoder* e, BitWriter* bw, int32_t coding_set, const Event& ev);
void put_dc_differential(Encoder* e, BitWriter* bw, int32_t diff, int32_t q, bool luma);
// MVDATA for a differential in the picture's units; escape when needed.
void put_mvdata(Encoder* e, BitWriter* bw, int32_t dx, int32_t dy, bool has_coeffs, bool intra);

// Picture loops (picture_coder.cpp).
void code_i_picture(Encoder* e, BitWriter* bw, int32_t row0, int32_t row1);
void code_p_picture(Encoder* e, BitWriter* bw, int32_t row0, int32_t row1);
void code_b_picture(Encoder* e, BitWriter* bw, int32_t row0, int32_t row1);

}  // namespace vc1write
