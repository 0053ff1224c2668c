// Writers of VC-1 codes by symbol from the generated code lists, for tests
// that build bit strings by hand.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "bit_writer.h"
#include "bitstream/vc1_code_tables_generated.h"

// Code of a symbol in one of the generated code lists.
inline void put_symbol(BitWriter& w, int list, int symbol) {
    const Vc1CodeList& l = vc1_code_lists[list];
    for (int i = 0; i < l.count; i++) {
        if ((l.symbols ? l.symbols[i] : i) == symbol) {
            w.put(l.codes[i], l.lengths[i]);
            return;
        }
    }
    ADD_FAILURE() << "no symbol " << symbol << " in " << l.name;
}

inline int symbol_length(int list, int symbol) {
    const Vc1CodeList& l = vc1_code_lists[list];
    for (int i = 0; i < l.count; i++)
        if ((l.symbols ? l.symbols[i] : i) == symbol) return l.lengths[i];
    return -1;
}

// A bit pattern of `bits` bits that starts no code of the list and is
// started by none: an empty entry of its lookup.
inline bool find_hole(int list, int bits, uint32_t* pattern) {
    const Vc1CodeList& l = vc1_code_lists[list];
    for (uint32_t p = 0; p < (1u << bits); p++) {
        bool hit = false;
        for (int i = 0; i < l.count && !hit; i++) {
            const int len = l.lengths[i];
            hit = len <= bits ? (p >> (bits - len)) == l.codes[i] : (l.codes[i] >> (len - bits)) == p;
        }
        if (!hit) {
            *pattern = p;
            return true;
        }
    }
    return false;
}
