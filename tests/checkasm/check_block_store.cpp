// Pixel kernels against their references on random geometry and samples.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "checkasm.h"
#include "core/inverse_dct.h"
#include "core/pixel_ops.h"
#include "vc1/vc1_transform.h"
#include "reference/reference.h"

namespace {

int rand_range(CheckRun* run, int lo, int hi) {  // inclusive
    return lo + static_cast<int>(check_rand(run) % static_cast<uint32_t>(hi - lo + 1));
}

void fill_random(CheckRun* run, std::vector<uint8_t>& v) {
    for (auto& b : v) b = static_cast<uint8_t>(check_rand(run));
}

bool check_borders(CheckRun* run) {
    for (int it = 0; it < 300; it++) {
        // Coded sizes are usually whole macroblocks; exact odd sizes occur too.
        const int w = it % 2 ? 16 * rand_range(run, 1, 8) : rand_range(run, 2, 130);
        const int h = it % 2 ? 16 * rand_range(run, 1, 6) : rand_range(run, 2, 100);
        const int stride = ((w + 15) & ~15) + 64;
        const int rows = ((h + 15) & ~15) + 64;
        const size_t luma_size = static_cast<size_t>(rows) * stride;
        const size_t chroma_size = static_cast<size_t>(rows / 2) * (stride / 2);
        std::vector<uint8_t> a(luma_size + 2 * chroma_size), b;
        fill_random(run, a);
        b = a;
        auto planes = [&](std::vector<uint8_t>& buf, uint8_t** y, uint8_t** u, uint8_t** v) {
            *y = buf.data() + 32 * stride + 32;
            *u = buf.data() + luma_size + 16 * (stride / 2) + 16;
            *v = buf.data() + luma_size + chroma_size + 16 * (stride / 2) + 16;
        };
        uint8_t *ya, *ua, *va, *yb, *ub, *vb;
        planes(a, &ya, &ua, &va);
        planes(b, &yb, &ub, &vb);
        fill_picture_borders(ya, ua, va, stride, w, h);
        ref_fill_picture_borders(yb, ub, vb, stride, w, h);
        if (a != b) return false;
    }
    return true;
}

bool check_emulation(CheckRun* run) {
    const int margin = 80;  // rows/columns of guard around the picture
    for (int it = 0; it < 20000; it++) {
        const int pic_w = rand_range(run, 1, 40);
        const int pic_h = rand_range(run, 1, 40);
        const int bw = it % 3 ? rand_range(run, 1, 24) : (it % 2 ? 19 : 9);
        const int bh = it % 3 ? rand_range(run, 1, 24) : (it % 2 ? 19 : 9);
        const int stride = 2 * margin + std::max(pic_w, bw) + rand_range(run, 0, 8);
        const int sx = rand_range(run, -margin + 20 - bw, pic_w + margin - 20);
        const int sy = rand_range(run, -margin + 20 - bh, pic_h + margin - 20);
        // Guard bytes are 0 and picture samples never are, so a read outside
        // the picture shows up in the result.
        std::vector<uint8_t> pic(static_cast<size_t>(pic_h + 2 * margin) * stride, 0);
        uint8_t* origin = pic.data() + static_cast<ptrdiff_t>(margin) * stride + margin;
        for (int y = 0; y < pic_h; y++)
            for (int x = 0; x < pic_w; x++) origin[y * stride + x] = static_cast<uint8_t>(1 + check_rand(run) % 255);
        std::vector<uint8_t> d0(static_cast<size_t>(bh) * stride), d1;
        fill_random(run, d0);
        d1 = d0;
        emulate_block_edges(d0.data(), origin + static_cast<ptrdiff_t>(sy) * stride + sx, stride, bw, bh, sx, sy,
                            pic_w, pic_h);
        ref_emulate_block_edges(d1.data(), origin, stride, bw, bh, sx, sy, pic_w, pic_h);
        if (d0 != d1) return false;
    }
    return true;
}

using StoreFn = void (*)(const int16_t*, uint8_t*, int);

bool check_store(CheckRun* run, StoreFn lib, StoreFn ref) {
    for (int it = 0; it < 4000; it++) {
        alignas(16) int16_t blk[64];
        for (auto& c : blk) {
            switch (it % 3) {
                case 0: c = static_cast<int16_t>(rand_range(run, -300, 300)); break;
                case 1: c = static_cast<int16_t>(check_rand(run)); break;
                default: c = static_cast<int16_t>(rand_range(run, -130, 130)); break;
            }
        }
        const int stride = rand_range(run, 8, 40);
        std::vector<uint8_t> a(static_cast<size_t>(8) * stride), b;
        fill_random(run, a);
        b = a;
        lib(blk, a.data(), stride);
        ref(blk, b.data(), stride);
        if (a != b) return false;
    }
    return true;
}

using DeblockFn = void (*)(uint8_t*, int, int);

bool check_deblock(CheckRun* run, DeblockFn lib, DeblockFn ref) {
    const int stride = 16;
    for (int it = 0; it < 20000; it++) {
        // Neighbouring samples close together reach every branch of the ramp.
        const int spread = 1 << rand_range(run, 0, 7);
        const int base = rand_range(run, 0, 255);
        std::vector<uint8_t> a(static_cast<size_t>(12) * stride), b;
        for (auto& v : a) v = static_cast<uint8_t>(std::clamp(base + rand_range(run, -spread, spread), 0, 255));
        b = a;
        const int q = rand_range(run, -2, 34);
        lib(a.data() + 4 * stride + 4, stride, q);
        ref(b.data() + 4 * stride + 4, stride, q);
        if (a != b) return false;
    }
    return true;
}

bool check_scan(CheckRun* run) {
    for (int it = 0; it < 500; it++) {
        uint8_t perm[64], src[64];
        for (int i = 0; i < 64; i++) perm[i] = src[i] = static_cast<uint8_t>(i);
        for (int i = 63; i > 0; i--) {
            std::swap(perm[i], perm[check_rand(run) % (i + 1)]);
            std::swap(src[i], src[check_rand(run) % (i + 1)]);
        }
        ScanOrder s;
        scan_order_setup(perm, &s, src);
        uint8_t p[64], m[64];
        ref_scan_order(perm, src, p, m);
        if (s.source != src || std::memcmp(s.permuted, p, 64) || std::memcmp(s.running_max, m, 64)) return false;
    }
    return true;
}

bool check_zero() {
    alignas(16) int16_t buf[8 * 64];
    for (int i = 0; i < 8 * 64; i++) buf[i] = static_cast<int16_t>(i + 1);
    zero_block(buf + 64);
    for (int i = 0; i < 8 * 64; i++)
        if ((buf[i] == 0) != (i >= 64 && i < 128)) return false;
    for (int i = 0; i < 8 * 64; i++) buf[i] = static_cast<int16_t>(i + 1);
    zero_macroblock_blocks(buf + 64);
    for (int i = 0; i < 8 * 64; i++)
        if ((buf[i] == 0) != (i >= 64 && i < 7 * 64)) return false;
    return true;
}

bool check_setup() {
    PixelOps ops;
    std::memset(&ops, 0xA5, sizeof ops);
    pixel_ops_setup(&ops, nullptr);
    for (int i = 0; i < 64; i++)
        if (ops.coeff_permutation[i] != i) return false;
    // Transform slots start as the VC-1 transforms; the IntraX8 slots are
    // filled too.
    if (ops.inv_transform_8x8 != vc1_inv_transform_8x8 || ops.inv_transform_8x4_add != vc1_inv_transform_8x4_add ||
        ops.inv_transform_4x8_add != vc1_inv_transform_4x8_add ||
        ops.inv_transform_4x4_add != vc1_inv_transform_4x4_add ||
        ops.inv_transform_8x8_dc_add != vc1_inv_transform_8x8_dc_add ||
        ops.inv_transform_8x4_dc_add != vc1_inv_transform_8x4_dc_add ||
        ops.inv_transform_4x8_dc_add != vc1_inv_transform_4x8_dc_add ||
        ops.inv_transform_4x4_dc_add != vc1_inv_transform_4x4_dc_add)
        return false;
    // The inverse DCT swap replaces every one, DC-only slots by full transforms.
    vc1_transform_use_idct(&ops);
    if (ops.inv_transform_8x8 != simple_idct_block || ops.inv_transform_8x4_add != simple_idct_8x4_add ||
        ops.inv_transform_4x8_add != simple_idct_4x8_add || ops.inv_transform_4x4_add != simple_idct_4x4_add ||
        ops.inv_transform_8x8_dc_add != simple_idct_block_add ||
        ops.inv_transform_8x4_dc_add != simple_idct_8x4_add ||
        ops.inv_transform_4x8_dc_add != simple_idct_4x8_add ||
        ops.inv_transform_4x4_dc_add != simple_idct_4x4_add)
        return false;
    for (auto f : ops.intrax8_ops)
        if (!f) return false;
    return true;
}

struct StoreBench {
    StoreFn fn;
    int16_t blk[64];
    uint8_t dst[8 * 32];
};

void store_bench_call(void* p) {
    auto* a = static_cast<StoreBench*>(p);
    a->fn(a->blk, a->dst, 32);
}

}  // namespace

void checkasm_pixel(CheckRun* run) {
    if (check_wanted(run, "pixel_ops_setup")) check_result(run, "pixel_ops_setup", check_setup());
    if (check_wanted(run, "scan_order_setup")) check_result(run, "scan_order_setup", check_scan(run));
    if (check_wanted(run, "zero_block")) check_result(run, "zero_block", check_zero());
    if (check_wanted(run, "fill_picture_borders")) check_result(run, "fill_picture_borders", check_borders(run));
    if (check_wanted(run, "emulate_block_edges")) check_result(run, "emulate_block_edges", check_emulation(run));
    struct {
        const char* name;
        StoreFn lib, ref;
    } stores[] = {
        {"store_block_clamped", store_block_clamped, ref_store_block_clamped},
        {"store_signed_block_clamped", store_signed_block_clamped, ref_store_signed_block_clamped},
        {"add_block_clamped", add_block_clamped, ref_add_block_clamped},
#if defined(__ARM_NEON)
        // The public names are the NEON forms here; check the plain ones as well.
        {"store_block_clamped_c", store_block_clamped_c, ref_store_block_clamped},
        {"store_signed_block_clamped_c", store_signed_block_clamped_c, ref_store_signed_block_clamped},
        {"add_block_clamped_c", add_block_clamped_c, ref_add_block_clamped},
#endif
    };
    for (auto& s : stores) {
        if (!check_wanted(run, s.name)) continue;
        check_result(run, s.name, check_store(run, s.lib, s.ref));
        if (run->bench) {
            StoreBench a{};
            for (auto& c : a.blk) c = static_cast<int16_t>(rand_range(run, -300, 300));
            a.fn = s.lib;
            const double t_lib = check_time_ns(store_bench_call, &a, 500000);
            a.fn = s.ref;
            const double t_ref = check_time_ns(store_bench_call, &a, 500000);
            std::printf("  %-28s %8.1f ns  (reference %8.1f ns)\n", s.name, t_lib, t_ref);
        }
    }
    if (check_wanted(run, "deblock_edge_h263_horz"))
        check_result(run, "deblock_edge_h263_horz",
                     check_deblock(run, deblock_edge_h263_horz, ref_deblock_edge_h263_horz));
    if (check_wanted(run, "deblock_edge_h263_vert"))
        check_result(run, "deblock_edge_h263_vert",
                     check_deblock(run, deblock_edge_h263_vert, ref_deblock_edge_h263_vert));
}
