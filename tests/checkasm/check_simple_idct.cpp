// The simple inverse DCT against its reference: dense, sparse, DC-only and
// extreme coefficient blocks, added to random destinations.
#include <cstring>

#include "checkasm.h"
#include "dsp/simple_idct.h"
#include "reference/reference.h"

namespace {

// Compares the in-place inverse DCT with its reference over 4000 coefficient blocks, and passes
// the forms that add to a destination, paired with their references, to a shared checker.
constexpr int kIterations = 4000;

bool check_in_place(CheckRun* run, void (*lib)(int16_t*)) {
    for (int it = 0; it < kIterations; it++) {
        alignas(16) int16_t c0[64], c1[64];
        // The iteration number goes to the generator along with the random state. The copy must be
        // made before the call, because the transform overwrites its input.
        check_idct_coeffs(run, c0, it);
        std::memcpy(c1, c0, sizeof c0);
        lib(c0);
        ref_simple_idct_block(c1);
        if (std::memcmp(c0, c1, sizeof c0)) return false;
    }
    return true;
}

}  // namespace

void checkasm_check_simple_idct(CheckRun* run) {
    SimpleIdctDSPContext c;
    simple_idct_dsp_init(&c);
    if (check_func(run, c.idct, "simple_idct_block"))
        check_result(run, "simple_idct_block", check_in_place(run, c.idct));
    // The count passed below is computed from this array, so a new row is picked up without
    // further changes.
    const IdctAddForm forms[] = {
        {"simple_idct_block_add", c.idct_add, ref_simple_idct_block_add},
        {"simple_idct_8x4_add", c.idct_8x4_add, ref_simple_idct_8x4_add},
        {"simple_idct_4x8_add", c.idct_4x8_add, ref_simple_idct_4x8_add},
        {"simple_idct_4x4_add", c.idct_4x4_add, ref_simple_idct_4x4_add},
    };
    check_idct_add_forms(run, forms, static_cast<int>(sizeof forms / sizeof forms[0]));
}
