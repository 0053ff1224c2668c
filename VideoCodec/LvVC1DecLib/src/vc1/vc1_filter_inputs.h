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
// the macroblock's earlier blocks.
inline void vc1_filter_inputs_for(const Vc1FilterInputs& f, int32_t i, uint32_t own, uint32_t* pl, uint32_t* pu) {
    if (!f.filter) {
        *pl = *pu = 0;
        return;
    }
    if (i >= 4) *pl = f.left >> (4 * i);
    else if (i & 1) *pl = own >> (4 * (i - 1));
    else *pl = f.left >> (4 * (i + 1));
    if (i >= 4) *pu = f.upper >> (4 * i);
    else if (i >= 2) *pu = own >> (4 * (i - 2));
    else *pu = f.upper >> (4 * (i + 2));
}

// The inputs of macroblock (mb_x, mb_y): only inner macroblocks are filtered
// here; row and upper_row hold the pattern words of its row and the row above.
inline Vc1FilterInputs vc1_filter_inputs(int32_t loop_filter, int32_t mb_x, int32_t mb_y, int32_t mb_width,
                                         int32_t mb_height, const uint32_t* row, const uint32_t* upper_row) {
    Vc1FilterInputs f;
    f.filter = loop_filter && mb_x > 0 && mb_x < mb_width - 1 && mb_y > 0 && mb_y < mb_height - 1;
    if (f.filter) {
        f.left = row[mb_x - 1];
        f.upper = upper_row[mb_x];
    }
    return f;
}
