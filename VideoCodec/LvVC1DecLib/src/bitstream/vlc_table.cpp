#include "bitstream/vlc_table.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/lib_memory.h"

#define R2(n) n, n + 2 * 64, n + 1 * 64, n + 3 * 64
#define R4(n) R2(n), R2(n + 2 * 16), R2(n + 1 * 16), R2(n + 3 * 16)
#define R6(n) R4(n), R4(n + 2 * 4), R4(n + 1 * 4), R4(n + 3 * 4)
const uint8_t vlc_bit_reverse[256] = {R6(0), R6(2), R6(1), R6(3)};
#undef R6
#undef R4
#undef R2

namespace {

struct WorkCode {
    uint32_t code;  // left-aligned, the next bit to read at bit 31
    int16_t symbol;
    uint8_t length;
};

struct BuildState {
    VlcTable* table;
    int32_t flags;
};

uint32_t reverse32(uint32_t v) {
    return (static_cast<uint32_t>(vlc_bit_reverse[v & 0xFF]) << 24) |
           (static_cast<uint32_t>(vlc_bit_reverse[(v >> 8) & 0xFF]) << 16) |
           (static_cast<uint32_t>(vlc_bit_reverse[(v >> 16) & 0xFF]) << 8) | vlc_bit_reverse[v >> 24];
}

uint32_t read_element(const void* base, int32_t index, int32_t stride, int32_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(base) + static_cast<ptrdiff_t>(index) * stride;
    if (size == 1) return *p;
    if (size == 2) {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Symbols: bytes are unsigned, 16-bit values signed, 32-bit values must fit int16.
bool read_symbol(const void* base, int32_t index, int32_t stride, int32_t size, int16_t* out) {
    uint32_t raw = read_element(base, index, stride, size);
    int32_t v;
    if (size == 1) {
        v = static_cast<int32_t>(raw);
    } else if (size == 2) {
        v = static_cast<int16_t>(static_cast<uint16_t>(raw));
    } else {
        v = static_cast<int32_t>(raw);
        if (v < INT16_MIN || v > INT16_MAX) return false;
    }
    *out = static_cast<int16_t>(v);
    return true;
}

bool valid_size(int32_t size) { return size == 1 || size == 2 || size == 4; }

// Reserves n entries at the end of the table, cleared to "no code".
int32_t reserve_entries(BuildState* st, int32_t n) {
    VlcTable* t = st->table;
    int32_t pos = t->size;
    if (n > INT32_MAX - pos) return -1;
    if (pos + n > t->allocated) {
        if (st->flags & VLC_FLAG_STATIC) return -1;  // fixed storage never grows
        int32_t grow = t->allocated > 0 ? t->allocated : n;
        int32_t want = pos + n;
        int32_t cap = t->allocated;
        while (cap < want) cap = cap > INT32_MAX - grow ? want : cap + grow;
        VlcEntry* fresh = static_cast<VlcEntry*>(lv_malloc(static_cast<size_t>(cap) * sizeof(VlcEntry)));
        if (!fresh) return -1;
        if (t->entries && pos > 0) std::memcpy(fresh, t->entries, static_cast<size_t>(pos) * sizeof(VlcEntry));
        lv_free(t->entries);
        t->entries = fresh;
        t->allocated = cap;
    }
    for (int32_t i = 0; i < n; ++i) {
        t->entries[pos + i].symbol = -1;
        t->entries[pos + i].length = 0;
    }
    t->size = pos + n;
    return pos;
}

// Builds one level of `bits` index bits from codes that share the prefix
// consumed so far, left-aligned after it. Returns its first entry or -1.
int32_t build_level(BuildState* st, int32_t bits, WorkCode* codes, int32_t count) {
    int32_t base = reserve_entries(st, 1 << bits);
    if (base < 0) return -1;
    const bool lsb = (st->flags & VLC_FLAG_LSB_FIRST) != 0;
    for (int32_t i = 0; i < count; ++i) {
        int32_t n = codes[i].length;
        uint32_t code = codes[i].code;
        if (n <= bits) {
            uint32_t j = lsb ? reverse32(code) : code >> (32 - bits);
            uint32_t step = lsb ? (1u << n) : 1u;
            uint32_t fill = 1u << (bits - n);
            VlcEntry* e = st->table->entries + base;
            for (uint32_t k = 0; k < fill; ++k, j += step) {
                if (e[j].length != 0) return -1;  // two codes claim this entry
                e[j].symbol = codes[i].symbol;
                e[j].length = static_cast<int16_t>(n);
            }
            continue;
        }
        // Longer than this level: gather every following long code with the
        // same prefix into one sub-table.
        uint32_t prefix = code >> (32 - bits);
        int32_t sub_bits = 0;
        int32_t k = i;
        for (; k < count; ++k) {
            if (codes[k].length <= bits || (codes[k].code >> (32 - bits)) != prefix) break;
            codes[k].code <<= bits;
            codes[k].length = static_cast<uint8_t>(codes[k].length - bits);
            if (codes[k].length > sub_bits) sub_bits = codes[k].length;
        }
        if (sub_bits > bits) sub_bits = bits;
        uint32_t j = lsb ? reverse32(prefix) >> (32 - bits) : prefix;
        VlcEntry* e = st->table->entries + base + j;
        if (e->length != 0) return -1;  // a code is a prefix of another, or a split run
        e->length = static_cast<int16_t>(-sub_bits);
        int32_t sub = build_level(st, sub_bits, codes + i, k - i);
        if (sub < 0 || sub > INT16_MAX) return -1;
        // Storage may have moved while the sub-table was built.
        st->table->entries[base + j].symbol = static_cast<int16_t>(sub);
        i = k - 1;
    }
    return base;
}

void comb_sort(WorkCode* a, int32_t count) {
    int32_t gap = count;
    bool swapped = true;
    while (gap > 1 || swapped) {
        gap = static_cast<int32_t>(int64_t{gap} * 10 / 13);
        if (gap == 9 || gap == 10) gap = 11;
        if (gap < 1) gap = 1;
        swapped = false;
        for (int32_t i = 0; i + gap < count; ++i) {
            // Halved values subtract without overflow.
            if (static_cast<int32_t>((a[i].code >> 1) - (a[i + gap].code >> 1)) > 0) {
                WorkCode t = a[i];
                a[i] = a[i + gap];
                a[i + gap] = t;
                swapped = true;
            }
        }
    }
}

}  // namespace

int32_t vlc_table_build(VlcTable* table, int32_t index_bits, int32_t num_codes, const void* lengths,
                        int32_t lengths_stride, int32_t lengths_size, const void* codes, int32_t codes_stride,
                        int32_t codes_size, const void* symbols, int32_t symbols_stride, int32_t symbols_size,
                        int32_t flags) {
    if (!table) return -1;
    table->index_bits = index_bits;
    const bool is_static = (flags & VLC_FLAG_STATIC) != 0;
    if (is_static) {
        // A failed build clears entries, so it never passes for a built one.
        if (!table->entries || table->allocated <= 0) return -1;
        if (table->size == table->allocated) return 0;  // built before
        if (table->size != 0) return -1;                // left half built
    } else {
        table->entries = nullptr;
        table->size = 0;
        table->allocated = 0;
    }

    bool args_ok = index_bits >= 1 && index_bits <= VLC_MAX_INDEX_BITS && num_codes >= 0 &&
                   valid_size(lengths_size) && valid_size(codes_size) &&
                   (!symbols || valid_size(symbols_size)) && (num_codes == 0 || (lengths && codes)) &&
                   static_cast<size_t>(num_codes) <= SIZE_MAX / sizeof(WorkCode);
    WorkCode* work = nullptr;
    if (args_ok && num_codes > 0) {
        work = static_cast<WorkCode*>(lv_malloc(static_cast<size_t>(num_codes) * sizeof(WorkCode)));
        args_ok = work != nullptr;
    }

    // Long codes first (they are sorted so that each sub-table's codes are
    // adjacent), then the codes that fit the root.
    int32_t count = 0;
    int32_t long_count = 0;
    for (int32_t pass = 0; pass < 2 && args_ok; ++pass) {
        for (int32_t i = 0; i < num_codes; ++i) {
            int32_t n = static_cast<int32_t>(read_element(lengths, i, lengths_stride, lengths_size) & 0xFF);
            if (n == 0) continue;
            if ((pass == 0) != (n > index_bits)) continue;
            uint32_t code = read_element(codes, i, codes_stride, codes_size);
            int16_t symbol = static_cast<int16_t>(i);
            if (n > VLC_MAX_CODE_LENGTH || (n < 32 && (code >> n) != 0) ||
                (symbols ? !read_symbol(symbols, i, symbols_stride, symbols_size, &symbol) : i > INT16_MAX)) {
                args_ok = false;
                break;
            }
            WorkCode& w = work[count++];
            w.code = (flags & VLC_FLAG_LSB_FIRST) ? reverse32(code) : code << (32 - n);
            w.symbol = symbol;
            w.length = static_cast<uint8_t>(n);
        }
        if (pass == 0) long_count = count;
    }

    int32_t result = -1;
    if (args_ok) {
        comb_sort(work, long_count);
        BuildState st{table, flags};
        result = build_level(&st, index_bits, work, count) < 0 ? -1 : 0;
        // Fixed storage sized for this table must come out exactly full.
        if (result == 0 && is_static && table->size != table->allocated) result = -1;
    }
    lv_free(work);

    if (result < 0) {
        if (!is_static) {
            lv_free(table->entries);
            table->allocated = 0;
        }
        // A failed static build may have filled its whole piece: with size
        // left at allocated, re-pointing the record at the piece (as every
        // open does) would pass the broken table for a built one.
        table->size = 0;
        table->entries = nullptr;
    }
    return result;
}

void vlc_table_free(VlcTable* table) {
    if (!table) return;
    lv_free(table->entries);
    table->entries = nullptr;
    table->size = 0;
    table->allocated = 0;
}

int32_t vlc_tables_carve_static(VlcTable* tables, int32_t count, const int32_t* sizes, VlcEntry* storage,
                                int32_t storage_entries) {
    if (count < 0 || (count > 0 && (!tables || !sizes || !storage))) return -1;
    int32_t used = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (sizes[i] <= 0 || sizes[i] > storage_entries - used) return -1;
        tables[i].index_bits = 0;
        tables[i].entries = storage + used;
        tables[i].size = 0;
        tables[i].allocated = sizes[i];
        used += sizes[i];
    }
    return 0;
}
