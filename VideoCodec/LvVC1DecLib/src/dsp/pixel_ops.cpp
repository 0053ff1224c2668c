// Fills the per-instance kernel table, and builds scan-order records.
#include "dsp/pixel_ops.h"

#include "dsp/intrax8_pred.h"
#include "dsp/mc_qpel.h"
#include "dsp/vc1_itx.h"

void pixel_ops_setup(PixelOps* ops, CodecContext* ctx) {
    (void)ctx;  // handed on to the slot setters only
    // VC-1 transform slots: the VC-1 transforms; the VC-1 sequence header
    // swaps in the inverse DCT when the stream asks for it.
    vc1_itx_dsp_init(ops);
    mc_qpel_dsp_init(ops);
    intrax8_pred_dsp_init(ops);
    for (int i = 0; i < 64; i++) ops->coeff_permutation[i] = static_cast<uint8_t>(i);
}

// Scan-order records: run position -> coefficient index.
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
