// VC-1 coefficient decoding: the scans, the DC step and predictor defaults,
// the dequantisation scale and run/level events with the three escape modes.
#pragma once

#include <cstdint>

#include "bitstream/vc1_code_tables_generated.h"
#include "vc1/vc1_state.h"

// 64-entry scans in raster order (index = 8 * row + column).
extern const uint8_t vc1_intra_normal_scan[64];
extern const uint8_t vc1_intra_horizontal_scan[64];  // AC prediction from the top
extern const uint8_t vc1_intra_vertical_scan[64];    // AC prediction from the left
extern const uint8_t vc1_inter_8x8_scan[64];

// Quantiser-indexed constants, built at compile time: the block layers run
// them per block, and the ARM builds have no divide instruction.
struct Vc1QuantiserTables {
    int32_t dc_step[32];
    int32_t default_dc_predictor[32];
    int32_t dq_scale[64];
};
extern const Vc1QuantiserTables vc1_quantiser_tables;

// DC step size of quantiser q; q outside 0..31 is clamped first, so damaged
// quantisers never index past the table.
inline int32_t vc1_dc_step(int32_t q) { return vc1_quantiser_tables.dc_step[q < 0 ? 0 : (q > 31 ? 31 : q)]; }
// Default DC predictor of DC step s (0..31, clamped); 65535 for step 0.
inline int32_t vc1_default_dc_predictor(int32_t s) {
    return vc1_quantiser_tables.default_dc_predictor[s < 0 ? 0 : (s > 31 ? 31 : s)];
}
// Rounded 2^18 / i for i = 1..63 (clamped).
inline int32_t vc1_dq_scale(int32_t i) { return vc1_quantiser_tables.dq_scale[i < 1 ? 1 : (i > 63 ? 63 : i)]; }

// An AC level dequantised: level * scale, moved away from zero by add (the
// non-uniform quantiser's step, 0 for the uniform one); zero stays zero.
// Without a branch: the sign is the data's.
inline int32_t vc1_dequantise_level(int32_t level, int32_t scale, int32_t add) {
    const int32_t x = level * scale;
    return x + ((x > 0) - (x < 0)) * add;
}

// One AC coefficient: the zeros before it in scan order, its signed level
// and whether it ends the block.
struct Vc1AcEvent {
    int16_t level;
    uint8_t run;
    uint8_t last;
};
// The run of the event an empty code gives: past the end of every block.
constexpr uint8_t VC1_AC_EMPTY_CODE_RUN = 255;

// One event of the coding set (0..7) through the full lookup and the
// escapes, read with the decoder's reader.
Vc1AcEvent read_run_level_full(Vc1DecoderState* v, int32_t coding_set);

// The second step for a code the one-step table leaves, from the same
// window (at least VC1_AC_LONG_BITS valid bits); null where the full lookup
// decides (the escape, the longest codes, no code).
inline const Vc1AcFastEntry* vc1_ac_long_entry(BitWindow window, int32_t coding_set) {
    const uint32_t index = static_cast<uint32_t>(window >> (BITREADER_WINDOW_BITS - VC1_AC_FAST_BITS));
    const uint32_t start = vc1_ac_long_start[coding_set][index];
    if (!start) return nullptr;
    const uint32_t bits = start & 7;
    const Vc1AcFastEntry* e = &vc1_ac_long[coding_set][(start >> 3) + static_cast<uint32_t>(
                                                           (window << VC1_AC_FAST_BITS) >> (BITREADER_WINDOW_BITS - bits))];
    return e->length ? e : nullptr;
}
static_assert(VC1_AC_LONG_BITS <= BITREADER_REFILLED_BITS);

// One event of the coding set (0..7, unchecked) read with a cursor of the
// decoder's reader; fast is vc1_ac_fast[coding_set]. Inline because the
// table steps decode most events.
inline Vc1AcEvent read_run_level(BitCursor* c, Vc1DecoderState* v, const Vc1AcFastEntry* fast, int32_t coding_set) {
    const Vc1AcFastEntry* e = &fast[bitcursor_index(c, VC1_AC_FAST_BITS)];
    if (__builtin_expect(e->length || (e = vc1_ac_long_entry(c->window, coding_set)), 1)) {
        bitcursor_skip_code(c, &v->s.gb, e->length);
        return {e->level, e->run, e->last};
    }
    bitreader_set_cursor(&v->s.gb, *c);
    const Vc1AcEvent full = read_run_level_full(v, coding_set);
    *c = bitreader_cursor(&v->s.gb);
    return full;
}

// Coding sets index tables: a damaged one reads as set 0.
inline int32_t vc1_ac_coding_set(int32_t coding_set) {
    return static_cast<uint32_t>(coding_set) < static_cast<uint32_t>(VC1_AC_CODING_SETS) ? coding_set : 0;
}
