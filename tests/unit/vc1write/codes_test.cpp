// The writer's inverse code tables against the decoder's lookups: every
// symbol written must read back as itself, with nothing left over.
#include <gtest/gtest.h>

#include "bitstream/bit_reader.h"
#include "codes.h"

namespace {

using vc1write::BitWriter;

// Writes each symbol alone and decodes it with the table's own index width and depth, so a wrong
// code or a wrong length shows.
TEST(WriterCodes, EverySymbolReadsBack) {
    for (int32_t t = 0; t < VC1_CODE_TABLE_COUNT; t++) {
        const Vc1CodeList& l = vc1_code_lists[t];
        for (int32_t i = 0; i < l.count; i++) {
            // A table without a symbol list codes its indices directly.
            const int32_t sym = l.symbols ? l.symbols[i] : i;
            BitWriter bw;
            vc1write::put_code(&bw, static_cast<Vc1CodeTableId>(t), sym);
            const int64_t bits = bw.bit_count();
            // Padding, so that a lookup wider than a short code still finds written bits.
            bw.put(0, 32);
            BitReader br;
            bitreader_init(&br, bw.bytes.data(), static_cast<int32_t>(bw.bytes.size() * 8));
            EXPECT_EQ(bitreader_get_vlc(&br, l.entries, l.index_bits, l.max_depth), sym) << l.name << " " << i;
            EXPECT_EQ(bitreader_bits_read(&br), bits) << l.name << " " << i;
        }
    }
}

TEST(WriterCodes, AcIndexMatchesTheCodingSets) {
    for (int32_t s = 0; s < VC1_AC_CODING_SETS; s++) {
        const Vc1AcCodingSet& set = vc1_ac_coding_sets[s];
        // Entries from first_last_index on are the ones for the last coefficient of a block.
        for (int32_t i = 0; i < set.escape_index; i++)
            EXPECT_EQ(vc1write::ac_index(s, set.run[i], set.level[i], i >= set.first_last_index), i) << s << " " << i;
        // A run of 63 is in no set, so the index is -1.
        EXPECT_EQ(vc1write::ac_index(s, 63, 1, 0), -1);
    }
}

}  // namespace
