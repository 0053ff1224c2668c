// The VC-1 transforms of a copied reference area against their references.
#include <cstring>

#include "checkasm.h"
#include "reference/reference.h"
#include "vc1/vc1_mc_kernels.h"

namespace {

// Areas of every reference-copy size inside a guarded buffer.
bool check_range_reduce(CheckRun* run) {
    constexpr int kSide = 24;
    for (int it = 0; it < 2000; it++) {
        uint8_t d0[kSide * kSide], d1[kSide * kSide];
        for (auto& v : d0) v = static_cast<uint8_t>(check_rand(run));
        std::memcpy(d1, d0, sizeof d0);
        const int w = 1 + static_cast<int>(check_rand(run) % 21), h = 1 + static_cast<int>(check_rand(run) % 21);
        vc1_range_reduce_area(d0 + kSide + 1, kSide, w, h);
        ref_vc1_range_reduce_area(d1 + kSide + 1, kSide, w, h);
        if (std::memcmp(d0, d1, sizeof d0)) return false;
    }
    return true;
}

}  // namespace

void checkasm_check_vc1_mc(CheckRun* run) {
    if (check_func(run, vc1_range_reduce_area, "vc1_range_reduce_area"))
        check_result(run, "vc1_range_reduce_area", check_range_reduce(run));
}
