// Each kernel reads only the margins its filter needs: the source is a heap
// block of exactly that area, so any read past its first or last sample is
// caught by the address sanitizer (asan build), and the result must still
// match the same kernel run on a roomy plane.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "dsp/mc_qpel.h"
#include "dsp_kernels.h"
#include "mc_fixture.h"

using mctest::GuardedDest;
using mctest::SourcePlane;

namespace {

struct Reach {
    int left, right, up, down;  // samples beyond the block on each side
};

// A heap source of exactly (size + reach) samples around the block, with the
// same content as the roomy plane.
struct TightSource {
    std::vector<uint8_t> data;
    int stride;
    const uint8_t* block;
    TightSource(const SourcePlane& plane, int size, Reach r) {
        stride = size + r.left + r.right;
        const int rows = size + r.up + r.down;
        data.resize(static_cast<size_t>(stride) * rows);
        for (int y = 0; y < rows; y++)
            std::memcpy(&data[static_cast<size_t>(y) * stride], plane.at(-r.left, y - r.up), stride);
        block = data.data() + r.up * stride + r.left;
    }
};

int noise(int x, int y) { return ((x + 40) * 97 + (y + 40) * 57 + ((x ^ y) & 3) * 61) & 255; }

void expect_same(const char* what, int index, const GuardedDest& tight, const GuardedDest& roomy) {
    EXPECT_EQ(0, std::memcmp(tight.data, roomy.data, sizeof(tight.data))) << what << " " << index;
}

TEST(Margins, QuarterSampleSlots) {
    PixelOps ops{};
    mc_qpel_dsp_init(&ops);
    SourcePlane plane;
    plane.fill(noise);
    for (int index = 0; index < 16; index++) {
        const int dx = index & 3, dy = index >> 2;
        const Reach bilinear{0, dx ? 1 : 0, 0, dy ? 1 : 0};
        const Reach bicubic{dx ? 1 : 0, dx ? 2 : 0, dy ? 1 : 0, dy ? 2 : 0};
        for (int rnd = 0; rnd < 2; rnd++) {
            {
                TightSource src(plane, 8, bilinear);
                GuardedDest tight, roomy;
                ops.mc_bilinear_qpel[index](tight.block(), src.block, src.stride, GuardedDest::kStride, rnd);
                ops.mc_bilinear_qpel[index](roomy.block(), plane.at(0, 0), SourcePlane::kStride, GuardedDest::kStride,
                                            rnd);
                expect_same("bilinear", index, tight, roomy);
            }
            {
                TightSource src(plane, 8, bicubic);
                GuardedDest tight, roomy;
                ops.mc_bicubic_qpel[index](tight.block(), src.block, src.stride, GuardedDest::kStride, rnd);
                ops.mc_bicubic_qpel[index](roomy.block(), plane.at(0, 0), SourcePlane::kStride, GuardedDest::kStride,
                                           rnd);
                expect_same("bicubic", index, tight, roomy);
            }
        }
    }
}

TEST(Margins, HalfSampleKernels) {
    SourcePlane plane;
    plane.fill(noise);
    for (int mode = 0; mode < 4; mode++) {
        const Reach reach{0, mode & 1, 0, mode >> 1};
        for (int rnd = 0; rnd < 2; rnd++) {
            TightSource src16(plane, 16, reach);
            GuardedDest tight, roomy;
            dsp().halfpel.put_16x16(tight.block(), src16.block, src16.stride, GuardedDest::kStride, mode, rnd);
            dsp().halfpel.put_16x16(roomy.block(), plane.at(0, 0), SourcePlane::kStride, GuardedDest::kStride, mode, rnd);
            expect_same("halfpel 16x16", mode, tight, roomy);

            TightSource src8(plane, 8, reach);
            GuardedDest tight8, roomy8;
            dsp().halfpel.put_8x8(src8.block, src8.stride, tight8.block(), GuardedDest::kStride, mode & 1, mode >> 1, rnd);
            dsp().halfpel.put_8x8(plane.at(0, 0), SourcePlane::kStride, roomy8.block(), GuardedDest::kStride, mode & 1,
                               mode >> 1, rnd);
            expect_same("halfpel 8x8", mode, tight8, roomy8);
        }
    }
}

}  // namespace
