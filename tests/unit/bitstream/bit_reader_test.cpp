/*
 * Checks the MSB-first bit reader and its cursor, the start-code searches and the removal of
 * emulation-prevention bytes against inputs with known results. The table-driven tests copy each
 * input to the heap, run the function under test and compare values, positions or output bytes.
 * run_ops replays a script on a single reader, so each step starts where the one before it
 * stopped. model_bits recomputes the expected bits without the reader and serves as the reference
 * for pseudo-random skips. The other tests cover invalid sizes, null pointers and an overrun too
 * large for a 32-bit bit count.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "bitstream/bit_reader.h"

namespace {

using Bytes = std::vector<uint8_t>;

// One reader operation and the value it must give; kind 's' skips, 'r'
// reads, 'p' peeks, 'b' checks the bit position.
struct Op {
    char kind;
    // Width in bits for 's', 'r' and 'p'; 'b' ignores it and the tables write 0 there.
    int32_t n;
    // Not looked at for 's', which returns nothing; an error in a skip shows up in the next read,
    // peek or position check.
    uint32_t expect;
};

// One buffer and the operations replayed on it in order by a single reader, so adding or removing
// an operation shifts what the later ones must expect.
struct ReadCase {
    const char* name;
    Bytes data;
    int32_t size_in_bits;  // -1: all bytes
    std::vector<Op> ops;
};

void run_ops(const ReadCase& c) {
    // Exactly sized heap copy so that any load past the end trips ASan.
    auto* buf = new uint8_t[c.data.empty() ? 1 : c.data.size()];
    // An empty case still allocates one byte, so the reader is given a real address together with
    // size 0.
    for (size_t i = 0; i < c.data.size(); ++i) buf[i] = c.data[i];
    BitReader br;
    // The size is passed in bits, so -1 becomes the byte count times 8; an explicit size such as
    // 12 for two bytes lets a case end inside a byte.
    bitreader_init(&br, buf, c.size_in_bits < 0 ? static_cast<int32_t>(c.data.size() * 8) : c.size_in_bits);
    for (size_t i = 0; i < c.ops.size(); ++i) {
        const Op& op = c.ops[i];
        SCOPED_TRACE(testing::Message() << c.name << " op " << i << " " << op.kind << op.n);
        switch (op.kind) {
            case 's':
                bitreader_skip(&br, op.n);
                break;
            case 'r':
                EXPECT_EQ(bitreader_read(&br, op.n), op.expect);
                break;
            case 'p':
                EXPECT_EQ(bitreader_peek(&br, op.n), op.expect);
                break;
            case 'b':
                EXPECT_EQ(static_cast<uint32_t>(bitreader_bits_read(&br)), op.expect);
                break;
        }
        // These three hold after each operation, including those beyond the end of the data: the
        // count of used-up window bits stays within what a refill leaves, and the load pointer
        // does not pass the end. Running past the end must therefore show up as zeros and a
        // growing position, not as a moving pointer.
        EXPECT_GE(br.empty, 0);
        EXPECT_LE(br.empty, BITREADER_WINDOW_BITS - BITREADER_REFILLED_BITS);
        EXPECT_LE(br.next_byte, br.end);
    }
    delete[] buf;
}

TEST(BitReader, OperationSequences) {
    // For FF 81, the 12-bit read gives FF8 and the next 8 bits are the remaining 0001 plus four
    // zeros, 0x10. The position goes on counting after the data has run out: 12 + 8 + 25 + 32 + 32
    // = 109, although only 16 bits exist. With a size of 12 bits, the whole second byte is still
    // loaded, hence 0xABCD from a 16-bit read.
    const ReadCase cases[] = {
        {"nibbles then nine bits",
         {0xA5, 0xFF, 0x00, 0x01},
         -1,
         {{'r', 4, 10}, {'r', 4, 5}, {'r', 9, 0x1FE}, {'b', 0, 17}, {'s', 14, 0}, {'r', 1, 1}, {'b', 0, 32}}},
        {"zero-width read consumes nothing",
         {0x80, 0x00, 0x00, 0x00, 0x00},
         -1,
         {{'r', 0, 0}, {'b', 0, 0}, {'r', 1, 1}, {'r', 0, 0}, {'b', 0, 1}}},
        {"25-bit read over a refill",
         {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0},
         -1,
         {{'s', 7, 0}, {'r', 25, 0x12345678u & 0x1FFFFFFu}, {'r', 25, 0x9ABCDEF0u >> 7}, {'b', 0, 57}}},
        {"32-bit reads and skips",
         {0xDE, 0xAD, 0xBE, 0xEF, 0x01, 0x23, 0x45, 0x67, 0x89},
         -1,
         {{'r', 32, 0xDEADBEEFu}, {'s', 4, 0}, {'r', 28, 0x1234567u}, {'r', 8, 0x89}}},
        {"odd offset long read",
         {0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00},
         -1,
         {{'s', 3, 0}, {'r', 30, 0x3E01FE01u}, {'r', 15, 0x7F00}}},
        {"skip 32 drops a whole window",
         {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88},
         -1,
         {{'s', 32, 0}, {'p', 16, 0x5566}, {'r', 32, 0x55667788u}}},
        {"peek does not consume",
         {0xC3, 0x3C},
         -1,
         {{'p', 4, 0xC}, {'p', 12, 0xC33}, {'b', 0, 0}, {'r', 2, 3}}},
        {"reads past the end give zeros",
         {0xFF, 0x81},
         -1,
         {{'r', 12, 0xFF8}, {'r', 8, 0x10}, {'r', 25, 0}, {'s', 32, 0}, {'r', 32, 0}, {'b', 0, 109}}},
        {"size not a byte multiple keeps the partial byte",
         {0xAB, 0xCD},
         12,
         {{'r', 16, 0xABCD}, {'r', 8, 0}}},
        {"single byte buffer",
         {0x5A},
         -1,
         {{'p', 8, 0x5A}, {'r', 3, 2}, {'r', 5, 0x1A}, {'r', 1, 0}, {'b', 0, 9}}},
        {"empty buffer reads zeros", {}, 0, {{'r', 25, 0}, {'r', 32, 0}, {'b', 0, 57}}},
        {"word refills up to the end, then zeros",
         {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A},
         -1,
         {{'r', 25, 0x20406},
          {'r', 25, 0x101418},
          {'r', 25, 0x384048},
          {'r', 25, 0xA00000},
          {'r', 32, 0},
          {'b', 0, 132}}},
    };
    for (const ReadCase& c : cases) run_ops(c);
}

// Next 25 bits at bit position pos of a zero-padded buffer, one bit at a time.
uint32_t model_bits(const Bytes& data, int64_t pos) {
    uint32_t v = 0;
    for (int64_t p = pos; p < pos + 25; ++p) {
        const int64_t byte = p >> 3;
        // Bit 0 of the stream is the top bit of byte 0. Position 9, for example, is byte 1 shifted
        // right by 7 - 1 = 6. Bytes beyond the data count as zero, as they must in the reader.
        const uint32_t bit = byte < static_cast<int64_t>(data.size()) ? (data[byte] >> (7 - (p & 7))) & 1u : 0u;
        v = (v << 1) | bit;
    }
    return v;
}

// Code-length skips through the reader and through a cursor of it, over
// buffers too short for word refills and long ones, up to and past the end:
// both see the bits of the zero-padded buffer, the end is seen where it
// lies, and the cursor hands its position back.
TEST(BitReader, CodeSkipsOfReaderAndCursorFollowTheBits) {
    // A fixed seed makes the byte values and skip lengths the same on each run, so a failure can
    // be repeated.
    uint32_t seed = 7;
    // The generator relies on unsigned wrap-around. Its low bits repeat with short periods, which
    // is why the callers below take bits from the upper part.
    auto next = [&]() { return seed = seed * 1103515245u + 12345u; };
    for (int32_t size = 0; size <= 24; ++size) {
        SCOPED_TRACE(size);
        Bytes data(static_cast<size_t>(size));
        for (auto& b : data) b = static_cast<uint8_t>(next() >> 24);
        auto* buf = new uint8_t[size ? size : 1];
        for (int32_t i = 0; i < size; ++i) buf[i] = data[i];
        // Two independent readers over the same bytes: plain skips directly, while home only lends
        // its state to the cursor until the loop is over.
        BitReader plain, home;
        bitreader_init(&plain, buf, size * 8);
        bitreader_init(&home, buf, size * 8);
        BitCursor c = bitreader_cursor(&home);
        int64_t pos = 0;
        // Thirty skips of 1 to 25 bits; the buffer holds at most 192 bits, so the longer runs go
        // on well after the data has ended.
        for (int32_t k = 0; k < 30; ++k) {
            const uint32_t n = 1 + (next() >> 16) % 25;
            // The comparison is strict: standing exactly at size * 8 means all bits are used but
            // none was read beyond them.
            ASSERT_EQ(bitreader_past_end(&plain), pos > size * 8) << "skip " << k;
            ASSERT_EQ(bitreader_peek(&plain, 25), model_bits(data, pos)) << "skip " << k;
            // The cursor must show the same 25 bits as the plain reader before each skip, so the
            // first difference is reported at the step where it arises.
            ASSERT_EQ(bitcursor_index(&c, 25), model_bits(data, pos)) << "skip " << k;
            bitreader_skip_code(&plain, n);
            bitcursor_skip_code(&c, &home, n);
            pos += n;
        }
        // The cursor has moved on its own, so its state has to be stored back before home is asked
        // for its position or read again.
        bitreader_set_cursor(&home, c);
        EXPECT_EQ(bitreader_bits_read(&plain), pos);
        EXPECT_EQ(bitreader_bits_read(&home), pos);
        EXPECT_EQ(bitreader_read(&home, 25), model_bits(data, pos));
        delete[] buf;
    }
}

// 30 bits occupy four bytes, so the end pointer is rounded up while bits_left still counts from
// 30. It reaches 0 after skipping 30 and goes negative, to -1, with one bit more.
TEST(BitReader, SizeAndBitsLeft) {
    uint8_t buf[4] = {0, 0, 0, 0};
    BitReader br;
    bitreader_init(&br, buf, 30);
    EXPECT_EQ(br.end - br.start, 4);
    EXPECT_EQ(bitreader_bits_left(&br), 30);
    bitreader_skip(&br, 30);
    EXPECT_EQ(bitreader_bits_left(&br), 0);
    EXPECT_FALSE(bitreader_past_end(&br)) << "the last bit read is not past the end";
    bitreader_skip(&br, 1);
    EXPECT_EQ(bitreader_bits_left(&br), -1);
    EXPECT_TRUE(bitreader_past_end(&br));
}

TEST(BitReader, InvalidSizesGiveAnEmptyReader) {
    // All ones, so the zero expected from the read below can't have come from this buffer.
    uint8_t buf[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    // Negative sizes both on and off a byte boundary, and INT32_MIN, whose negation does not fit
    // in 32 bits.
    for (int32_t size : {-1, -8, -9, INT32_MIN}) {
        SCOPED_TRACE(size);
        BitReader br;
        bitreader_init(&br, buf, size);
        EXPECT_EQ(br.start, nullptr);
        EXPECT_EQ(br.end, nullptr);
        EXPECT_EQ(br.next_byte, nullptr);
        EXPECT_EQ(br.window, 0u);
        EXPECT_EQ(br.empty, 0);
        EXPECT_EQ(br.size_in_bits, 0);
        EXPECT_EQ(bitreader_read(&br, 25), 0u);
    }
    // A null buffer with a size reads as empty too.
    BitReader br;
    bitreader_init(&br, nullptr, 64);
    EXPECT_EQ(br.end, nullptr);
    EXPECT_EQ(bitreader_read(&br, 16), 0u);
}

TEST(BitReader, PositionFarPastTheEndStaysPastTheEnd) {
    // A reader that has already loaded 2^28 zero bytes past its 4-byte
    // buffer, beyond what a 32-bit bit count holds: it must still report
    // itself past the end rather than wrap round to bits left.
    uint8_t buf[4] = {0x12, 0x34, 0x56, 0x78};
    BitReader br;
    bitreader_init(&br, buf, 32);
    // Uses up the four real bytes first, so that what follows concerns only the zeros after them.
    bitreader_skip(&br, 32);
    ASSERT_EQ(bitreader_bits_left(&br), 0);
    // 2^28 bytes are 2^31 bits, one more than INT32_MAX. The first value reaches exactly that
    // total together with the 4 real bytes, the second by itself, and the third leaves no room for
    // the counter to grow.
    for (int32_t overrun : {(1 << 28) - 4, 1 << 28, INT32_MAX}) {
        SCOPED_TRACE(overrun);
        // The state is set directly, as getting there by skips of 32 bits would take tens of
        // millions of calls.
        br.overrun = overrun;
        EXPECT_LT(bitreader_bits_left(&br), 0);
        EXPECT_TRUE(bitreader_past_end(&br));
        EXPECT_EQ(bitreader_read(&br, 25), 0u);
        bitreader_skip(&br, 32);
        // The read and the skip above may load more zero bytes. From INT32_MAX the counter has to
        // stay where it is, since a wrapped value would be smaller.
        EXPECT_GE(br.overrun, overrun);
        EXPECT_LT(bitreader_bits_left(&br), 0);
    }
    // The position is clamped to INT32_MAX instead of overflowing.
    EXPECT_EQ(bitreader_bits_read(&br), INT32_MAX);
}

struct StartCodeCase {
    const char* name;
    Bytes data;
    int32_t from;
    // Counted from the start of the buffer and not from `from`.
    int32_t expect;  // offset of the start code, or data size for none
};

// A match needs 00 00 01 and one more byte after it, so 55 00 00 01 gives the data size, 4. A
// search that begins at offset 1 of 00 00 01 0F 00 00 sees only one zero before the 01 and also
// runs to the end, 6.
TEST(StartCode, Search) {
    const StartCodeCase cases[] = {
        {"leading zero byte", {0x00, 0x00, 0x00, 0x01, 0x0D}, 0, 1},
        {"run of zeros", {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x0E}, 0, 4},
        {"at the first byte", {0x00, 0x00, 0x01, 0x0F, 0x99}, 0, 0},
        {"prefix without suffix byte", {0x55, 0x00, 0x00, 0x01}, 0, 4},
        {"second code after skipping the first", {0x00, 0x00, 0x01, 0x0F, 0xAA, 0x00, 0x00, 0x01, 0x0E}, 4, 5},
        {"search starting inside a code", {0x00, 0x00, 0x01, 0x0F, 0x00, 0x00}, 1, 6},
        {"no prefix", {0x00, 0x00, 0x02, 0x01, 0x00, 0x01, 0x00}, 0, 7},
        {"empty range", {}, 0, 0},
        {"01 too early", {0x01, 0x00, 0x00}, 0, 3},
    };
    for (const StartCodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto* buf = new uint8_t[c.data.empty() ? 1 : c.data.size()];
        for (size_t i = 0; i < c.data.size(); ++i) buf[i] = c.data[i];
        const uint8_t* end = buf + c.data.size();
        EXPECT_EQ(find_start_code(buf + c.from, end) - buf, c.expect);
        delete[] buf;
    }
    uint8_t one = 0;
    // A null start gives back the end pointer, the same answer as for a search without a match.
    EXPECT_EQ(find_start_code(nullptr, &one), &one);
}

// The search resumes four bytes on, after the prefix and suffix of the current code. In 00 00 01
// 00 00 01 0D the suffix 00 could pass for the first byte of a second prefix at offset 3; starting
// at offset 4 rules that out and gives the end, 7. Input shorter than a code also gives the end.
TEST(StartCode, NextAfterACode) {
    struct Case {
        const char* name;
        Bytes data;
        int32_t expect;
    };
    const Case cases[] = {
        {"adjacent codes", {0x00, 0x00, 0x01, 0x0F, 0x00, 0x00, 0x01, 0x0E}, 4},
        {"payload between", {0x00, 0x00, 0x01, 0x0F, 0x12, 0x00, 0x00, 0x01, 0x0E, 0x34}, 5},
        {"own prefix is not found again", {0x00, 0x00, 0x01, 0x00, 0x00, 0x01, 0x0D}, 7},
        {"fewer than four bytes after", {0x00, 0x00, 0x01, 0x0D, 0x00, 0x00, 0x01}, 7},
        {"code at the very end", {0x00, 0x00, 0x01, 0x0D}, 4},
        {"shorter than a code", {0x00, 0x00}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* buf = new uint8_t[c.data.size()];
        for (size_t i = 0; i < c.data.size(); ++i) buf[i] = c.data[i];
        EXPECT_EQ(find_next_start_code(buf, buf + c.data.size()) - buf, c.expect);
        delete[] buf;
    }
}

struct UnescapeCase {
    const char* name;
    Bytes in;
    Bytes out;
};

// A 03 is dropped only after two zeros and before a byte of 0 to 3. The count of zeros starts
// afresh after a dropped 03, so 00 00 03 00 00 03 01 loses both and becomes 00 00 00 00 01. A 03
// with nothing after it stays.
TEST(EmulationPrevention, Removal) {
    const UnescapeCase cases[] = {
        {"escaped start code", {0x00, 0x00, 0x03, 0x01, 0x00}, {0x00, 0x00, 0x01, 0x00}},
        {"03 before a byte of 4 or more stays", {0x00, 0x00, 0x03, 0x04}, {0x00, 0x00, 0x03, 0x04}},
        {"trailing 03 has no following byte", {0x00, 0x03, 0x00, 0x00, 0x03}, {0x00, 0x03, 0x00, 0x00, 0x03}},
        {"short source is copied", {0x00, 0x03, 0x01}, {0x00, 0x03, 0x01}},
        {"two escapes in a row", {0x00, 0x00, 0x03, 0x00, 0x00, 0x03, 0x01}, {0x00, 0x00, 0x00, 0x00, 0x01}},
        {"three escapes in a row",
         {0x00, 0x00, 0x03, 0x00, 0x00, 0x03, 0x00, 0x00, 0x03, 0x02},
         {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02}},
        {"escaped 03 keeps the data 03", {0x00, 0x00, 0x03, 0x03}, {0x00, 0x00, 0x03}},
        {"escape right at the end", {0x11, 0x00, 0x00, 0x03, 0x00}, {0x11, 0x00, 0x00, 0x00}},
        {"03 alone at the end", {0x11, 0x00, 0x00, 0x03}, {0x11, 0x00, 0x00, 0x03}},
        {"three zeros before the escape", {0x00, 0x00, 0x00, 0x03, 0x01}, {0x00, 0x00, 0x00, 0x01}},
        {"03 in the first two bytes", {0x03, 0x03, 0x00, 0x01}, {0x03, 0x03, 0x00, 0x01}},
        {"one zero is not enough", {0x01, 0x00, 0x03, 0x01}, {0x01, 0x00, 0x03, 0x01}},
        {"runs between escapes far apart",
         {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x00, 0x00, 0x03, 0x02, 0x18, 0x19, 0x1A, 0x03, 0x1B,
          0x1C, 0x1D, 0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23, 0x00, 0x00, 0x03, 0x00, 0x24, 0x25},
         {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x00, 0x00, 0x02, 0x18, 0x19, 0x1A, 0x03, 0x1B, 0x1C,
          0x1D, 0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23, 0x00, 0x00, 0x00, 0x24, 0x25}},
        {"empty", {}, {}},
    };
    for (const UnescapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        size_t n = c.in.size();
        auto* src = new uint8_t[n ? n : 1];
        // Removal can only shorten the data, so a destination of the source's size is enough.
        auto* dst = new uint8_t[n ? n : 1];
        for (size_t i = 0; i < n; ++i) src[i] = c.in[i];
        int32_t got = remove_emulation_prevention(src, static_cast<int32_t>(n), dst);
        // Has to stop the test on a mismatch, because the next line uses got as the length to read
        // from dst.
        ASSERT_EQ(got, static_cast<int32_t>(c.out.size()));
        EXPECT_EQ(Bytes(dst, dst + got), c.out);
        delete[] src;
        delete[] dst;
    }
}

// A negative length comes back unchanged and nothing is written. Null buffers give -1 for a
// positive length, but length 0 returns 0 even when both are null.
TEST(EmulationPrevention, NegativeLengthAndNullBuffers) {
    uint8_t dst[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    // Holds a real escape, so any processing despite the negative length would overwrite the 0xEE
    // in dst[0] with 0.
    const uint8_t src[4] = {0, 0, 3, 1};
    EXPECT_EQ(remove_emulation_prevention(src, -5, dst), -5);
    EXPECT_EQ(dst[0], 0xEE);
    EXPECT_EQ(remove_emulation_prevention(nullptr, 4, dst), -1);
    EXPECT_EQ(remove_emulation_prevention(src, 4, nullptr), -1);
    EXPECT_EQ(remove_emulation_prevention(nullptr, 0, nullptr), 0);
}

}  // namespace
