// Hostile input that used to cost seconds of work or gigabytes of memory:
// sizes beyond the library's largest picture, units whose macroblocks need
// bits the unit does not have, slices that go back up the picture, and what
// a configuration may make the library allocate.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "LvVC1DecAPI.h"
#include "captured_log.h"
#include "common/lib_memory.h"
#include "qorcal_plugin.h"
#include "vc1_streams.h"

namespace {

using vc1s::Bytes;

constexpr uint32_t kWmv1 = 0x31564D57u, kWmv2 = 0x32564D57u, kWmv3 = 0x33564D57u, kWvc1 = 0x31435657u;

struct Session {
    void* s = nullptr;
    int32_t w, h, pitch = 0;
    int32_t rc;
    Session(uint32_t code, int32_t width, int32_t height, const Bytes& config, const Bytes& first) : w(width), h(height) {
        g_nCALLogLevel = 0;
        rc = qorCALBody_Video_WMV_Init(code, config.data(), static_cast<int32_t>(config.size()), first.data(),
                                       static_cast<int32_t>(first.size()), 0, &w, &h, &pitch, &s);
    }
    ~Session() {
        if (s) qorCALBody_Video_WMV_Close(s);
        g_nCALLogLevel = -1;
    }
    int32_t dec(const Bytes& au) {
        int32_t status = -1;
        qorCALBody_Video_WMV_Dec(au.data(), static_cast<int32_t>(au.size()), 0, 0, 0, &status, s);
        return status;
    }
};

Bytes head(const Bytes& b, size_t n) { return Bytes(b.begin(), b.begin() + static_cast<long>(n < b.size() ? n : b.size())); }

// A WVC1 stream announcing 8192 x 8192 with 21 units of 8 bytes (240 bytes
// in all), and a WMV3 session whose container says 16000 x 16000 with two
// 8-byte units, once cost 32 s and 1.9 GB. Both sizes lie beyond the
// largest picture, so Init answers -1 with no session, having allocated no
// picture memory, and the engine hears why.
TEST(Vc1HostileInput, SizesBeyondTheLargestPictureFailInitBeforeAllocating) {
    struct Case {
        const char* what;
        uint32_t code;
        int32_t w, h;  // as the container gives them (WVC1: probed from the config)
        Bytes config;
        Bytes unit;  // the first of the units that followed
    } cases[] = {
        {"WVC1 8192x8192", kWvc1, 0, 0, vc1s::adv_config(8192, 8192), head(vc1s::adv_i_frame(64, 64, 2), 8)},
        {"WMV3 16000x16000", kWmv3, 16000, 16000, vc1s::main_sequence(), head(vc1s::main_i_picture(64, 64, 2), 8)},
        {"WVC1 4098 wide", kWvc1, 0, 0, vc1s::adv_config(4098, 64), head(vc1s::adv_i_frame(64, 64, 2), 8)},
        {"WMV3 4096x2320", kWmv3, 4096, 2320, vc1s::main_sequence(), head(vc1s::main_i_picture(64, 64, 2), 8)},
        // WMV1 and WMV2 pictures carry no size either: the container's must do.
        {"WMV1 16000x16000", kWmv1, 16000, 16000, {0, 0, 0, 0}, {0x40, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE}},
        {"WMV2 4097x64", kWmv2, 4097, 64, {0, 0, 0, 0}, {0x40, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE}},
    };
    for (const Case& c : cases) {
        CapturedLog log;
        lv_reset_bytes_peak();
        const size_t before = lv_bytes_in_use();
        Session ss(c.code, c.w, c.h, c.config, c.unit);
        EXPECT_EQ(ss.rc, -1) << c.what;
        EXPECT_EQ(ss.s, nullptr) << c.what;
        EXPECT_TRUE(log.contains("LvVC1DecConfig Failed(-1)")) << c.what;
        EXPECT_LT(lv_bytes_peak() - before, size_t{64} << 10) << c.what;
        EXPECT_EQ(lv_bytes_in_use(), before) << c.what;
    }
}

// At the largest accepted size the same short units are damaged pictures:
// the macroblock loops stop at the first macroblock without bits, so each
// unit is refused (status 9) after a few macroblocks instead of "decoding"
// 36,864 of them from zero bits. A whole picture still decodes afterwards.
TEST(Vc1HostileInput, UnitsWithoutBitsForTheirMacroblocksAreRefused) {
    struct Case {
        const char* what;
        uint32_t code;
        Bytes config;
        Bytes picture;
    } cases[] = {
        {"WVC1", kWvc1, vc1s::adv_config(4096, 2304), vc1s::adv_i_frame(4096, 2304, 3)},
        {"WMV3", kWmv3, vc1s::main_sequence(), vc1s::main_i_picture(4096, 2304, 3)},
    };
    for (const Case& c : cases) {
        g_nCALLogLevel = -1;
        Session ss(c.code, 4096, 2304, c.config, head(c.picture, 8));
        ASSERT_EQ(ss.rc, 0) << c.what;
        ASSERT_EQ(ss.w, 4096);
        ASSERT_EQ(ss.h, 2304);
        for (int i = 0; i < 21; i++) EXPECT_EQ(ss.dec(head(c.picture, 8)), 9) << c.what << " unit " << i;
        // Cut anywhere in the macroblock data: refused as well.
        for (size_t n : {c.picture.size() / 4, c.picture.size() / 2, c.picture.size() - 64})
            EXPECT_EQ(ss.dec(head(c.picture, n)), 9) << c.what << " cut to " << n;
        EXPECT_EQ(ss.dec(c.picture), 14) << c.what;
    }
}

// Slices follow each other down the picture. One that starts above the rows
// already decoded would decode them again (a few bytes per slice buying a
// whole picture of work): the picture is refused. So is a slice whose
// repeated picture header runs past the slice.
TEST(Vc1HostileInput, SlicesThatGoBackOrRunOutAreRefused) {
    const int32_t w = 32, h = 64, mb_w = 2, mb_h = 4;
    auto slice = [&](uint32_t addr, int32_t rows, bool header) {
        BitWriter s;
        s.put(addr, 9);
        s.put(header, 1);
        if (header) s.put(0b110, 3);  // a header that stops right after its picture type
        else vc1s::put_adv_rows(s, mb_w, 0, rows, 1);
        if (!header) s.put(1, 1);
        return vc1s::unit(0x0B, s.bytes);
    };
    auto picture = [&](std::initializer_list<Bytes> slices) {
        BitWriter frame;
        vc1s::put_adv_i_header(frame, mb_h);
        vc1s::put_adv_rows(frame, mb_w, 0, 2, 4);
        frame.put(1, 1);
        Bytes au = vc1s::unit(0x0D, frame.bytes);
        for (const Bytes& s : slices) vc1s::append(au, s);
        return au;
    };
    struct Case {
        const char* what;
        Bytes au;
        bool decodes;
    } cases[] = {
        {"rows 2 and 3 in order", picture({slice(2, 1, false), slice(3, 1, false)}), true},
        {"an empty slice between", picture({slice(2, 0, false), slice(2, 2, false)}), true},
        {"second slice back at row 1", picture({slice(2, 1, false), slice(1, 3, false)}), false},
        {"back to row 0 again and again",
         picture({slice(3, 1, false), slice(0, 4, false), slice(3, 1, false), slice(0, 4, false)}), false},
        {"repeated header past the slice", picture({slice(2, 2, true)}), false},
    };
    const Bytes config = vc1s::adv_config(w, h);
    for (const Case& c : cases) {
        LvVC1DecHandle* dec = LvVC1DecInit(w, h, LV_CODEC_WVC1);
        ASSERT_EQ(LvVC1DecConfig(dec, config.data(), static_cast<int32_t>(config.size())), 0);
        const int32_t n = static_cast<int32_t>(c.au.size());
        EXPECT_EQ(LvVC1DecDecode(dec, c.au.data(), n), c.decodes ? n : -1) << c.what;
        // The handle stays usable.
        const Bytes next = vc1s::adv_i_frame(w, h, 0);
        EXPECT_EQ(LvVC1DecDecode(dec, next.data(), static_cast<int32_t>(next.size())), static_cast<int32_t>(next.size()))
            << c.what;
        LvVC1DecClose(dec);
    }
}

// What a configuration makes the library allocate: the pictures it declares
// need (four picture buffers with their margins, WVC1's unescape buffer and
// small per-macroblock tables), never more, whatever the size.
TEST(Vc1HostileInput, AllocationFollowsTheDeclaredPictureSize) {
    struct Case {
        int32_t kind, w, h;
    } cases[] = {
        {LV_CODEC_WMV3, 16, 16},    {LV_CODEC_WMV3, 176, 144},  {LV_CODEC_WMV3, 1920, 1088}, {LV_CODEC_WMV3, 4096, 2304},
        {LV_CODEC_WMV3, 2304, 4096}, {LV_CODEC_WVC1, 16, 16},   {LV_CODEC_WVC1, 720, 576},   {LV_CODEC_WVC1, 4096, 2304},
        {LV_CODEC_WVC1, 4096, 16},
    };
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.kind) + " " + std::to_string(c.w) + "x" + std::to_string(c.h);
        lv_reset_bytes_peak();
        const size_t before = lv_bytes_in_use();
        LvVC1DecHandle* dec = LvVC1DecInit(c.w, c.h, c.kind);
        const Bytes config = c.kind == LV_CODEC_WVC1 ? vc1s::adv_config(c.w, c.h) : vc1s::main_sequence();
        ASSERT_EQ(LvVC1DecConfig(dec, config.data(), static_cast<int32_t>(config.size())), 0) << what;
        const Bytes pic = c.kind == LV_CODEC_WVC1 ? vc1s::adv_i_frame(c.w, c.h, 1) : vc1s::main_i_picture(c.w, c.h, 1);
        EXPECT_EQ(LvVC1DecDecode(dec, pic.data(), static_cast<int32_t>(pic.size())), static_cast<int32_t>(pic.size()))
            << what;
        // One buffer: both sides rounded up to 16 plus the margins, 4:2:0.
        const double picture = 1.5 * ((c.w + 15) / 16 * 16 + 64) * ((c.h + 15) / 16 * 16 + 64);
        const double unescape = c.kind == LV_CODEC_WVC1 ? 1.5 * c.w * c.h : 0;
        const double macroblocks = ((c.w + 15) / 16) * ((c.h + 15) / 16);
        const double used = static_cast<double>(lv_bytes_peak() - before);
        // Row-sized scratch (edge emulation, predictors) grows with the width alone.
        EXPECT_LT(used, 4 * picture + unescape + 512 * macroblocks + 64.0 * (c.w + 64) + (256 << 10)) << what;
        EXPECT_GT(used, 4 * picture + unescape) << what << ": four picture buffers";
        LvVC1DecClose(dec);
        EXPECT_EQ(lv_bytes_in_use(), before) << what;
    }
}

}  // namespace
