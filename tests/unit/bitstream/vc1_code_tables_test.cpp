/*
 * Checks the generated VC-1 code tables against the code lists they belong to and against
 * hand-written values. The lists are rebuilt with the run-time builder and compared with the
 * stored entries, then each code is written with BitWriter and decoded through the bit reader.
 * Further tests fix where a table may have holes and how many bits a failed lookup consumes. The
 * rest compare the AC coding sets, the transform type mapping and the grouped table pointers with
 * expected contents.
 */
#include <gtest/gtest.h>

#include "bit_writer.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bitstream/bit_reader.h"
#include "bitstream/vc1_code_tables_generated.h"
#include "bitstream/vlc_table.h"

namespace {

// The shipped lookup tables must be exactly what the run-time builder makes
// of the code lists, so either may be used.
TEST(Vc1CodeTables, ShippedTablesEqualTheBuilderOutput) {
    // Each list is built twice: first into memory the builder allocates, which has to be freed
    // here, then into storage owned by the vector, which must not be.
    for (const Vc1CodeList& list : vc1_code_lists) {
        SCOPED_TRACE(list.name);
        VlcTable t{};
        ASSERT_EQ(vlc_table_build(&t, list.index_bits, list.count, list.lengths, 1, 1, list.codes, 4, 4, list.symbols,
                                  2, 2, 0),
                  0);
        // Checked before the comparison, whose length is taken from t.size; a larger table would
        // make it read past the stored entries.
        ASSERT_EQ(t.size, list.size);
        EXPECT_EQ(std::memcmp(t.entries, list.entries, sizeof(VlcEntry) * static_cast<size_t>(t.size)), 0);
        vlc_table_free(&t);

        // The recorded size is exactly what a static build needs.
        std::vector<VlcEntry> storage(static_cast<size_t>(list.size));
        // Hands the builder a buffer with room for exactly list.size entries, so a recorded size
        // that is too small makes the build fail instead of passing unnoticed.
        VlcTable s{0, storage.data(), 0, list.size};
        ASSERT_EQ(vlc_table_build(&s, list.index_bits, list.count, list.lengths, 1, 1, list.codes, 4, 4,
                                  list.symbols, 2, 2, VLC_FLAG_STATIC),
                  0);
        EXPECT_EQ(std::memcmp(storage.data(), list.entries, storage.size() * sizeof(VlcEntry)), 0);
    }
}

// Every code, followed by all-ones or all-zeros filler, decodes to its
// symbol and consumes exactly its length; then the whole list back to back.
TEST(Vc1CodeTables, EveryCodeRoundTrips) {
    for (const Vc1CodeList& list : vc1_code_lists) {
        SCOPED_TRACE(list.name);
        for (int32_t i = 0; i < list.count; ++i) {
            // A code has to decode the same way whatever follows it, so it is tried before both
            // extremes. The filler also keeps the lookup's look-ahead inside the data.
            for (uint32_t filler : {0u, 0xFFFFFFFFu}) {
                BitWriter w;
                w.put(list.codes[i], list.lengths[i]);
                w.put(filler, 32);
                BitReader br;
                bitreader_init(&br, w.bytes.data(), w.bits);
                ASSERT_EQ(bitreader_get_vlc(&br, list.entries, list.index_bits, list.max_depth), list.symbols[i])
                    << "code " << i;
                // The symbol alone is not enough: a wrong length would decode this code correctly
                // and put the next one out of step.
                ASSERT_EQ(bitreader_bits_read(&br), list.lengths[i]) << "code " << i;
            }
        }
        // Without filler each code is followed directly by another, and the last one ends exactly
        // with the data. Writing and reading must run through the list in the same order, here
        // from the end to the front.
        BitWriter all;
        for (int32_t i = list.count - 1; i >= 0; --i) all.put(list.codes[i], list.lengths[i]);
        BitReader br;
        bitreader_init(&br, all.bytes.data(), all.bits);
        for (int32_t i = list.count - 1; i >= 0; --i)
            ASSERT_EQ(bitreader_get_vlc(&br, list.entries, list.index_bits, list.max_depth), list.symbols[i]);
        EXPECT_EQ(bitreader_bits_read(&br), all.bits);
    }
}

// Empty entries appear only where the code is incomplete by design, so a
// lookup error on the other tables can only come from damaged data.
TEST(Vc1CodeTables, OnlyIncompleteCodesHaveEmptyEntries) {
    // Tables listed here must have holes and the others must have none, so a change to a code in
    // either direction calls for a change here.
    const std::string incomplete[] = {"ac_mid_rate_intra", "ac_mid_rate_inter", "bitplane_norm6"};
    for (const Vc1CodeList& list : vc1_code_lists) {
        SCOPED_TRACE(list.name);
        int32_t empty = 0;
        // A length of 0 marks an entry that no code reaches; the comparison adds 1 for each.
        for (int32_t i = 0; i < list.size; ++i) empty += list.entries[i].length == 0;
        bool expect_holes = false;
        for (const std::string& n : incomplete) expect_holes |= n == list.name;
        if (expect_holes) {
            EXPECT_GT(empty, 0);
        } else {
            EXPECT_EQ(empty, 0);
        }
    }
}

TEST(Vc1CodeTables, InvalidNorm6CodeGivesMinusOne) {
    // 00001111 is one of the patterns no NORM-6 code starts with.
    const uint8_t data[] = {0x0F, 0x00, 0x00, 0x00};
    BitReader br;
    bitreader_init(&br, data, 32);
    // Tests only that the result is negative; the next test fixes the exact value and the bits
    // consumed.
    EXPECT_LT(bitreader_get_vlc(&br, vc1_vlc_bitplane_norm6, VC1_NORM6_VLC_BITS, VC1_NORM6_VLC_DEPTH), 0);
}

// A failed lookup consumes the index bits of the levels it followed and
// nothing of the level with the hole; the block layer goes on from there.
TEST(Vc1CodeTables, FailedLookupsKeepTheBitsOfFollowedLevels) {
    struct Case {
        const char* name;
        const VlcEntry* table;
        int32_t bits;
        int32_t depth;
        uint32_t pattern;  // left-aligned, zeros after it
        // 0 when the root table has the hole, 9 when the root's nine index bits led to a sub-table
        // that has it. For 0001100001111 the root uses 000110000 and the remaining 1111 is left
        // unread.
        int32_t consumed;
    };
    const Case cases[] = {
        {"NORM-6 hole in the root (00001111)", vc1_vlc_bitplane_norm6, VC1_NORM6_VLC_BITS, VC1_NORM6_VLC_DEPTH,
         0x0F000000u, 0},
        {"NORM-6 hole in a sub-table (0001100001111)", vc1_vlc_bitplane_norm6, VC1_NORM6_VLC_BITS,
         VC1_NORM6_VLC_DEPTH, 0x18780000u, 9},
        {"NORM-6 hole in a 1-bit sub-table (0001000010)", vc1_vlc_bitplane_norm6, VC1_NORM6_VLC_BITS,
         VC1_NORM6_VLC_DEPTH, 0x10800000u, 9},
        {"mid rate intra all-zero prefix", vc1_vlc_ac_mid_rate_intra, VC1_AC_VLC_BITS, VC1_AC_VLC_DEPTH, 0, 0},
        {"mid rate inter all-zero prefix", vc1_vlc_ac_mid_rate_inter, VC1_AC_VLC_BITS, VC1_AC_VLC_DEPTH, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BitWriter w;
        w.put(c.pattern, 32);
        // Adds zeros beyond the pattern, so the failure comes from the hole and not from running
        // out of data.
        w.put(0, 32);
        BitReader br;
        bitreader_init(&br, w.bytes.data(), w.bits);
        EXPECT_EQ(bitreader_get_vlc(&br, c.table, c.bits, c.depth), -1);
        EXPECT_EQ(bitreader_bits_read(&br), c.consumed);
    }
}

// All these codes fit in the root table, hence the depth of 1 in the lookup. For NORM-2, 0 and 11
// stand for the pairs with equal bits, while 100 and 101 tell symbols 1 and 2 apart.
TEST(Vc1CodeTables, BitplaneModeAndPairCodes) {
    struct Case {
        const VlcEntry* table;
        int32_t bits;
        uint32_t code;
        int32_t length;
        int32_t symbol;
    };
    const Case cases[] = {
        {vc1_vlc_bitplane_imode, VC1_IMODE_VLC_BITS, 0b0000, 4, 0},
        {vc1_vlc_bitplane_imode, VC1_IMODE_VLC_BITS, 0b10, 2, 1},
        {vc1_vlc_bitplane_imode, VC1_IMODE_VLC_BITS, 0b001, 3, 2},
        {vc1_vlc_bitplane_imode, VC1_IMODE_VLC_BITS, 0b11, 2, 3},
        {vc1_vlc_bitplane_imode, VC1_IMODE_VLC_BITS, 0b0001, 4, 4},
        {vc1_vlc_bitplane_imode, VC1_IMODE_VLC_BITS, 0b010, 3, 5},
        {vc1_vlc_bitplane_imode, VC1_IMODE_VLC_BITS, 0b011, 3, 6},
        {vc1_vlc_bitplane_norm2, VC1_NORM2_VLC_BITS, 0b0, 1, 0},
        {vc1_vlc_bitplane_norm2, VC1_NORM2_VLC_BITS, 0b100, 3, 1},
        {vc1_vlc_bitplane_norm2, VC1_NORM2_VLC_BITS, 0b101, 3, 2},
        {vc1_vlc_bitplane_norm2, VC1_NORM2_VLC_BITS, 0b11, 2, 3},
    };
    for (const Case& c : cases) {
        BitWriter w;
        w.put(c.code, c.length);
        // Mixed bits after the code show whether the lookup takes too many: 10 must give symbol 1
        // and stop after two bits although 0101 follows.
        w.put(0x5A5A5A5Au, 32);
        BitReader br;
        bitreader_init(&br, w.bytes.data(), w.bits);
        EXPECT_EQ(bitreader_get_vlc(&br, c.table, c.bits, 1), c.symbol) << c.code;
        EXPECT_EQ(bitreader_bits_read(&br), c.length);
    }
}

TEST(Vc1CodeTables, AcCodingSets) {
    struct Expect {
        // Includes the escape, which is the last code; with 186 codes its index is 185.
        int32_t codes;
        // Index of the first code that ends a block. In the first set, 0 to 118 have further
        // coefficients after them, 119 to 184 are last ones, and 185 is the escape.
        int32_t first_last;
    };
    const Expect expect[VC1_AC_CODING_SETS] = {{186, 119}, {169, 99}, {133, 85}, {149, 81},
                                               {103, 67},  {103, 58}, {163, 126}, {175, 109}};
    for (int32_t s = 0; s < VC1_AC_CODING_SETS; ++s) {
        SCOPED_TRACE(s);
        const Vc1AcCodingSet& set = vc1_ac_coding_sets[s];
        // Relies on the eight AC lists standing next to each other in the same order as the coding
        // sets.
        const Vc1CodeList& list = vc1_code_lists[VC1_CODE_AC_HIGH_MOTION_INTRA + s];
        EXPECT_EQ(set.vlc, list.entries);
        EXPECT_EQ(set.escape_index, expect[s].codes - 1);
        EXPECT_EQ(list.count, expect[s].codes);
        EXPECT_EQ(set.first_last_index, expect[s].first_last);
        // The escape carries level 0, which no ordinary code may have; the loop below demands at
        // least 1 from the others.
        EXPECT_EQ(set.level[set.escape_index], 0);
        // Delta level for a run is the largest level coded with it, delta
        // run for a level the largest run: check against the run/level pairs.
        for (int32_t i = 0; i < set.escape_index; ++i) {
            bool last = i >= set.first_last_index;
            ASSERT_GE(set.level[i], 1);
            const uint8_t* dl = last ? set.delta_level_last1 : set.delta_level_last0;
            const uint8_t* dr = last ? set.delta_run_last1 : set.delta_run_last0;
            // Run and level serve as indices into the delta tables below, so both limits have to
            // hold before those are read.
            ASSERT_LT(set.run[i], last ? VC1_DELTA_LEVEL_LAST1 : VC1_DELTA_LEVEL_LAST0);
            ASSERT_LT(set.level[i], last ? VC1_DELTA_RUN_LAST1 : VC1_DELTA_RUN_LAST0);
            EXPECT_GE(dl[set.run[i]], set.level[i]);
            EXPECT_GE(dr[set.level[i]], set.run[i]);
        }
    }
    // Spot values of the high motion intra set.
    EXPECT_EQ(vc1_ac_coding_sets[0].delta_level_last0[0], 19);
    // Among the codes that are not last, level 1 is coded with runs of up to 30.
    EXPECT_EQ(vc1_ac_coding_sets[0].delta_run_last0[1], 30);
}

// Each row is a permutation of 0 to 7, so exchanging two entries would still look plausible;
// comparing all 24 bytes catches it.
TEST(Vc1CodeTables, TtblkToTransformRows) {
    const uint8_t expect[3][8] = {{3, 6, 0, 7, 2, 1, 4, 5}, {0, 4, 5, 7, 3, 6, 1, 2}, {0, 6, 7, 1, 4, 5, 3, 2}};
    EXPECT_EQ(std::memcmp(vc1_ttblk_to_ttmb_row, expect, sizeof(expect)), 0);
}

// Compares addresses, not contents. A group in the wrong order would pick the wrong table for a
// picture even though each table passes the tests above.
TEST(Vc1CodeTables, GroupedTablePointers) {
    EXPECT_EQ(vc1_dc_luma_vlc[0], vc1_vlc_dc_low_motion_luma);
    EXPECT_EQ(vc1_dc_chroma_vlc[1], vc1_vlc_dc_high_motion_chroma);
    EXPECT_EQ(vc1_cbpcy_p_vlc[3], vc1_vlc_cbpcy_p3);
    EXPECT_EQ(vc1_mv_vlc[2], vc1_vlc_mvdiff_2);
    EXPECT_EQ(vc1_ttmb_vlc[0], vc1_vlc_ttmb_pquant_lt5);
    EXPECT_EQ(vc1_ttblk_vlc[2], vc1_vlc_ttblk_pquant_ge13);
    EXPECT_EQ(vc1_subblkpat_vlc[1], vc1_vlc_subblkpat_pquant_5to12);
}

}  // namespace
