// Fuzz target: the bit reader, start-code walk, emulation-prevention removal,
// lookups in the shipped code tables and the table builder on arbitrary
// bytes. Any inconsistency traps; memory errors are left to the sanitizers.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bitstream/bit_reader.h"
#include "bitstream/vc1_code_tables_generated.h"
#include "bitstream/vlc_table.h"

namespace {

void check(bool ok) {
    if (!ok) __builtin_trap();
}

// Copies the input into a buffer of exactly its size so that any read past
// the end is caught.
std::vector<uint8_t> exact_copy(const uint8_t* data, size_t size) { return std::vector<uint8_t>(data, data + size); }

// Bit by bit over the buffer's first `bytes` bytes, zeros after them.
uint32_t reference_bits(const uint8_t* buf, int64_t bytes, int64_t pos, int32_t n) {
    uint32_t v = 0;
    for (int32_t i = 0; i < n; ++i, ++pos) {
        uint32_t bit = pos / 8 < bytes ? (buf[pos / 8] >> (7 - pos % 8)) & 1u : 0u;
        v = (v << 1) | bit;
    }
    return v;
}

// Byte-driven sequence of reader operations over buf.
void run_reader(const uint8_t* ops, size_t n_ops, const uint8_t* buf, size_t size, int32_t size_in_bits) {
    BitReader br;
    bitreader_init(&br, size ? buf : nullptr, size_in_bits);
    int64_t bytes = size && size_in_bits >= 0 ? (int64_t{size_in_bits} + 7) / 8 : 0;
    check(br.end - br.start == bytes);
    int32_t pos = 0;
    for (size_t i = 0; i < n_ops; ++i) {
        uint8_t op = ops[i];
        int32_t n = 0;
        switch (op >> 5) {
            case 0:
            case 1:
                n = (op & 63) % 33;
                bitreader_skip(&br, n);
                pos += n;
                break;
            case 2:
            case 3: {
                n = (op & 63) % 33;
                uint32_t peek = n <= 25 ? bitreader_peek(&br, n) : 0;
                uint32_t v = bitreader_read(&br, n);
                check(n == 32 || (v >> n) == 0);
                check(n > 25 || v == peek);
                check(v == reference_bits(buf, bytes, pos, n));
                pos += n;
                break;
            }
            default: {
                const Vc1CodeList& list = vc1_code_lists[(op & 63) % VC1_CODE_TABLE_COUNT];
                int32_t before = bitreader_bits_read(&br);
                int32_t sym = bitreader_get_vlc(&br, list.entries, list.index_bits, list.max_depth);
                int32_t used = bitreader_bits_read(&br) - before;
                check(used >= 0 && used <= 32);
                if (sym >= 0) {
                    // A decoded symbol is one of the list's codes, of that length.
                    bool found = false;
                    for (int32_t k = 0; k < list.count && !found; ++k)
                        found = list.symbols[k] == sym && list.lengths[k] == used;
                    check(found);
                }
                pos += used;
                break;
            }
        }
        check(br.empty >= 0 && br.empty <= BITREADER_WINDOW_BITS - BITREADER_REFILLED_BITS);
        check(br.next_byte >= br.start && br.next_byte <= br.end);
        check(bitreader_bits_read(&br) == pos);
    }
}

// Splits the buffer at start codes like the frame driver does and unescapes
// every payload.
void run_units(const uint8_t* buf, size_t size) {
    const uint8_t* end = buf + size;
    std::vector<uint8_t> out(size ? size : 1);
    const uint8_t* sc = find_start_code(buf, end);
    while (sc < end) {
        check(sc >= buf && end - sc >= 4 && sc[0] == 0 && sc[1] == 0 && sc[2] == 1);
        const uint8_t* next = find_next_start_code(sc, end);
        check(next == end || (next >= sc + 4 && next[0] == 0 && next[1] == 0 && next[2] == 1));
        int32_t len = static_cast<int32_t>(next - (sc + 4));
        int32_t got = remove_emulation_prevention(sc + 4, len, out.data());
        check(got <= len && got >= (len < 4 ? len : (len + 1) / 2));
        BitReader br;
        bitreader_init(&br, out.data(), got * 8);
        while (bitreader_bits_left(&br) > 0) {
            int32_t sym = bitreader_get_vlc(&br, vc1_vlc_ac_high_rate_inter, VC1_AC_VLC_BITS, VC1_AC_VLC_DEPTH);
            if (sym < 0) bitreader_skip(&br, 1);
        }
        sc = next;
    }
}

// Arbitrary code lists: whatever the builder accepts must decode each code
// back to its symbol and length.
void run_builder(const uint8_t* data, size_t size) {
    if (size < 2) return;
    int32_t index_bits = 1 + data[0] % 12;
    int32_t flags = (data[1] & 1) ? VLC_FLAG_LSB_FIRST : 0;
    size_t count = (size - 2) / 5;
    if (count > 64) count = 64;
    std::vector<uint8_t> lengths(count);
    std::vector<uint32_t> codes(count);
    std::vector<int16_t> symbols(count);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = data + 2 + 5 * i;
        lengths[i] = p[0] % 40;  // some over-long ones on purpose
        uint32_t c = static_cast<uint32_t>(p[1]) << 24 | static_cast<uint32_t>(p[2]) << 16 |
                     static_cast<uint32_t>(p[3]) << 8 | p[4];
        // Mostly fitting values, sometimes too wide.
        if ((p[0] & 0x80) == 0 && lengths[i] > 0 && lengths[i] < 32) c &= (1u << lengths[i]) - 1;
        codes[i] = c;
        symbols[i] = static_cast<int16_t>(i * 7 - 100);
    }
    VlcTable t{};
    int32_t r = vlc_table_build(&t, index_bits, static_cast<int32_t>(count), lengths.data(), 1, 1, codes.data(), 4, 4,
                                symbols.data(), 2, 2, flags);
    if (r != 0) {
        check(t.entries == nullptr);
        return;
    }
    check(t.size >= (1 << index_bits) && t.size <= t.allocated);
    for (int32_t i = 0; i < t.size; ++i) {
        if (t.entries[i].length < 0) {
            check(t.entries[i].symbol > i && t.entries[i].symbol < t.size);
            check(t.entries[i].symbol + (1 << -t.entries[i].length) <= t.size);
        }
    }
    if (flags == 0) {
        for (size_t i = 0; i < count; ++i) {
            int32_t n = lengths[i];
            if (n == 0) continue;
            uint8_t buf[8] = {};
            uint64_t v = static_cast<uint64_t>(codes[i]) << (64 - n);
            for (int k = 0; k < 8; ++k) buf[k] = static_cast<uint8_t>(v >> (56 - 8 * k));
            BitReader br;
            bitreader_init(&br, buf, 64);
            check(bitreader_get_vlc(&br, t.entries, index_bits, 32) == symbols[i]);
            check(bitreader_bits_read(&br) == n);
        }
    }
    // The same list into fixed storage of exactly that size builds the same table.
    std::vector<VlcEntry> storage(static_cast<size_t>(t.size));
    VlcTable s{0, storage.data(), 0, t.size};
    check(vlc_table_build(&s, index_bits, static_cast<int32_t>(count), lengths.data(), 1, 1, codes.data(), 4, 4,
                          symbols.data(), 2, 2, flags | VLC_FLAG_STATIC) == 0);
    check(std::memcmp(storage.data(), t.entries, storage.size() * sizeof(VlcEntry)) == 0);
    vlc_table_free(&t);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::vector<uint8_t> buf = exact_copy(data + 1, size - 1);
    switch (data[0] % 3) {
        case 0: {
            // First half drives the operations, all of it is the stream; the
            // declared size may be shorter than the bytes or negative.
            size_t n_ops = buf.size() / 2;
            int32_t bits = static_cast<int32_t>(buf.size() * 8) - ((data[0] >> 2) & 31);
            if (bits < 0) bits = 0;
            if (data[0] & 0x80) bits = -bits - 1;
            run_reader(buf.data(), n_ops, buf.data(), buf.size(), bits);
            break;
        }
        case 1:
            run_units(buf.data(), buf.size());
            break;
        default:
            run_builder(buf.data(), buf.size());
            break;
    }
    return 0;
}
