// All memory of the decoder library: 64-byte-aligned blocks that are never
// cleared implicitly.
#pragma once

#include <cstddef>

void* lv_malloc(size_t size);
// A block of zeros: large ones come straight from the system as untouched pages,
// so a buffer sized for the worst case costs nothing until it is used.
void* lv_calloc(size_t size);
void lv_free(void* ptr);

// Header layout of an aligned block: on the 32-bit targets the requested
// size sits at p - 4 and the raw address at p - 8; the 64-bit host keeps the
// size at p - 4 and the raw address at p - 16.
size_t lv_block_size(const void* ptr);

// Bytes the library holds now and the most it has held since the last reset,
// over all handles of the process: what a configuration costs in memory.
size_t lv_bytes_in_use();
size_t lv_bytes_peak();
void lv_reset_bytes_peak();
