/*
 * Checks how a list of variable-length codes becomes a flat lookup table, and how a bit reader
 * decodes through it. The build helper feeds Code records to vlc_table_build, and entries_of
 * flattens the result so that a whole table can be compared with a literal. In such a literal a
 * positive length marks a symbol and the bits it uses at that level, a negative length links to a
 * sub-table starting at the entry named by the symbol, and {-1, 0} is an empty slot. Static tables
 * live in storage supplied by the test, and their fill state decides whether they count as built.
 */
#include <gtest/gtest.h>

#include "bit_writer.h"

#include <cstdint>
#include <vector>

#include "bitstream/bit_reader.h"
#include "bitstream/vlc_table.h"

namespace {

// The code value is right-aligned in its field. The field widths of 4, 1 and 2 bytes are repeated
// as element sizes in build, so a type changed here must be changed there as well.
struct Code {
    uint32_t code;
    uint8_t length;
    int16_t symbol;
};

using Entries = std::vector<std::pair<int16_t, int16_t>>;  // (symbol, length)

// Passes the three fields as separate arrays that share one stride, sizeof(Code), which lets the
// builder walk the structs in place without a copy.
int32_t build(VlcTable* t, int32_t bits, const std::vector<Code>& codes, int32_t flags = 0) {
    // An empty vector may have a null data pointer, and taking a member's address through it would
    // be undefined, so an empty list passes plain null pointers.
    const Code* base = codes.empty() ? nullptr : codes.data();
    return vlc_table_build(t, bits, static_cast<int32_t>(codes.size()), base ? &base->length : nullptr, sizeof(Code),
                           1, base ? &base->code : nullptr, sizeof(Code), 4, base ? &base->symbol : nullptr,
                           sizeof(Code), 2, flags);
}

// Covers sub-tables too, because they follow the root in the same array and t.size counts them.
Entries entries_of(const VlcTable& t) {
    Entries out;
    for (int32_t i = 0; i < t.size; ++i) out.emplace_back(t.entries[i].symbol, t.entries[i].length);
    return out;
}

// A complete prefix code: 1/2 + 1/4 + 1/8 + 1/8 = 1, so no slot stays empty. Each symbol equals
// its position in the list, which the decoding test relies on when it indexes the list by symbol.
const std::vector<Code> kSmall = {{0b0, 1, 0}, {0b10, 2, 1}, {0b110, 3, 2}, {0b111, 3, 3}};

TEST(VlcBuild, RootOnlyTable) {
    VlcTable t{};
    ASSERT_EQ(build(&t, 3, kSmall), 0);
    EXPECT_EQ(t.index_bits, 3);
    // A code shorter than the index is repeated for every value of the unused bits: 0 covers 000
    // to 011, 10 covers 100 and 101, and the two 3-bit codes get one slot each.
    EXPECT_EQ(entries_of(t), (Entries{{0, 1}, {0, 1}, {0, 1}, {0, 1}, {1, 2}, {1, 2}, {2, 3}, {3, 3}}));
    vlc_table_free(&t);
    EXPECT_EQ(t.entries, nullptr);
}

TEST(VlcBuild, SubTableForLongCodes) {
    VlcTable t{};
    ASSERT_EQ(build(&t, 2, kSmall), 0);
    // Slot 11 holds {4, -1}: go to entry 4 and index with 1 more bit. Lengths below the root count
    // just the bits left over, so the 3-bit codes appear there with length 3 - 2 = 1.
    EXPECT_EQ(entries_of(t), (Entries{{0, 1}, {0, 1}, {1, 2}, {4, -1}, {2, 1}, {3, 1}}));
    vlc_table_free(&t);
}

TEST(VlcBuild, SubTableWidthIsCappedAtTheParentWidth) {
    // Lengths 2 + 5: the sub-table under prefix 11 gets 2 bits, then a
    // third level for the remaining bit patterns.
    const std::vector<Code> codes = {{0b00, 2, 0}, {0b01, 2, 1}, {0b10, 2, 2}, {0b1100, 4, 3},
                                     {0b1101, 4, 4}, {0b11100, 5, 5}, {0b11101, 5, 6}, {0b1111, 4, 7}};
    VlcTable t{};
    ASSERT_EQ(build(&t, 2, codes), 0);
    // Under prefix 11 the longest code has 5 - 2 = 3 bits left, but the root width of 2 is the
    // limit. Pattern 10 in that sub-table therefore links on to entry 8, where the last bit
    // separates 11100 from 11101.
    EXPECT_EQ(entries_of(t), (Entries{{0, 2}, {1, 2}, {2, 2}, {4, -2},  // root
                                      {3, 2}, {4, 2}, {8, -1}, {7, 2},  // under 11
                                      {5, 1}, {6, 1}}));                // under 1110
    vlc_table_free(&t);
}

TEST(VlcBuild, UnsortedLongCodesAndElementLayouts) {
    // Same code list given out of order, with 1-byte codes, 4-byte lengths
    // and no symbols array (symbol = position), must give the same table as
    // the sorted list with explicit symbols.
    const uint8_t code8[] = {0b111, 0b0, 0b110, 0b10};
    const uint32_t len32[] = {3 | 0x100, 1, 3, 2};  // only the low byte counts
    VlcTable a{};
    ASSERT_EQ(vlc_table_build(&a, 2, 4, len32, 4, 4, code8, 1, 1, nullptr, 0, 0, 0), 0);
    const std::vector<Code> same = {{0b111, 3, 0}, {0b0, 1, 1}, {0b110, 3, 2}, {0b10, 2, 3}};
    VlcTable b{};
    ASSERT_EQ(build(&b, 2, same), 0);
    EXPECT_EQ(entries_of(a), entries_of(b));
    // Symbols are list positions here: code 0 stands at position 1 and fills the first two slots,
    // 10 is at position 3, and the sub-table holds 110 (position 2) before 111 (position 0).
    EXPECT_EQ(entries_of(a), (Entries{{1, 1}, {1, 1}, {3, 2}, {4, -1}, {2, 1}, {0, 1}}));
    vlc_table_free(&a);
    vlc_table_free(&b);
}

TEST(VlcBuild, LsbFirstCodesIndexTheBitReversedPositions) {
    // LSB-first, the first bit read is bit 0 of the code value.
    std::vector<Code> lsb;
    for (const Code& c : kSmall) {
        uint32_t r = 0;
        // Mirrors the code within its own length, not within 32 bits: 110 with length 3 becomes
        // 011.
        for (int i = 0; i < c.length; ++i) r |= ((c.code >> (c.length - 1 - i)) & 1u) << i;
        lsb.push_back({r, c.length, c.symbol});
    }
    VlcTable m{}, l{};
    ASSERT_EQ(build(&m, 3, kSmall), 0);
    ASSERT_EQ(build(&l, 3, lsb, VLC_FLAG_LSB_FIRST), 0);
    // Both sizes must be confirmed before the loop below indexes the entries directly.
    ASSERT_EQ(m.size, 8);
    ASSERT_EQ(l.size, 8);
    for (int32_t i = 0; i < 8; ++i) {
        // Swaps bits 0 and 2 of the 3-bit index and keeps the middle one, so i = 6 (110) is
        // compared with slot 3 (011).
        int32_t rev = ((i & 1) << 2) | (i & 2) | ((i >> 2) & 1);
        EXPECT_EQ(l.entries[rev].symbol, m.entries[i].symbol) << i;
        EXPECT_EQ(l.entries[rev].length, m.entries[i].length) << i;
    }
    vlc_table_free(&m);
    vlc_table_free(&l);
}

TEST(VlcBuild, BitReverseTable) {
    for (int v = 0; v < 256; ++v) {
        int r = 0;
        // Bit i moves to bit 7 - i, so 1 becomes 128.
        for (int i = 0; i < 8; ++i) r |= ((v >> i) & 1) << (7 - i);
        ASSERT_EQ(vlc_bit_reverse[v], r) << v;
    }
}

struct BadList {
    const char* name;
    int32_t bits;
    std::vector<Code> codes;
    int32_t flags;
};

TEST(VlcBuild, MalformedCodeListsAreRejected) {
    // Each list breaks one rule. With a 3-bit root, for example, code 0 already covers 000 to 011,
    // so 01 would claim 010 and 011 again. Read LSB-first, code 1 covers all odd slots, and 11
    // collides with it at slots 3 and 7.
    const BadList cases[] = {
        {"same code twice", 3, {{0, 1, 0}, {0, 1, 1}}, 0},
        {"short code is a prefix of a root code", 3, {{0b0, 1, 0}, {0b01, 2, 1}}, 0},
        {"root code is a prefix of a long code", 2, {{0b10, 2, 0}, {0b1011, 4, 1}}, 0},
        {"prefix inside a sub-table", 3, {{0b101010, 6, 0}, {0b1010101, 7, 1}}, 0},
        {"equal long codes", 3, {{0b1111, 4, 0}, {0b1111, 4, 1}}, 0},
        {"prefix in a third level", 2, {{0b111, 3, 0}, {0b111110, 6, 1}, {0b11111, 5, 2}}, 0},
        {"LSB-first collision", 3, {{0b1, 1, 0}, {0b11, 2, 1}}, VLC_FLAG_LSB_FIRST},
        {"code longer than 32 bits", 9, {{1, 33, 0}}, 0},
        {"code value wider than its length", 4, {{0b101, 2, 0}}, 0},
        {"index bits 0", 0, {{0, 1, 0}}, 0},
        {"index bits above 16", 17, {{0, 1, 0}}, 0},
    };
    for (const BadList& c : cases) {
        SCOPED_TRACE(c.name);
        VlcTable t{};
        // A rejected list must leave the record empty, which is why no free follows.
        EXPECT_EQ(build(&t, c.bits, c.codes, c.flags), -1);
        EXPECT_EQ(t.entries, nullptr);
        EXPECT_EQ(t.size, 0);
    }
}

TEST(VlcBuild, BadArgumentsAreRejected) {
    // Two valid 1-bit codes, so that each call below fails because of its one bad argument.
    const uint8_t len[] = {1, 1};
    const uint8_t code[] = {0, 1};
    const int32_t big_symbol[] = {0, 40000};
    VlcTable t{};
    EXPECT_EQ(vlc_table_build(&t, 4, 2, len, 1, 3, code, 1, 1, nullptr, 0, 0, 0), -1);  // element size 3
    EXPECT_EQ(vlc_table_build(&t, 4, -1, len, 1, 1, code, 1, 1, nullptr, 0, 0, 0), -1);
    EXPECT_EQ(vlc_table_build(&t, 4, 2, nullptr, 1, 1, code, 1, 1, nullptr, 0, 0, 0), -1);
    // 40000 does not fit the signed 16-bit symbol of an entry.
    EXPECT_EQ(vlc_table_build(&t, 4, 2, len, 1, 1, code, 1, 1, big_symbol, 4, 4, 0), -1);
    EXPECT_EQ(vlc_table_build(nullptr, 4, 2, len, 1, 1, code, 1, 1, nullptr, 0, 0, 0), -1);
    EXPECT_EQ(t.entries, nullptr);
    // Zero-length codes are skipped; an empty list builds an all-empty root.
    const uint8_t none[] = {0, 0};
    ASSERT_EQ(vlc_table_build(&t, 2, 2, none, 1, 1, code, 1, 1, nullptr, 0, 0, 0), 0);
    EXPECT_EQ(entries_of(t), (Entries{{-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}}));
    vlc_table_free(&t);
}

TEST(VlcBuild, StaticStorage) {
    VlcEntry storage[6 + 8 + 4];
    // 6 entries hold a 2-bit root plus a 1-bit sub-table for kSmall, and 8 hold the same list as a
    // 3-bit root. The pieces are laid end to end, so the second starts at entry 6 and the third at
    // entry 14.
    const int32_t sizes[] = {6, 8, 4};
    VlcTable tabs[3];
    ASSERT_EQ(vlc_tables_carve_static(tabs, 3, sizes, storage, 18), 0);
    EXPECT_EQ(tabs[1].entries, storage + 6);
    EXPECT_EQ(tabs[2].allocated, 4);

    ASSERT_EQ(build(&tabs[0], 2, kSmall, VLC_FLAG_STATIC), 0);
    EXPECT_EQ(entries_of(tabs[0]), (Entries{{0, 1}, {0, 1}, {1, 2}, {4, -1}, {2, 1}, {3, 1}}));
    // A second build leaves the table alone, whatever the list says.
    storage[0].symbol = 77;
    // The table's size already equals its piece, so the call reports success without looking at
    // the new list. The altered entry shows that nothing was rewritten.
    EXPECT_EQ(build(&tabs[0], 2, {{0, 1, 5}}, VLC_FLAG_STATIC), 0);
    EXPECT_EQ(storage[0].symbol, 77);

    ASSERT_EQ(build(&tabs[1], 3, kSmall, VLC_FLAG_STATIC), 0);
    EXPECT_EQ(tabs[1].size, 8);

    // Too small for the sub-table: fails, never writes past its piece.
    storage[6 + 8 + 3] = VlcEntry{55, 55};
    // Works on a copy of the record, so tabs[2] keeps its full piece for the later check. The
    // entries themselves are shared, and the marker sits just past the three that the copy may
    // use.
    VlcTable small = tabs[2];
    small.allocated = 3;
    // A 1-bit root takes 2 entries and the first sub-table 2 more, which exceeds the 3 allowed.
    EXPECT_EQ(build(&small, 1, kSmall, VLC_FLAG_STATIC), -1);
    EXPECT_EQ(small.entries, nullptr);
    EXPECT_EQ(build(&small, 1, kSmall, VLC_FLAG_STATIC), -1);  // unusable afterwards
    EXPECT_EQ(storage[6 + 8 + 3].symbol, 55);
    EXPECT_EQ(storage[6 + 8 + 3].length, 55);

    // Larger than needed: not exactly full, so not a finished table.
    EXPECT_EQ(build(&tabs[2], 1, {{0, 1, 0}, {1, 1, 1}}, VLC_FLAG_STATIC), -1);
    EXPECT_EQ(tabs[2].entries, nullptr);

    // Half built: size set but not equal to the storage.
    VlcTable half{2, storage, 3, 6};
    EXPECT_EQ(build(&half, 2, kSmall, VLC_FLAG_STATIC), -1);

    // The pieces add up to 18, one more than the storage offered.
    EXPECT_EQ(vlc_tables_carve_static(tabs, 3, sizes, storage, 17), -1);
}

TEST(VlcBuild, FailedStaticBuildIsNeverTakenForBuilt) {
    // Every open points the record at its piece again before building; a
    // build that failed must fail again then, not pass for a built table.
    struct Case {
        const char* name;
        int32_t bits;
        std::vector<Code> codes;
        int32_t piece;
    };
    // The piece sizes matter: 4 is exactly the 2-bit root and 6 is exactly root plus sub-table, so
    // both collisions happen with the piece fully reserved. For kSmall, which needs 6, the sizes 7
    // and 5 miss by one on either side.
    const Case cases[] = {
        {"collision after the whole piece is reserved", 2, {{0, 1, 0}, {0, 1, 1}}, 4},
        {"collision in the last sub-table", 2, {{0b111, 3, 0}, {0b111, 3, 1}, {0b0, 1, 2}, {0b10, 2, 3}}, 6},
        {"piece larger than the table", 2, kSmall, 7},
        {"piece too small for the sub-table", 2, kSmall, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One entry more than the piece, as a marker for writes beyond its end.
        std::vector<VlcEntry> storage(static_cast<size_t>(c.piece) + 1, VlcEntry{55, 55});
        VlcTable t;
        ASSERT_EQ(vlc_tables_carve_static(&t, 1, &c.piece, storage.data(), c.piece), 0);
        for (int round = 0; round < 2; ++round) {
            // Restores the pointer and the capacity but not the size. If a failed build left size
            // equal to the capacity, the second round would return 0.
            t.entries = storage.data();
            t.allocated = c.piece;
            EXPECT_EQ(build(&t, c.bits, c.codes, VLC_FLAG_STATIC), -1) << "round " << round;
            EXPECT_EQ(t.entries, nullptr);
        }
        EXPECT_EQ(storage.back().symbol, 55);  // nothing past the piece
        EXPECT_EQ(storage.back().length, 55);
    }
}

TEST(VlcLookup, DecodesThroughSubTables) {
    VlcTable t{};
    ASSERT_EQ(build(&t, 2, kSmall), 0);
    BitWriter w;
    const int order[] = {3, 0, 2, 1, 1, 3, 0};
    for (int s : order) w.put(kSmall[s].code, kSmall[s].length);
    BitReader br;
    bitreader_init(&br, w.bytes.data(), w.bits);
    int32_t pos = 0;
    for (int s : order) {
        // Two levels of 2 bits are enough for the 3-bit codes. The reader must advance by the
        // code's own length, not by the bits looked at: symbol 0 moves it by 1 although the root
        // index takes 2.
        EXPECT_EQ(bitreader_get_vlc(&br, t.entries, 2, 2), s);
        pos += kSmall[s].length;
        EXPECT_EQ(bitreader_bits_read(&br), pos);
    }
    vlc_table_free(&t);
}

TEST(VlcLookup, EmptyEntryLeavesTheReader) {
    VlcTable t{};
    // Codes 1 and 01 leave the slots 000 and 001 empty.
    ASSERT_EQ(build(&t, 3, {{0b1, 1, 4}, {0b01, 2, 5}}), 0);
    const uint8_t data[] = {0x1F, 0xFF, 0xFF, 0xFF};  // starts with 000
    BitReader br;
    bitreader_init(&br, data, 32);
    // Copied before the lookup so that the window can be compared as well as the position.
    BitReader before = br;
    EXPECT_EQ(bitreader_get_vlc(&br, t.entries, 3, 1), -1);
    EXPECT_EQ(br.window, before.window);
    EXPECT_EQ(bitreader_bits_read(&br), 0);
    vlc_table_free(&t);
}

TEST(VlcLookup, DepthTooSmallForTheTableGivesMinusOne) {
    VlcTable t{};
    ASSERT_EQ(build(&t, 2, kSmall), 0);
    const uint8_t data[] = {0xE0, 0, 0, 0};  // 111
    BitReader br;
    bitreader_init(&br, data, 32);
    // The root slot for 11 is a link, and a depth of 1 forbids following it. The two bits already
    // looked at must not count as read.
    EXPECT_EQ(bitreader_get_vlc(&br, t.entries, 2, 1), -1);
    EXPECT_EQ(bitreader_bits_read(&br), 0);
    vlc_table_free(&t);
}

}  // namespace
