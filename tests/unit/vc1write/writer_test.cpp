// What the writer refuses, and the start-code emulation prevention of its
// elementary streams against the decoder's removal.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bitstream/bit_reader.h"
#include "coverage.h"

namespace {

using vc1write::StreamSpec;

// The settings strings must parse, so a row tests the writer and not the parser. An empty pic
// keeps the default picture options, and message is matched as a substring of the error.
struct RefusalCase {
    const char* seq;
    const char* pic;
    const char* gop;
    const char* message;  // part of the reason given
};

// Each row starts from a 64x48 stream, and a row names a width or height only when the size itself
// is what gets refused.
TEST(WriterRefuses, CombinationsTheSyntaxCannotCarry) {
    const RefusalCase cases[] = {
        {"profile=main,maxbframes=1", "", "B", "needs a forward and a backward reference"},
        {"profile=main,maxbframes=1", "", "IB", "needs a forward and a backward reference"},
        {"profile=advanced", "", "IPSB", "cannot follow a skipped picture"},
        {"profile=main", "", "P", "needs a reference picture"},
        {"profile=main,maxbframes=0", "", "IPB", "need MAXBFRAMES > 0"},
        {"profile=main,maxbframes=0", "", "IPb", "need MAXBFRAMES > 0"},
        {"profile=main", "", "IS", "only in the Advanced profile"},
        {"profile=simple,width=640,height=480", "", "I", "Simple profile allows at most 352x288"},
        {"profile=main,width=4096,height=64", "", "I", "Main profile allows at most"},
        {"profile=advanced,width=95,height=64", "", "I", "even"},
        {"profile=main,width=0,height=64", "", "I", "must be positive"},
        {"profile=simple,extended_mv=1", "", "I", "FASTUVMC 1 and EXTENDED_MV 0"},
        {"profile=main", "pqindex=0", "I", "quantiser out of range"},
        {"profile=main", "pqindex=32", "I", "quantiser out of range"},
        {"profile=main,dquant=1", "pqindex=31,pqdiff=3", "IP", "quantiser out of range: ALTPQUANT"},
        {"profile=main,dquant=1", "dquantfrm=1,pqdiff=7,abspq=0", "IP", "quantiser out of range: ABSPQ"},
        {"profile=main", "dquantfrm=1", "IP", "DQUANTFRM needs DQUANT 1"},
        {"profile=main", "mvrange=2", "IP", "MVRANGE needs EXTENDED_MV"},
        {"profile=main,maxbframes=1", "bfraction_code=21", "IPB", "BFRACTION code 21 is outside"},
        {"profile=main", "slice_rows=2", "I", "slices exist only in the Advanced profile"},
        {"profile=advanced", "slice_rows=3/2", "I", "slice rows must rise"},
        {"profile=main", "respic=1", "I", "RESPIC needs MULTIRES"},
        {"profile=main", "rangeredfrm=1", "I", "RANGEREDFRM needs RANGERED"},
        {"profile=main", "ttmbf=0", "I", "need VSTRANSFORM"},
        {"profile=main", "fourmv_period=2", "IP", "four-vector macroblocks need MVMODE 3"},
        {"profile=advanced,rangered=1", "", "I", "Simple/Main-profile fields"},
    };
    for (const RefusalCase& c : cases) {
        // A fresh spec and error string per row keep the settings and message of one row from
        // deciding the result of the next.
        StreamSpec s;
        s.name = "refused";
        s.seq.width = 64;
        s.seq.height = 48;
        std::string error;
        // Even width=0 has to pass here, because range checks are expected from write_stream. A
        // failed ASSERT ends the whole test, so the rows after it would not run.
        ASSERT_TRUE(vc1write::apply_sequence_settings(c.seq, &s.seq, &error)) << error;
        if (*c.pic) {
            ASSERT_TRUE(vc1write::apply_picture_settings(c.pic, &s.pic, &error)) << error;
        }
        s.gop = c.gop;
        vc1write::WrittenStream w;
        EXPECT_FALSE(vc1write::write_stream(s, &w, &error)) << c.seq << " " << c.pic << " " << c.gop;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.seq << " " << c.pic << ": " << error;
        // A refusal must leave no partial output, whichever picture of the sequence caused it.
        EXPECT_TRUE(w.file.empty());
    }
}

// encoder_add returns an empty string on success and the reason otherwise. The unit count shows
// whether a refused call left anything behind in the stream.
TEST(WriterRefuses, ARefusedPictureLeavesTheStreamAsItWas) {
    vc1write::SequenceOptions seq;
    seq.width = 64;
    seq.height = 48;
    // With B pictures allowed by the sequence, the B below is refused for its missing backward
    // reference and not for MAXBFRAMES being 0.
    seq.maxbframes = 1;
    std::string error;
    vc1write::Encoder* e = vc1write::encoder_open(seq, &error);
    ASSERT_NE(e, nullptr) << error;
    const vc1write::Picture src = vc1write::test_scene(64, 48, 0);
    vc1write::PictureOptions o;
    EXPECT_EQ(vc1write::encoder_add(e, src, o), "");
    // Only one picture has been added so far, so a B picture lacks its second reference.
    o.type = vc1write::kB;
    EXPECT_NE(vc1write::encoder_add(e, src, o), "");
    o.type = vc1write::kP;
    // A P picture is legal at this point, which leaves the quantiser as the only reason to refuse;
    // 31 is the largest index.
    o.pqindex = 40;
    EXPECT_NE(vc1write::encoder_add(e, src, o), "");
    // Still the one unit of the first picture: neither refusal appended anything.
    EXPECT_EQ(vc1write::encoder_stream(e).units.size(), 1u);
    o.pqindex = 8;
    // The same options with a valid quantiser now succeed, so the refusals did not cost the
    // encoder its reference picture.
    EXPECT_EQ(vc1write::encoder_add(e, src, o), "");
    EXPECT_EQ(vc1write::encoder_stream(e).units.size(), 2u);
    const vc1write::Picture other = vc1write::test_scene(32, 48, 0);
    EXPECT_NE(vc1write::encoder_add(e, other, o).find("source picture is 32x48"), std::string::npos);
    // The encoder is a raw pointer closed by hand. The checks after opening it are EXPECTs, which
    // do not return early, so this call is reached even when one fails.
    vc1write::encoder_close(e);
}

TEST(WriterY4m, ReadsPicturesAndRefusesWhatItCannotCode) {
    const std::string path = std::string(QOR_BINARY_DIR) + "/vc1write_test.y4m";
    // Builds a file from a header line and frames filled with 16, 17 and so on, so a picture can
    // be told by its samples. A 4x2 picture in 4:2:0 takes 8 luma and 2 * 2 chroma bytes, hence
    // 12.
    auto file = [](const std::string& head, int32_t frames, size_t frame_bytes) {
        std::string s = head + "\n";
        for (int32_t i = 0; i < frames; i++) s += "FRAME\n" + std::string(frame_bytes, static_cast<char>(16 + i));
        return s;
    };
    // In the truncated row, the header line takes 16 bytes and the first frame 6 + 12, which makes
    // 34. Cutting at 40 keeps just the second FRAME line, with no samples behind it.
    struct Case {
        std::string bytes;
        size_t pictures;  // 0: refused
        const char* message;
    } cases[] = {
        {file("YUV4MPEG2 W4 H2 F30:1 C420jpeg", 2, 12), 2, ""},
        {file("YUV4MPEG2 W5 H3", 1, 15 + 2 * 6), 1, ""},
        {file("YUV4MPEG2 W4 H2 C444", 1, 24), 0, "only 4:2:0"},
        {file("YUV4MPEG2 W4 H2", 2, 12).substr(0, 40), 0, "truncated"},
        {file("YUV4MPEG2 W0 H2", 1, 12), 0, "bad picture size"},
        {file("YUV4MPEG W4 H2", 1, 12), 0, "not a YUV4MPEG2 file"},
        {file("YUV4MPEG2 W4 H2", 0, 0), 0, "holds no pictures"},
    };
    for (const Case& c : cases) {
        // Every case reuses the one path; opening with "wb" drops the bytes of the case before.
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(c.bytes.data(), 1, c.bytes.size(), f);
        // Closing flushes the buffered bytes, which must be on disk before read_y4m opens the
        // path.
        std::fclose(f);
        std::vector<vc1write::Picture> pics;
        uint32_t fps = 0;
        std::string error;
        const bool ok = vc1write::read_y4m(path, &pics, &fps, &error);
        EXPECT_EQ(ok, c.pictures > 0) << c.bytes.substr(0, 30) << ": " << error;
        if (ok) {
            EXPECT_EQ(pics.size(), c.pictures);
            // The last picture must hold its own fill value: with two pictures that is 16 + 2 - 1
            // = 17.
            EXPECT_EQ(pics.back().y[0], 16 + c.pictures - 1);
            // Chroma sizes round up for odd pictures: 5x3 gives 3 * 2 = 6 bytes per plane, where
            // rounding down would give 2.
            EXPECT_EQ(pics[0].u.size(), static_cast<size_t>((pics[0].width + 1) / 2 * ((pics[0].height + 1) / 2)));
        } else {
            EXPECT_NE(error.find(c.message), std::string::npos) << error;
        }
    }
    std::remove(path.c_str());
}

TEST(WriterEmulationPrevention, TheDecoderRemovesExactlyWhatIsAdded) {
    // Covers each byte value from 0 to 4 after two zeros, runs of zeros, and zeros at the end of
    // the payload.
    const std::vector<std::vector<uint8_t>> cases = {
        {0, 0, 0},          {0, 0, 1},          {0, 0, 2, 0, 0, 3},    {0, 0, 4},
        {0, 0, 0, 0, 0, 0}, {1, 0, 0, 3, 0, 0}, {0, 0, 3, 0, 0, 1, 5}, {0xFF, 0, 0, 0, 0, 1, 0, 0},
    };
    // Matches cases by index. A 3 goes in after two zeros when the next byte is 3 or less, and the
    // zero count then restarts, so six zeros become 0 0 3 0 0 3 0 0. A real 3 is escaped as well,
    // otherwise the decoder would remove it as an added byte.
    const std::vector<std::vector<uint8_t>> escaped = {
        {0, 0, 3, 0},
        {0, 0, 3, 1},
        {0, 0, 3, 2, 0, 0, 3, 3},
        {0, 0, 4},
        {0, 0, 3, 0, 0, 3, 0, 0},
        {1, 0, 0, 3, 3, 0, 0},
        {0, 0, 3, 3, 0, 0, 3, 1, 5},
        {0xFF, 0, 0, 3, 0, 0, 3, 1, 0, 0},
    };
    for (size_t i = 0; i < cases.size(); i++) {
        const std::vector<uint8_t> e = vc1write::add_emulation_prevention(cases[i]);
        EXPECT_EQ(e, escaped[i]) << i;
        // Writing the bound as k + 2 < size avoids the unsigned wrap that size - 2 would give for
        // fewer than two bytes.
        for (size_t k = 0; k + 2 < e.size(); k++)
            EXPECT_FALSE(e[k] == 0 && e[k + 1] == 0 && e[k + 2] <= 2) << i << " at " << k;
        // Removal never lengthens the data, so the escaped size is enough room; the returned count
        // then trims the buffer.
        std::vector<uint8_t> back(e.size());
        const int32_t n = remove_emulation_prevention(e.data(), static_cast<int32_t>(e.size()), back.data());
        back.resize(static_cast<size_t>(n));
        // A payload that ends in 00 00 keeps its tail; units end in a 1 bit.
        EXPECT_EQ(back, cases[i]) << i;
    }
}

}  // namespace
