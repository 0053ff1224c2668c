// A small VC-1 stream writer: Simple and Main profile streams (RCV) and
// Advanced profile elementary streams from raw 4:2:0 pictures, with every
// syntax choice the decoder reads selectable, and the reconstruction that a
// correct decoder must give for each picture it writes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "media/picture.h"

namespace vc1write {

enum Profile { kSimple = 0, kMain = 1, kAdvanced = 3 };

// Sequence-level tools (the sequence header, and for Advanced profile the
// entry point).
struct SequenceOptions {
    int32_t profile = kMain;
    int32_t width = 0, height = 0;
    int32_t loopfilter = 0;
    int32_t multires = 0;
    int32_t fastuvmc = 1;
    int32_t extended_mv = 0;
    int32_t dquant = 0;  // 0 none, 1 per picture profile, 2 PQDIFF only
    int32_t vstransform = 0;
    int32_t overlap = 0;
    int32_t rangered = 0;
    int32_t maxbframes = 0;
    int32_t quantizer = 0;  // 0 implicit, 1 explicit per picture, 2 non-uniform, 3 uniform
    int32_t finterpflag = 0;
    int32_t rtm_flag = 1;   // RES_RTM_FLAG
    int32_t fasttx = 1;     // RES_FASTTX; 0 selects the alternative (DCT) inverse transforms
    int32_t syncmarker = 0;
    // Advanced profile.
    int32_t level = 2;
    int32_t postprocflag = 0;
    int32_t pulldown = 0;
    int32_t interlace = 0;
    int32_t tfcntrflag = 0;
    int32_t display_ext = 0;
    int32_t hrd_buckets = 0;  // > 0 writes HRD parameters with that many buckets
    int32_t closed_entry = 1;
    int32_t coded_size_in_entry = 0;
    int32_t extended_dmv = 0;
    int32_t range_mapy = -1, range_mapuv = -1;  // -1: flag 0
};

enum PictureType { kI = 0, kP, kB, kBI, kSkipped };

// Per-plane bitplane coding: 0 raw, 1 NORM-2, 2 DIFF-2, 3 NORM-6, 4 DIFF-6,
// 5 ROWSKIP, 6 COLSKIP (the IMODE numbers); invert writes INVERT 1.
struct PlaneCoding {
    int32_t mode = 3;
    int32_t invert = 0;
};

// Everything one picture may choose. Macroblock-level choices are patterns
// over the macroblock number k (raster order): a period of 0 means never.
struct PictureOptions {
    int32_t type = kI;
    int32_t pqindex = 8;
    int32_t halfqp = 0;
    int32_t pquantizer = 1;  // read when QUANTIZER is 1
    int32_t mvrange = 0;
    int32_t respic = 0;
    int32_t rangeredfrm = 0;
    int32_t rndctrl = 0;    // Advanced profile
    int32_t mvmode = 1;     // 0 1MV half-sample bilinear, 1 1MV, 2 1MV half-sample, 3 mixed
    int32_t intensity = 0;  // intensity compensation with lumscale / lumshift
    int32_t lumscale = 32, lumshift = 0;
    int32_t mvtab = 0, cbptab = 0;
    int32_t transacfrm = 0, transacfrm2 = 0, transdctab = 0;
    // VOPDQUANT: dquantfrm, dqprofile (0 four edges, 1 double, 2 single, 3 all),
    // dqsbedge, dqbilevel, pqdiff (7: abspq).
    int32_t dquantfrm = 0, dqprofile = 0, dqsbedge = 0, dqbilevel = 0, pqdiff = 0, abspq = 1;
    int32_t ttmbf = 1, ttfrm = 0;  // TTFRM code 0..3 (8x8, 8x4, 4x8, 4x4)
    int32_t condover = 0;          // Advanced I/BI: 0 none, 1 all, 2 per macroblock
    int32_t bfraction_code = 0;    // 0..6 the 3-bit codes, 7..20 the 7-bit ones
    int32_t interpfrm = 0;
    PlaneCoding skip_plane, direct_plane, mvtype_plane, acpred_plane, overflags_plane;
    // Advanced profile slices: first macroblock rows of the second and later
    // slices; header_repeat writes PIC_HEADER_FLAG 1 in slice k when bit k is set.
    std::vector<int32_t> slice_rows;
    uint32_t slice_header_repeat = 0;

    // Macroblock patterns.
    int32_t skip_period = 0, skip_phase = 0;      // P and B skipped macroblocks
    int32_t intra_period = 0, intra_phase = 0;    // intra macroblocks in P and B
    int32_t fourmv_period = 0, fourmv_phase = 0;  // four-vector macroblocks (mixed mode)
    int32_t direct_period = 0, direct_phase = 0;  // B direct macroblocks
    int32_t acpred_period = 0;                    // intra macroblocks with AC prediction
    int32_t overflag_period = 2;                  // CONDOVER 2: every n-th macroblock smoothed
    int32_t bmv_cycle = 1;          // B types cycle forward, backward, interpolated
    int32_t ttmb_cycle = 0;         // 0 every block 8x8; 1 per-block cycle; 2 one type per macroblock
    int32_t mquant_cycle = 0;       // DQPROFILE 3 without bilevel: MQDIFF cycle length (0 none)
    int32_t escape_mode = 0;        // 1, 2, 3: send run/level events through that escape when possible
    int32_t far_vectors = 0;        // every n-th macroblock gets a vector far beyond the picture
    int32_t fractional = 1;         // sub-sample parts cycled into the vectors
    int32_t search = 4;             // motion search reach in samples
    int32_t hybrid_choice = 0;      // 0 nearer candidate, 1 always U, 2 always L
};

struct Picture {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> y, u, v;  // tight planes, chroma (w + 1) / 2 x (h + 1) / 2
};

struct UnitResult {
    std::vector<uint8_t> bytes;  // one access unit
    bool key = false;
    std::string type;            // I, P, B, BI, S
};

struct Stream {
    SequenceOptions seq;
    std::vector<uint8_t> config;  // STRUCT_C, or the sequence header and entry point units
    std::vector<UnitResult> units;
    // The pictures a decoder hands out after each access unit (empty: none),
    // in the one-picture-late order of the decoder.
    std::vector<Picture> handed_out;
    std::vector<bool> hands_out;
    std::vector<double> psnr_y;  // per coded picture against its source
};

struct Encoder;

// Checks the sequence choices; "" when they can be written, else the reason.
std::string check_sequence(const SequenceOptions& seq);
// Starts a stream; nullptr with *error set when the options are refused.
Encoder* encoder_open(const SequenceOptions& seq, std::string* error);
// Codes one picture (in decoding order). B pictures need both references,
// which is the caller's order to keep. Returns "" or the reason the picture
// cannot be written; nothing is added to the stream then.
std::string encoder_add(Encoder* e, const Picture& source, const PictureOptions& opt);
// The stream so far.
const Stream& encoder_stream(const Encoder* e);
void encoder_close(Encoder* e);

// Containers.
std::vector<uint8_t> rcv_file(const Stream& s, uint32_t frame_rate);
std::vector<uint8_t> elementary_stream(const Stream& s);
// Start-code emulation prevention over a unit's payload.
std::vector<uint8_t> add_emulation_prevention(const std::vector<uint8_t>& payload);

// Sources.
// A picture of that size, every sample 0.
Picture blank_picture(int32_t width, int32_t height);
// The picture as a view for the writers and the MD5 of the picture tools.
qorplay::PictureView picture_view(const Picture& p);
Picture test_scene(int32_t width, int32_t height, int32_t index);
// Reads every picture of a 4:2:0 Y4M file; false with *error on bad input.
bool read_y4m(const std::string& path, std::vector<Picture>* out, uint32_t* fps, std::string* error);
double psnr_y(const Picture& a, const Picture& b);
std::string picture_md5(const Picture& p);

}  // namespace vc1write
