// Loop-filter inputs of a P macroblock's blocks: whether the macroblock is
// filtered and the pattern words of its left and upper neighbours. The
// writer rebuilds the decoder's pictures with the same rule.
#pragma once

#include <cstdint>

struct Vc1FilterInputs {
    int32_t filter = 0;
    uint32_t left = 0, upper = 0;  // pattern words of the left and upper macroblocks
};

// The left and upper pattern nibbles block i sees; own holds the nibbles of
// the macroblock's earlier blocks. Table-driven: every coded block asks.
inline void vc1_filter_inputs_for(const Vc1FilterInputs& f, int32_t i, uint32_t own, uint32_t* pl, uint32_t* pu) {
    // Blocks 1 and 3 have their left neighbour, blocks 2 and 3 their upper
    // one inside the macroblock.
    static constexpr uint8_t kLeftShift[6] = {4, 0, 12, 8, 16, 20};
    static constexpr uint8_t kUpperShift[6] = {8, 12, 0, 4, 16, 20};
    const uint32_t keep = f.filter ? ~0u : 0u;
    *pl = (((0xA >> i) & 1 ? own : f.left) >> kLeftShift[i]) & keep;
    *pu = (((0xC >> i) & 1 ? own : f.upper) >> kUpperShift[i]) & keep;
}

// Whether row mb_y has inner macroblocks that are filtered here (the
// macroblock loops ask once per row).
inline int32_t vc1_filter_row(int32_t loop_filter, int32_t mb_y, int32_t mb_height) {
    return loop_filter && mb_y > 0 && mb_y < mb_height - 1;
}

// The inputs of macroblock mb_x of a row whose vc1_filter_row is row_filter;
// row and upper_row hold the pattern words of its row and the row above.
inline Vc1FilterInputs vc1_filter_inputs_in_row(int32_t row_filter, int32_t mb_x, int32_t mb_width,
                                                const uint32_t* row, const uint32_t* upper_row) {
    Vc1FilterInputs f;
    f.filter = row_filter && mb_x > 0 && mb_x < mb_width - 1;
    if (f.filter) {
        f.left = row[mb_x - 1];
        f.upper = upper_row[mb_x];
    }
    return f;
}

// The inputs of macroblock (mb_x, mb_y): only inner macroblocks are filtered
// here.
inline Vc1FilterInputs vc1_filter_inputs(int32_t loop_filter, int32_t mb_x, int32_t mb_y, int32_t mb_width,
                                         int32_t mb_height, const uint32_t* row, const uint32_t* upper_row) {
    return vc1_filter_inputs_in_row(vc1_filter_row(loop_filter, mb_y, mb_height), mb_x, mb_width, row, upper_row);
}
