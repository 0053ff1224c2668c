// Every access unit of the I/P sample files decodes, and each P picture
// uses up its bits exactly: a picture that desynchronises anywhere ends far
// from the end of its data.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "LvVC1DecAPI.h"
#include "api/decoder_instance.h"
#include "media/media_file.h"
#include "vc1/vc1_state.h"
#include "sample_file.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::string media_dir() { return std::string(QOR_SHARED_DIR) + "/media/"; }

bool media_present() {
    struct stat st {};
    return stat((media_dir() + "SOURCES.md").c_str(), &st) == 0;
}

// Bits after the last macroblock, as the stream must leave them: WMV3 pads
// with 0-7 zero bits, WVC1 with a one bit and then zeros. A WVC1 unit may
// end with an end-of-sequence start code (trailing bits not of the picture).
std::string tail_fault(const Vc1DecoderState* v, bool advanced, int32_t trailing) {
    BitReader gb = v->s.gb;
    const int32_t left = bitreader_bits_left(&gb) - trailing;
    if (advanced) {
        if (left < 1 || left > 8) return std::to_string(left) + " bits left";
        if (!bitreader_read_bit(&gb)) return "no stop bit";
        if (left > 1 && bitreader_read(&gb, left - 1) != 0) return "stop bit not followed by zeros";
        return {};
    }
    if (left < 0 || left > 7) return std::to_string(left) + " bits left";
    if (left > 0 && bitreader_read(&gb, left) != 0) return "nonzero padding";
    return {};
}

struct FileCase {
    const char* file;
    bool advanced;
    bool b_pictures = false;  // B pictures may fail while they are not decoded
};

// All WMV3 samples are Main profile I/P; the two WVC1 ones hold no B pictures.
const FileCase kFiles[] = {
    {"wmv3_main_720x576_newsite.wmv", false}, {"wmv3_main_640x480_wmf9.wmv", false},
    {"wmv3_main_464x352_dquant.wmv", false},  {"wmv3_main_1280x768_dquant.wmv", false},
    {"wmv3_main_320x240_wmf11.wmv", false},   {"wmv3_main_1280x800_cpayload.wmv", false},
    {"wmv3_main_352x288_allintra.wmv", false}, {"wmv3_main_854x480_vst0.wmv", false},
    {"wmv3_main_640x480_4frames.wmv", false}, {"wmv3_main_768x576_1frame.wmv", false},
    {"wmv3_main_1364x768_nolf.wmv", false},   {"wmv3_main_1920x1020_hd.wmv", false},
    {"wmv3_main_820x504_overlap.wmv", false}, {"wmv3_main_160x120_wmf10.wmv", false},
    {"wmv3_main_600x800_portrait.wmv", false}, {"wvc1_ap_720x480_colbert1a.asf", true},
    {"wvc1_ap_1280x720_skip.asf", true},
    {"wvc1_ap_512x284_bframes.wmv", true, true},
    {"wvc1_ap_1368x768_bframes.wmv", true, true},
    {"wvc1_ap_1280x720_bi.wmv", true, true},
};

// QOR_VC1_ALL_UNITS=1 decodes whole files; by default each file stops after
// enough units to cover its first key frame and a run of P pictures.
size_t unit_limit() {
    const char* all = std::getenv("QOR_VC1_ALL_UNITS");
    return all && *all == '1' ? SIZE_MAX : 40;
}

TEST(Vc1PMedia, EveryUnitDecodesAndPPicturesEndOnTheirLastBit) {
    if (!media_present()) GTEST_SKIP() << "media folder " << media_dir() << " is missing";
    for (const FileCase& c : kFiles) {
        qorplay::MediaFile media;
        std::string error;
        ASSERT_TRUE(open_sample_media(media_dir() + c.file, &media, &error)) << c.file << ": " << error;
        LvVC1DecHandle* h = LvVC1DecInit(media.width, media.height, c.advanced ? LV_CODEC_WVC1 : LV_CODEC_WMV3);
        ASSERT_NE(h, nullptr);
        ASSERT_EQ(LvVC1DecConfig(h, media.config.data(), static_cast<int32_t>(media.config.size())), 0) << c.file;
        const size_t count = std::min(media.units.size(), unit_limit());
        int32_t failures = 0, p_pictures = 0, tail_faults = 0, mixed = 0, intensity = 0;
        for (size_t u = 0; u < count; u++) {
            Bytes unit = media.units[u].data;
            const int32_t r = LvVC1DecDecode(h, unit.data(), static_cast<int32_t>(unit.size()));
            const auto* v = static_cast<const Vc1DecoderState*>(h->instance->context->priv);
            if (r != static_cast<int32_t>(unit.size())) {
                const bool b_picture = v->s.pict_type == PICTURE_B && !v->bi_type;
                if (c.b_pictures && b_picture) continue;
                if (failures++ < 3) ADD_FAILURE() << c.file << " unit " << u << " gives " << r;
                continue;
            }
            if (v->s.pict_type != PICTURE_P || v->p_frame_skipped) continue;
            p_pictures++;
            const int32_t mode = v->mv_mode == VC1_MV_INTENSITY_COMP ? v->mv_mode2 : v->mv_mode;
            mixed += mode == VC1_MV_MIXED;
            intensity += v->mv_mode == VC1_MV_INTENSITY_COMP;
            const size_t n = unit.size();
            const bool eos = c.advanced && n > 4 && unit[n - 4] == 0 && unit[n - 3] == 0 && unit[n - 2] == 1 &&
                             unit[n - 1] == 0x0A;
            const std::string fault = tail_fault(v, c.advanced, eos ? 32 : 0);
            if (!fault.empty() && tail_faults++ < 3) ADD_FAILURE() << c.file << " unit " << u << ": " << fault;
        }
        LvVC1DecClose(h);
        const std::string name = c.file;
        if (name.find("allintra") == std::string::npos && name.find("1frame") == std::string::npos) {
            EXPECT_GT(p_pictures, 0) << c.file;
        }
        std::printf("%s: %zu units, %d failed, %d P pictures (%d mixed-vector, %d intensity-compensated), %d with a bad tail\n",
                    c.file, count, failures, p_pictures, mixed, intensity, tail_faults);
    }
}

}  // namespace
