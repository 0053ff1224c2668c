// Damaged and hostile input: configuration bytes, cut access units, random
// bytes after valid headers and absurd sizes give -1 or the normal result,
// never a crash or an access outside the buffers (run under ASan too).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "LvVC1DecAPI.h"
#include "media/media_file.h"
#include "vc1_streams.h"
#include "sample_file.h"

namespace {

using vc1s::Bytes;

Bytes random_bytes(size_t n, uint32_t seed) {
    Bytes b(n);
    uint32_t x = seed * 2654435761u + 12345;
    for (auto& e : b) {
        x = x * 1103515245u + 12345u;
        e = static_cast<uint8_t>(x >> 23);
    }
    return b;
}

// Decodes one unit from an exact-size heap copy; the result must be -1 or its length.
void expect_sane(LvVC1DecHandle* h, const Bytes& unit, const std::string& what) {
    std::vector<uint8_t> exact(unit);
    const int32_t n = static_cast<int32_t>(exact.size());
    const int32_t ret = LvVC1DecDecode(h, exact.empty() ? nullptr : exact.data(), n);
    EXPECT_TRUE(ret == -1 || (ret >= 0 && ret <= n)) << what << ": " << ret;
}

TEST(Vc1Robustness, ConfigurationBytes) {
    struct Case {
        const char* what;
        int32_t kind;
        Bytes config;
        int32_t result;
    } cases[] = {
        {"WMV3 empty", LV_CODEC_WMV3, {}, -1},
        {"WMV3 one zero byte (Simple, FASTUVMC 0)", LV_CODEC_WMV3, {0x00}, -1},
        {"WMV3 cut after two bytes", LV_CODEC_WMV3, {0x4E, 0xB1}, 0},
        {"WMV3 Simple with EXTENDED_MV", LV_CODEC_WMV3, {0x00, 0x01, 0xC0, 0x01}, -1},
        {"WMV3 Simple", LV_CODEC_WMV3, {0x00, 0x01, 0x80, 0x01}, 0},
        {"WMV3 sprite", LV_CODEC_WMV3, {0x50, 0x00, 0x08, 0x01}, -1},
        {"WMV3 valid", LV_CODEC_WMV3, vc1s::main_sequence(), 0},
        {"WVC1 empty", LV_CODEC_WVC1, {}, -1},
        {"WVC1 fifteen bytes", LV_CODEC_WVC1,
         [] {
             Bytes b = vc1s::adv_config(64, 48);
             b.resize(15);
             return b;
         }(), -1},
        {"WVC1 only start-code prefixes", LV_CODEC_WVC1, {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}, -1},
        {"WVC1 random", LV_CODEC_WVC1, random_bytes(40, 3), -1},
        {"WVC1 entry point of another size", LV_CODEC_WVC1,
         [] {
             Bytes b = {0x25};
             vc1s::append(b, vc1s::unit(0x0F, vc1s::adv_sequence(64, 48)));
             vc1s::append(b, vc1s::unit(0x0E, vc1s::entry_point(96, 48)));
             return b;
         }(), -1},
        {"WVC1 valid", LV_CODEC_WVC1, vc1s::adv_config(64, 48), 0},
    };
    for (const Case& c : cases) {
        LvVC1DecHandle* h = LvVC1DecInit(64, 48, c.kind);
        ASSERT_NE(h, nullptr);
        std::vector<uint8_t> exact(c.config);
        EXPECT_EQ(LvVC1DecConfig(h, exact.empty() ? nullptr : exact.data(), static_cast<int32_t>(exact.size())), c.result)
            << c.what;
        // Whatever the open did, decoding goes on without harm.
        for (uint32_t seed = 0; seed < 4; seed++) expect_sane(h, random_bytes(64, seed), c.what);
        LvVC1DecClose(h);
    }
}

TEST(Vc1Robustness, RandomBytesAfterValidHeaders) {
    for (uint32_t seed = 0; seed < 40; seed++) {
        {
            LvVC1DecHandle* h = LvVC1DecInit(80, 48, LV_CODEC_WMV3);
            ASSERT_EQ(LvVC1DecConfig(h, vc1s::main_sequence(seed & 1 ? 2 : 0, seed & 2 ? 1 : 0, 1).data(), 4), 0);
            Bytes pic = vc1s::main_i_picture(80, 48, 0, 4 + seed % 20, seed & 2, 1, seed & 1 ? 2 : 0);
            pic.resize(4);
            Bytes tail = random_bytes(50 + seed * 7, seed);
            vc1s::append(pic, tail);
            expect_sane(h, pic, "Main I picture, seed " + std::to_string(seed));
            expect_sane(h, tail, "Main random, seed " + std::to_string(seed));
            LvVC1DecClose(h);
        }
        {
            LvVC1DecHandle* h = LvVC1DecInit(80, 48, LV_CODEC_WVC1);
            const Bytes config = vc1s::adv_config(80, 48);
            ASSERT_EQ(LvVC1DecConfig(h, config.data(), static_cast<int32_t>(config.size())), 0);
            BitWriter w;
            vc1s::put_adv_i_header(w, 3);
            Bytes payload = w.bytes;
            vc1s::append(payload, random_bytes(40 + seed * 5, seed + 100));
            expect_sane(h, vc1s::unit(0x0D, payload), "Advanced I picture, seed " + std::to_string(seed));
            // Random units after a frame: slices with any address, user data, headers.
            Bytes au = vc1s::unit(0x0D, payload);
            for (uint8_t suffix : {0x0B, 0x0E, 0x0B, 0x0F, 0x0C, 0x0A})
                vc1s::append(au, vc1s::unit(suffix, random_bytes(seed % 9 + 1, seed + suffix)));
            expect_sane(h, au, "Advanced with random units, seed " + std::to_string(seed));
            expect_sane(h, random_bytes(30 + seed, seed + 200), "Advanced random, seed " + std::to_string(seed));
            LvVC1DecClose(h);
        }
    }
}

TEST(Vc1Robustness, EveryPrefixOfHandBuiltUnits) {
    // A frame with two slices, and a size change, cut at every byte.
    Bytes slices = vc1s::adv_i_frame(48, 64, 3);
    BitWriter s;
    s.put(2, 9);
    s.put(1, 1);  // with a picture header
    vc1s::put_adv_i_header(s, 4);
    vc1s::put_adv_rows(s, 3, 2, 4, -5);
    vc1s::append(slices, vc1s::unit(0x0B, s.bytes));
    Bytes resize = vc1s::unit(0x0F, vc1s::adv_sequence(96, 64));
    vc1s::append(resize, vc1s::unit(0x0E, vc1s::entry_point()));
    vc1s::append(resize, vc1s::adv_i_frame(96, 64, 1));
    for (const Bytes* au : {&slices, &resize}) {
        LvVC1DecHandle* h = LvVC1DecInit(48, 64, LV_CODEC_WVC1);
        const Bytes config = vc1s::adv_config(48, 64);
        ASSERT_EQ(LvVC1DecConfig(h, config.data(), static_cast<int32_t>(config.size())), 0);
        for (size_t n = 1; n <= au->size(); n++)
            expect_sane(h, Bytes(au->begin(), au->begin() + static_cast<long>(n)), "prefix " + std::to_string(n));
        LvVC1DecClose(h);
    }
}

TEST(Vc1Robustness, MutatedValidStreams) {
    // Valid units with a few bytes changed reach the picture loops with
    // damaged headers, slices and macroblocks.
    Bytes adv = vc1s::adv_i_frame(48, 64, 3);
    for (uint32_t addr : {1u, 3u}) {
        BitWriter s;
        s.put(addr, 9);
        s.put(addr == 3, 1);  // the second slice repeats the picture header
        if (addr == 3) vc1s::put_adv_i_header(s, 4);
        vc1s::put_adv_rows(s, 3, static_cast<int32_t>(addr), addr == 1 ? 3 : 4, -5);
        vc1s::append(adv, vc1s::unit(0x0B, s.bytes));
    }
    const Bytes main_pic = vc1s::main_i_picture(48, 64, 4, 12, true, 1, 1);
    uint32_t x = 0x9E3779B9u;
    auto rnd = [&x] {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    };
    for (int32_t kind : {LV_CODEC_WVC1, LV_CODEC_WMV3}) {
        LvVC1DecHandle* h = LvVC1DecInit(48, 64, kind);
        const Bytes config = kind == LV_CODEC_WVC1 ? vc1s::adv_config(48, 64) : vc1s::main_sequence(1, 1, 1);
        ASSERT_EQ(LvVC1DecConfig(h, config.data(), static_cast<int32_t>(config.size())), 0);
        const Bytes& valid = kind == LV_CODEC_WVC1 ? adv : main_pic;
        for (int32_t round = 0; round < 600; round++) {
            Bytes m = valid;
            const uint32_t changes = 1 + rnd() % 4;
            for (uint32_t i = 0; i < changes; i++) {
                const uint32_t r = rnd();
                m[r % m.size()] = static_cast<uint8_t>(r >> 24);
            }
            expect_sane(h, m, "round " + std::to_string(round));
            if (round % 50 == 0) expect_sane(h, valid, "valid, round " + std::to_string(round));
        }
        LvVC1DecClose(h);
    }
}

TEST(Vc1Robustness, SliceHeaderThatChangesThePictureType) {
    // The repeated header of a slice is not checked: a slice that says
    // "skipped" inside the first I picture has no reference to copy from.
    for (uint32_t ptype : {0b1111u, 0b0u, 0b10u, 0b1110u}) {
        Bytes au = vc1s::adv_i_frame(32, 64, 3);
        BitWriter s;
        s.put(2, 9);
        s.put(1, 1);
        s.put(ptype, ptype == 0b1111 ? 4 : (ptype == 0b1110 ? 4 : (ptype == 0b10 ? 2 : 1)));
        for (int i = 0; i < 12; i++) s.put(0x5A, 8);
        vc1s::append(au, vc1s::unit(0x0B, s.bytes));
        LvVC1DecHandle* h = LvVC1DecInit(32, 64, LV_CODEC_WVC1);
        const Bytes config = vc1s::adv_config(32, 64);
        ASSERT_EQ(LvVC1DecConfig(h, config.data(), static_cast<int32_t>(config.size())), 0);
        expect_sane(h, au, "slice picture type " + std::to_string(ptype));
        expect_sane(h, au, "again, slice picture type " + std::to_string(ptype));
        LvVC1DecClose(h);
    }
}

TEST(Vc1Robustness, AbsurdSizes) {
    struct Case {
        int32_t w, h;
    } cases[] = {{0, 0}, {-16, 32}, {1, 1}, {16, 2000}, {2000, 16}, {100000, 100000}, {INT32_MAX, 2}, {17, 15}};
    for (const Case& c : cases) {
        for (int32_t kind : {LV_CODEC_WMV3, LV_CODEC_WVC1}) {
            LvVC1DecHandle* h = LvVC1DecInit(c.w, c.h, kind);
            if (!h) continue;
            const Bytes config = kind == LV_CODEC_WMV3 ? vc1s::main_sequence() : vc1s::adv_config(64, 48);
            const int32_t open = LvVC1DecConfig(h, config.data(), static_cast<int32_t>(config.size()));
            const std::string what = std::to_string(c.w) + "x" + std::to_string(c.h) + " kind " + std::to_string(kind);
            EXPECT_TRUE(open == 0 || open == -1) << what;
            const Bytes pic = kind == LV_CODEC_WMV3 ? vc1s::main_i_picture(64, 48, 2) : vc1s::adv_i_frame(64, 48, 2);
            expect_sane(h, pic, what);
            expect_sane(h, pic, what);
            uint8_t *y = nullptr, *u = nullptr, *v = nullptr;
            LvVC1DecGetFrame(h, &y, &u, &v);
            if (y) {
                // A picture that came out covers the size the handle reports.
                ASSERT_GT(h->width, 0) << what;
                ASSERT_GT(h->height, 0) << what;
                volatile uint8_t sink = y[(h->height - 1) * h->pitch + h->width - 1];
                (void)sink;
            }
            LvVC1DecClose(h);
        }
    }
}

// Every prefix of real access units: the first (I) picture of a few files
// and some P, B and BI pictures after the units in front of them.
TEST(Vc1Robustness, EveryPrefixOfRealAccessUnits) {
    const std::string dir = std::string(QOR_SHARED_DIR) + "/media/";
    struct stat st {};
    if (stat((dir + "SOURCES.md").c_str(), &st) != 0) GTEST_SKIP() << "media folder " << dir << " is missing";
    // Small units are cut at every byte, larger ones at every byte of their
    // first 64 (the headers) and then at spread places, about 100000
    // macroblocks' worth of cuts per unit (a cut picture now stops where its
    // bits end; sample_prefix_test.cpp cuts every sample).
    struct Case {
        const char* file;
        size_t unit;
        bool every_byte;
        bool intra;  // the whole unit must decode
    } cases[] = {
        {"wmv3_main_160x120_wmf10.wmv", 0, true, true},
        {"wvc1_ap_720x480_colbert1a.asf", 0, false, true},
        {"wmv3_main_640x480_wmf9.wmv", 0, false, true},
        {"wvc1_ap_512x284_bframes.wmv", 0, false, true},
        {"wmv3_main_160x120_wmf10.wmv", 1, true, false},     // P
        {"wmv3_main_464x352_dquant.wmv", 1, false, false},   // P with DQUANT
        {"wvc1_ap_512x284_bframes.wmv", 1, false, false},    // P
        {"wvc1_ap_512x284_bframes.wmv", 2, true, false},     // B
        {"wvc1_ap_1280x720_bi.wmv", 16, false, true},        // BI
    };
    for (const Case& c : cases) {
        qorplay::MediaFile media;
        std::string error;
        ASSERT_TRUE(open_sample_media(dir + c.file, &media, &error)) << c.file << ": " << error;
        ASSERT_GT(media.units.size(), c.unit);
        const Bytes& unit = media.units[c.unit].data;
        const std::string what = std::string(c.file) + " unit " + std::to_string(c.unit);
        const int32_t kind = media.codec == qorplay::kFourccWVC1 ? LV_CODEC_WVC1 : LV_CODEC_WMV3;
        LvVC1DecHandle* h = LvVC1DecInit(media.width, media.height, kind);
        ASSERT_EQ(LvVC1DecConfig(h, media.config.data(), static_cast<int32_t>(media.config.size())), 0) << c.file;
        for (size_t i = 0; i < c.unit; i++) expect_sane(h, media.units[i].data, what + " reference " + std::to_string(i));
        // The whole unit first.
        std::vector<uint8_t> whole(unit);
        if (c.intra)
            EXPECT_EQ(LvVC1DecDecode(h, whole.data(), static_cast<int32_t>(whole.size())), static_cast<int32_t>(whole.size()))
                << what;
        else
            expect_sane(h, whole, what);
        const size_t mbs = static_cast<size_t>((media.width + 15) / 16) * ((media.height + 15) / 16);
        const size_t step = c.every_byte ? 1 : unit.size() * mbs / 100000 + 1;
        for (size_t len = 1; len < unit.size(); len += len < 64 ? 1 : step)
            expect_sane(h, Bytes(unit.begin(), unit.begin() + static_cast<long>(len)), what + " prefix " + std::to_string(len));
        LvVC1DecClose(h);
    }
}

}  // namespace
