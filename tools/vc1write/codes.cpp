/*
 * Turns the code lists and AC coding sets around, so that a symbol or a run, level and last triple
 * leads back to its code or index. The inverse is built once, at the first lookup, and shared by
 * all later ones. A missing entry is reported to the callers of code_of and ac_index, while
 * put_code aborts on it.
 */
#include "codes.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

namespace vc1write {
namespace {

struct Inverse {
    std::vector<Code> by_symbol[VC1_CODE_TABLE_COUNT];
    std::map<int32_t, int32_t> ac[VC1_AC_CODING_SETS];  // key (last, run, level)
};

// Level has the low 12 bits and run the next 8, so keys stay distinct for levels below 4096 and
// runs below 256. Last 1, run 2, level 3 gives 1048576 + 8192 + 3 = 1056771.
int32_t ac_key(int32_t run, int32_t level, int32_t last) { return (last << 20) | (run << 12) | level; }

const Inverse& inverse() {
    static const Inverse inv = [] {
        Inverse r;
        for (int32_t t = 0; t < VC1_CODE_TABLE_COUNT; t++) {
            const Vc1CodeList& l = vc1_code_lists[t];
            for (int32_t i = 0; i < l.count; i++) {
                // A list without symbols uses the position as the symbol; negative symbols get no
                // entry.
                const int32_t sym = l.symbols ? l.symbols[i] : i;
                if (sym < 0) continue;
                if (static_cast<size_t>(sym) >= r.by_symbol[t].size()) r.by_symbol[t].resize(sym + 1);
                r.by_symbol[t][sym] = Code{l.codes[i], l.lengths[i]};
            }
        }
        for (int32_t s = 0; s < VC1_AC_CODING_SETS; s++) {
            const Vc1AcCodingSet& set = vc1_ac_coding_sets[s];
            // Entries from escape_index on stay out, so ac_index does not return the escape
            // itself.
            for (int32_t i = 0; i < set.escape_index; i++)
                r.ac[s][ac_key(set.run[i], set.level[i], i >= set.first_last_index)] = i;
        }
        return r;
    }();
    return inv;
}

}  // namespace

Code code_of(Vc1CodeTableId table, int32_t symbol) {
    const std::vector<Code>& v = inverse().by_symbol[table];
    if (symbol < 0 || static_cast<size_t>(symbol) >= v.size()) return Code{};
    return v[symbol];
}

void put_code(BitWriter* bw, Vc1CodeTableId table, int32_t symbol) {
    const Code c = code_of(table, symbol);
    if (c.length == 0) {
        std::fprintf(stderr, "vc1write: internal fault: table %s has no code for symbol %d\n",
                     vc1_code_lists[table].name, symbol);
        std::abort();
    }
    bw->put(c.bits, c.length);
}

int32_t ac_index(int32_t coding_set, int32_t run, int32_t level, int32_t last) {
    if (coding_set < 0 || coding_set >= VC1_AC_CODING_SETS) return -1;
    const auto& m = inverse().ac[coding_set];
    // Any nonzero last becomes 1, to match the stored keys.
    auto it = m.find(ac_key(run, level, last ? 1 : 0));
    return it == m.end() ? -1 : it->second;
}

}  // namespace vc1write
