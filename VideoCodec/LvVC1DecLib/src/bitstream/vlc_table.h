// Multi-level lookup tables of (symbol, length) entries for variable-length
// codes, and the builder that turns code lists into them.
#pragma once

#include <cstdint>

// length > 0: complete code of that many bits at this level, symbol decoded.
// length == 0: no code starts here, symbol -1.
// length < 0: sub-table of -length index bits starting at entry `symbol`.
struct VlcEntry {
    int16_t symbol;
    int16_t length;
};

struct VlcTable {
    int32_t index_bits;
    VlcEntry* entries;  // root table followed by its sub-tables
    int32_t size;       // entries in use
    int32_t allocated;  // entries the storage holds
};

enum {
    VLC_FLAG_LSB_FIRST = 2,  // codes are stored LSB-first
    VLC_FLAG_STATIC = 4,     // entries/allocated already point at fixed storage
};

// Largest root index width the builder accepts: sub-table positions must
// stay within the int16 symbol field.
constexpr int32_t VLC_MAX_INDEX_BITS = 16;
constexpr int32_t VLC_MAX_CODE_LENGTH = 32;

extern const uint8_t vlc_bit_reverse[256];

// Builds the lookup table of num_codes codes. Element sizes are 1, 2 or 4
// bytes, strides are in bytes; lengths are read as their low byte. Without
// a symbols array the symbol of code i is i. Returns 0, or -1 for a bad
// argument, an over-long code, a code wider than its length, a symbol out
// of the int16 range, two codes claiming one entry, a static table left
// half built or too small, or an allocation failure; the table is then
// unusable (entries null, size 0).
int32_t vlc_table_build(VlcTable* table, int32_t index_bits, int32_t num_codes, const void* lengths,
                        int32_t lengths_stride, int32_t lengths_size, const void* codes, int32_t codes_stride,
                        int32_t codes_size, const void* symbols, int32_t symbols_stride, int32_t symbols_size,
                        int32_t flags);

// Frees the storage of a table built without VLC_FLAG_STATIC.
void vlc_table_free(VlcTable* table);

// Points count records at consecutive pieces of one shared entry array, the
// i-th piece sizes[i] entries long, ready for a VLC_FLAG_STATIC build.
// Returns 0, or -1 when the pieces do not fit the storage.
int32_t vlc_tables_carve_static(VlcTable* tables, int32_t count, const int32_t* sizes, VlcEntry* storage,
                                int32_t storage_entries);
