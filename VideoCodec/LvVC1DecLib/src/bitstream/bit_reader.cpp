#include "bitstream/bit_reader.h"

#include <cstring>

void bitreader_init(BitReader* br, const uint8_t* buffer, int32_t size_in_bits) {
    // 64-bit sum: sizes near INT32_MAX must not wrap.
    int64_t bytes = (static_cast<int64_t>(size_in_bits) + 7) >> 3;
    if (bytes < 0 || size_in_bits < 0 || buffer == nullptr) {
        buffer = nullptr;
        size_in_bits = 0;
        bytes = 0;
    }
    br->window = 0;
    br->empty = BITREADER_WINDOW_BITS;
    br->start = buffer;
    br->next_byte = buffer;
    br->end = buffer + bytes;
    br->size_in_bits = size_in_bits;
    br->overrun = 0;
#if BITREADER_WORD_REFILL
    br->word_stop = bytes >= 8 ? reinterpret_cast<uintptr_t>(br->end) - 7 : 0;
#endif
    bitreader_refill(br);
}

void bitreader_refill_tail(BitReader* br) {
    while (br->empty >= 8) {
        br->empty -= 8;
        br->window |= static_cast<BitWindow>(bitreader_load_byte(br)) << br->empty;
    }
#if BITREADER_WORD_REFILL
    // Past the end the window holds zeros that no reload would give back.
    if (br->overrun) br->word_stop = 0;
#endif
}

const uint8_t* find_start_code(const uint8_t* p, const uint8_t* end) {
    if (p == nullptr) return end;
    uint32_t state = 0xFFFFFFFFu;
    for (; p < end; ++p) {
        state = (state << 8) | *p;
        if ((state & 0xFFFFFF00u) == 0x00000100u) return p - 3;
    }
    return end;
}

const uint8_t* find_next_start_code(const uint8_t* sc, const uint8_t* end) {
    // Compare the distance first: sc + 4 may lie past end.
    if (sc == nullptr || end - sc < 8) return end;
    return find_start_code(sc + 4, end);
}

int32_t remove_emulation_prevention(const uint8_t* src, int32_t length, uint8_t* dst) {
    if (length <= 0) return length;
    if (src == nullptr || dst == nullptr) return -1;
    // A dropped 03 lies at 2..length-2, after 00 00 and before a byte below
    // 4, all of them source bytes; the runs between are copied whole. The
    // byte after a dropped 03 is never dropped itself (it would need 00
    // before it).
    int32_t out = 0;
    int32_t copied = 0;  // source bytes before this are in dst
    int32_t i = 2;
    while (i <= length - 2) {
        const void* hit = std::memchr(src + i, 3, static_cast<size_t>(length - 1 - i));
        if (hit == nullptr) break;
        i = static_cast<int32_t>(static_cast<const uint8_t*>(hit) - src);
        if (src[i - 1] == 0 && src[i - 2] == 0 && src[i + 1] < 4) {
            std::memcpy(dst + out, src + copied, static_cast<size_t>(i - copied));
            out += i - copied;
            copied = i + 1;
            i += 2;
        } else {
            i += 1;
        }
    }
    std::memcpy(dst + out, src + copied, static_cast<size_t>(length - copied));
    return out + length - copied;
}
