// IntraX8 spatial prediction, written per output sample from the kernel
// table: one function for all 12 orientations.
#include <cstdlib>

#include "reference/ref_intrax8.h"

namespace {
// Predicts an 8x8 block from one edge array: e[8..15] climbs the left column, e[16] is the corner,
// e[17..32] the row above, and e[0..7] and e[33..40] a second column and row further out.
// Orientation 0 first builds distance-weighted sums for each column and row, then mixes them
// through kW, indexed by y, x and top or left. The other orientations copy or blend edge samples
// directly for each output position.
const int kW[8][8][2] = {
    {{640, 640}, {669, 480}, {708, 354}, {748, 257}, {792, 198}, {760, 143}, {808, 101}, {772, 72}},
    {{480, 669}, {537, 537}, {598, 416}, {661, 316}, {719, 250}, {707, 185}, {768, 134}, {745, 97}},
    {{354, 708}, {416, 598}, {488, 488}, {564, 388}, {634, 317}, {642, 241}, {716, 179}, {706, 132}},
    {{257, 748}, {316, 661}, {388, 564}, {469, 469}, {543, 395}, {571, 311}, {655, 238}, {660, 180}},
    {{198, 792}, {250, 719}, {317, 634}, {395, 543}, {469, 469}, {507, 380}, {597, 299}, {616, 231}},
    {{161, 855}, {206, 788}, {266, 710}, {340, 623}, {411, 548}, {455, 455}, {548, 366}, {576, 288}},
    {{122, 972}, {159, 914}, {211, 842}, {276, 758}, {341, 682}, {389, 584}, {483, 483}, {520, 390}},
    {{110, 1172}, {144, 1107}, {193, 1028}, {254, 932}, {317, 846}, {366, 731}, {458, 611}, {499, 499}},
};
int mn(int a, int b) { return a < b ? a : b; }
}  // namespace

void ref_intrax8_predict(int orientation, const uint8_t* e, uint8_t* dst, int stride) {
    unsigned top[2][8] = {}, left[2][8] = {};
    if (orientation == 0) {
        for (int j = 0; j < 8; j++) {
            for (int i = 0; i < 12; i++) {
                const bool counted = i < 8 || (i < 10 && j >= 5) || j == 7;
                // The weight falls by about the square root of two per step of distance: p >> 1
                // does the halvings, and odd distances gather in slot 1 for the 181/256 scaling
                // after the loop.
                const int p = std::abs(i - j);
                if (counted) top[p & 1][j] = (top[p & 1][j] + ((16u * e[17 + i]) >> (p >> 1))) & 0xFFFF;
                if (i < 8) left[p & 1][j] = (left[p & 1][j] + ((16u * e[15 - i]) >> (p >> 1))) & 0xFFFF;
            }
            top[0][j] = (top[0][j] + ((181 * top[1][j] + 128) >> 8)) & 0xFFFF;
            left[0][j] = (left[0][j] + ((181 * left[1][j] + 128) >> 8)) & 0xFFFF;
        }
    }
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) {
            int v = 0;
            switch (orientation) {
                case 0: {
                    // A flat edge of 100 gives sums of 5121 for column 0 and row 0, and (5121 *
                    // 640 * 2 + 32768) >> 16 is 100 again.
                    v = int((top[0][x] * kW[y][x][0] + left[0][y] * kW[y][x][1] + 32768) >> 16);
                    v = v > 255 ? 255 : v;
                    break;
                }
                case 1: v = e[17 + mn(2 * y + x + 2, 15)]; break;
                case 2: v = e[18 + y + x]; break;
                case 3: v = e[17 + ((y + 1) >> 1) + x]; break;
                case 4: v = (e[17 + x] + e[33 + x] + 1) >> 1; break;
                // Where 2 * x < y the index drops below 17 into the corner and left column: x = 0,
                // y = 7 reads e[10].
                case 5: v = 2 * x - y < 0 ? e[17 + 2 * x - y] : e[17 + x - ((y + 1) >> 1)]; break;
                case 6: v = e[16 + x - y]; break;
                case 7:
                    v = x - 2 * y > 0 ? (e[15 + x - 2 * y] + e[16 + x - 2 * y] + 1) >> 1 : e[16 - y + (x >> 1)];
                    break;
                case 8: v = (e[7 - y] + e[15 - y] + 1) >> 1; break;
                case 9: v = e[14 - mn(x + y, 6)]; break;
                case 10: v = (e[15 - y] * (8 - x) + e[17 + x] * x + 4) >> 3; break;
                default: v = (e[15 - y] * y + e[17 + x] * (8 - y) + 4) >> 3; break;
            }
            dst[y * stride + x] = uint8_t(v);
        }
}
