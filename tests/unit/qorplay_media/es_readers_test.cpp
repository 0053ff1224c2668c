// RCV and VC-1 start-code readers, and the choice of reader by content.
#include <gtest/gtest.h>

#include <algorithm>

#include "media/media_file.h"
#include "media_fixtures.h"

using namespace qorplay;
using fixtures::Bytes;
using fixtures::RcvFrame;

namespace {

// The four configuration bytes that every RCV file here carries. The top two bits of 0x46 are 01,
// which is Main profile; the damage test turns them into 11 by writing 0xC6.
const Bytes kStructC = {0x46, 0x49, 0x48, 0x01};

// Frames of 50, 1, 0 and 20 bytes stamped 40 ms apart. The empty third frame must still come out
// as a unit, and the 40 ms step matches the 25 frames a second that the callers pass, so stored
// and computed times agree.
std::vector<RcvFrame> rcv_frames() {
    return {{fixtures::pattern_bytes(50, 1), true, 0},
            {fixtures::pattern_bytes(1, 2), false, 40},
            {Bytes{}, false, 80},
            {fixtures::pattern_bytes(20, 3), true, 120}};
}

// Opens with default options, so container choice and unit limit are the reader's own. The tests
// that need another limit call open_media directly.
bool open(const Bytes& file, MediaFile* m, std::string* err) {
    return open_media(file.data(), file.size(), OpenOptions{}, m, err);
}

// Frame payloads without zero bytes cannot fake a start code.
Bytes frame_body(size_t n, uint32_t seed) {
    Bytes b = fixtures::pattern_bytes(n, seed);
    // Setting bit 4 makes each byte at least 0x10: 0x00 becomes 0x10 and 0x01 becomes 0x11, so the
    // sequence 00 00 01 cannot appear inside a body.
    for (uint8_t& x : b) x |= 0x10;
    return b;
}

}  // namespace

TEST(RcvReader, Version2And1GiveFramesKeysAndTimes) {
    for (int version : {2, 1}) {
        SCOPED_TRACE("version " + std::to_string(version));
        auto frames = rcv_frames();
        Bytes file = fixtures::build_rcv(kStructC, 640, 480, frames, version, 25);
        MediaFile m;
        std::string err;
        ASSERT_TRUE(open(file, &m, &err)) << err;
        EXPECT_EQ(m.container, ContainerKind::Rcv);
        EXPECT_EQ(m.codec, kFourccWMV3);
        EXPECT_EQ(m.width, 640);
        EXPECT_EQ(m.height, 480);
        EXPECT_EQ(m.config, kStructC);
        EXPECT_EQ(m.fps_num, 25u);
        EXPECT_EQ(m.fps_den, 1u);
        ASSERT_EQ(m.units.size(), frames.size());
        for (size_t i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(m.units[i].data, frames[i].data) << i;
            EXPECT_EQ(m.units[i].key, frames[i].key) << i;
            // Version 2 gets the same numbers from its stored stamps of 0, 40, 80 and 120, so one
            // expectation serves both versions.
            EXPECT_EQ(m.units[i].pts_ms, 40u * i) << i;  // version 1 times come from the frame rate
        }
        // Version 1 carries no frame rate: the reader says it assumed one.
        EXPECT_EQ(m.notes.size(), version == 1 ? 1u : 0u);
    }
}

TEST(RcvReader, UnknownFrameRateFallsBackToTimeStamps) {
    // With all bits set the header gives no usable rate, so the 25 expected below can only come
    // from the frame stamps: 3 * 1000 / 120.
    Bytes file = fixtures::build_rcv(kStructC, 64, 48, rcv_frames(), 2, 0xFFFFFFFFu);
    MediaFile m;
    std::string err;
    ASSERT_TRUE(open(file, &m, &err)) << err;
    EXPECT_EQ(m.fps_num, 25u);  // 3 intervals over 120 ms
    EXPECT_EQ(m.fps_den, 1u);
}

// A cut inside the header is an error. A cut inside a frame keeps the frames before
// it and says the file is cut; a cut on a frame boundary is a shorter file whose
// header no longer matches (a note).
TEST(RcvReader, TruncationAndDamage) {
    Bytes file = fixtures::build_rcv(kStructC, 64, 48, rcv_frames(), 2, 25);
    // Offsets at which a cut leaves only whole frames. The version 2 header takes 36 bytes and
    // each frame adds an 8-byte header plus its data, which gives 36, 94, 103, 111 and 139.
    std::vector<size_t> boundaries = {36};
    for (const RcvFrame& f : rcv_frames()) boundaries.push_back(boundaries.back() + 8 + f.data.size());
    for (size_t n = 0; n < file.size(); ++n) {
        SCOPED_TRACE("cut at " + std::to_string(n));
        Bytes cut(file.begin(), file.begin() + long(n));
        MediaFile m;
        std::string err;
        bool ok = open(cut, &m, &err);
        // A header with no frames behind it is already enough to open, so a cut at exactly 36
        // succeeds with zero units.
        EXPECT_EQ(ok, n >= 36) << err;
        if (!ok) {
            EXPECT_FALSE(err.empty());
            continue;
        }
        // Counts the frames that end at or before the cut. A cut at 100 lies between 94 and 103,
        // so upper_bound lands on index 2 and one frame is whole. Cuts below 36 must have left the
        // loop by now, because the subtraction would wrap for them.
        const size_t whole = size_t(std::upper_bound(boundaries.begin(), boundaries.end(), n) - boundaries.begin()) - 1;
        ASSERT_EQ(m.units.size(), whole);
        for (size_t i = 0; i < whole; ++i) EXPECT_EQ(m.units[i].data, rcv_frames()[i].data) << i;
        bool boundary = std::find(boundaries.begin(), boundaries.end(), n) != boundaries.end();
        if (boundary) {
            EXPECT_TRUE(m.cut.empty()) << m.cut;
            EXPECT_FALSE(m.notes.empty());
        } else {
            // Frames are numbered from zero in the message, so the count of whole frames is also
            // the number of the broken one: a cut at 100 names frame 1.
            EXPECT_NE(m.cut.find("frame " + std::to_string(whole) + " runs past the end"), std::string::npos) << m.cut;
        }
    }
    // One overwritten header byte and a piece of the message that must name the cause. Matching
    // the text proves the file was refused for this damage and not for some other reason.
    struct Damage {
        const char* name;
        size_t at;
        uint8_t value;
        const char* message;
    };
    const Damage damages[] = {
        {"STRUCT_B length", 20, 0x0D, "STRUCT_B"},
        {"zero width", 16, 0, "picture size"},
        {"Advanced profile in STRUCT_C", 8, 0xC6, "Advanced"},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        Bytes b = file;
        b[d.at] = d.value;
        // The width is a four-byte field, so the other three bytes are cleared as well to make the
        // whole value zero.
        if (d.at == 16) b[17] = b[18] = b[19] = 0;
        MediaFile m;
        std::string err;
        EXPECT_FALSE(open(b, &m, &err));
        EXPECT_NE(err.find(d.message), std::string::npos) << err;
    }
    // A frame size beyond the end reads like a cut inside that frame.
    Bytes b = file;
    // This is the third byte of the first frame's size, stored low byte first. The size grows from
    // 50 to 0x7F0032, far past the end, so no unit is kept, yet the open itself still succeeds.
    b[36 + 2] = 0x7F;
    MediaFile m;
    std::string err;
    ASSERT_TRUE(open(b, &m, &err)) << err;
    EXPECT_TRUE(m.units.empty());
    EXPECT_NE(m.cut.find("frame 0 runs past the end"), std::string::npos) << m.cut;
}

TEST(Vc1EsReader, SplitsAccessUnitsAtFramesAndHeaders) {
    const Bytes seq = fixtures::vc1_sequence_and_entry();
    const Bytes f0 = frame_body(40, 1), f1 = frame_body(12, 2), f2 = frame_body(30, 3), user = frame_body(6, 4);
    using fixtures::put;
    using fixtures::start_code;
    // Two sequence headers and three frames, with user data after the first frame and an end code
    // after the last. This covers both ways a unit can begin: at a frame start code, or at headers
    // that come before one.
    Bytes file;
    put(file, seq);
    put(file, start_code(0x0D));
    put(file, f0);
    put(file, start_code(0x1D));  // frame user data stays with its frame
    put(file, user);
    put(file, start_code(0x0D));
    put(file, f1);
    put(file, seq);  // a new entry: key unit
    put(file, start_code(0x0D));
    put(file, f2);
    put(file, start_code(0x0A));  // end of sequence

    // The expected units laid end to end are exactly the input file, so the split may neither lose
    // nor repeat a byte. Start codes stay in the units, and the second set of headers opens the
    // third unit instead of closing the second.
    Bytes au0 = seq, au1, au2 = seq;
    put(au0, start_code(0x0D));
    put(au0, f0);
    put(au0, start_code(0x1D));
    put(au0, user);
    put(au1, start_code(0x0D));
    put(au1, f1);
    put(au2, start_code(0x0D));
    put(au2, f2);
    put(au2, start_code(0x0A));

    MediaFile m;
    std::string err;
    ASSERT_TRUE(open(file, &m, &err)) << err;
    EXPECT_EQ(m.container, ContainerKind::Vc1Es);
    EXPECT_EQ(m.codec, kFourccWVC1);
    EXPECT_EQ(m.width, 720);
    EXPECT_EQ(m.height, 480);
    // The headers serve twice: they become the configuration and also remain at the front of the
    // first unit.
    EXPECT_EQ(m.config, seq);
    ASSERT_EQ(m.units.size(), 3u);
    EXPECT_EQ(m.units[0].data, au0);
    EXPECT_EQ(m.units[1].data, au1);
    EXPECT_EQ(m.units[2].data, au2);
    // Key flags follow the headers here: units 0 and 2 begin with them and unit 1 does not.
    EXPECT_TRUE(m.units[0].key);
    EXPECT_FALSE(m.units[1].key);
    EXPECT_TRUE(m.units[2].key);
    EXPECT_GT(m.fps_num, 0u);
    // The time is worked out from the rate the reader reports, so the test does not fix that rate.
    // The division drops the fraction: at 30000/1001 unit 2 would be at 66 ms. The 64-bit product
    // keeps a large denominator from overflowing.
    EXPECT_EQ(m.units[2].pts_ms, uint32_t(uint64_t(2) * 1000 * m.fps_den / m.fps_num));
}

TEST(Vc1EsReader, RefusesStreamsWithoutHeaders) {
    using fixtures::put;
    using fixtures::start_code;
    struct Case {
        const char* name;
        Bytes file;
        const char* message;
    };
    Bytes frame_first = start_code(0x0F);
    Bytes no_entry, bad_seq, only_headers;
    {
        // sequence header then a frame, no entry point
        Bytes s = fixtures::vc1_sequence_and_entry();
        // The first 16 bytes keep the sequence header and leave out the entry point, so the frame
        // that follows has only half of the headers it needs.
        no_entry.assign(s.begin(), s.begin() + 16);
        put(no_entry, start_code(0x0D));
        put(no_entry, frame_body(8, 1));
        // a Simple/Main profile header behind the Advanced start code
        bad_seq = start_code(0x0F);
        // The profile is in the top two bits of the first byte. 0x40 gives 01, while an Advanced
        // header needs 11.
        put(bad_seq, Bytes{0x40, 0x00, 0x00, 0x00});
        only_headers = s;
    }
    Bytes entry_first = start_code(0x0F);
    entry_first.clear();
    put(entry_first, start_code(0x0E));
    put(entry_first, Bytes{0x1a, 0x40, 0x40});
    // The first two cases are recognised as VC-1 and then refused by its reader. The last one
    // fails earlier, because a stream that begins with an entry point is not recognised as any
    // container.
    const Case cases[] = {
        {"frame without an entry point", no_entry, "frame before"},
        {"Simple/Main header", bad_seq, "sequence header"},
        {"entry point first", entry_first, "unknown file type"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MediaFile m;
        std::string err;
        EXPECT_FALSE(open(c.file, &m, &err));
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
    MediaFile m;
    std::string err;
    // Headers without frames are a valid, empty stream, unlike the cases above. Callers must
    // therefore expect success with no units.
    ASSERT_TRUE(open(only_headers, &m, &err)) << err;
    EXPECT_TRUE(m.units.empty());
}

TEST(ProbeContainer, ChoosesByContentNotName) {
    Bytes asf;
    fixtures::guid_header(asf);
    // With no frames the file is only a header, so that alone must be enough to identify it.
    Bytes rcv = fixtures::build_rcv(kStructC, 16, 16, {});
    Bytes es = fixtures::vc1_sequence_and_entry();
    // An extra zero byte in front of the start code must not hide the sequence header.
    Bytes es_late = {0, 0, 0, 1, 0x0F, 0x11};
    // A start code alone is not enough: this one introduces a frame, with no sequence header
    // before it.
    Bytes frame_only = {0, 0, 1, 0x0D, 0x11};
    Bytes riff = {'R', 'I', 'F', 'F', 0, 0, 0, 0};
    EXPECT_EQ(probe_container(asf.data(), asf.size()), ContainerKind::Asf);
    EXPECT_EQ(probe_container(rcv.data(), rcv.size()), ContainerKind::Rcv);
    EXPECT_EQ(probe_container(es.data(), es.size()), ContainerKind::Vc1Es);
    EXPECT_EQ(probe_container(es_late.data(), es_late.size()), ContainerKind::Vc1Es);
    EXPECT_EQ(probe_container(frame_only.data(), frame_only.size()), ContainerKind::Unknown);
    EXPECT_EQ(probe_container(riff.data(), riff.size()), ContainerKind::Unknown);
    // The pointer leads to real ASF bytes but the size is zero, so the probe has to go by the size
    // and not look at the data.
    EXPECT_EQ(probe_container(asf.data(), 0), ContainerKind::Unknown);
}

// Flipped bytes in either elementary-stream layout: an error or a sane result, never a
// read outside the buffer (the sanitizer builds check that).
TEST(EsReaders, FlippedBytesNeverEscapeTheBuffer) {
    using fixtures::put;
    Bytes es = fixtures::vc1_sequence_and_entry();
    put(es, fixtures::start_code(0x0D));
    put(es, frame_body(30, 1));
    put(es, fixtures::start_code(0x0D));
    put(es, frame_body(10, 2));
    const Bytes files[] = {fixtures::build_rcv(kStructC, 64, 48, rcv_frames(), 2, 25),
                           fixtures::build_rcv(kStructC, 64, 48, rcv_frames(), 1, 25), es};
    for (const Bytes& good : files) {
        for (size_t i = 0; i < good.size(); ++i) {
            // The masks flip the lowest bit, one high bit, and the whole byte. The 139-byte
            // version 2 file alone is opened 417 times.
            for (uint8_t mask : {uint8_t(0x01), uint8_t(0x40), uint8_t(0xFF)}) {
                Bytes b = good;
                b[i] ^= mask;
                MediaFile m;
                std::string err;
                if (open(b, &m, &err)) {
                    size_t total = 0;
                    for (const AccessUnit& au : m.units) total += au.data.size();
                    // Units hold separate pieces of the file, so their sum can't exceed its size.
                    // A larger sum would mean that bytes were used twice or made up.
                    EXPECT_LE(total, b.size());
                    EXPECT_GT(m.width, 0);
                    EXPECT_GT(m.fps_num, 0u);
                } else {
                    EXPECT_FALSE(err.empty());
                }
            }
        }
    }
}

// Tiny payloads cost far more to hold than they take in the file: each reader refuses a
// stream with more access units than its limit instead of running out of memory.
TEST(Readers, RefuseMoreAccessUnitsThanTheLimit) {
    using fixtures::put;
    fixtures::AsfStream v;
    v.number = 1;
    v.codec = kFourccWMV3;
    v.width = 64;
    v.height = 48;
    v.codec_data = kStructC;
    fixtures::AsfPayload packed;
    packed.stream = 1;
    packed.compressed = true;
    packed.pts_delta = 40;
    // One compressed payload carries four sub-payloads, two of them empty. All four count as
    // units, so the limit has to be checked inside a single payload.
    packed.subs = {Bytes{}, Bytes{1}, Bytes{}, Bytes{2}};
    fixtures::AsfFile compressed;
    compressed.streams = {v};
    compressed.packets = {{{packed}}};
    fixtures::AsfFile plain = compressed;
    plain.packets.clear();
    // Here the same stream delivers its four one-byte objects in separate packets, so the count
    // has to build up from packet to packet.
    for (uint8_t i = 0; i < 4; ++i) plain.packets.push_back({{fixtures::fragment(1, i, Bytes{i}, 0, 1, i * 40u, i == 0)}});
    Bytes es = fixtures::vc1_sequence_and_entry();
    for (int i = 0; i < 4; ++i) {
        put(es, fixtures::start_code(0x0D));
        put(es, frame_body(6, uint32_t(i)));
    }
    struct Case {
        const char* name;
        Bytes file;
    };
    const Case cases[] = {
        {"ASF compressed payload", fixtures::build_asf(compressed)},
        {"ASF plain payloads", fixtures::build_asf(plain)},
        {"RCV", fixtures::build_rcv(kStructC, 64, 48, rcv_frames())},
        {"VC-1 start codes", es},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenOptions o;
        // Each case holds exactly four units. A limit of 4 must accept them and a limit of 3 must
        // refuse, which shows that the limit itself is still allowed.
        o.max_units = 4;
        MediaFile m;
        std::string err;
        ASSERT_TRUE(open_media(c.file.data(), c.file.size(), o, &m, &err)) << err;
        EXPECT_EQ(m.units.size(), 4u);
        o.max_units = 3;
        EXPECT_FALSE(open_media(c.file.data(), c.file.size(), o, &m, &err));
        EXPECT_NE(err.find("more than 3"), std::string::npos) << err;
        // m still held four units from the successful open, so a refused open must also clear what
        // an earlier call left there.
        EXPECT_TRUE(m.units.empty());
    }
}
