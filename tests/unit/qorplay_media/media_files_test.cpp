// The sample media: every file is read, frame and key counts match the media notes,
// and the ASF reader agrees byte for byte with the media folder's own parser.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "media/md5.h"
#include "media/media_file.h"
#include "sample_file.h"

using namespace qorplay;

namespace {

std::string media_dir() { return std::string(QOR_SHARED_DIR) + "/media"; }

// One notes file stands for the whole media folder. Without it the tests skip; with it, a missing
// sample is a failure.
bool have_media() {
    struct stat st {};
    return stat((media_dir() + "/SOURCES.md").c_str(), &st) == 0;
}

// Expected reading of one sample. The file name matters too: a leading "odd_" marks a codec that
// fourcc_supported must reject, so renaming a sample can change what is expected of it.
struct Sample {
    const char* file;
    const char* codec;
    int32_t width, height;
    uint32_t frames, keys;
};

// From the media notes (frames = media objects of the video stream).
const Sample kSamples[] = {
    {"wmv3_main_720x576_newsite.wmv", "WMV3", 720, 576, 507, 11},
    {"wmv3_main_640x480_wmf9.wmv", "WMV3", 640, 480, 131, 3},
    {"wmv3_main_464x352_dquant.wmv", "WMV3", 464, 352, 150, 1},
    {"wmv3_main_1280x768_dquant.wmv", "WMV3", 1280, 768, 150, 19},
    {"wmv3_main_320x240_wmf11.wmv", "WMV3", 320, 240, 915, 9},
    {"wmv3_main_1280x800_cpayload.wmv", "WMV3", 1280, 800, 106, 5},
    {"wmv3_main_352x288_allintra.wmv", "WMV3", 352, 288, 20, 20},
    {"wmv3_main_854x480_vst0.wmv", "WMV3", 854, 480, 147, 2},
    {"wmv3_main_640x480_4frames.wmv", "WMV3", 640, 480, 4, 1},
    {"wmv3_main_768x576_1frame.wmv", "WMV3", 768, 576, 1, 1},
    {"wmv3_main_1364x768_nolf.wmv", "WMV3", 1364, 768, 331, 3},
    {"wmv3_main_1920x1020_hd.wmv", "WMV3", 1920, 1020, 388, 1},
    {"wmv3_main_820x504_overlap.wmv", "WMV3", 820, 504, 470, 3},
    {"wmv3_main_160x120_wmf10.wmv", "WMV3", 160, 120, 6532, 44},
    {"wmv3_main_600x800_portrait.wmv", "WMV3", 600, 800, 145, 1},
    {"wvc1_ap_512x284_bframes.wmv", "WVC1", 512, 284, 1877, 13},
    {"wvc1_ap_1368x768_bframes.wmv", "WVC1", 1368, 768, 737, 4},
    {"wvc1_ap_1280x720_bi.wmv", "WVC1", 1280, 720, 107, 7},
    {"wvc1_ap_720x480_colbert1a.asf", "WVC1", 720, 480, 30, 2},
    {"wvc1_ap_1280x720_skip.asf", "WVC1", 1280, 720, 6, 2},
    {"wmv2_1280x960_ms.wmv", "WMV2", 1280, 960, 399, 7},
    {"wmv2_1280x720_ms.wmv", "WMV2", 1280, 720, 136, 2},
    {"wmv2_320x240_wmf11.wmv", "WMV2", 320, 240, 451, 15},
    {"wmv2_854x480_wmapro.wmv", "WMV2", 854, 480, 271, 4},
    {"wmv2_560x320_a.asf", "WMV2", 560, 320, 161, 14},
    {"wmv2_450x270_sample.wmv", "WMV2", 450, 270, 647, 54},
    {"wmv2_640x356_1frame.wmv", "WMV2", 640, 356, 1, 1},
    {"wmv1_640x480_ms.wmv", "WMV1", 640, 480, 200, 3},
    {"wmv1_172x156_ms.wmv", "WMV1", 172, 156, 765, 2},
    {"wmv1_1280x720_potenc_aac.wmv", "WMV1", 1280, 720, 37, 1},
    {"wmv1_1920x1080_ms.wmv", "WMV1", 1920, 1080, 217, 3},
    {"wmv1_320x240_b.wmv", "WMV1", 320, 240, 470, 42},
    {"odd_mp43_160x120.asf", "MP43", 160, 120, 153, 4},
    {"odd_mp43_640x480.wmv", "MP43", 640, 480, 36, 3},
    {"odd_mss2_833x544.wmv", "MSS2", 833, 544, 406, 8},
    {"odd_wvp2_240x180_photostory.wmv", "WVP2", 240, 180, 4093, 55},
};

}  // namespace

TEST(MediaFiles, EverySampleIsReadWithTheNotedCounts) {
    if (!have_media()) GTEST_SKIP() << "SKIPPED: no sample media at " << media_dir();
    for (const Sample& s : kSamples) {
        SCOPED_TRACE(s.file);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(read_sample_file(media_dir() + "/" + s.file, &bytes));
        MediaFile m;
        std::string err;
        ASSERT_TRUE(open_media(bytes.data(), bytes.size(), OpenOptions{}, &m, &err)) << err;
        // video is an index into the stream list, and a negative value means that no video stream
        // was chosen.
        ASSERT_GE(m.video, 0);
        EXPECT_EQ(fourcc_text(m.codec), s.codec);
        // rfind with position 0 matches only at the start of the name, so this is true for every
        // sample without the "odd_" prefix.
        EXPECT_EQ(fourcc_supported(m.codec), std::string(s.file).rfind("odd_", 0) != 0);
        EXPECT_EQ(m.width, s.width);
        EXPECT_EQ(m.height, s.height);
        EXPECT_EQ(m.units.size(), s.frames);
        uint32_t keys = 0, incomplete = 0;
        for (const AccessUnit& au : m.units) {
            // The flags add as 0 or 1, so the sums are the number of key units and the number of
            // units with missing parts.
            keys += au.key;
            incomplete += !au.complete;
        }
        EXPECT_EQ(keys, s.keys);
        EXPECT_EQ(incomplete, 0u);
        // A stream that begins on a non-key unit would give a decoder nothing to predict from.
        EXPECT_TRUE(m.units.empty() || m.units[0].key);
        EXPECT_GT(m.fps_num, 0u);
        if (m.codec == kFourccWMV3) {
            EXPECT_EQ(m.config.size(), 4u);
        }
        if (m.codec == kFourccWVC1) {
            // Codec data: one leading byte, then the sequence header start code; frames carry none.
            ASSERT_GE(m.config.size(), 5u);
            EXPECT_EQ(m.config[1], 0);
            EXPECT_EQ(m.config[3], 1);
            EXPECT_EQ(m.config[4], 0x0F);
            for (const AccessUnit& au : m.units)
                if (au.data.size() >= 3) {
                    // The size check comes first because shorter units, including empty ones, have
                    // no three bytes to compare.
                    EXPECT_FALSE(au.data[0] == 0 && au.data[1] == 0 && au.data[2] == 1);
                }
        }
    }
}

// asfinfo.py --extract writes each WMV3 stream as RCV and each WVC1 stream as a
// start-code stream from its own reassembly; both must match our ASF reading exactly.
TEST(MediaFiles, AsfReaderAgreesWithTheMediaParser) {
#ifndef QORPLAY_PYTHON3
    GTEST_SKIP() << "SKIPPED: no python3 in this build variant";
#else
    if (!have_media()) GTEST_SKIP() << "SKIPPED: no sample media at " << media_dir();
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/qorplay_extract_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    int checked = 0;
    for (const Sample& s : kSamples) {
        std::string codec = s.codec;
        // Only these two codecs have an elementary form that open_media can read back, RCV for
        // WMV3 and start codes for WVC1.
        if (codec != "WMV3" && codec != "WVC1") continue;
        SCOPED_TRACE(s.file);
        std::string cmd = std::string(QORPLAY_PYTHON3) + " " + media_dir() + "/asfinfo.py --extract " + dir + " " +
                          media_dir() + "/" + s.file + " > /dev/null";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        std::string base = std::string(s.file).substr(0, std::string(s.file).rfind('.'));
        std::vector<uint8_t> asf, es;
        ASSERT_TRUE(read_sample_file(media_dir() + "/" + s.file, &asf));
        MediaFile from_asf, from_es;
        std::string err;
        ASSERT_TRUE(open_media(asf.data(), asf.size(), OpenOptions{}, &from_asf, &err)) << err;
        // The extractor names its output after the stream's number, not its position in the list,
        // so the index in video is first turned into that number. Stream 2 of a.wmv would give
        // a.s2.rcv or a.s2.vc1.
        std::string es_path =
            dir + "/" + base + ".s" + std::to_string(from_asf.streams[size_t(from_asf.video)].number) +
            (codec == "WMV3" ? ".rcv" : ".vc1");
        ASSERT_TRUE(read_sample_file(es_path, &es)) << es_path;
        // The file goes as soon as it is in memory. This keeps the folder small, and the rmdir at
        // the end can only remove an empty one.
        std::remove(es_path.c_str());
        ASSERT_TRUE(open_media(es.data(), es.size(), OpenOptions{}, &from_es, &err)) << err;
        EXPECT_EQ(from_es.config.size() <= from_asf.config.size(), true);
        if (codec == "WMV3") {
            EXPECT_EQ(from_es.container, ContainerKind::Rcv);
            EXPECT_EQ(from_es.config, from_asf.config);
            ASSERT_EQ(from_es.units.size(), from_asf.units.size());
            for (size_t i = 0; i < from_es.units.size(); ++i) {
                ASSERT_EQ(from_es.units[i].data, from_asf.units[i].data) << "frame " << i;
                ASSERT_EQ(from_es.units[i].key, from_asf.units[i].key) << "frame " << i;
                // RCV keeps the times as stored in the ASF file, while the ASF reader has already
                // taken the preroll off. With a preroll of 3000 ms, a unit at 40 here matches one
                // at 3040 there.
                ASSERT_EQ(from_es.units[i].pts_ms, from_asf.units[i].pts_ms + uint32_t(from_asf.preroll_ms))
                    << "frame " << i;
            }
        } else {
            // The extractor drops empty frames and puts a frame start code before each one;
            // the first unit also carries the headers.
            EXPECT_EQ(from_es.container, ContainerKind::Vc1Es);
            // ASF codec data has one extra byte in front of the sequence header. Without it the
            // two configurations must be equal.
            EXPECT_EQ(std::vector<uint8_t>(from_asf.config.begin() + 1, from_asf.config.end()), from_es.config);
            // These pointers refer into from_asf.units, which must not change while they are in
            // use. Leaving out the empty units makes the indexes line up with the extracted
            // stream.
            std::vector<const AccessUnit*> nonempty;
            for (const AccessUnit& au : from_asf.units)
                if (!au.data.empty()) nonempty.push_back(&au);
            ASSERT_EQ(from_es.units.size(), nonempty.size());
            for (size_t i = 0; i < nonempty.size(); ++i) {
                const std::vector<uint8_t>& unit = from_es.units[i].data;
                // Four bytes cover the frame start code, and the first unit also has the headers
                // in front. With a 20-byte configuration, 24 bytes are skipped in unit 0 and 4 in
                // the others. Only the bytes are compared, as a start-code stream holds no time
                // stamps.
                size_t skip = (i == 0 ? from_es.config.size() : 0) + 4;
                ASSERT_GE(unit.size(), skip);
                ASSERT_EQ(std::vector<uint8_t>(unit.begin() + long(skip), unit.end()), nonempty[i]->data)
                    << "frame " << i;
            }
        }
        ++checked;
    }
    rmdir(dir.c_str());
    // 15 WMV3 and 5 WVC1 samples. The fixed number catches a loop that passes because it skipped
    // files, and it must change when samples of these codecs are added or removed.
    EXPECT_EQ(checked, 20);
#endif
}

// Real files cut short or with a damaged byte: refused with a message, or read into no
// more frames than the whole file has. A file cut inside its frames reads the frames
// that are whole and says it is cut.
TEST(MediaFiles, CutAndDamagedSamplesStayInBounds) {
    if (!have_media()) GTEST_SKIP() << "SKIPPED: no sample media at " << media_dir();
    uint32_t refused = 0, runs = 0, cut_read = 0;
    for (const Sample& s : kSamples) {
        SCOPED_TRACE(s.file);
        std::vector<uint8_t> whole;
        ASSERT_TRUE(read_sample_file(media_dir() + "/" + s.file, &whole));
        // The file size seeds the number sequence, so each sample gets the same cuts and flips on
        // every run and a failure can be repeated from its k.
        uint64_t x = whole.size();
        for (int k = 0; k < 12; ++k) {
            // A linear congruential step that relies on unsigned wrap-around. Its low bits repeat
            // after short periods, so the uses below shift them away first.
            x = x * 6364136223846793005ull + 1442695040888963407ull;
            std::vector<uint8_t> b = whole;
            if (k < 6) {
                // The remainder is below the full size, so the result is always shorter than the
                // original and may even be empty.
                b.resize(size_t((x >> 16) % whole.size()));
            } else {
                size_t at = size_t((x >> 16) % std::min<size_t>(whole.size(), 6000));  // header and first packets
                // k runs from 6 to 11 here, so the flipped bits are 0x40, 0x80, 0x01, 0x02, 0x04
                // and 0x08, one for each run.
                b[at] ^= uint8_t(1u << (k & 7));
            }
            MediaFile m;
            std::string err;
            ++runs;
            if (open_media(b.data(), b.size(), OpenOptions{}, &m, &err)) {
                // The bound is the noted count plus 64, which leaves room for a damaged byte that
                // splits data into extra units. A one-frame sample may thus give up to 65.
                EXPECT_LE(m.units.size(), size_t(s.frames) + 64) << "k=" << k;
                if (k < 6 && b.size() < whole.size()) {
                    cut_read++;
                    // Either report will do: cut for a frame that is broken off, notes for a file
                    // that ends cleanly but is shorter than its header says.
                    EXPECT_FALSE(m.cut.empty() && m.notes.empty()) << "a cut at " << b.size() << " went unnoticed";
                }
            } else {
                EXPECT_FALSE(err.empty());
                ++refused;
            }
        }
    }
    // 36 samples with 12 runs each make 432 runs, of which 216 are cuts. More than 108 cuts must
    // open, so a reader that simply refused every short file would fail here.
    EXPECT_GT(cut_read, runs / 4);  // cuts inside the data read what is whole
}

// Digest of everything the readers hand the session (configuration, bytes, times, key
// flags): the same on every build variant. The values agree with asfinfo.py's reading.
TEST(MediaFiles, ReaderOutputIsTheSameOnEveryVariant) {
    if (!have_media()) GTEST_SKIP() << "SKIPPED: no sample media at " << media_dir();
    struct Digest {
        const char* file;
        const char* md5;
    };
    // Any change to the bytes, times, key flags or configuration of these samples changes the
    // digest, so a deliberate change in reader output needs new values here.
    const Digest digests[] = {
        {"wmv3_main_1280x800_cpayload.wmv", "b84054cea8e5afb22063b4da363e4482"},
        {"wvc1_ap_1280x720_skip.asf", "2e1d7af4089a245b259acfe3c3888f50"},
        {"wmv2_560x320_a.asf", "ec41253bff390febb5ff073583cac4df"},
        {"odd_mp43_160x120.asf", "2e95c707146b7c96fd470b1b710f19c6"},
    };
    for (const Digest& d : digests) {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(read_sample_file(media_dir() + "/" + d.file, &bytes));
        MediaFile m;
        std::string err;
        ASSERT_TRUE(open_media(bytes.data(), bytes.size(), OpenOptions{}, &m, &err)) << err;
        Md5 md5;
        md5_init(&md5);
        // The order is part of the digest: configuration first, then for each unit its data
        // followed by its time and key flag.
        md5_update(&md5, m.config.data(), m.config.size());
        for (const AccessUnit& au : m.units) {
            // Shifts write the time low byte first on any machine, which hashing the integer from
            // memory would not do. A key unit at 40 ms adds 28 00 00 00 01.
            uint8_t tail[5] = {uint8_t(au.pts_ms), uint8_t(au.pts_ms >> 8), uint8_t(au.pts_ms >> 16),
                               uint8_t(au.pts_ms >> 24), uint8_t(au.key)};
            md5_update(&md5, au.data.data(), au.data.size());
            md5_update(&md5, tail, sizeof tail);
        }
        uint8_t out[16];
        md5_final(&md5, out);
        EXPECT_EQ(md5_hex(out), d.md5) << d.file;
    }
}
