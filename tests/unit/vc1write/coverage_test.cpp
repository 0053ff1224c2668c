// The coverage streams: the writer makes the committed files again on this
// build (its reconstruction included), and both the decoder library and the
// plug-in hand out exactly the pictures the writer reconstructed.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "LvVC1DecAPI.h"
#include "coverage.h"
#include "media/media_file.h"
#include "media/picture.h"
#include "qorcal_plugin.h"

namespace {

using vc1write::StreamSpec;
using vc1write::WrittenStream;

const std::string kDir = std::string(QOR_TEST_DATA_DIR) + "/vc1write/";

// A file that cannot be opened gives an empty vector, so a missing committed stream shows up as a
// mismatch in the comparison and not as an error here.
std::vector<uint8_t> read_file(const std::string& path) {
    std::vector<uint8_t> d;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return d;
    uint8_t buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) d.insert(d.end(), buf, buf + n);
    std::fclose(f);
    return d;
}

// Expected MD5 after each access unit ("-" when nothing is handed out).
std::vector<std::string> expected_md5s(const WrittenStream& w) {
    // Keeps one entry per access unit, so that index i here, in the writer's units and in the
    // reopened file means the same unit.
    std::vector<std::string> out;
    for (size_t i = 0; i < w.stream.units.size(); i++)
        out.push_back(w.stream.hands_out[i] ? vc1write::picture_md5(w.stream.handed_out[i]) : "-");
    return out;
}

struct Written {
    StreamSpec recipe;
    WrittenStream w;
    // Parsed back from the bytes in w.file, so the decoding tests get their units through the
    // container reader and not straight from the writer.
    qorplay::MediaFile media;
};

// Every coverage stream, written once for all tests of this program.
const std::vector<Written>& written() {
    // Built on the first call, whichever test makes it, and shared afterwards. The expectations
    // inside are therefore reported under that first test, and a stream that failed is still added
    // to the list.
    static const std::vector<Written> all = [] {
        std::vector<Written> v;
        for (const StreamSpec& s : vc1write::coverage_specs()) {
            Written x;
            x.recipe = s;
            std::string error;
            EXPECT_TRUE(vc1write::write_stream(s, &x.w, &error)) << s.name << ": " << error;
            std::string why;
            EXPECT_TRUE(qorplay::open_media(x.w.file.data(), x.w.file.size(), {}, &x.media, &why)) << s.name << why;
            v.push_back(std::move(x));
        }
        return v;
    }();
    return all;
}

TEST(WriterCoverage, RegeneratesTheCommittedStreamsAndLists) {
    std::string lists;
    ASSERT_FALSE(written().empty());
    for (const Written& x : written()) {
        // Compares the whole file byte by byte, container included.
        EXPECT_EQ(read_file(kDir + x.recipe.name), x.w.file) << x.recipe.name << ": regenerate with vc1write --coverage";
        EXPECT_GE(x.w.psnr_min, x.recipe.psnr_floor) << x.recipe.name;
        std::printf("%-20s %3zu pictures  Y-PSNR min %.2f dB (floor %.1f)\n", x.recipe.name.c_str(),
                    x.w.stream.units.size(), x.w.psnr_min, x.recipe.psnr_floor);
        // The lists are joined in the order of coverage_specs(), so the committed list must keep
        // that order too.
        const std::vector<uint8_t> l = vc1write::picture_list(x.recipe.name, x.w);
        lists.append(l.begin(), l.end());
    }
    const std::vector<uint8_t> file = read_file(kDir + "coverage.md5");
    std::string committed(file.begin(), file.end());
    // The list without its comment head.
    const size_t body = committed.find("\nfile ");
    ASSERT_NE(body, std::string::npos);
    EXPECT_EQ(committed.substr(body + 1), lists);
}

// Decodes unit by unit and fetches the output after each call, so a picture handed out one unit
// early or late fails just as a wrong sample does.
TEST(WriterCoverage, DecoderLibraryHandsOutTheReconstruction) {
    for (const Written& x : written()) {
        const std::vector<std::string> want = expected_md5s(x.w);
        const int32_t kind = x.media.codec == qorplay::kFourccWVC1 ? LV_CODEC_WVC1 : LV_CODEC_WMV3;
        LvVC1DecHandle* h = LvVC1DecInit(x.media.width, x.media.height, kind);
        ASSERT_NE(h, nullptr);
        ASSERT_EQ(LvVC1DecConfig(h, x.media.config.data(), static_cast<int32_t>(x.media.config.size())), 0)
            << x.recipe.name;
        // Stops the test on a different count, as the loop below indexes want by the file's units.
        ASSERT_EQ(x.media.units.size(), want.size()) << x.recipe.name;
        int32_t equal = 0;
        for (size_t i = 0; i < x.media.units.size(); i++) {
            const auto& u = x.media.units[i].data;
            EXPECT_GE(LvVC1DecDecode(h, u.data(), static_cast<int32_t>(u.size())), 0) << x.recipe.name << " " << i;
            uint8_t *y = nullptr, *cb = nullptr, *cr = nullptr;
            LvVC1DecGetFrame(h, &y, &cb, &cr);
            if (want[i] == "-") {
                // Before the first picture there must be no output at all. For later units marked
                // "-" the planes are not looked at.
                if (i == 0) {
                    EXPECT_EQ(y, nullptr) << x.recipe.name;
                }
                continue;
            }
            // Stops here on a null plane, because the next line reads the samples.
            ASSERT_NE(y, nullptr) << x.recipe.name << " " << i;
            const std::string got = qorplay::picture_md5(qorplay::decoder_picture(y, cb, cr, h->width, h->height, h->pitch));
            EXPECT_EQ(got, want[i]) << x.recipe.name << " access unit " << i << " (" << x.w.stream.units[i].type << ")";
            equal += got == want[i];
        }
        LvVC1DecClose(h);
        std::printf("%-20s library: %d pictures equal to the reconstruction\n", x.recipe.name.c_str(), equal);
    }
}

// The same comparison through the plug-in's entry points, with size and pitch as Init reports them
// rather than from the decoder handle.
TEST(WriterCoverage, PluginHandsOutTheReconstruction) {
    g_nCALLogLevel = -1;
    for (const Written& x : written()) {
        const std::vector<std::string> want = expected_md5s(x.w);
        ASSERT_FALSE(x.media.units.empty());
        int32_t w = x.media.width, hgt = x.media.height, pitch = 0;
        void* session = nullptr;
        const auto& first = x.media.units[0].data;
        // Init already takes the first access unit. That is why the loop sends data only from unit
        // 1 on, yet fetches a picture for unit 0 as well.
        ASSERT_EQ(qorCALBody_Video_WMV_Init(x.media.codec, x.media.config.data(),
                                            static_cast<int32_t>(x.media.config.size()), first.data(),
                                            static_cast<int32_t>(first.size()), 0, &w, &hgt, &pitch, &session),
                  0)
            << x.recipe.name;
        int32_t equal = 0;
        for (size_t i = 0; i < x.media.units.size(); i++) {
            if (i > 0) {
                const auto& u = x.media.units[i].data;
                int32_t status = 0;
                qorCALBody_Video_WMV_Dec(u.data(), static_cast<int32_t>(u.size()), 0, 0, 0, &status, session);
                EXPECT_EQ(status, QOR_STATUS_DECODED) << x.recipe.name << " " << i;
            }
            // GetOutput is not called for a unit that hands nothing out.
            if (want[i] == "-") continue;
            uint8_t *y = nullptr, *cb = nullptr, *cr = nullptr;
            uint32_t ts = 0;
            qorCALBody_Video_WMV_GetOutput(&y, &cb, &cr, &ts, session);
            ASSERT_NE(y, nullptr) << x.recipe.name << " " << i;
            const std::string got = qorplay::picture_md5(qorplay::decoder_picture(y, cb, cr, w, hgt, pitch));
            EXPECT_EQ(got, want[i]) << x.recipe.name << " access unit " << i;
            equal += got == want[i];
        }
        qorCALBody_Video_WMV_Close(session);
        std::printf("%-20s plug-in: %d pictures equal to the reconstruction\n", x.recipe.name.c_str(), equal);
    }
}

// Advanced-profile streams carry start codes only where units begin.
TEST(WriterCoverage, ElementaryStreamsHaveNoEmulatedStartCodes) {
    for (const Written& x : written()) {
        if (x.recipe.seq.profile != vc1write::kAdvanced) continue;
        const std::vector<uint8_t>& d = x.w.file;
        int32_t frames = 0;
        // Adding 3 to i instead of subtracting it from the unsigned size keeps files shorter than
        // four bytes out of the loop.
        for (size_t i = 0; i + 3 < d.size(); i++) {
            if (d[i] || d[i + 1] || d[i + 2] != 1) continue;
            const uint8_t suffix = d[i + 3];
            // The accepted suffixes are end of sequence, slice, frame, entry point and sequence
            // header.
            EXPECT_TRUE(suffix == 0x0A || suffix == 0x0B || suffix == 0x0D || suffix == 0x0E || suffix == 0x0F)
                << x.recipe.name << " byte " << i << " suffix " << int(suffix);
            frames += suffix == 0x0D;
        }
        // A chance 00 00 01 0D inside a payload would pass the suffix check, but it makes this
        // count exceed the number of units.
        EXPECT_EQ(frames, static_cast<int32_t>(x.w.stream.units.size())) << x.recipe.name;
    }
}

}  // namespace
