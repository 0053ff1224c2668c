#include "bitstream/bit_reader.h"

void bitreader_init(BitReader* br, const uint8_t* buffer, int32_t size_in_bits) {
    // 64-bit sum: sizes near INT32_MAX must not wrap.
    int64_t bytes = (static_cast<int64_t>(size_in_bits) + 7) >> 3;
    if (bytes < 0 || size_in_bits < 0 || buffer == nullptr) {
        buffer = nullptr;
        size_in_bits = 0;
        bytes = 0;
    }
    br->window = 0;
    br->empty = 0;
    br->start = buffer;
    br->next_byte = buffer;
    br->end = buffer + bytes;
    br->size_in_bits = size_in_bits;
    br->overrun = 0;
    for (int32_t i = 0; i < BITREADER_WINDOW_BITS / 8; ++i) br->window = (br->window << 8) | bitreader_load_byte(br);
#if BITREADER_WORD_REFILL
    br->word_stop = bytes >= 8 ? reinterpret_cast<uintptr_t>(br->end) + 1 : 0;
#endif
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
    if (length < 4) {
        for (int32_t i = 0; i < length; ++i) dst[i] = src[i];
        return length;
    }
    int32_t out = 0;
    int32_t i = 0;
    while (i < length) {
        // The test reads the source, so the bytes before a dropped 03 still
        // count towards the next 00 00 03.
        if (src[i] == 3 && i >= 2 && src[i - 1] == 0 && src[i - 2] == 0 && i < length - 1 && src[i + 1] < 4) {
            dst[out++] = src[i + 1];
            i += 2;
        } else {
            dst[out++] = src[i];
            i += 1;
        }
    }
    return out;
}
