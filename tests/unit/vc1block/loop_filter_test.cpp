#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "dsp_kernels.h"

namespace {

using Line = std::array<int, 8>;  // p[-4] .. p[3]

struct LineCase {
    const char* name;
    Line in;
    int pquant;
    Line out;
};

// Worked lines. "filterable": a0 = -4, a1 = a2 = 0, clip 5, d = -20, m = 2.
const Line kFilterable = {100, 100, 100, 100, 90, 90, 90, 90};
const Line kFiltered = {100, 100, 100, 98, 92, 90, 90, 90};
// Passes every test but the sign rule (a0 = 9 has the step's sign): counts
// as filtered, changes nothing.
const Line kSignMismatch = {120, 120, 120, 102, 100, 80, 80, 80};
// Busy sides: a1 = 13, a2 = 12, neither below |a0| = 4.
const Line kBusy = {100, 80, 100, 100, 90, 90, 70, 90};

const LineCase kLines[] = {
    {"step smoothed", kFilterable, 10, kFiltered},
    {"|a0| not below PQUANT", kFilterable, 4, kFilterable},
    {"PQUANT 1 changes nothing", kFilterable, 1, kFilterable},
    {"equal samples at the edge (clip 0)", {100, 100, 100, 95, 95, 90, 90, 90}, 31, {100, 100, 100, 95, 95, 90, 90, 90}},
    {"busy sides", kBusy, 31, kBusy},
    {"sign rule", kSignMismatch, 20, kSignMismatch},
    // a0 = -21, a1 = a2 = 10, d = -55: the correction 6 is cut to clip 1.
    {"correction limited by clip", {60, 60, 60, 101, 99, 140, 140, 140}, 31, {60, 60, 60, 100, 100, 140, 140, 140}},
    {"step down smoothed", {90, 90, 90, 90, 100, 100, 100, 100}, 10, {90, 90, 90, 92, 98, 100, 100, 100}},
};

constexpr int kStride = 16;
constexpr uint8_t kGuard = 0xA7;

// A buffer with the edge at row/column 4 of a 16 x 16 area; line l of the
// edge runs across it at position l.
struct Edge {
    bool vert;
    std::vector<uint8_t> px = std::vector<uint8_t>(kStride * kStride, kGuard);
    explicit Edge(bool v) : vert(v) {}
    uint8_t* src() { return px.data() + (vert ? 4 : 4 * kStride); }
    uint8_t& at(int line, int k) {  // k = -4..3 across the edge
        return vert ? px[line * kStride + 4 + k] : px[(4 + k) * kStride + line];
    }
    void set(int line, const Line& l) {
        for (int k = 0; k < 8; k++) at(line, k - 4) = static_cast<uint8_t>(l[k]);
    }
    Line get(int line) {
        Line l{};
        for (int k = 0; k < 8; k++) l[k] = at(line, k - 4);
        return l;
    }
    void filter(int len, int pquant) {
        (vert ? dsp().vc1_lf.loop_filter_vert : dsp().vc1_lf.loop_filter_horz)(src(), kStride, len, pquant);
    }
};

// A group of four identical lines filters as the single line does, in both
// directions and through the fixed-length forms.
TEST(Vc1LoopFilter, SingleLineRules) {
    for (const LineCase& c : kLines) {
        for (int vert = 0; vert < 2; vert++) {
            SCOPED_TRACE(testing::Message() << c.name << (vert ? ", vertical edge" : ", horizontal edge"));
            Edge e(vert);
            for (int l = 0; l < 4; l++) e.set(l, c.in);
            (vert ? dsp().vc1_lf.loop_filter_vert : dsp().vc1_lf.loop_filter_horz)(e.src(), kStride, 4, c.pquant);
            for (int l = 0; l < 4; l++) EXPECT_EQ(e.get(l), c.out) << "line " << l;
            for (int l = 4; l < 16; l++)
                for (int k = -4; k < 4; k++) ASSERT_EQ(e.at(l, k), kGuard) << "line " << l;
        }
    }
}

// Line 2 of each group of four decides: lines 0, 1 and 3 are processed only
// when it counts as filtered, which includes a line the sign rule leaves
// unchanged.
TEST(Vc1LoopFilter, ThirdLineDecidesForItsGroup) {
    struct Case {
        const char* name;
        Line lines[4];
        Line expect[4];
    } cases[] = {
        {"third line busy: group untouched",
         {kFilterable, kFilterable, kBusy, kFilterable},
         {kFilterable, kFilterable, kBusy, kFilterable}},
        {"third line passes without change",
         {kFilterable, kFilterable, kSignMismatch, kFilterable},
         {kFiltered, kFiltered, kSignMismatch, kFiltered}},
        {"others still test themselves",
         {kBusy, kFilterable, kFilterable, kFilterable},
         {kBusy, kFiltered, kFiltered, kFiltered}},
    };
    for (const Case& c : cases) {
        for (int vert = 0; vert < 2; vert++) {
            SCOPED_TRACE(testing::Message() << c.name << (vert ? ", vertical edge" : ", horizontal edge"));
            // A second group of plain filterable lines: each group decides alone.
            Edge e(vert);
            for (int l = 0; l < 4; l++) {
                e.set(l, c.lines[l]);
                e.set(4 + l, kFilterable);
            }
            e.filter(8, 10);
            for (int l = 0; l < 4; l++) EXPECT_EQ(e.get(l), c.expect[l]) << "line " << l;
            for (int l = 4; l < 8; l++) EXPECT_EQ(e.get(l), kFiltered) << "line " << l;
        }
    }
}

}  // namespace
