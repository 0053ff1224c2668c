// IntraX8 picture decoding: orientation estimation, spatial prediction,
// DC and AC decoding, AC compensation and the block edge filter.
#include "wmv/intrax8.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "dsp/sample_math.h"
#include "common/lib_memory.h"
#include "wmv/wmv1dec.h"
#include "wmv/wmv_code_tables_generated.h"

namespace {
using sample_math::clip_u8;

// The row is the estimated orientation (0 to 2) and the column the code read from the stream. Each
// row is a permutation of 0 to 11, so every orientation stays reachable whatever the estimate.
// Code 0 gives 0, 4 or 8 depending on the row.
const uint8_t kOrientRemap[3][12] = {{0, 8, 4, 10, 11, 2, 6, 9, 1, 3, 5, 7},
                                     {4, 0, 8, 11, 10, 3, 5, 2, 6, 9, 1, 7},
                                     {8, 0, 4, 10, 11, 1, 7, 2, 6, 9, 3, 5}};
// Smallest magnitude of each DC index; the extra bits read in decode_block are added to it. Index
// 7 covers 9 to 12, index 8 covers 13 to 16.
const uint8_t kDcIndexOffset[17] = {0, 1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193};
// Weights in 1/256 units, indexed by scan position and not by raster position. A value of 100 at
// position 63 becomes (100 * 511) >> 8 = 199.
const uint16_t kQuantMatrix[64] = {256, 256, 256, 256, 256, 256, 259, 262, 265, 269, 272, 275, 278, 282, 285, 288,
                                   292, 295, 299, 303, 306, 310, 314, 317, 321, 325, 329, 333, 337, 341, 345, 349,
                                   353, 358, 362, 366, 371, 375, 379, 384, 389, 393, 398, 403, 408, 413, 417, 422,
                                   428, 433, 438, 443, 448, 454, 459, 465, 470, 476, 482, 488, 493, 499, 505, 511};
// Packed run/level classes, unpacked in decode_block: bits 0-3 count the extra bits, bits 8-15
// mask the extra bits that belong to the run, bits 16-23 hold the base run and bits 24-31 the base
// level. The first 13 entries continue the block, the other 14 end it.
const uint32_t kAcDecode[27] = {0x10ff03,  0x18ff03,  0x104ff02, 0x108ff03, 0x20ff05,  0x110ff04,  0x4000002,
                                0x8000002, 0xc000002, 0x10000003, 0x18000003, 0x3010002, 0x7010003, 0x10ff02,
                                0x14ff02,  0x18ff02,  0x1cff02,  0x20ff04,  0x30ff04,  0x104ff02,  0x108ff03,
                                0x110ff04, 0x4000002, 0x8000003, 0x10000004, 0x3010002, 0x7010003};
// High nibble is the run, low nibble the level before the final +1.
const uint8_t kRunLevelMix[32] = {0x22, 0x32, 0x33, 0x53, 0x23, 0x42, 0x43, 0x63, 0x24, 0x52, 0x34,
                                  0x73, 0x25, 0x62, 0x44, 0x83, 0x26, 0x72, 0x35, 0x54, 0x27, 0x82,
                                  0x45, 0x64, 0x28, 0x92, 0x36, 0x74, 0x29, 0xa2, 0x46, 0x84};

// Shared by every state opened in the process: intrax8_builtin_codes hands out its address, so its
// entries must not change once decoding has begun.
IntraX8Codes g_codes;
bool g_codes_built = false;

// Builds every list present into the shared storage, once per process.
void build_codes() {
    // The flag is set before the work starts, so a list that fails here leaves its entry null for
    // good and is not tried again.
    if (g_codes_built) return;
    g_codes_built = true;
    struct Item {
        const WmvCodeList* list;
        const VlcEntry** slot;
        int32_t bits;
    };
    // 2 * 2 * 8 AC lists, 2 * 8 DC lists and 6 orientation lists: 54 items, which the three loops
    // below fill exactly.
    Item items[32 + 16 + 6];
    int32_t n = 0;
    for (int q = 0; q < 2; q++)
        for (int m = 0; m < 2; m++)
            for (int k = 0; k < 8; k++) items[n++] = {&wmv_x8_ac_lists[q][m][k], &g_codes.ac[q][m][k], X8_AC_VLC_BITS};
    for (int q = 0; q < 2; q++)
        for (int k = 0; k < 8; k++) items[n++] = {&wmv_x8_dc_lists[q][k], &g_codes.dc[q][k], X8_DC_VLC_BITS};
    for (int k = 0; k < 6; k++) items[n++] = {&wmv_x8_orient_lists[k], &g_codes.orient[k], X8_ORIENT_VLC_BITS};
    int32_t used = 0;
    // `used` advances only after a successful build, so the room carved for a list that fails is
    // given to the next one.
    for (const Item& it : items) {
        *it.slot = nullptr;
        const WmvCodeList* l = it.list;
        if (!l->count) continue;
        // A list that does not fit is passed over rather than ending the loop, since a smaller one
        // later may still fit.
        if (used + l->built_size > wmv_x8_storage_size) continue;
        VlcTable t;
        if (vlc_tables_carve_static(&t, 1, &l->built_size, wmv_x8_storage + used, l->built_size) < 0) continue;
        if (vlc_table_build(&t, it.bits, l->count, l->lengths, 1, 1, l->codes, 4, 4, l->symbols, 1, 1,
                            VLC_FLAG_STATIC) < 0)
            continue;
        *it.slot = t.entries;
        used += l->built_size;
    }
}

int32_t min3(int32_t a, int32_t b, int32_t c) { return std::min(a, std::min(b, c)); }
}  // namespace

// The returned pointer is not null even if some lists failed to build; the entries inside are what
// may be null, which intrax8_codes_complete checks.
const IntraX8Codes* intrax8_builtin_codes() {
    build_codes();
    return &g_codes;
}

// The stream picks the tables while blocks are being read, so which ones a picture needs is not
// known beforehand. Requiring the full set up front lets choose_ac, spatial_setup and decode_block
// use an entry without testing it.
bool intrax8_codes_complete(const IntraX8Codes* c) {
    if (!c) return false;
    for (auto& q : c->ac)
        for (auto& m : q)
            for (const VlcEntry* t : m)
                if (!t) return false;
    for (auto& q : c->dc)
        for (const VlcEntry* t : q)
            if (!t) return false;
    for (const VlcEntry* t : c->orient)
        if (!t) return false;
    return true;
}

// Wipes the state first, so an earlier prediction table would be lost: close a state before
// opening it again. The core must already have its size and its coefficient permutation.
int32_t intrax8_open(IntraX8State* x8, DecoderCore* core) {
    std::memset(x8, 0, sizeof(*x8));
    x8->core = core;
    x8->codes = intrax8_builtin_codes();
    // One byte for each luma block column and row parity, indexed 2 * bx + (by & 1). Two block
    // columns per macroblock give 4 bytes; a width of zero or less still allocates one
    // macroblock's worth.
    const size_t bytes = 4 * static_cast<size_t>(core->mb_width > 0 ? core->mb_width : 1);
    x8->prediction = static_cast<uint8_t*>(lv_malloc(bytes));
    if (!x8->prediction) return -1;
    std::memset(x8->prediction, 0, bytes);
    const uint8_t* perm = core->ops.coeff_permutation;
    // The order of these three scans matters: decode_block picks 0, 1 or 2 from a packed constant
    // by orientation.
    scan_order_setup(perm, &x8->scan[0], kWmv1InterScan);
    scan_order_setup(perm, &x8->scan[1], kWmv1IntraHorizontalScan);
    scan_order_setup(perm, &x8->scan[2], kWmv1IntraVerticalScan);
    return 0;
}

void intrax8_close(IntraX8State* x8) {
    lv_free(x8->prediction);
    x8->prediction = nullptr;
}

// Smooths one 8-sample block edge in place. ptr is the first sample after the edge, `across` the
// step over it and `along` the step to the next line, so a horizontal edge passes the stride and
// 1. Each line needs five readable samples on either side.
void intrax8_deblock_edge(uint8_t* ptr, int32_t across, int32_t along, int32_t quant) {
    const int32_t ql = (quant + 10) >> 3;
    for (int32_t line = 0; line < 8; line++, ptr += along) {
        int32_t p[10];  // p[k + 5] is the sample k steps across
        // The line is copied before it is written, so every output below is computed from
        // unfiltered samples.
        for (int32_t k = -5; k < 5; k++) p[k + 5] = ptr[k * across];
        auto P = [&](int32_t k) { return p[k + 5]; };
        int32_t flat = 0;
        // Counts how many of the nine neighbouring pairs differ by no more than the threshold.
        // With quant 10 the threshold is 20 >> 3 = 2.
        for (int32_t k = -5; k <= 3; k++) flat += std::abs(P(k) - P(k + 1)) <= ql;
        if (flat >= 6) {
            int32_t lo = P(-4), hi = P(-4);
            for (int32_t k = -3; k <= 3; k++) {
                lo = std::min(lo, P(k));
                hi = std::max(hi, P(k));
            }
            // Strong filter for a flat line whose total spread is small. The weights of each
            // output sum to 8, so no clipping is needed. With quant 5, a step from 10 to 18
            // becomes 11, 12, 16, 17 around the edge.
            if (hi - lo < 2 * quant) {
                ptr[-2 * across] = static_cast<uint8_t>((4 * P(-3) + 3 * P(-2) + P(2) + 4) >> 3);
                ptr[-1 * across] = static_cast<uint8_t>((3 * P(-3) + 3 * P(-1) + 2 * P(2) + 4) >> 3);
                ptr[0] = static_cast<uint8_t>((2 * P(-3) + 3 * P(0) + 3 * P(2) + 4) >> 3);
                ptr[across] = static_cast<uint8_t>((P(-3) + 3 * P(1) + 4 * P(2) + 4) >> 3);
                continue;
            }
        }
        // x0 measures the jump at the edge; x1 and x2 apply the same formula inside either block.
        // The edge is corrected only where its jump exceeds the smaller of those two.
        const int32_t x0 = (2 * P(-2) - 5 * P(-1) + 5 * P(0) - 2 * P(1) + 4) >> 3;
        // A jump as large as the quantiser is left as it is.
        if (std::abs(x0) >= quant) continue;
        const int32_t x1 = (2 * P(-4) - 5 * P(-3) + 5 * P(-2) - 2 * P(-1) + 4) >> 3;
        const int32_t x2 = (2 * P(0) - 5 * P(1) + 5 * P(2) - 2 * P(3) + 4) >> 3;
        int32_t x = std::abs(x0) - std::min(std::abs(x1), std::abs(x2));
        const int32_t m = P(-1) - P(0);
        // The correction pulls both samples together and is capped at half their difference, so
        // they cannot cross or leave the byte range. For flat sides of 10 and 18, x0 is 3, x
        // becomes min(15 >> 3, 4) = 1, and the samples end as 11 and 17.
        if (x > 0 && ((m < 0) != (x0 < 0)) && m != 0 && x0 != 0) {
            x = std::min((5 * x) >> 3, std::abs(m) >> 1);
            if (m < 0) x = -x;
            ptr[-across] = static_cast<uint8_t>(P(-1) - x);
            ptr[0] = static_cast<uint8_t>(P(0) + x);
        }
    }
}

namespace {
// bx and by count 8x8 luma blocks for chroma too; a chroma block carries the position of its
// macroblock's last luma block.
struct BlockPos {
    int32_t bx, by;
    int32_t plane;  // 0 luma, 1 Cb, 2 Cr
    uint8_t* dest;
    int32_t stride;
};

// Estimates the coefficient count and orientation of a luma block from its neighbours' bytes in
// `prediction`, as stored by decode_block: count in the upper six bits, orientation class in the
// lower two. A row writes only the slots of its own parity, so the other parity still holds the
// row above.
void luma_prediction_setup(IntraX8State* x8, int32_t bx, int32_t by) {
    const DecoderCore* s = x8->core;
    const uint8_t* pred = x8->prediction;
    x8->edges = (bx == 0) | ((by == 0) << 1) | ((bx == 2 * s->mb_width - 1) << 2);
    switch (x8->edges & 3) {
        case 1:
            // First column: the slot of the other parity is the block above.
            x8->est_run = pred[1 - (by & 1)] >> 2;
            x8->orient = 1;
            return;
        case 2:
            x8->est_run = pred[2 * bx - 2] >> 2;
            x8->orient = 2;
            return;
        case 3:
            // The top left block has no neighbour, so it gets fixed estimates. Because picture
            // borders are handled apart, bytes left from an earlier picture are not read.
            x8->est_run = 16;
            x8->orient = 0;
            return;
        default: break;
    }
    // b is the block above, a the block to the left and c the one above left.
    int32_t b = pred[2 * bx + 1 - (by & 1)];
    int32_t a = pred[2 * bx - 2 + (by & 1)];
    int32_t c = pred[2 * bx - 2 + 1 - (by & 1)];
    int32_t run = std::min(a, b);
    // The test is a bitwise AND of the whole block numbers, not of their parity: c counts at bx 2,
    // by 3 but not at bx 1, by 2. Changing it would alter est_run and so which tables are read.
    if (bx & by) run = min3(a, b, c);
    x8->est_run = run >> 2;
    a &= 3;
    b &= 3;
    c &= 3;
    // Two-bit entries packed in a constant, indexed by a and b. a = 1, b = 1 shifts by 10 and
    // gives 1. An entry of 3 means the two neighbours do not settle it, and the second constant
    // decides from c and the quantiser.
    const int32_t i = static_cast<int32_t>((0xFFEAF4C4u >> (2 * b + 8 * a)) & 3);
    x8->orient = i != 3 ? i : static_cast<int32_t>((0xFFEAD8u >> (2 * c + 8 * (x8->quant > 12))) & 3);
}

// Must run after the macroblock's four luma blocks, because it replaces `edges` with the
// macroblock's own borders and reads a luma result. The byte at 2 * bx - 2 belongs to the top left
// luma block of the same macroblock; its class 0, 1 or 2 becomes orientation 0, 4 or 8.
void chroma_prediction_setup(IntraX8State* x8, int32_t bx, int32_t by) {
    const DecoderCore* s = x8->core;
    const int32_t cx = bx >> 1, cy = by >> 1;
    x8->edges = (cx == 0) | ((cy == 0) << 1) | ((cx == s->mb_width - 1) << 2);
    x8->raw_orient = 0;
    if (x8->edges & 2) x8->chroma_orient = 8;
    else if (x8->edges & 1) x8->chroma_orient = 4;
    else x8->chroma_orient = (x8->prediction[2 * bx - 2] & 3) << 2;
}

// Fills the edge buffer, sets the flat flag and the effective orientation.
int32_t spatial_setup(IntraX8State* x8, const BlockPos& b) {
    // Edge buffer layout: 0-7 the second column to the left and 8-15 the nearest one, both from
    // bottom to top, 16 the corner, 17-32 sixteen samples of the row above, 33-40 eight samples of
    // the row above that. `sum` ends up covering 19 of these.
    uint8_t* e = x8->edge_buffer;
    const uint8_t* src = b.dest;
    const intptr_t st = b.stride;
    int32_t sum = 0, lo = 255, hi = 0, range;
    if ((x8->edges & 3) == 3) {
        std::memset(e, 128, 41);
        sum = 128 * 19;
        range = 0;
    } else {
        if (!(x8->edges & 1)) {
            for (int y = 0; y < 8; y++) {
                e[7 - y] = src[y * st - 2];
                const int32_t v = src[y * st - 1];
                e[15 - y] = static_cast<uint8_t>(v);
                sum += v;
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
        }
        if (!(x8->edges & 2)) {
            const uint8_t* row = src - st;
            for (int x = 0; x < 8; x++) {
                sum += row[x];
                lo = std::min<int32_t>(lo, row[x]);
                hi = std::max<int32_t>(hi, row[x]);
            }
            const bool last_column = x8->edges & 4;
            // In the last column there is nothing above right, so the eighth sample is repeated.
            // Elsewhere those samples are ready, since blocks are decoded a full 8-line row at a
            // time.
            for (int x = 0; x < 16; x++) e[17 + x] = last_column && x >= 8 ? row[7] : row[x];
            for (int x = 0; x < 8; x++) e[33 + x] = src[-2 * st + x];
        }
        const int32_t one_edge = x8->edges & 3;
        if (one_edge == 1 || one_edge == 2) {
            // With one side missing, the mean of the eight samples on the other side stands in for
            // it and for the corner, hence 9 * avg in the sum.
            const uint8_t avg = static_cast<uint8_t>((sum + 4) >> 3);
            if (one_edge == 1) std::memset(e, avg, 17);
            else std::memset(e + 16, avg, 25);
            sum += 9 * avg;
        } else {
            e[16] = src[-st - 1];
            sum += e[16];
        }
        range = hi - lo;
        sum += e[25] + e[26];
    }

    const bool chroma = b.plane != 0;
    int32_t orient = chroma ? x8->chroma_orient : x8->orient;
    const int32_t quant = chroma ? x8->chroma_dc_quant : x8->quant;
    x8->flat_dc = 0;
    // Smooth surroundings drop the estimated direction. Below a range of 3 the whole block is
    // predicted by one value.
    if (range < quant || range < 3) {
        orient = 0;
        if (range < 3) {
            x8->flat_dc = 1;
            // Multiplying by 6899 and shifting by 17 divides by 19, the number of samples summed.
            // For 19 samples of 128, (2432 + 9) * 6899 >> 17 gives 128 again.
            x8->predicted_dc = ((sum + 9) * 6899) >> 17;
        }
    }
    if (!chroma) {
        // Moderate contrast: no orientation code is in the stream, so both sides of the format
        // must derive the same one. raw_orient becomes 0, which also affects the AC mode and the
        // matrix choice in decode_block.
        if (range < 2 * quant) {
            if ((x8->edges & 3) == 0) {
                if (orient == 1) orient = 11;
                if (orient == 2) orient = 10;
            } else {
                orient = 0;
            }
            x8->raw_orient = 0;
        } else {
            BitReader* gb = &x8->core->gb;
            // The table selector sits in the stream just before the first orientation code of the
            // picture, so it must be read here and only once: one bit for tables 0-1, or two bits
            // for tables 2-5.
            if (!x8->orient_table) {
                const int32_t k = x8->quant >= 13 ? static_cast<int32_t>(bitreader_read_bit(gb))
                                                  : 2 + static_cast<int32_t>(bitreader_read(gb, 2));
                x8->orient_table = x8->codes->orient[k];
            }
            const int32_t raw = bitreader_get_vlc(gb, x8->orient_table, X8_ORIENT_VLC_BITS, X8_ORIENT_VLC_DEPTH);
            if (raw < 0 || raw > 11) return -1;
            x8->raw_orient = raw;
            orient = kOrientRemap[std::clamp(orient, 0, 2)][raw];
        }
    }
    x8->orient = orient;
    return 0;
}

// The three selector bits appear where a mode is first used in the picture, so calling this
// earlier or for an unneeded mode would put the reader out of step. Modes 2 and 3 draw from the
// same set of lists but are selected separately.
const VlcEntry* choose_ac(IntraX8State* x8, int32_t mode) {
    if (!x8->ac_table[mode]) {
        const int32_t k = static_cast<int32_t>(bitreader_read(&x8->core->gb, 3));
        x8->ac_table[mode] = x8->codes->ac[x8->quant >= 13][mode >= 2][k];
    }
    return x8->ac_table[mode];
}

// Subtracts (or adds) the share of the DC value d that each AC position
// carries across the block for the orientation's direction.
void compensate_ac(int16_t* block, int32_t dir, int32_t d, int32_t* last) {
    // Shares are 16-bit fractions, rounded: with d = 1000 and k = 3811 the result is 58.
    auto t = [d](int32_t k) { return (d * k + 32768) >> 16; };
    auto sub = [&](int32_t pos, int32_t k) { block[pos] = static_cast<int16_t>(block[pos] - t(k)); };
    auto add = [&](int32_t pos, int32_t k) { block[pos] = static_cast<int16_t>(block[pos] + t(k)); };
    if (dir == 0) {
        // Pairs of share and index; each is taken from both the first row and the first column.
        // The additions after it restore part of that at positions where row and column are both
        // nonzero.
        const int32_t pairs[7][2] = {{3811, 1}, {487, 2}, {506, 3}, {135, 4}, {173, 5}, {61, 6}, {42, 7}};
        for (auto& p : pairs) {
            sub(p[1], p[0]);
            sub(8 * p[1], p[0]);
        }
        for (int32_t pos : {10, 17, 11, 25}) add(pos, 135);
        for (int32_t pos : {13, 41}) add(pos, 61);
        for (int32_t pos : {12, 33, 36}) add(pos, 42);
        add(9, 1084);
        if (*last < 57) *last = 56;
    } else {
        const int32_t k[4] = {6269, 708, 172, 73};
        // Direction 1 corrects the first column at 8, 24, 40 and 56; direction 2 the first row at
        // 1, 3, 5 and 7.
        for (int i = 0; i < 4; i++) sub(dir == 1 ? 8 * (2 * i + 1) : 2 * i + 1, k[i]);
        if (dir == 1) {
            if (*last < 57) *last = 56;
        } else if (*last < 7) {
            *last = 7;
        }
    }
}

// Reads one block's coefficients, then predicts into the picture, adds the residual and filters
// the block's top and left edges. It relies on the edge buffer, flat_dc and orientation that
// spatial_setup has just left in the state, and uses the core's first block as scratch for all
// planes.
int32_t decode_block(IntraX8State* x8, const BlockPos& b) {
    DecoderCore* s = x8->core;
    BitReader* gb = &s->gb;
    const bool chroma = b.plane != 0;
    int16_t* block = s->blocks[0];
    zero_block(block);

    const int32_t dc_mode = chroma ? 2 : (x8->est_run ? 1 : 0);
    if (!x8->dc_table[dc_mode])
        x8->dc_table[dc_mode] = x8->codes->dc[x8->quant >= 13][bitreader_read(gb, 3)];
    int32_t i = bitreader_get_vlc(gb, x8->dc_table[dc_mode], X8_DC_VLC_BITS, X8_DC_VLC_DEPTH);
    if (i < 0 || i > 33) return -1;
    // Symbols 17 to 33 repeat the indices 0 to 16 but say that no AC coefficients follow.
    const bool dc_final = i > 16;
    if (dc_final) i -= 17;
    int32_t level = 0;
    if (i) {
        // The last bit read is the sign, the bits before it extend the magnitude. Index 7 reads
        // three bits; with 5 the level is 9 + 2 = 11, negated to -11.
        int32_t c = (i + 1) >> 1;
        if (c > 1) c--;
        const int32_t e = static_cast<int32_t>(bitreader_read(gb, c));
        level = kDcIndexOffset[i] + (e >> 1);
        if (e & 1) level = -level;
    }

    int32_t last = 0, n = 0;
    if (!dc_final) {
        const bool use_qm = x8->quant_matrix && (chroma || x8->raw_orient >= 3);
        int32_t mode, est;
        // An est of 64 lies beyond the 63 AC positions, so a valid block keeps its starting mode.
        // Only mode 2 uses the estimated count.
        if (chroma) {
            mode = 1;
            est = 64;
        } else if (x8->raw_orient > 4) {
            mode = 0;
            est = 64;
        } else if (x8->est_run > 1) {
            mode = 2;
            est = x8->est_run;
        } else {
            mode = 3;
            est = 64;
        }
        const VlcEntry* table = choose_ac(x8, mode);
        // Two bits per orientation choose the scan: orientation 4 gives scan 1, orientation 8
        // gives scan 2 and orientation 0 gives scan 0.
        const uint8_t* scan = x8->scan[(0x928548 >> (2 * x8->orient)) & 3].permuted;
        int32_t pos = 0;
        bool final = false;
        while (!final) {
            // With est 3, the first two coefficients use mode 2 and the third onwards mode 3.
            if (++n >= est && mode != 3) {
                mode = 3;
                table = choose_ac(x8, mode);
            }
            int32_t sym = bitreader_get_vlc(gb, table, X8_AC_VLC_BITS, X8_AC_VLC_DEPTH);
            if (sym < 0) return -1;
            int32_t run, lev;
            // Short symbols 0-22 continue the block and 23-45 repeat them as its last coefficient.
            // Symbol 5 is run 5, level 0; symbol 18 is run 2, level 1, which the +1 below turns
            // into 2.
            if (sym < 46) {
                final = sym > 22;
                if (final) sym -= 23;
                lev = (0xE50000 >> (sym & 30)) & 3;
                run = sym & ((0x01030F >> (8 * lev)) & 0xFF);
            } else if (sym < 73) {
                const uint32_t w = kAcDecode[sym - 46];
                // Depending on the mask, the extra bits extend either the run or the level. Symbol
                // 52 selects 0x4000002, so extra bits of 3 give run 0 and level 7.
                const int32_t e = static_cast<int32_t>(bitreader_read(gb, static_cast<int32_t>(w & 15)));
                const int32_t mask = static_cast<int32_t>((w >> 8) & 255);
                run = static_cast<int32_t>((w >> 16) & 255) + (e & mask);
                lev = static_cast<int32_t>(w >> 24) + (e & ~mask);
                final = sym > 58;
            } else if (sym < 75) {
                final = !(sym & 1);
                const uint8_t mix = kRunLevelMix[bitreader_read(gb, 5)];
                run = mix >> 4;
                lev = mix & 15;
            } else {
                // Full escape: symbol 75 has a 4-bit level and 76 a 7-bit one, each followed by a
                // 6-bit run and an explicit end bit.
                lev = static_cast<int32_t>(bitreader_read(gb, 7 - 3 * (sym & 1)));
                run = static_cast<int32_t>(bitreader_read(gb, 6));
                final = bitreader_read_bit(gb);
            }
            // pos starts at 0 and moves by at least one, so the DC slot is not overwritten. Going
            // past 63 means damaged data, and stopping here keeps the scan and matrix lookups in
            // range.
            pos += run + 1;
            if (pos > 63) return -1;
            // qsum is added before the sign, so it moves the value away from zero. Level 1 with
            // dquant 10 and qsum 1 gives 21 or -21.
            int32_t value = (lev + 1) * x8->dquant + x8->qsum;
            if (bitreader_read_bit(gb)) value = -value;
            if (use_qm) value = (value * kQuantMatrix[pos]) >> 8;
            block[scan[pos]] = static_cast<int16_t>(value);
        }
        last = pos;
    }

    const int32_t dc_quant = chroma ? x8->chroma_dc_quant : x8->quant;
    bool zeros_only = false;
    bool placed = false;
    if (dc_final) {
        last = 0;
        if (x8->flat_dc && level >= -1 && level <= 1) {
            const int32_t divisor = chroma ? x8->chroma_divisor : x8->luma_divisor;
            // Flat block with a tiny DC: the prediction is converted to quantiser steps, adjusted
            // and converted back, with no transform. For quant 16 the divisor is 4096; a
            // prediction of 100 becomes 50, and level 1 gives (51 * 16 + 4) >> 3 = 102.
            level += (x8->predicted_dc * divisor + 4096) >> 13;
            const uint8_t v = clip_u8((level * dc_quant + 4) >> 3);
            for (int y = 0; y < 8; y++) std::memset(b.dest + static_cast<intptr_t>(y) * b.stride, v, 8);
            placed = true;
        } else {
            zeros_only = level == 0;
        }
    }
    if (!placed) {
        block[0] = static_cast<int16_t>(level * dc_quant);
        // Small DC levels and the block without neighbours skip compensation. Of the packed
        // directions, 3 means none; orientation 4 yields direction 1 and orientation 8 direction
        // 2.
        if ((level < -1 || level > 1) && (x8->edges & 3) != 3) {
            const int32_t dir = (0x6A017C >> (2 * x8->orient)) & 3;
            if (dir != 3) compensate_ac(block, dir, block[0], &last);
        }
        if (x8->flat_dc) {
            const uint8_t v = static_cast<uint8_t>(x8->predicted_dc);
            for (int y = 0; y < 8; y++) std::memset(b.dest + static_cast<intptr_t>(y) * b.stride, v, 8);
        } else {
            s->ops.intrax8_ops[x8->orient](x8->edge_buffer, b.dest, b.stride);
        }
        // The transform adds to what is in the picture, so the prediction has to be written first.
        if (!zeros_only) s->dsp.wmv_idct.idct_add(b.dest, b.stride, block);
    }
    (void)last;

    // This byte is what luma_prediction_setup and chroma_prediction_setup read later. n is at most
    // 63 in a valid block, so 63 * 4 + 2 = 254 still fits.
    if (!chroma)
        x8->prediction[2 * b.bx + (b.by & 1)] =
            static_cast<uint8_t>((n << 2) + (x8->orient == 4 ? 1 : 0) + (x8->orient == 8 ? 2 : 0));

    // Filtering happens here and not after the picture, so later blocks predict from filtered
    // samples; moving it would change their prediction. A block without residual skips both edges
    // for orientation 0, the top edge for 4 and the left edge for 8.
    if (s->loop_filter) {
        const int32_t o = x8->orient;
        if (!(x8->edges & 2) && !(zeros_only && (o == 0 || o == 4)))
            intrax8_deblock_edge(b.dest, b.stride, 1, dc_quant);
        if (!(x8->edges & 1) && !(zeros_only && (o == 0 || o == 8)))
            intrax8_deblock_edge(b.dest, 1, b.stride, dc_quant);
    }
    return 0;
}

// A block that reaches past the end of the data was not in it.
bool read_block(IntraX8State* x8, const BlockPos& b) {
    // The orientation code precedes the coefficients in the stream, which fixes the order of the
    // first two calls. The bit count is tested last, so samples may already have been written when
    // this returns false.
    return spatial_setup(x8, b) >= 0 && decode_block(x8, b) >= 0 && bitreader_bits_left(&x8->core->gb) >= 0;
}

int32_t unreadable(DecoderCore* s, int32_t bx, int32_t by) {
    s->mb_x = bx >> 1;
    s->mb_y = by >> 1;
    return -1;
}
}  // namespace

int32_t intrax8_read_picture(IntraX8State* x8, int32_t dquant, int32_t qsum) {
    DecoderCore* s = x8->core;
    BitReader* gb = &s->gb;
    x8->quant_matrix = static_cast<int32_t>(bitreader_read_bit(gb));
    x8->dquant = dquant;
    // Kept at 1 or more because both divisors below divide by a quantiser.
    x8->quant = std::max(dquant >> 1, 1);
    x8->qsum = qsum;
    // Chroma DC is quantised more coarsely from 5 upwards: 4 stays 4, 5 becomes 6 and 13 becomes
    // 15.
    x8->chroma_dc_quant = x8->quant < 5 ? x8->quant : x8->quant + ((x8->quant + 3) >> 3);
    x8->luma_divisor = (65536 + x8->quant / 2) / x8->quant;
    x8->chroma_divisor = (65536 + x8->chroma_dc_quant / 2) / x8->chroma_dc_quant;
    // Table choices last for one picture. Keeping an old one would leave its selector bits unread
    // and shift everything after them.
    std::fill(std::begin(x8->ac_table), std::end(x8->ac_table), nullptr);
    std::fill(std::begin(x8->dc_table), std::end(x8->dc_table), nullptr);
    x8->orient_table = nullptr;
    if (!intrax8_codes_complete(x8->codes)) return -1;

    DecodedFrame& f = s->current_picture_ptr->f;
    const intptr_t ls = s->linesize, uvls = s->uvlinesize;
    for (int32_t by = 0; by < 2 * s->mb_height; by++) {
        uint8_t* y_dest = f.planes[0] + 8 * by * ls;
        // Rows 2k and 2k + 1 share one chroma row of 8 lines, so the low bit of by is dropped
        // before scaling.
        uint8_t* cb_dest = f.planes[1] + 4 * (by & ~1) * uvls;
        uint8_t* cr_dest = f.planes[2] + 4 * (by & ~1) * uvls;
        for (int32_t bx = 0; bx < 2 * s->mb_width; bx++, y_dest += 8) {
            luma_prediction_setup(x8, bx, by);
            const BlockPos luma = {bx, by, 0, y_dest, s->linesize};
            if (!read_block(x8, luma)) return unreadable(s, bx, by);
            // True when both numbers are odd, which is the bottom right luma block of a
            // macroblock.
            if (bx & by & 1) {
                chroma_prediction_setup(x8, bx, by);
                const BlockPos cb = {bx, by, 1, cb_dest, s->uvlinesize};
                if (!read_block(x8, cb)) return unreadable(s, bx, by);
                const BlockPos cr = {bx, by, 2, cr_dest, s->uvlinesize};
                if (!read_block(x8, cr)) return unreadable(s, bx, by);
                cb_dest += 8;
                cr_dest += 8;
                const int32_t xy = (by >> 1) * s->mb_stride + (bx >> 1);
                f.skip_table[xy] = 0;
                s->mbintra_table[xy] = 1;
                f.qscale_table[xy] = static_cast<int8_t>(x8->quant);
            }
        }
    }
    return 0;
}
