// Scan-order records: run position -> coefficient index.
#include "core/pixel_ops.h"

void scan_order_setup(const uint8_t* permutation, ScanOrder* scan, const uint8_t* source) {
    scan->source = source;
    uint8_t max = 0;
    for (int i = 0; i < 64; i++) {
        // Entries are masked so that a stray source byte cannot index past
        // the 64-entry permutation.
        const uint8_t p = permutation[source[i] & 63];
        scan->permuted[i] = p;
        if (i == 0 || p > max) max = p;
        scan->running_max[i] = max;
    }
}
