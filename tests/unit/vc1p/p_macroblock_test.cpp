// P macroblocks as a whole: raw skip and four-vector bits, per-macroblock
// quantisers, four-vector intra rules, and the reference transforms
// (range reduction, intensity compensation) and clamps of the prediction.
#include "p_fixture.h"

namespace {

// Whether the macroblock at (mx, my) of the current picture holds f(x, y) of
// the reference position it was predicted from.
template <typename F>
bool luma_matches(const Vc1PTest* t, int mx, int my, F f, int* bad_x = nullptr, int* bad_y = nullptr) {
    // Scans in raster order and stops at the first mismatch. f gets picture coordinates while
    // bad_x and bad_y get the offset inside the macroblock: for mx 2, x 3, f sees column 35 and
    // bad_x becomes 3.
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++)
            if (t->luma(16 * mx + x, 16 * my + y) != f(16 * mx + x, 16 * my + y)) {
                // Pass both pointers or neither: only bad_x is tested before both are written.
                if (bad_x) *bad_x = x, *bad_y = y;
                // On a full match the two outputs keep the caller's values, which is why callers
                // start them at -1.
                return false;
            }
    return true;
}

// Each case decodes one skipped macroblock and varies only where its two mode bits come from: the
// bitstream or the per-picture planes. The count of consumed bits shows which source was used, and
// the tables show which kind of skip was taken.
TEST_F(Vc1PTest, RawSkipAndFourVectorBits) {
    struct Case {
        const char* what;
        int mv_raw, skip_raw;
        uint8_t mv_plane, skip_plane;
        // Written first bit highest, so 0b01 in two bits is a four-vector bit of 0 followed by a
        // skip bit of 1.
        uint32_t bits;
        int nbits, consumed;
        uint32_t mb_type;  // expected entry (0 when not written)
    } cases[] = {
        {"raw four-vector bit first, then raw skip", 1, 1, 0, 0, 0b01, 2, 2, MB_TYPE_SKIP},
        {"both raw, four vectors skipped", 1, 1, 0, 0, 0b11, 2, 2, 0},
        {"skip from the plane, four-vector bit raw", 1, 0, 0, 1, 0b0, 1, 1, MB_TYPE_SKIP},
        {"skip raw, one vector from the plane", 0, 1, 0, 0, 0b1, 1, 1, MB_TYPE_SKIP},
        {"both from the planes", 0, 0, 1, 1, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        at(1, 1);
        DecodedFrame& f = v->s.current_picture_ptr->f;
        // The three stale values (0, 9 and 0xFFFF) differ from what a write would leave. A type
        // entry still 0 afterwards means it was not written, while 0 in the other two proves that
        // they were.
        f.mb_type[mb_pos()] = 0;
        f.qscale_table[mb_pos()] = 9;
        v->cbp[1] = 0xFFFF;
        v->mv_type_is_raw = c.mv_raw;
        v->skip_is_raw = c.skip_raw;
        // Where a bit is raw its plane entry is 0, so a decoder that looked at the plane instead
        // would miss the skip or the four vectors.
        v->mv_type_mb_plane[mb_pos()] = c.mv_plane;
        v->s.mbskip_table[mb_pos()] = c.skip_plane;
        // Blanks the target, as the previous case left the correct ramp there and a macroblock
        // that copied nothing would still match.
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 16; x++) luma_at(16 + x, 16 + y) = 0;
        BitWriter bw;
        bw.put(c.bits, c.nbits);
        // Padding beyond the mode bits. A read of one bit too many finds data here and shows up in
        // consumed() rather than as a read past the end.
        bw.put(0, 8);
        feed(bw);
        decode_macroblock();
        EXPECT_EQ(consumed(), c.consumed) << c.what;
        EXPECT_TRUE(luma_matches(this, 1, 1, ramp)) << c.what << ": a skipped macroblock copies the reference";
        // Only the one-vector skip records MB_TYPE_SKIP; after a four-vector skip the entry keeps
        // the 0 set above.
        EXPECT_EQ(f.mb_type[mb_pos()], c.mb_type) << c.what;
        EXPECT_EQ(f.qscale_table[mb_pos()], 0) << c.what;
        EXPECT_EQ(v->cbp[1], 0u) << c.what;
    }
}

// Calls read_mquant alone, without a macroblock layer around it, so consumed() counts the
// quantiser bits and nothing else. Profile 3 takes its choice from the bitstream, profiles 0 to 2
// from the macroblock's place in a picture of 3 by 3 macroblocks.
TEST_F(Vc1PTest, MquantOfEachProfile) {
    struct Case {
        const char* what;
        int profile, bilevel, edge;
        int mb_x, mb_y;
        uint32_t bits;
        // Both the number of bits written and the number that must be consumed. It is 0 for the
        // edge profiles, which read nothing.
        int nbits;
        // The picture quantiser is 8 and the alternative 20, so the result tells which was picked.
        // MQDIFF 3 gives 8 + 3 = 11, while MQDIFF 7 is an escape: the next five bits, 27, are the
        // quantiser itself and are not added to 8.
        int32_t expect;
    } cases[] = {
        {"all macroblocks, bilevel bit 1: ALTPQUANT", 3, 1, 0, 1, 1, 0b1, 1, 20},
        {"all macroblocks, bilevel bit 0: PQUANT", 3, 1, 0, 1, 1, 0b0, 1, 8},
        {"all macroblocks, MQDIFF 3", 3, 0, 0, 1, 1, 0b011, 3, 11},
        {"all macroblocks, MQDIFF 7 then 5 bits", 3, 0, 0, 1, 1, (7u << 5) | 27, 8, 27},
        {"four edges, inner macroblock", 0, 0, 0, 1, 1, 0, 0, 8},
        {"four edges, last column", 0, 0, 0, 2, 1, 0, 0, 20},
        {"double edges 3 (left and bottom): bottom row", 1, 0, 3, 1, 2, 0, 0, 20},
        {"double edges 3: left column", 1, 0, 3, 0, 1, 0, 0, 20},
        {"double edges 3: top row is not masked", 1, 0, 3, 1, 0, 0, 0, 8},
        {"single edge 1 (top)", 2, 0, 1, 1, 0, 0, 0, 20},
        {"single edge 1: right column stays", 2, 0, 1, 2, 1, 0, 0, 8},
    };
    for (const Case& c : cases) {
        at(c.mb_x, c.mb_y);
        v->dquantfrm = 1;
        v->dqprofile = static_cast<uint8_t>(c.profile);
        v->dqbilevel = static_cast<uint8_t>(c.bilevel);
        // Set in every case but it matters only for profiles 1 and 2. With value 3 in profile 1
        // the left column and bottom row get 20; with value 1 in profile 2 just the top row does.
        v->dqsbedge = static_cast<uint8_t>(c.edge);
        v->altpquant = 20;
        BitWriter bw;
        bw.put(c.bits, c.nbits);
        bw.put(0, 8);
        feed(bw);
        EXPECT_EQ(read_mquant(v.get()), c.expect) << c.what;
        EXPECT_EQ(consumed(), c.nbits) << c.what;
    }
}

TEST_F(Vc1PTest, MacroblockQuantiserEntryFollowsItsSyntax) {
    // One-vector inter macroblocks with a zero differential: with coefficients
    // (CBPCY 0) the MQUANT bits follow the CBPCY; without, PQUANT is taken.
    struct Case {
        const char* what;
        bool coeffs;
        uint32_t mquant_bits;
        int nbits;
        int expect;
    } cases[] = {
        {"coefficients, bilevel bit 1", true, 1, 1, 20},
        {"coefficients, bilevel bit 0", true, 0, 1, 8},
        {"no coefficients: no MQUANT bits", false, 0, 0, 8},
    };
    for (const Case& c : cases) {
        at(1, 1);
        v->dquantfrm = 1;
        v->dqprofile = 3;
        v->dqbilevel = 1;
        v->altpquant = 20;
        // With both bits taken from the planes, the macroblock data starts straight with the
        // motion vector index.
        v->skip_is_raw = v->mv_type_is_raw = 0;
        v->s.mbskip_table[mb_pos()] = 0;
        BitWriter bw;
        // Index 1 without coefficients: x class 1 differential of -1 (two bits).
        if (c.coeffs) {
            // Index 37 is a zero differential with the coefficient flag set, so no vector bits
            // follow it and CBPCY comes next.
            put_mv_index(bw, 37);
            put_symbol(bw, VC1_CODE_CBPCY_P0, 0);
        } else {
            put_mv_index(bw, 1);
            bw.put(1, 2);
        }
        // With nbits 0 this writes nothing, so any MQUANT read in the last case would eat into the
        // padding and break the count.
        bw.put(c.mquant_bits, c.nbits);
        // Taken before the padding goes in, so that the comparison below is exact to the bit.
        const int bits = bw.bits;
        bw.put(0, 8);
        feed(bw);
        decode_p_macroblock(v.get());
        EXPECT_EQ(consumed(), bits) << c.what;
        // Bilevel bit 1 selects the alternative 20 and bit 0 the picture's 8. Without coefficients
        // the entry must still be written, with 8.
        EXPECT_EQ(v->s.current_picture_ptr->f.qscale_table[mb_pos()], c.expect) << c.what;
        EXPECT_EQ(v->s.current_picture_ptr->f.mb_type[mb_pos()], static_cast<uint32_t>(VC1_MB_TYPE_INTER)) << c.what;
    }
}

TEST_F(Vc1PTest, EveryBlockLeavesItsMarks) {
    // Stale DC entries and intra flags at all six block places are replaced
    // by the row start and the macroblock: the flags say how the blocks were
    // decoded, inter blocks leave DC 0 (an intra block without a DC
    // differential or predictor too).
    struct Case {
        const char* what;
        bool skipped, intra;
    } cases[] = {
        {"skipped", true, false},
        {"inter, nothing coded", false, false},
        {"intra, nothing coded", false, true},
    };
    for (const Case& c : cases) {
        at(1, 1);
        v->skip_is_raw = v->mv_type_is_raw = 0;
        v->mv_type_mb_plane[mb_pos()] = 0;
        v->s.mbskip_table[mb_pos()] = c.skipped;
        const int32_t* bi = v->s.block_index;
        const int pos = mb_pos();
        // Luma flags are addressed by 8x8 block index, chroma flags by macroblock position, hence
        // the two kinds of subscript.
        uint8_t* flags[6] = {&v->is_intra[0][bi[0]], &v->is_intra[0][bi[1]], &v->is_intra[0][bi[2]],
                             &v->is_intra[0][bi[3]], &v->is_intra[1][pos],   &v->is_intra[2][pos]};
        // Each flag starts as the opposite of what the case expects, so a block whose flag is not
        // written fails.
        for (int i = 0; i < 6; i++) {
            // One array serves all six blocks: block_index[4] and [5] lead to the chroma entries
            // within dc_val[0].
            v->s.dc_val[0][bi[i]] = 555;
            *flags[i] = !c.intra;
        }
        // Must follow the seeding, since the row start does part of the clearing. Called earlier,
        // it would leave the 555 in entries which the macroblock itself need not write.
        start_row();
        BitWriter bw;
        if (c.intra) {
            put_mv_index(bw, 36);  // intra, no coefficients
            bw.put(0, 1);          // AC prediction
            // A DC symbol of 0 means no differential, so no sign bit follows. The six symbols
            // complete the macroblock.
            for (int b = 0; b < 6; b++)
                put_symbol(bw, b < 4 ? VC1_CODE_DC_LOW_MOTION_LUMA : VC1_CODE_DC_LOW_MOTION_CHROMA, 0);
        } else if (!c.skipped) {
            put_mv_index(bw, 1);  // x class 1, no coefficients
            bw.put(1, 2);
        }
        const int bits = bw.bits;
        bw.put(0, 16);
        feed(bw);
        decode_p_macroblock(v.get());
        EXPECT_EQ(consumed(), bits) << c.what;
        for (int i = 0; i < 6; i++) {
            EXPECT_EQ(*flags[i], c.intra ? 1 : 0) << c.what << ": block " << i;
            // The intra case also ends at 0, because its differential is 0 and no intra neighbour
            // offers a predictor.
            EXPECT_EQ(v->s.dc_val[0][bi[i]], 0) << c.what << ": block " << i;
        }
    }
}

// Builds a four-vector macroblock whose blocks 0 to 2 are intra and block 3 inter. Three intra
// blocks of four turn both chroma blocks intra, which changes the syntax (two more DC symbols),
// the flags, the coded pattern and the stored chroma vector.
TEST_F(Vc1PTest, ThreeIntraLumaBlocksMakeTheChromaIntra) {
    at(1, 1);
    v->skip_is_raw = v->mv_type_is_raw = 0;
    v->mv_type_mb_plane[mb_pos()] = 1;
    v->s.mbskip_table[mb_pos()] = 0;
    DecodedFrame& f = v->s.current_picture_ptr->f;
    // Stale value, so the 0 expected below can only come from a write by this macroblock.
    f.motion_val[1][v->s.block_index[0]][0] = 77;
    BitWriter bw;
    // The highest of the six bits belongs to block 0. Block 3 has no MVDATA and stays inter with
    // its predicted vector; the two chroma bits are 0 as well.
    put_symbol(bw, VC1_CODE_CBPCY_P0, 0b111000);       // blocks 0, 1, 2 carry MVDATA
    for (int b = 0; b < 3; b++) put_mv_index(bw, 36);  // intra, no coefficients
    bw.put(1, 1);                                      // AC prediction: block 1 has block 0 left of it
    // Five symbols, not six: three luma and two chroma, as the inter block 3 has no DC.
    for (int b = 0; b < 5; b++) put_symbol(bw, b < 3 ? VC1_CODE_DC_LOW_MOTION_LUMA : VC1_CODE_DC_LOW_MOTION_CHROMA, 0);
    const int bits = bw.bits;
    bw.put(0, 16);
    feed(bw);
    decode_p_macroblock(v.get());
    EXPECT_EQ(consumed(), bits);
    for (int i = 0; i < 4; i++) EXPECT_EQ(v->is_intra[0][v->s.block_index[i]], i < 3 ? 1 : 0) << "block " << i;
    const int pos = mb_pos();
    EXPECT_EQ(v->is_intra[1][pos], 1);
    EXPECT_EQ(v->is_intra[2][pos], 1);
    EXPECT_EQ(v->s.ac_pred, 1);
    EXPECT_EQ(f.motion_val[1][v->s.block_index[0]][0], 0) << "no chroma vector for the next B picture";
    // Four bits per block, block 0 lowest: blocks 0 to 2 give 0xFFF, block 3 gives 0, and the two
    // chroma blocks give 0xFF at the top.
    EXPECT_EQ(v->cbp[1], 0xFF0FFFu) << "intra blocks count as fully coded, the uncoded inter block as 0";
}

TEST_F(Vc1PTest, FourVectorMacroblockWithNothingCodedEndsAfterItsVectors) {
    at(1, 1);
    v->skip_is_raw = v->mv_type_is_raw = 0;
    v->mv_type_mb_plane[mb_pos()] = 1;
    v->s.mbskip_table[mb_pos()] = 0;
    // Per-macroblock quantisers are on, so a decoder that did not stop after the vectors would
    // read one bit more.
    v->dquantfrm = 1;
    v->dqprofile = 3;
    v->dqbilevel = 1;
    v->s.dc_val[0][v->s.block_index[0]] = 555;
    start_row();
    // Must survive, unlike in a skipped macroblock, where the entry is set to 0.
    v->s.current_picture_ptr->f.qscale_table[mb_pos()] = 9;
    BitWriter bw;
    // CBPCY 0 says that no block carries MVDATA, so all four vectors are the predicted ones. They
    // are zero here, and the result is a plain copy.
    put_symbol(bw, VC1_CODE_CBPCY_P0, 0);
    const int bits = bw.bits;
    bw.put(0xFF, 8);
    feed(bw);
    decode_p_macroblock(v.get());
    EXPECT_EQ(consumed(), bits) << "no MQUANT bit";
    EXPECT_EQ(v->s.current_picture_ptr->f.qscale_table[mb_pos()], 9) << "no quantiser entry";
    EXPECT_EQ(v->s.dc_val[0][v->s.block_index[0]], 0) << "an inter block leaves no DC behind";
    EXPECT_TRUE(luma_matches(this, 1, 1, ramp));
    EXPECT_EQ(v->cbp[1], 0u);
}

// Checks a skipped macroblock against a reference transformed by the test's own arithmetic. The
// transforms apply to the samples the prediction reads, so zero vectors and no residual make the
// output exactly the transformed reference.
TEST_F(Vc1PTest, ReferenceTransformsOfTheSkippedPrediction) {
    v->lumscale = 40;
    v->lumshift = 5;
    // The tables depend on the two luma parameters just set, so they are built after them and once
    // for all cases.
    vc1_build_intensity_tables(v.get());
    const uint8_t* lut = v->luty;
    struct Case {
        const char* what;
        int rangered, ic, bicubic;
    } cases[] = {
        {"plain copy", 0, 0, 1},
        {"range reduction", 1, 0, 1},
        {"intensity compensation", 0, 1, 1},
        {"both, reduction first", 1, 1, 1},
        {"both, bilinear luma", 1, 1, 0},
    };
    for (const Case& c : cases) {
        // Macroblocks 0 and 2 are the left and right ends of the top row, where the prediction
        // touches the picture's edges.
        for (int mx = 0; mx < 3; mx += 2) {
            at(mx, 0);
            v->rangeredfrm = static_cast<uint8_t>(c.rangered);
            v->mv_mode = c.ic ? VC1_MV_INTENSITY_COMP : VC1_MV_1MV;
            v->bicubic = c.bicubic;
            v->skip_is_raw = v->mv_type_is_raw = 0;
            v->s.mbskip_table[mb_pos()] = 1;
            BitWriter bw;
            bw.put(0, 8);
            feed(bw);
            decode_macroblock();
            auto expect = [&](int x, int y) {
                int s = ramp(x, y);
                // Halves the distance from 128, rounding down: 200 becomes 164, and 101 becomes
                // 114 because -27 >> 1 is -14.
                if (c.rangered) s = ((s - 128) >> 1) + 128;
                // The table is indexed with the reduced sample; looking up first and halving
                // afterwards would give other values.
                if (c.ic) s = lut[s];
                return static_cast<uint8_t>(s);
            };
            int bx = -1, by = -1;
            EXPECT_TRUE(luma_matches(this, mx, 0, expect, &bx, &by))
                << c.what << " at macroblock " << mx << ", sample " << bx << "," << by;
            const uint8_t cb = v->s.current_picture_ptr->f.planes[1][8 * mx + 3];
            // The Cb reference is the luma ramp shifted by ten rows, so row 0 of the plane holds
            // ramp(x, 10).
            int es = ramp(8 * mx + 3, 10);
            if (c.rangered) es = ((es - 128) >> 1) + 128;
            // Chroma has a table of its own; the luma table would not fit here.
            if (c.ic) es = v->lutuv[es];
            EXPECT_EQ(cb, es) << c.what << ": chroma";
        }
    }
    v->rangeredfrm = 0;
    v->mv_mode = VC1_MV_1MV;
}

TEST_F(Vc1PTest, VectorsFarOutsideThePictureReadTheReplicatedEdge) {
    struct Case {
        const char* what;
        int mb_x, mb_y;
        // Multiples of 4, so no interpolation takes part: 4000 is 1000 samples and 1000 is 250,
        // both far beyond a picture of 48 by 48.
        int32_t dmv_x, dmv_y;  // quarter samples, whole-sample positions
        int ref_x, ref_y;      // reference sample every luma sample takes, -1: the own column / row
    } cases[] = {
        {"far right and down", 2, 2, 4000, 1000, 47, 47},
        {"far left and up", 0, 0, -4000, -1000, 0, 0},
        {"far left, same rows", 1, 1, -4000, 0, 0, -1},
        {"far up, same columns", 1, 1, 0, -1000, -1, 0},
    };
    // The widest range is needed, as a smaller one would wrap these vectors back towards the
    // picture.
    set_mv_range(3);
    for (const Case& c : cases) {
        at(c.mb_x, c.mb_y);
        v->s.mb_intra = 0;
        // Clears the vectors, including the four entries ahead of the first one, so that the
        // predictor is zero and the differential becomes the vector. Otherwise the previous case's
        // vector could be added.
        std::memset(v->s.current_picture_ptr->f.motion_val[0] - 4, 0,
                    sizeof(int16_t[2]) * (static_cast<size_t>(v->s.b8_stride) * v->s.mb_height * 2 + 4));
        BitWriter bw;
        bw.put(0, 8);
        feed(bw);
        // Stores the vector that predict_one_vector then reads, so the two calls must stay in this
        // order.
        predict_vc1_motion_vector(v.get(), 0, c.dmv_x, c.dmv_y, 1, v->range_x, v->range_y, v->is_intra[0]);
        predict_one_vector(v.get(), 0);
        // A -1 keeps that coordinate. For "far left, same rows" the sample at (20, 18) must equal
        // ramp(0, 18).
        auto expect = [&](int x, int y) { return ramp(c.ref_x < 0 ? x : c.ref_x, c.ref_y < 0 ? y : c.ref_y); };
        int bx = -1, by = -1;
        EXPECT_TRUE(luma_matches(this, c.mb_x, c.mb_y, expect, &bx, &by)) << c.what << " sample " << bx << "," << by;
    }
}

}  // namespace

namespace {

TEST_F(Vc1PTest, RangeReducedIntraBlocksAreDoubled) {
    // The same intra macroblock (DC differential 3 in every block) with and
    // without RANGEREDFRM: each stored value moves twice as far from 128.
    uint8_t plain[16][16];
    // The pass without range reduction must run first: it fills plain, which the second pass
    // compares against.
    for (int rangered = 0; rangered < 2; rangered++) {
        at(1, 1);
        // Gives the second pass the same cleared start as the first, so the first pass's marks
        // cannot change its prediction.
        std::memset(intra.data(), 0, intra.size());
        v->rangeredfrm = static_cast<uint8_t>(rangered);
        v->skip_is_raw = v->mv_type_is_raw = 0;
        v->mv_type_mb_plane[mb_pos()] = 0;
        v->s.mbskip_table[mb_pos()] = 0;
        BitWriter bw;
        put_mv_index(bw, 36);  // intra without coefficients
        bw.put(0, 1);          // no AC prediction
        for (int b = 0; b < 6; b++) {
            put_symbol(bw, b < 4 ? VC1_CODE_DC_LOW_MOTION_LUMA : VC1_CODE_DC_LOW_MOTION_CHROMA, 3);
            // The sign bit that follows a nonzero DC symbol; 0 means positive.
            bw.put(0, 1);
        }
        const int bits = bw.bits;
        bw.put(0, 16);
        feed(bw);
        decode_p_macroblock(v.get());
        EXPECT_EQ(consumed(), bits);
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 16; x++) {
                const int s = luma(16 + x, 16 + y);
                if (!rangered) {
                    plain[y][x] = static_cast<uint8_t>(s);
                    // A sample of exactly 128 would satisfy the doubling check whatever the second
                    // pass did.
                    EXPECT_NE(s, 128);
                } else {
                    // For example, a plain sample of 130 must become 132: 2 away from the middle
                    // turns into 4.
                    EXPECT_EQ(s - 128, 2 * (plain[y][x] - 128)) << "sample " << x << "," << y;
                }
            }
    }
    v->rangeredfrm = 0;
}

}  // namespace
