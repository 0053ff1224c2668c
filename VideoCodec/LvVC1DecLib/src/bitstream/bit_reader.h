// MSB-first bit reader with a register-wide window, start-code search and
// start-code emulation prevention removal.
#pragma once

#include <cstdint>
#include <cstring>

#include "bitstream/vlc_table.h"

// 64 bits where registers are that wide, refilled by one word load; 32-bit
// builds keep a 32-bit window refilled a byte at a time: there a word
// refill costs more instructions than it saves.
#if UINTPTR_MAX > 0xFFFFFFFFu
using BitWindow = uint64_t;
#define BITREADER_WORD_REFILL 1
#else
using BitWindow = uint32_t;
#define BITREADER_WORD_REFILL 0
#endif
constexpr int32_t BITREADER_WINDOW_BITS = 8 * static_cast<int32_t>(sizeof(BitWindow));

// The reader does not own the buffer. Bytes past `end` read as zero and are
// never loaded from memory; `overrun` counts them so that the bit position
// keeps advancing like it would over a zero-padded buffer.
struct BitReader {
    // Next bits, left-aligned: the top bit is read next. Below the valid
    // bits the window holds zeros or the stream's own next bits.
    BitWindow window;
    // Bits at the bottom of the window that are not valid; between calls at
    // most BITREADER_WINDOW_BITS - BITREADER_REFILLED_BITS.
    int32_t empty;
    const uint8_t* start;
    const uint8_t* end;
    const uint8_t* next_byte;  // next byte to load, never beyond end
    int32_t size_in_bits;  // as passed to bitreader_init
    int32_t overrun;       // zero bytes loaded past end
#if BITREADER_WORD_REFILL
    // Word refills run while next_byte stays below this: end - 7 for
    // buffers of 8 bytes or more; 0 for shorter ones and once a zero byte
    // has been loaded past the end.
    uintptr_t word_stop;
#endif
};

// Valid bits in the window after a refill: up to this many may be read
// before the next one. The word refill keeps 1..8 bits unfilled (its shift
// needs one), the byte refill 0..7.
constexpr int32_t BITREADER_REFILLED_BITS = BITREADER_WINDOW_BITS - (BITREADER_WORD_REFILL ? 8 : 7);

// VC-1 start-code suffixes (the byte after 00 00 01).
enum {
    VC1_SC_END_OF_SEQUENCE = 0x0A,
    VC1_SC_SLICE = 0x0B,
    VC1_SC_FIELD = 0x0C,
    VC1_SC_FRAME = 0x0D,
    VC1_SC_ENTRY_POINT = 0x0E,
    VC1_SC_SEQUENCE_HEADER = 0x0F,
};

// A negative size gives a reader over no data (null pointers, zero window).
void bitreader_init(BitReader* br, const uint8_t* buffer, int32_t size_in_bits);

// Position of the next 00 00 01 xx at or after p (the suffix byte must lie
// before end), or end when there is none.
const uint8_t* find_start_code(const uint8_t* p, const uint8_t* end);

// The start code after the one at sc: the search begins four bytes on, and
// with fewer than four bytes left there is none (end).
const uint8_t* find_next_start_code(const uint8_t* sc, const uint8_t* end);

// Copies src to dst dropping every 03 that follows 00 00 and precedes a byte
// below 4; dst must hold length bytes and not overlap src. Returns the bytes
// written (length itself when length < 4), or -1 for a null buffer with a
// positive length.
int32_t remove_emulation_prevention(const uint8_t* src, int32_t length, uint8_t* dst);

inline uint32_t bitreader_load_byte(BitReader* br) {
    if (br->next_byte < br->end) return *br->next_byte++;
    if (br->overrun < INT32_MAX) br->overrun++;
    return 0;
}

// The fields a code read changes and the limit it checks, copied out of a
// reader: a loop over many codes keeps them in registers, where the reader's
// own fields would be stored and reloaded around every store of the loop.
struct BitCursor {
    BitWindow window;
    int32_t empty;
    const uint8_t* next_byte;
#if BITREADER_WORD_REFILL
    uintptr_t word_stop;
#else
    const uint8_t* end;
#endif
};

inline BitCursor bitreader_cursor(const BitReader* br) {
#if BITREADER_WORD_REFILL
    return {br->window, br->empty, br->next_byte, br->word_stop};
#else
    return {br->window, br->empty, br->next_byte, br->end};
#endif
}

// Brings the reader up to the cursor's position.
inline void bitreader_set_cursor(BitReader* br, const BitCursor& c) {
    br->window = c.window;
    br->empty = c.empty;
    br->next_byte = c.next_byte;
}

// The byte-at-a-time refill near the end of the buffer, for the word builds.
void bitreader_refill_tail(BitReader* br);

inline void bitreader_sync_to(BitReader*, const BitReader*) {}
inline void bitreader_sync_to(BitReader* br, const BitCursor* c) { bitreader_set_cursor(br, *c); }
inline void bitreader_sync_from(BitReader*, const BitReader*) {}
inline void bitreader_sync_from(BitCursor* c, const BitReader* br) { *c = bitreader_cursor(br); }

// Tops the window of f (br itself, or a cursor of br) up to at least
// BITREADER_REFILLED_BITS valid bits; `empty` may be up to
// BITREADER_WINDOW_BITS on entry.
template <typename Fields>
inline void bitreader_refill_fields(Fields* f, BitReader* br) {
#if BITREADER_WORD_REFILL
    // The eight bytes at next_byte go in below the valid bits: their load
    // waits only for the last refill, not for the bits read since, and
    // filling bits that already hold the stream's own changes nothing. The
    // word path leaves 1..8 bits unfilled and the byte path never returns
    // to it, so here empty is 1..64 and the shift 0..63.
    if (__builtin_expect(reinterpret_cast<uintptr_t>(f->next_byte) < f->word_stop, 1)) {
        uint64_t word;
        std::memcpy(&word, f->next_byte, 8);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        word = __builtin_bswap64(word);
#endif
        f->window |= word >> (static_cast<uint32_t>(-f->empty) & 63);
        const uint32_t unfilled = static_cast<uint32_t>(f->empty) - 1;
        f->next_byte += unfilled >> 3;
        f->empty = static_cast<int32_t>(unfilled & 7) + 1;
        return;
    }
    bitreader_sync_to(br, f);
    bitreader_refill_tail(br);
    bitreader_sync_from(f, br);
#else
    // The fields live in locals: a byte load may alias them, and they would
    // be stored back after every byte.
    int32_t empty = f->empty;
    if (empty < 8) return;
    BitWindow window = f->window;
    const uint8_t* next = f->next_byte;
    const uint8_t* const end = f->end;
    auto load_byte = [&]() -> BitWindow {
        if (next < end) return *next++;
        if (br->overrun < INT32_MAX) br->overrun++;
        return 0;
    };
    while (empty >= 16) {
        empty -= 8;
        window |= load_byte() << empty;
        empty -= 8;
        window |= load_byte() << empty;
    }
    if (empty >= 8) {
        empty -= 8;
        window |= load_byte() << empty;
    }
    f->window = window;
    f->empty = empty;
    f->next_byte = next;
#endif
}

inline void bitreader_refill(BitReader* br) { bitreader_refill_fields(br, br); }

// Drops n bits without refilling: n and the bits dropped since the last
// refill must stay within the window's valid bits.
inline void bitreader_drop(BitReader* br, uint32_t n) {
    br->window <<= n;
    br->empty += static_cast<int32_t>(n);
}

// Drops n bits, 0 <= n <= 32 (other values are clamped).
inline void bitreader_skip(BitReader* br, int32_t n) {
    n = n < 0 ? 0 : (n > 32 ? 32 : n);
    if constexpr (BITREADER_WINDOW_BITS > 32) {
        br->window <<= n;
    } else {
        // Two shifts so that n == 32 empties the window without an undefined shift.
        br->window = (br->window << (n >> 1)) << (n - (n >> 1));
    }
    br->empty += n;
    bitreader_refill(br);
}

// The same for a length known to lie in 0..25, a code length from a lookup
// table: one shift, no clamp.
inline void bitreader_skip_code(BitReader* br, uint32_t n) {
    bitreader_drop(br, n);
    bitreader_refill(br);
}

// The next `bits` bits as a table index, 1 <= bits <= 25, unchecked.
inline uint32_t bitreader_index(const BitReader* br, int32_t bits) {
    return static_cast<uint32_t>(br->window >> (BITREADER_WINDOW_BITS - bits));
}

// The same on a cursor of br.
inline uint32_t bitcursor_index(const BitCursor* c, int32_t bits) {
    return static_cast<uint32_t>(c->window >> (BITREADER_WINDOW_BITS - bits));
}

// Drops n bits from a cursor without refilling; the caller refills before
// it has dropped more than BITREADER_REFILLED_BITS since the last refill,
// and before the cursor goes back to the reader.
inline void bitcursor_drop(BitCursor* c, uint32_t n) {
    c->window <<= n;
    c->empty += static_cast<int32_t>(n);
}

inline void bitcursor_refill(BitCursor* c, BitReader* br) { bitreader_refill_fields(c, br); }

// Drops a code's n bits from a cursor of br and refills, as bitreader_skip_code does.
inline void bitcursor_skip_code(BitCursor* c, BitReader* br, uint32_t n) {
    bitcursor_drop(c, n);
    bitcursor_refill(c, br);
}

// Next n bits without consuming them, 0 <= n <= 25.
inline uint32_t bitreader_peek(const BitReader* br, int32_t n) {
    n = n < 0 ? 0 : (n > 25 ? 25 : n);
    return static_cast<uint32_t>((br->window >> 1) >> (BITREADER_WINDOW_BITS - 1 - n));
}

// Unsigned value of the next n bits, 0 <= n <= 32; n == 0 gives 0.
inline uint32_t bitreader_read(BitReader* br, int32_t n) {
    if constexpr (BITREADER_WINDOW_BITS > 32) {
        // At least 56 valid bits: any width in one step.
        n = n < 0 ? 0 : (n > 32 ? 32 : n);
        const uint32_t v = static_cast<uint32_t>((br->window >> 1) >> (BITREADER_WINDOW_BITS - 1 - n));
        bitreader_skip_code(br, static_cast<uint32_t>(n));
        return v;
    }
    if (n > 25) {
        // The window guarantees only 25 valid bits: take the top in two steps.
        if (n > 32) n = 32;
        uint32_t high = bitreader_index(br, 16);
        bitreader_skip(br, 16);
        uint32_t low = static_cast<uint32_t>(br->window >> (48 - n));
        bitreader_skip(br, n - 16);
        return (high << (n - 16)) | low;
    }
    uint32_t v = bitreader_peek(br, n);
    bitreader_skip(br, n);
    return v;
}

// The next n bits for 0 <= n <= 25, unchecked: a width from a table.
inline uint32_t bitreader_read_short(BitReader* br, uint32_t n) {
    const uint32_t v = static_cast<uint32_t>((br->window >> 1) >> (BITREADER_WINDOW_BITS - 1 - n));
    bitreader_skip_code(br, n);
    return v;
}

inline uint32_t bitreader_read_bit(BitReader* br) {
    const uint32_t v = static_cast<uint32_t>(br->window >> (BITREADER_WINDOW_BITS - 1));
    bitreader_skip_code(br, 1);
    return v;
}

// Bits consumed since bitreader_init (keeps counting past the end, up to
// INT32_MAX so that bits left never turns positive again).
inline int32_t bitreader_bits_read(const BitReader* br) {
    int64_t bits =
        (static_cast<int64_t>(br->next_byte - br->start) + br->overrun) * 8 - BITREADER_WINDOW_BITS + br->empty;
    return bits > INT32_MAX ? INT32_MAX : static_cast<int32_t>(bits);
}

inline int32_t bitreader_bits_left(const BitReader* br) {
    return br->size_in_bits - bitreader_bits_read(br);
}

// bitreader_bits_left(br) < 0, in 32-bit arithmetic while the position
// allows it: the macroblock loops ask after every macroblock.
inline bool bitreader_past_end(const BitReader* br) {
    // Before the last byte is loaded at most 8 * (end - start - 1) bits
    // are read, which size_in_bits covers.
    if (__builtin_expect(br->next_byte < br->end, 1)) return false;
    const uint32_t bytes = static_cast<uint32_t>(br->next_byte - br->start) + static_cast<uint32_t>(br->overrun);
    if (bytes < (1u << 28))
        return static_cast<int32_t>(8 * bytes) - BITREADER_WINDOW_BITS + br->empty > br->size_in_bits;
    return bitreader_bits_left(br) < 0;
}

// Decodes one code with a lookup table of `bits` root index bits, following
// sub-tables up to max_depth levels. Returns the symbol, or -1 (consuming
// nothing at that level) for an empty entry; the bits of sub-table indices
// already followed stay consumed. A sub-table left after max_depth levels
// also gives -1. kRefill false leaves the window unrefilled after the code
// (at most bits * max_depth bits dropped): for a caller that reads on
// within BITREADER_REFILLED_BITS and refills itself.
template <bool kRefill = true>
inline int32_t bitreader_get_vlc(BitReader* br, const VlcEntry* table, int32_t bits, int32_t max_depth) {
    uint32_t index = bitreader_index(br, bits);
    int32_t symbol = table[index].symbol;
    int32_t length = table[index].length;
    for (int32_t depth = 1; depth < max_depth && length < 0; ++depth) {
        // A wide window holds every level of a code: one refill at the end.
        if constexpr (BITREADER_WINDOW_BITS > 32)
            bitreader_drop(br, static_cast<uint32_t>(bits));
        else
            bitreader_skip_code(br, static_cast<uint32_t>(bits));
        bits = -length;
        index = bitreader_index(br, bits) + static_cast<uint32_t>(symbol);
        symbol = table[index].symbol;
        length = table[index].length;
    }
    if (length < 0) return -1;
    if (kRefill)
        bitreader_skip_code(br, static_cast<uint32_t>(length));
    else
        bitreader_drop(br, static_cast<uint32_t>(length));
    return symbol;
}
