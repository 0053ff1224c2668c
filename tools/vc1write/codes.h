// The decoder library's code tables turned around: symbol to code word,
// and (run, level, last) to the index of an AC coding set.
#pragma once

#include <cstdint>

#include "bit_writer.h"
#include "bitstream/vc1_code_tables_generated.h"

namespace vc1write {

struct Code {
    uint32_t bits = 0;
    int32_t length = 0;  // 0: the table has no code for the symbol
};

// Code of symbol in one of the library's code lists.
Code code_of(Vc1CodeTableId table, int32_t symbol);
// Writes the code of symbol; the symbol must exist (a missing one is a
// writer fault and aborts).
void put_code(BitWriter* bw, Vc1CodeTableId table, int32_t symbol);

// Index of (run, level, last) in AC coding set 0..7, or -1 when the set has
// no plain code for it; level is the magnitude.
int32_t ac_index(int32_t coding_set, int32_t run, int32_t level, int32_t last);

// Table families by their selector.
inline Vc1CodeTableId ac_table(int32_t coding_set) { return static_cast<Vc1CodeTableId>(VC1_CODE_AC_HIGH_MOTION_INTRA + coding_set); }
inline Vc1CodeTableId dc_table(int32_t transdctab, bool luma) {
    return transdctab ? (luma ? VC1_CODE_DC_HIGH_MOTION_LUMA : VC1_CODE_DC_HIGH_MOTION_CHROMA)
                      : (luma ? VC1_CODE_DC_LOW_MOTION_LUMA : VC1_CODE_DC_LOW_MOTION_CHROMA);
}
inline Vc1CodeTableId cbpcy_p_table(int32_t cbptab) { return static_cast<Vc1CodeTableId>(VC1_CODE_CBPCY_P0 + (cbptab & 3)); }
inline Vc1CodeTableId mv_table(int32_t mvtab) { return static_cast<Vc1CodeTableId>(VC1_CODE_MVDIFF_0 + (mvtab & 3)); }
inline Vc1CodeTableId ttmb_table(int32_t tt) { return static_cast<Vc1CodeTableId>(VC1_CODE_TTMB_PQUANT_LT5 + tt); }
inline Vc1CodeTableId ttblk_table(int32_t tt) { return static_cast<Vc1CodeTableId>(VC1_CODE_TTBLK_PQUANT_LT5 + tt); }
inline Vc1CodeTableId subblkpat_table(int32_t tt) {
    return static_cast<Vc1CodeTableId>(VC1_CODE_SUBBLKPAT_PQUANT_LT5 + tt);
}

}  // namespace vc1write
