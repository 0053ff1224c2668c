// IntraX8 prediction slots against the plain reference on random edges.
#include <cstdio>
#include <cstring>

#include "checkasm.h"
#include "dsp/intrax8_pred.h"
#include "reference/ref_intrax8.h"

// Compares each of the 12 prediction functions with the reference on up to 2000 generated edges,
// stopping at the first mismatch, and reports one result per function.
void checkasm_check_intrax8_pred(CheckRun* run) {
    PixelOps ops{};
    intrax8_pred_dsp_init(&ops);
    for (int o = 0; o < 12; o++) {
        char name[32];
        std::snprintf(name, sizeof name, "intrax8_pred_%d", o);
        if (!check_func(run, ops.intrax8_ops[o], name)) continue;
        bool ok = true;
        for (int it = 0; ok && it < 2000; it++) {
            uint8_t e[41], a[8 * 24], b[8 * 24];
            const int mode = it % 4;  // random, extremes, flat, smooth ramp
            for (int i = 0; i < 41; i++) {
                const uint32_t r = check_rand(run);
                // The ramp peaks at 40 * 6 = 240, so it never wraps in a byte.
                e[i] = mode == 0 ? uint8_t(r) : mode == 1 ? uint8_t(r & 1 ? 255 : 0)
                     : mode == 2 ? uint8_t(200) : uint8_t(i * 6);
            }
            // Equal fill makes bytes that neither side writes compare equal, while a stray write
            // by one side shows.
            std::memset(a, 0x5A, sizeof a);
            std::memset(b, 0x5A, sizeof b);
            ops.intrax8_ops[o](e, a, 24);
            ref_intrax8_predict(o, e, b, 24);
            ok = std::memcmp(a, b, sizeof a) == 0;
        }
        check_result(run, name, ok);
    }
}
