// The 12 IntraX8 spatial prediction kernels. e is the 41-byte edge buffer:
// 0..7 column -2 (rows 7..0), 8..15 column -1 (rows 7..0), 16 the corner,
// 17..32 row -1 (columns 0..15), 33..40 row -2 (columns 0..7).
#include "dsp/intrax8_pred.h"

#include <algorithm>
#include <cstdint>

#include "dsp/cpu.h"
#include "dsp/sample_math.h"

namespace {
// Calls f(x, y) for each sample and narrows the result without saturating, so f must itself return
// 0..255.
template <typename F>
inline void fill(uint8_t* dst, int stride, F f) {
    for (int y = 0; y < 8; y++, dst += stride)
        for (int x = 0; x < 8; x++) dst[x] = static_cast<uint8_t>(f(x, y));
}

// Indexed [y][x]; the first weight scales the sum from the row above, the second the sum from the
// left column.
const uint16_t kMode0Weights[8][8][2] = {
    {{640, 640}, {669, 480}, {708, 354}, {748, 257}, {792, 198}, {760, 143}, {808, 101}, {772, 72}},
    {{480, 669}, {537, 537}, {598, 416}, {661, 316}, {719, 250}, {707, 185}, {768, 134}, {745, 97}},
    {{354, 708}, {416, 598}, {488, 488}, {564, 388}, {634, 317}, {642, 241}, {716, 179}, {706, 132}},
    {{257, 748}, {316, 661}, {388, 564}, {469, 469}, {543, 395}, {571, 311}, {655, 238}, {660, 180}},
    {{198, 792}, {250, 719}, {317, 634}, {395, 543}, {469, 469}, {507, 380}, {597, 299}, {616, 231}},
    {{161, 855}, {206, 788}, {266, 710}, {340, 623}, {411, 548}, {455, 455}, {548, 366}, {576, 288}},
    {{122, 972}, {159, 914}, {211, 842}, {276, 758}, {341, 682}, {389, 584}, {483, 483}, {520, 390}},
    {{110, 1172}, {144, 1107}, {193, 1028}, {254, 932}, {317, 846}, {366, 731}, {458, 611}, {499, 499}},
};

// Smooth blend of the decaying sums of the row above and the column left.
void pred_mode0(const uint8_t* e, uint8_t* dst, int stride) {
    // Sums are split by the parity of the distance p between edge sample and target. The shift
    // halves the weight every two steps, and the odd sums get their remaining factor of about
    // 0.707 later.
    uint16_t left[2][8] = {}, top[2][8] = {};
    for (int i = 0; i < 8; i++)
        for (int j = 0; j < 8; j++) {
            const int p = std::abs(i - j);
            left[p & 1][j] = static_cast<uint16_t>(left[p & 1][j] + ((16 * e[15 - i]) >> (p >> 1)));
            top[p & 1][j] = static_cast<uint16_t>(top[p & 1][j] + ((16 * e[17 + i]) >> (p >> 1)));
        }
    // Only the row above extends past column 7: columns 8 and 9 reach targets 5..7, columns 10 and
    // 11 reach target 7 alone.
    for (int i = 8; i < 12; i++)
        for (int j = i < 10 ? 5 : 7; j < 8; j++) {
            const int p = i - j;
            top[p & 1][j] = static_cast<uint16_t>(top[p & 1][j] + ((16 * e[17 + i]) >> (p >> 1)));
        }
    for (int j = 0; j < 8; j++) {
        // 181/256 approximates 1/sqrt(2). At distance 3 a sample is first scaled by 8, then to
        // about 5.66, which is 16 / 2^1.5.
        top[0][j] = static_cast<uint16_t>(top[0][j] + ((181 * top[1][j] + 128) >> 8));
        left[0][j] = static_cast<uint16_t>(left[0][j] + ((181 * left[1][j] + 128) >> 8));
    }
    fill(dst, stride, [&](int x, int y) {
        // The weights also remove the factor 16 of the sums. With a flat edge of 128, both sums at
        // (0, 0) are 6555, and 6555 * 1280 + 32768 shifted by 16 gives 128 again.
        const int v = (top[0][x] * kMode0Weights[y][x][0] + left[0][y] * kMode0Weights[y][x][1] + 32768) >> 16;
        return sample_math::clip_u8(v);
    });
}

void pred_mode1(const uint8_t* e, uint8_t* d, int s) {
    // Each row moves two columns further right; the limit holds at column 15, the last sample of
    // row -1.
    fill(d, s, [e](int x, int y) { return e[17 + std::min(2 * y + x + 2, 15)]; });
}
void pred_mode2(const uint8_t* e, uint8_t* d, int s) {
    // The largest index is 18 + 14 = 32, still inside row -1, so no limit is needed.
    fill(d, s, [e](int x, int y) { return e[18 + y + x]; });
}
void pred_mode3(const uint8_t* e, uint8_t* d, int s) {
    // The row above shifts by one column every two rows: rows 1 and 2 start at column 1, row 3 at
    // column 2.
    fill(d, s, [e](int x, int y) { return e[17 + ((y + 1) >> 1) + x]; });
}
void pred_mode4(const uint8_t* e, uint8_t* d, int s) {
    fill(d, s, [e](int x, int) { return (e[17 + x] + e[33 + x] + 1) >> 1; });
}
void pred_mode5(const uint8_t* e, uint8_t* d, int s) {
    // Where 2x - y is negative, the index runs through the corner into column -1: (0, 1) reads
    // e[16], (0, 7) reads e[10]. Otherwise it stays in row -1.
    fill(d, s, [e](int x, int y) { return 2 * x - y < 0 ? e[17 + 2 * x - y] : e[17 + x - ((y + 1) >> 1)]; });
}
void pred_mode6(const uint8_t* e, uint8_t* d, int s) {
    // Corner and edges are contiguous in e, so one index follows the diagonal across both: (0, 7)
    // reads e[9], (7, 0) reads e[23].
    fill(d, s, [e](int x, int y) { return e[16 + x - y]; });
}
void pred_mode7(const uint8_t* e, uint8_t* d, int s) {
    fill(d, s, [e](int x, int y) {
        // Above the 2:1 slope two neighbours are averaged, (1, 0) taking the corner and column 0.
        // Elsewhere one sample is copied: (7, 7) reads e[12].
        return x - 2 * y > 0 ? (e[15 + x - 2 * y] + e[16 + x - 2 * y] + 1) >> 1 : e[16 - y + (x >> 1)];
    });
}
void pred_mode8(const uint8_t* e, uint8_t* d, int s) {
    // Both indices name row y, in columns -2 and -1, because the columns are stored bottom up.
    fill(d, s, [e](int, int y) { return (e[7 - y] + e[15 - y] + 1) >> 1; });
}
void pred_mode9(const uint8_t* e, uint8_t* d, int s) {
    // The limit of 6 stops at e[8], row 7 of column -1; one step further would read column -2.
    fill(d, s, [e](int x, int y) { return e[14 - std::min(x + y, 6)]; });
}
void pred_mode10(const uint8_t* e, uint8_t* d, int s) {
    // The weights sum to 8, so the blend stays within 0..255. Column 0 is purely the left sample;
    // column 7 still keeps one eighth of it.
    fill(d, s, [e](int x, int y) { return (e[15 - y] * (8 - x) + e[17 + x] * x + 4) >> 3; });
}
void pred_mode11(const uint8_t* e, uint8_t* d, int s) {
    fill(d, s, [e](int x, int y) { return (e[15 - y] * y + e[17 + x] * (8 - y) + 4) >> 3; });
}
}  // namespace

void intrax8_pred_dsp_init(PixelOps* c) {
    // The order is the contract: a kernel's position is the orientation by which intrax8_ops is
    // indexed.
    static const IntraX8PredFn kernels[12] = {pred_mode0, pred_mode1, pred_mode2, pred_mode3,
                                              pred_mode4, pred_mode5, pred_mode6, pred_mode7,
                                              pred_mode8, pred_mode9, pred_mode10, pred_mode11};
    for (int i = 0; i < 12; i++) c->intrax8_ops[i] = kernels[i];
    intrax8_pred_dsp_init_arch(c, dsp_cpu_flags());
}
