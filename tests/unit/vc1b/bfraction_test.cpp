// Every BFRACTION code of an Advanced B picture header: the fraction it
// gives, the BI code, the code without an entry, and where the header goes on.
#include <gtest/gtest.h>

#include "../vc1/vc1_fixture.h"

namespace {

TEST(Vc1Bfraction, EveryCodeOfTheTable) {
    struct Case {
        uint32_t code;
        int32_t len;
        int32_t result, fraction, bi;
    } cases[] = {
        {0b000, 3, 0, 128, 0},     {0b001, 3, 0, 85, 0},      {0b010, 3, 0, 170, 0},     {0b011, 3, 0, 64, 0},
        {0b100, 3, 0, 192, 0},     {0b101, 3, 0, 51, 0},      {0b110, 3, 0, 102, 0},     {0b1110000, 7, 0, 153, 0},
        {0b1110001, 7, 0, 204, 0}, {0b1110010, 7, 0, 43, 0},  {0b1110011, 7, 0, 215, 0}, {0b1110100, 7, 0, 37, 0},
        {0b1110101, 7, 0, 74, 0},  {0b1110110, 7, 0, 111, 0}, {0b1110111, 7, 0, 148, 0}, {0b1111000, 7, 0, 185, 0},
        {0b1111001, 7, 0, 222, 0}, {0b1111010, 7, 0, 32, 0},  {0b1111011, 7, 0, 96, 0},  {0b1111100, 7, 0, 160, 0},
        {0b1111101, 7, 0, 224, 0}, {0b1111111, 7, 0, 0, 1},   {0b1111110, 7, -1, 0, 0},
    };
    for (const Case& c : cases) {
        Vc1Fixture fx(3, 2);
        Vc1DecoderState& v = *fx.v;
        v.quantizer_mode = 3;
        v.bfraction = -1;
        BitWriter w;
        w.put(0b10, 2);  // PTYPE B
        w.put(0, 1);     // RNDCTRL
        w.put(c.code, c.len);
        w.put(12, 5);  // PQINDEX
        if (c.bi) {
            w.put(0, 5);  // ACPRED plane: raw
            w.put(0, 3);  // TRANSACFRM, TRANSACFRM2, TRANSDCTAB
        } else {
            w.put(1, 1);  // MVMODE
            w.put(0, 5);  // DIRECTMB plane: raw
            w.put(0, 5);  // SKIPMB plane: raw
            w.put(0, 4);  // MVTAB, CBPTAB
            w.put(0, 2);  // TRANSACFRM, TRANSDCTAB
        }
        w.put(0x2D, 6);
        BitReader* gb = fx.read(w);
        ASSERT_EQ(vc1_parse_frame_header_adv(&v, gb), c.result) << c.code;
        if (c.result < 0) continue;
        EXPECT_EQ(v.s.pict_type, PICTURE_B) << c.code;
        EXPECT_EQ(v.bi_type, c.bi) << c.code;
        EXPECT_EQ(v.pquant, 12) << c.code << ": the quantiser follows the code";
        if (!c.bi) {
            EXPECT_EQ(v.bfraction, c.fraction) << c.code;
        }
        EXPECT_EQ(bitreader_read(gb, 6), 0x2Du) << c.code << ": the header ends where it should";
    }
}

}  // namespace
