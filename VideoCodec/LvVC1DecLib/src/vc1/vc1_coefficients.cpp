// VC-1 coefficient events, scans and the quantiser-indexed constants.
#include "vc1/vc1_coefficients.h"


// Holds the scans and quantiser constants, and decodes the AC events that the table steps of
// read_run_level leave over. That function writes its cursor back to v->s.gb, calls
// read_run_level_full and then reloads the cursor, so all reads here must go through that one
// reader. Besides the bit position, only the mode 3 escape lengths carry over from one event to
// the next. A scan maps coefficient order to raster position: entry 5 below is 16, so the sixth
// coefficient lands in row 2, column 0.
const uint8_t vc1_intra_normal_scan[64] = {
    0,  8,  1,  2,  9,  16, 24, 17, 10, 3,  4,  11, 18, 25, 32, 40, 33, 48, 26, 19, 12, 5,
    6,  13, 20, 27, 34, 41, 56, 49, 57, 42, 35, 28, 21, 14, 7,  15, 22, 29, 36, 43, 50, 58,
    51, 59, 44, 37, 30, 23, 31, 38, 45, 52, 60, 53, 61, 46, 39, 47, 54, 62, 55, 63,
};
// Raster 4, in the top row, comes at position 10 and raster 40, in the left column, at 16; the
// vertical scan reaches them at 20 and 6.
const uint8_t vc1_intra_horizontal_scan[64] = {
    0,  1,  8,  2,  3,  9,  16, 24, 17, 10, 4,  5,  11, 18, 25, 32, 40, 48, 33, 26, 19, 12,
    6,  7,  13, 20, 27, 34, 41, 56, 49, 57, 42, 35, 28, 21, 14, 15, 22, 29, 36, 43, 50, 58,
    51, 44, 37, 30, 23, 31, 38, 45, 52, 59, 60, 53, 46, 39, 47, 54, 61, 62, 55, 63,
};
const uint8_t vc1_intra_vertical_scan[64] = {
    0,  8,  16, 1,  24, 32, 40, 9,  2,  3,  10, 17, 25, 48, 56, 41, 33, 26, 18, 11, 4,  5,
    12, 19, 27, 34, 49, 57, 50, 42, 35, 28, 20, 13, 6,  7,  14, 21, 29, 36, 43, 51, 58, 59,
    52, 44, 37, 30, 22, 15, 23, 31, 38, 45, 60, 53, 46, 39, 47, 54, 61, 62, 55, 63,
};
// Equals the normal intra scan for 16 entries, then continues down the left column (48, 56)
// instead of turning to 33.
const uint8_t vc1_inter_8x8_scan[64] = {
    0,  8,  1,  2,  9,  16, 24, 17, 10, 3,  4,  11, 18, 25, 32, 40, 48, 56, 41, 33, 26, 19,
    12, 5,  6,  13, 20, 27, 34, 49, 57, 58, 50, 42, 35, 28, 21, 14, 7,  15, 22, 29, 36, 43,
    51, 59, 60, 52, 44, 37, 30, 23, 31, 38, 45, 53, 61, 62, 54, 46, 39, 47, 55, 63,
};

namespace {

constexpr Vc1QuantiserTables make_quantiser_tables() {
    Vc1QuantiserTables t{};
    // Quantisers 1, 2, 3, 8 and 31 give 2, 4, 8, 10 and 21; entry 0 keeps the zero from t{}.
    for (int32_t q = 1; q < 32; q++) t.dc_step[q] = q <= 2 ? 2 * q : (q <= 4 ? 8 : q / 2 + 6);
    t.default_dc_predictor[0] = 65535;
    // Adding half the divisor rounds to nearest: step 8 gives 1028 / 8 = 128.
    for (int32_t s = 1; s < 32; s++) t.default_dc_predictor[s] = (1024 + s / 2) / s;
    for (int32_t i = 1; i < 64; i++) t.dq_scale[i] = ((1 << 18) + i / 2) / i;
    t.dq_scale[0] = t.dq_scale[1];
    return t;
}

}  // namespace

constinit const Vc1QuantiserTables vc1_quantiser_tables = make_quantiser_tables();

// After the escape code, 1 selects mode 1, 01 mode 2 and 00 mode 3. Modes 1 and 2 look up a second
// code and share the sign bit read at the end; mode 3 returns early because its sign precedes its
// level.
Vc1AcEvent read_run_level_full(Vc1DecoderState* v, int32_t coding_set) {
    BitReader* gb = &v->s.gb;
    const Vc1AcCodingSet& set = vc1_ac_coding_sets[vc1_ac_coding_set(coding_set)];
    constexpr Vc1AcEvent kEmpty = {0, VC1_AC_EMPTY_CODE_RUN, 0};
    int32_t last, run, level;
    // Symbols are code indices 0..escape; an empty code gives -1.
    auto lookup = [&]() {
        const int32_t i = bitreader_get_vlc(gb, set.vlc, VC1_AC_VLC_BITS, VC1_AC_VLC_DEPTH);
        if (i < 0 || i > set.escape_index) return -1;
        run = set.run[i];
        level = set.level[i];
        last = i >= set.first_last_index;
        return i;
    };
    const int32_t index = lookup();
    if (index < 0) return kEmpty;
    if (index != set.escape_index) {
        // The plain codes too long for the one-step table.
    } else if (bitreader_read_bit(gb)) {
        // Mode 1: the level grows by the largest level of its run.
        if (lookup() < 0) return kEmpty;
        if (last)
            level += run < VC1_DELTA_LEVEL_LAST1 ? set.delta_level_last1[run] : 0;
        else
            level += run < VC1_DELTA_LEVEL_LAST0 ? set.delta_level_last0[run] : 0;
    } else if (bitreader_read_bit(gb)) {
        // Mode 2: the run grows by the largest run of its level, plus one.
        if (lookup() < 0) return kEmpty;
        if (last)
            run += (level < VC1_DELTA_RUN_LAST1 ? set.delta_run_last1[level] : 0) + 1;
        else
            run += (level < VC1_DELTA_RUN_LAST0 ? set.delta_run_last0[level] : 0) + 1;
    } else {
        // Mode 3: fixed-length run and level; their lengths are read at the
        // picture's first such escape and kept for the rest of it.
        last = static_cast<int32_t>(bitreader_read_bit(gb));
        // Zero means not read yet, which works because a decoded length is at least 1.
        // vc1_decode_frame clears it before each slice.
        if (!v->s.esc3_level_length) {
            int32_t length;
            if (v->pquant < 8 || v->dquantfrm) {
                length = static_cast<int32_t>(bitreader_read(gb, 3));
                // Three bits give 1 to 7; a zero there extends to 8 to 11.
                if (!length) length = static_cast<int32_t>(bitreader_read(gb, 2)) + 8;
            } else {
                // The bits 001 give 2 + 2 = 4. Six zeros stop the count with no closing 1, for
                // length 8.
                int32_t zeros = 0;
                while (zeros < 6 && !bitreader_read_bit(gb)) zeros++;
                length = zeros + 2;
            }
            v->s.esc3_level_length = length;
            v->s.esc3_run_length = static_cast<int32_t>(bitreader_read(gb, 2)) + 3;
        }
        // At most 6 bits, so the run stays below the 255 that marks an empty code.
        run = static_cast<int32_t>(bitreader_read(gb, v->s.esc3_run_length));
        const int32_t negative = static_cast<int32_t>(bitreader_read_bit(gb));
        level = static_cast<int32_t>(bitreader_read(gb, v->s.esc3_level_length));
        return {static_cast<int16_t>(negative ? -level : level), static_cast<uint8_t>(run), static_cast<uint8_t>(last)};
    }
    if (bitreader_read_bit(gb)) level = -level;
    return {static_cast<int16_t>(level), static_cast<uint8_t>(run), static_cast<uint8_t>(last)};
}
