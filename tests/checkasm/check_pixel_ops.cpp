// The PixelOps record as a core gets it, and scan-order records.
#include <cstring>
#include <utility>

#include "checkasm.h"
#include "dsp/intrax8_pred.h"
#include "dsp/mc_qpel.h"
#include "dsp/pixel_ops.h"
#include "dsp/simple_idct.h"
#include "dsp/vc1_itx.h"
#include "reference/reference.h"

namespace {

// Checks two kinds of set-up code: the tables derived for a scan order, and the function pointers
// placed in a PixelOps record. Scan orders are tested by comparing random permutations with a
// reference. The record is compared slot by slot with one filled by the separate family
// initialisers, then again after the inverse DCT has been swapped in. A mismatch makes either
// check return false at once.
bool check_scan(CheckRun* run) {
    for (int it = 0; it < 500; it++) {
        uint8_t perm[64], src[64];
        for (int i = 0; i < 64; i++) perm[i] = src[i] = static_cast<uint8_t>(i);
        // Shuffles both tables independently, swapping entry i with one at 0 to i, so each stays a
        // permutation of 0 to 63.
        for (int i = 63; i > 0; i--) {
            std::swap(perm[i], perm[check_rand(run) % (i + 1)]);
            std::swap(src[i], src[check_rand(run) % (i + 1)]);
        }
        ScanOrder s;
        scan_order_setup(perm, &s, src);
        uint8_t p[64], m[64];
        ref_scan_order(perm, src, p, m);
        // The source is compared as a pointer, so the record must refer to the caller's table,
        // which therefore has to outlive it; the two derived tables are compared by content.
        if (s.source != src || std::memcmp(s.permuted, p, 64) || std::memcmp(s.running_max, m, 64)) return false;
    }
    return true;
}

// The record holds each family's slots as that family fills them, and the
// inverse DCT swap replaces every transform slot, the DC-only ones by the
// full transforms, and leaves no signed store.
bool check_setup() {
    PixelOps ops;
    // Non-zero filler makes a slot that the set-up forgets to write differ from its counterpart in
    // parts, which starts out null.
    std::memset(&ops, 0xA5, sizeof ops);
    pixel_ops_setup(&ops, nullptr);
    for (int i = 0; i < 64; i++)
        if (ops.coeff_permutation[i] != i) return false;
    PixelOps parts{};
    vc1_itx_dsp_init(&parts);
    mc_qpel_dsp_init(&parts);
    intrax8_pred_dsp_init(&parts);
    // This has to come before the swap below, which overwrites the same transform slots.
    if (ops.inv_transform_8x8 != parts.inv_transform_8x8 || ops.inv_transform_8x8_add != parts.inv_transform_8x8_add ||
        ops.inv_transform_8x8_store_signed != parts.inv_transform_8x8_store_signed ||
        ops.inv_transform_8x4_add != parts.inv_transform_8x4_add ||
        ops.inv_transform_4x8_add != parts.inv_transform_4x8_add ||
        ops.inv_transform_4x4_add != parts.inv_transform_4x4_add ||
        ops.inv_transform_8x8_dc_add != parts.inv_transform_8x8_dc_add ||
        ops.inv_transform_8x4_dc_add != parts.inv_transform_8x4_dc_add ||
        ops.inv_transform_4x8_dc_add != parts.inv_transform_4x8_dc_add ||
        ops.inv_transform_4x4_dc_add != parts.inv_transform_4x4_dc_add)
        return false;
    for (int i = 0; i < 16; i++)
        if (ops.mc_bilinear_qpel[i] != parts.mc_bilinear_qpel[i] || ops.mc_bicubic_qpel[i] != parts.mc_bicubic_qpel[i] ||
            ops.mc_bicubic_qpel_16x16[i] != parts.mc_bicubic_qpel_16x16[i] ||
            ops.mc_bilinear_qpel_pair[i] != parts.mc_bilinear_qpel_pair[i])
            return false;
    // Equality alone would accept two null pointers, so these slots are also required to be set.
    for (int i = 0; i < 12; i++)
        if (!ops.intrax8_ops[i] || ops.intrax8_ops[i] != parts.intrax8_ops[i]) return false;
    SimpleIdctDSPContext idct;
    simple_idct_dsp_init(&idct);
    // The swap is applied to the record already filled above, so a transform slot it missed would
    // still hold the earlier pointer and fail the comparison.
    vc1_itx_use_idct(&ops, &idct);
    return ops.inv_transform_8x8 == idct.idct && ops.inv_transform_8x8_add == idct.idct_add &&
           !ops.inv_transform_8x8_store_signed &&
           ops.inv_transform_8x4_add == idct.idct_8x4_add &&
           ops.inv_transform_4x8_add == idct.idct_4x8_add && ops.inv_transform_4x4_add == idct.idct_4x4_add &&
           ops.inv_transform_8x8_dc_add == idct.idct_add && ops.inv_transform_8x4_dc_add == idct.idct_8x4_add &&
           ops.inv_transform_4x8_dc_add == idct.idct_4x8_add && ops.inv_transform_4x4_dc_add == idct.idct_4x4_add;
}

}  // namespace

void checkasm_check_pixel_ops(CheckRun* run) {
    // The record's make-up is checked at every level.
    if (check_func(run, run->level, "pixel_ops_setup")) check_record_result(run, "pixel_ops_setup", check_setup());
    if (check_func(run, scan_order_setup, "scan_order_setup")) check_result(run, "scan_order_setup", check_scan(run));
}
