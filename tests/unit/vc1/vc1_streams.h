// Hand-built decodable VC-1 streams: sequence headers, entry points and I
// pictures whose macroblocks carry DC values only, so every region of the
// picture decodes to one known flat value.
#pragma once

#include <cstdint>
#include <vector>

#include "vc1_fixture.h"

namespace vc1s {

using Bytes = std::vector<uint8_t>;

// Inserts 03 after every 00 00 that precedes a byte below 4 (or ends the unit).
inline Bytes escape(const Bytes& raw) {
    Bytes out;
    int32_t zeros = 0;
    for (uint8_t b : raw) {
        if (zeros >= 2 && b < 4) {
            out.push_back(3);
            zeros = 0;
        }
        out.push_back(b);
        zeros = b == 0 ? zeros + 1 : 0;
    }
    return out;
}

inline Bytes unit(uint8_t suffix, const Bytes& payload) {
    Bytes b = {0, 0, 1, suffix};
    Bytes e = escape(payload);
    b.insert(b.end(), e.begin(), e.end());
    return b;
}

inline void append(Bytes& a, const Bytes& b) { a.insert(a.end(), b.begin(), b.end()); }

// Advanced sequence header payload for a coded size of width x height.
inline Bytes adv_sequence(int32_t width, int32_t height) {
    BitWriter w;
    w.put(3, 2);
    w.put(1, 3);  // LEVEL
    w.put(1, 2);  // 4:2:0
    w.put(0, 3 + 5 + 1);
    w.put(static_cast<uint32_t>(width / 2 - 1), 12);
    w.put(static_cast<uint32_t>(height / 2 - 1), 12);
    w.put(0, 4);  // PULLDOWN, INTERLACE, TFCNTRFLAG, FINTERPFLAG
    w.put(1, 1);  // reserved
    w.put(0, 1);  // PSF
    w.put(0, 5);  // no display, aspect, frame rate, colour or HRD data
    w.put(1, 1);  // stuffing bit, then byte alignment
    return w.bytes;
}

// Entry point with explicit quantiser and no other coding tools than the
// given OVERLAP and DQUANT; coded size when width > 0.
inline Bytes entry_point(int32_t width = 0, int32_t height = 0, uint32_t overlap = 0, uint32_t dquant = 0) {
    BitWriter w;
    w.put(0, 4);
    w.put(0, 3);  // LOOPFILTER, FASTUVMC, EXTENDED_MV
    w.put(dquant, 2);
    w.put(0, 1);  // VSTRANSFORM
    w.put(overlap, 1);
    w.put(3, 2);  // QUANTIZER explicit
    w.put(width > 0, 1);
    if (width > 0) {
        w.put(static_cast<uint32_t>(width / 2 - 1), 12);
        w.put(static_cast<uint32_t>(height / 2 - 1), 12);
    }
    w.put(0, 2);  // no range mapping
    w.put(1, 1);
    return w.bytes;
}

// Advanced configuration bytes: a leading byte, the sequence header and the entry point.
inline Bytes adv_config(int32_t width, int32_t height, uint32_t overlap = 0, uint32_t dquant = 0) {
    Bytes b = {0x25};
    append(b, unit(0x0F, adv_sequence(width, height)));
    append(b, unit(0x0E, entry_point(0, 0, overlap, dquant)));
    return b;
}

// One DC-only macroblock: CBPCY 0 and six DC differentials (first = luma block 0).
inline void put_flat_macroblock(BitWriter& w, int32_t first, bool acpred_bit) {
    put_code(w, VC1_CODE_CBPCY_I, 0);
    if (acpred_bit) w.put(0, 1);
    for (int32_t k = 0; k < 6; k++) {
        const int32_t d = k == 0 ? first : 0;
        put_code(w, k < 4 ? VC1_CODE_DC_LOW_MOTION_LUMA : VC1_CODE_DC_LOW_MOTION_CHROMA, d < 0 ? -d : d);
        if (d) w.put(d < 0, 1);
    }
}

// Macroblock rows [r0, r1) of an Advanced I picture: the first macroblock's
// luma DC differential is d, every other one 0, so the rows decode flat.
inline void put_adv_rows(BitWriter& w, int32_t mb_w, int32_t r0, int32_t r1, int32_t d) {
    for (int32_t y = r0; y < r1; y++)
        for (int32_t x = 0; x < mb_w; x++) put_flat_macroblock(w, y == r0 && x == 0 ? d : 0, false);
}

// Advanced I picture header with PQINDEX 8, all-zero ACPRED plane (row skip).
inline void put_adv_i_header(BitWriter& w, int32_t mb_h) {
    w.put(0b110, 3);  // I
    w.put(0, 1);      // RNDCTRL
    w.put(8, 5);      // PQINDEX
    w.put(0, 1);      // HALFQP
    w.put(0, 1);      // ACPRED: INVERT
    put_code(w, VC1_CODE_BITPLANE_IMODE, 5);
    for (int32_t y = 0; y < mb_h; y++) w.put(0, 1);  // every row skipped
    w.put(0, 3);     // TRANSACFRM, TRANSACFRM2, TRANSDCTAB
}

// The frame unit of a flat Advanced I picture (luma DC differential d).
inline Bytes adv_i_frame(int32_t width, int32_t height, int32_t d) {
    const int32_t mb_w = (width + 15) / 16, mb_h = (height + 15) / 16;
    BitWriter w;
    put_adv_i_header(w, mb_h);
    put_adv_rows(w, mb_w, 0, mb_h, d);
    w.put(1, 1);
    return unit(0x0D, w.bytes);
}

// Simple/Main: 4-byte sequence header (Main, no tools, implicit quantiser).
inline Bytes main_sequence(uint32_t max_b_frames = 0, uint32_t rangered = 0, uint32_t overlap = 0) {
    BitWriter w;
    w.put(1, 2);
    w.put(0, 2);
    w.put(0, 8);
    w.put(0, 3);  // LOOPFILTER, RES_X8, MULTIRES
    w.put(1, 1);  // RES_FASTTX
    w.put(1, 1);  // FASTUVMC
    w.put(0, 1);
    w.put(0, 2);
    w.put(0, 1);
    w.put(0, 1);
    w.put(overlap, 1);
    w.put(0, 1);
    w.put(rangered, 1);
    w.put(max_b_frames, 3);
    w.put(0, 2);
    w.put(0, 1);
    w.put(1, 1);
    return w.bytes;
}

// A flat Simple/Main I picture: PQINDEX pqindex, luma DC differential d at the first block.
inline Bytes main_i_picture(int32_t width, int32_t height, int32_t d, uint32_t pqindex = 8, bool rangered = false,
                            uint32_t rangeredfrm = 0, uint32_t max_b_frames = 0) {
    const int32_t mb_w = (width + 15) / 16, mb_h = (height + 15) / 16;
    BitWriter w;
    w.put(0, 2);  // FRMCNT
    if (rangered) w.put(rangeredfrm, 1);
    if (max_b_frames) w.put(0b01, 2);  // I
    else w.put(0, 1);
    w.put(0, 7);  // BF
    w.put(pqindex, 5);
    if (pqindex < 9) w.put(0, 1);
    w.put(0, 3);
    for (int32_t i = 0; i < mb_w * mb_h; i++) put_flat_macroblock(w, i == 0 ? d : 0, true);
    w.put(0, 8);
    return w.bytes;
}

}  // namespace vc1s
