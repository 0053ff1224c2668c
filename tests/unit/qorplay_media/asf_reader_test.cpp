// ASF reader on hand-built files: payload layouts, reassembly, header facts, damage.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "media/media_file.h"
#include "media_fixtures.h"

using namespace qorplay;
using fixtures::AsfFile;
using fixtures::AsfPacket;
using fixtures::AsfPayload;
using fixtures::AsfStream;
using fixtures::Bytes;
using fixtures::fragment;

namespace {

// The defaults match the packets most tests build: payloads are addressed to stream 2, and WMV3
// with four configuration bytes is a stream the reader picks without being asked. A test that
// passes another number must use that same number in its fragments.
AsfStream video_stream(uint8_t number = 2, uint32_t codec = kFourccWMV3, Bytes codec_data = {0x4e, 0xb1, 0x12, 0x01}) {
    AsfStream s;
    s.number = number;
    s.codec = codec;
    s.width = 176;
    s.height = 144;
    s.codec_data = codec_data;
    return s;
}

// Gives the reader a stream it has to list but whose payloads must not turn up among the units. It
// is number 1 and, where used with video, usually comes first in the file, so the video stream
// sits at index 1 and its stream number differs from its index.
AsfStream audio_stream(uint8_t number = 1) {
    AsfStream s;
    s.number = number;
    s.video = false;
    s.codec = 0x0161;
    return s;
}

// One access unit as the reader should return it; pts is in milliseconds with the preroll already
// taken off, because it is compared with pts_ms.
struct Expected {
    Bytes data;
    bool key;
    uint32_t pts;
};

// A stream of 0 leaves the choice of video stream to the reader; any other value asks for the
// stream with that number, which is not its index in MediaFile::streams.
bool read(const Bytes& file, MediaFile* m, std::string* err, uint32_t stream = 0) {
    OpenOptions o;
    o.stream_number = stream;
    return open_media(file.data(), file.size(), o, m, err);
}

// The size check is fatal because the loop indexes m.units by the length of want. A fatal
// assertion leaves only this helper, so the calling test carries on with its own checks after a
// mismatch. Each unit must also be complete, so this helper does not suit tests that expect
// damaged objects.
void expect_units(const MediaFile& m, const std::vector<Expected>& want) {
    ASSERT_EQ(m.units.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE("unit " + std::to_string(i));
        EXPECT_EQ(m.units[i].data, want[i].data);
        EXPECT_EQ(m.units[i].key, want[i].key);
        EXPECT_EQ(m.units[i].pts_ms, want[i].pts);
        EXPECT_TRUE(m.units[i].complete);
    }
}

}  // namespace

// Each layout carries the same three video objects (and some audio around them);
// the reader must hand back exactly the objects, their key flags and times.
TEST(AsfReader, PayloadLayoutsGiveTheSameObjects) {
    // The three lengths and pattern seeds differ, so a swapped, merged or shortened object cannot
    // compare equal to the wrong one. The 150 bytes of a leave room to split it in several ways,
    // while b and c are small enough to share one compressed payload.
    const Bytes a = fixtures::pattern_bytes(150, 1), b = fixtures::pattern_bytes(40, 2), c = fixtures::pattern_bytes(9, 3);
    const Bytes audio = fixtures::pattern_bytes(60, 9);
    const std::vector<Expected> want = {{a, true, 100}, {b, false, 140}, {c, false, 180}};

    // The packets are built by a function that runs inside the loop. The lambdas capture the byte
    // patterns by reference, which is sound because those locals outlive the table.
    struct Layout {
        const char* name;
        std::function<std::vector<AsfPacket>()> packets;
    };
    const Layout layouts[] = {
        {"one single-payload packet per object",
         [&] {
             return std::vector<AsfPacket>{{{fragment(2, 0, a, 0, a.size(), 100, true)}},
                                           {{fragment(2, 1, b, 0, b.size(), 140, false)}},
                                           {{fragment(2, 2, c, 0, c.size(), 180, false)}}};
         }},
        {"first object fragmented over three packets, audio in between",
         [&] {
             // The arguments of fragment are stream, object number, object bytes, start, length,
             // time and key flag. Here a is split as 60 + 60 + 30 = 150 bytes, an audio packet
             // interrupts it, and its last piece shares a packet with b, so the reader must finish
             // one object and begin the next within a packet.
             return std::vector<AsfPacket>{{{fragment(2, 0, a, 0, 60, 100, true)}},
                                           {{fragment(1, 0, audio, 0, audio.size(), 90, true)}},
                                           {{fragment(2, 0, a, 60, 60, 100, true)}},
                                           {{fragment(2, 0, a, 120, 30, 100, true), fragment(2, 1, b, 0, 40, 140, false)}},
                                           {{fragment(2, 2, c, 0, c.size(), 180, false)}}};
         }},
        {"multiple payloads mixing streams, error correction absent",
         [&] {
             // Both streams are split across the two packets and interleaved: audio as 30 + 30 and
             // video object a as 100 + 50. Reassembly therefore has to be kept apart per stream,
             // since the audio object is also number 0.
             AsfPacket p1{{fragment(1, 0, audio, 0, 30, 90, true), fragment(2, 0, a, 0, 100, 100, true)}, false, false};
             AsfPacket p2{{fragment(2, 0, a, 100, 50, 100, true), fragment(1, 0, audio, 30, 30, 90, true),
                           fragment(2, 1, b, 0, 40, 140, false), fragment(2, 2, c, 0, 9, 180, false)},
                          false, false};
             return std::vector<AsfPacket>{p1, p2};
         }},
        {"compressed payload carrying the two small objects",
         [&] {
             AsfPayload cp;
             cp.stream = 2;
             cp.object_number = 1;
             cp.compressed = true;
             // In a compressed payload the offset field carries a time instead of a byte position,
             // and each later sub-payload adds pts_delta. Here b gets 140 and c gets 140 + 40 =
             // 180, the same times as in want.
             cp.offset = 140;  // presentation time of the first sub-payload
             cp.pts_delta = 40;
             cp.subs = {b, c};
             return std::vector<AsfPacket>{{{fragment(2, 0, a, 0, a.size(), 100, true)}}, {{cp}}};
         }},
        {"compressed payload inside a multiple-payload packet",
         [&] {
             AsfPayload cp;
             cp.stream = 2;
             cp.object_number = 1;
             cp.compressed = true;
             cp.offset = 140;
             cp.pts_delta = 40;
             cp.subs = {b, c};
             // The compressed payload follows the last 70 bytes of a in the same packet, so the
             // reader must switch from an ordinary fragment to sub-payloads without losing its
             // place in the packet.
             return std::vector<AsfPacket>{{{fragment(2, 0, a, 0, 80, 100, true)}},
                                           {{fragment(2, 0, a, 80, 70, 100, true), cp}}};
         }},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        AsfFile f;
        f.streams = {audio_stream(), video_stream()};
        f.packets = layout.packets();
        MediaFile m;
        std::string err;
        ASSERT_TRUE(read(fixtures::build_asf(f), &m, &err)) << err;
        EXPECT_EQ(m.container, ContainerKind::Asf);
        expect_units(m, want);
        // m.video is an index into m.streams, not a stream number: the video stream has number 2
        // but is the second entry, hence index 1. The counters below belong to that stream alone,
        // so the audio objects in some layouts must not raise them.
        ASSERT_EQ(m.video, 1);
        EXPECT_EQ(m.streams[1].media_objects, 3u);
        EXPECT_EQ(m.streams[1].key_objects, 1u);
        EXPECT_EQ(m.streams[1].incomplete_objects, 0u);
    }
}

// The same objects under every width of the variable fields, with the packet length
// given explicitly (the rest of the packet is then padding) or implied.
TEST(AsfReader, FieldWidthsFollowTheLengthTypes) {
    const Bytes a = fixtures::pattern_bytes(150, 1), b = fixtures::pattern_bytes(40, 2), c = fixtures::pattern_bytes(9, 3);
    const std::vector<Expected> want = {{a, true, 100}, {b, false, 140}, {c, false, 180}};
    // Pairs a set of field widths with the presence of error correction data, because both shift
    // where the later fields of a packet begin.
    struct Case {
        fixtures::AsfLayout layout;
        bool error_correction;
    };
    const Case cases[] = {
        {{1, 3, 1, 2, false}, true},  {{2, 2, 1, 1, false}, true}, {{3, 1, 2, 3, false}, false},
        {{1, 3, 3, 2, true}, true},   {{2, 1, 1, 1, true}, false}, {{0, 3, 1, 2, false}, true},
    };
    for (const Case& cs : cases) {
        const fixtures::AsfLayout& l = cs.layout;
        // The four types are joined as plain digits, which is enough to tell the rows apart when
        // one fails.
        SCOPED_TRACE("types " + std::to_string(l.number_type) + std::to_string(l.offset_type) +
                     std::to_string(l.replicated_type) + std::to_string(l.payload_len_type) +
                     (l.explicit_length ? " explicit length" : "") + (cs.error_correction ? " ec" : ""));
        AsfFile f;
        f.streams = {audio_stream(), video_stream()};
        // Offsets reach only 120 and lengths only 60, so the same packets fit fields of one, two
        // or four bytes. The audio payload in the last packet deliberately repeats the bytes of c
        // under stream 1; if it leaked into the video stream, expect_units would find a fourth
        // unit.
        std::vector<AsfPacket> packets = {{{fragment(2, 0, a, 0, 60, 100, true)}},
                                          {{fragment(2, 0, a, 60, 60, 100, true)}},
                                          {{fragment(2, 0, a, 120, 30, 100, true), fragment(2, 1, b, 0, 40, 140, false)}},
                                          {{fragment(1, 0, c, 0, 9, 0, true), fragment(2, 2, c, 0, 9, 180, false)}}};
        for (AsfPacket& p : packets) {
            p.layout = l;
            p.error_correction = cs.error_correction;
        }
        f.packets = packets;
        MediaFile m;
        std::string err;
        ASSERT_TRUE(read(fixtures::build_asf(f), &m, &err)) << err;
        expect_units(m, want);
    }
}

// With a preroll of 3000 ms, 3000 becomes 0 and 3040 becomes 40. The third object, at 2000, lies
// before the preroll; plain 32-bit unsigned subtraction would give 4294966296 instead of 0. It
// also stays third in the list although its time goes back, so units are not sorted by time.
TEST(AsfReader, PrerollIsTakenOffPresentationTimes) {
    AsfFile f;
    f.streams = {video_stream()};
    f.preroll_ms = 3000;
    Bytes x = fixtures::pattern_bytes(10, 4);
    f.packets = {{{fragment(2, 0, x, 0, 10, 3000, true)}}, {{fragment(2, 1, x, 0, 10, 3040, false)}},
                 {{fragment(2, 2, x, 0, 10, 2000, false)}}};
    MediaFile m;
    std::string err;
    ASSERT_TRUE(read(fixtures::build_asf(f), &m, &err)) << err;
    ASSERT_EQ(m.units.size(), 3u);
    EXPECT_EQ(m.units[0].pts_ms, 0u);
    EXPECT_EQ(m.units[1].pts_ms, 40u);
    EXPECT_EQ(m.units[2].pts_ms, 0u);  // before the preroll: clamped, not wrapped
}

// Separates the raw codec data of the stream from the configuration meant for the decoder. For
// WMV3 only the first four bytes reach config, while the stream entry keeps all five; the WVC1 row
// keeps its eight bytes whole, and WMV1 has none at all.
TEST(AsfReader, HeaderFactsAndConfiguration) {
    struct Case {
        uint32_t codec;
        Bytes codec_data;
        Bytes config;
    };
    const Case cases[] = {
        {kFourccWMV3, {0x4c, 0xf9, 0x48, 0x01, 0x20}, {0x4c, 0xf9, 0x48, 0x01}},  // 5th byte is not the header
        {kFourccWMV3, {0x4e, 0xb1, 0x12, 0x01}, {0x4e, 0xb1, 0x12, 0x01}},
        {kFourccWMV2, {0x56, 0x40, 0x06, 0x00}, {0x56, 0x40, 0x06, 0x00}},
        {kFourccWMV1, {}, {}},
        {kFourccWVC1, {0x27, 0, 0, 1, 0x0f, 1, 2, 3}, {0x27, 0, 0, 1, 0x0f, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fourcc_text(c.codec));
        AsfFile f;
        AsfStream v = video_stream(3, c.codec, c.codec_data);
        // The frame duration is in units of 100 ns, so the rate is 10000000 / 400000 = 25,
        // expected as the reduced fraction 25/1.
        v.avg_time_per_frame = 400000;  // 25 fps
        f.streams = {audio_stream(1), v};
        Bytes x = fixtures::pattern_bytes(5, 1);
        f.packets = {{{fragment(3, 0, x, 0, 5, 0, true)}}};
        MediaFile m;
        std::string err;
        ASSERT_TRUE(read(fixtures::build_asf(f), &m, &err)) << err;
        EXPECT_EQ(m.codec, c.codec);
        EXPECT_EQ(m.width, 176);
        EXPECT_EQ(m.height, 144);
        EXPECT_EQ(m.config, c.config);
        // Looked up through m.video because the video stream has number 3 here but index 1.
        EXPECT_EQ(m.streams[size_t(m.video)].codec_data, c.codec_data);
        EXPECT_EQ(m.fps_num, 25u);
        EXPECT_EQ(m.fps_den, 1u);
        // The packet size the builder uses for these files. The damaged-packet test below relies
        // on the same 256 when it steps from packet 0 to packet 1.
        EXPECT_EQ(m.packet_size, 256u);
        ASSERT_EQ(m.streams.size(), 2u);
        EXPECT_EQ(m.streams[0].kind, StreamKind::Audio);
        EXPECT_EQ(m.streams[0].codec, 0x0161u);
    }
}

// Left to itself, the reader passes over the first video stream, whose codec it does not support,
// and takes the WMV3 one. An explicit request overrides that: stream 1 opens despite its codec,
// while stream 3 is refused because it is audio.
TEST(AsfReader, ChoosesASupportedVideoStreamOrTheOneAsked) {
    AsfFile f;
    f.streams = {video_stream(1, fourcc('M', 'P', '4', '3'), {}), video_stream(2), audio_stream(3)};
    Bytes x = fixtures::pattern_bytes(8, 1), y = fixtures::pattern_bytes(8, 2);
    f.packets = {{{fragment(1, 0, x, 0, 8, 0, true), fragment(2, 0, y, 0, 8, 0, true)}}};
    Bytes file = fixtures::build_asf(f);
    MediaFile m;
    std::string err;
    ASSERT_TRUE(read(file, &m, &err)) << err;
    EXPECT_EQ(m.codec, kFourccWMV3);
    ASSERT_EQ(m.units.size(), 1u);
    EXPECT_EQ(m.units[0].data, y);
    // m still holds the result of the previous read, so this also shows that opening replaces the
    // old contents: had the units been appended, units[0] would still be y.
    ASSERT_TRUE(read(file, &m, &err, 1)) << err;
    EXPECT_EQ(m.codec, fourcc('M', 'P', '4', '3'));
    EXPECT_EQ(m.units[0].data, x);
    EXPECT_FALSE(read(file, &m, &err, 3));
    EXPECT_NE(err.find("not a video stream"), std::string::npos) << err;
}

// A file with audio only is not an error. Callers have to test m.video for -1 before using it as
// an index, and the audio payload yields no unit.
TEST(AsfReader, NoVideoStreamIsReadableButChoosesNothing) {
    AsfFile f;
    f.streams = {audio_stream(1)};
    Bytes x = fixtures::pattern_bytes(8, 1);
    f.packets = {{{fragment(1, 0, x, 0, 8, 0, true)}}};
    MediaFile m;
    std::string err;
    ASSERT_TRUE(read(fixtures::build_asf(f), &m, &err)) << err;
    EXPECT_EQ(m.video, -1);
    EXPECT_TRUE(m.units.empty());
}

// A missing middle fragment must not be glued over: the object is marked incomplete.
TEST(AsfReader, MissingFragmentMarksTheObjectIncomplete) {
    // Object a has 90 bytes, and its second fragment starts at 60 when only 30 are held. The gap
    // must show up as an incomplete unit, and b behind it must come out whole, which proves that
    // the loss stays within one object.
    AsfFile f;
    f.streams = {video_stream()};
    Bytes a = fixtures::pattern_bytes(90, 1), b = fixtures::pattern_bytes(20, 2);
    f.packets = {{{fragment(2, 0, a, 0, 30, 0, true)}},
                 {{fragment(2, 0, a, 60, 30, 0, true)}},  // bytes 30..59 lost
                 {{fragment(2, 1, b, 0, 20, 40, false)}}};
    MediaFile m;
    std::string err;
    ASSERT_TRUE(read(fixtures::build_asf(f), &m, &err)) << err;
    ASSERT_EQ(m.units.size(), 2u);
    EXPECT_FALSE(m.units[0].complete);
    EXPECT_TRUE(m.units[1].complete);
    EXPECT_EQ(m.units[1].data, b);
    EXPECT_EQ(m.streams[0].incomplete_objects, 1u);
}

// How fragments of one object may arrive: out of order they are put in offset order,
// repeats of bytes already held are dropped, a hole leaves the object incomplete, and
// none of it spills into the next object or makes extra ones.
TEST(AsfReader, FragmentArrivalsAreReassembledByNumberAndOffset) {
    const Bytes a = fixtures::pattern_bytes(90, 1), b = fixtures::pattern_bytes(20, 2);
    // The byte range [from, from + n) of a that one fragment carries.
    struct Piece {
        uint32_t from, n;
    };
    struct Case {
        const char* name;
        std::vector<Piece> pieces;  // fragments of `a`, one packet each
        bool complete;
        uint8_t number_type;  // 0: media object numbers absent
    };
    // Complete rows cover bytes 0 to 89, if need be with exact repeats. The overlapping row covers
    // them too, with 0-39, 60-89 and 30-59, yet is expected to be incomplete: the last piece
    // partly overlaps the first instead of repeating it or filling the hole exactly. In the last
    // row there are no object numbers, so the reader must tell from the other fields that b is a
    // new object and not more of a.
    const Case cases[] = {
        {"nine packets in order", {{0, 10}, {10, 10}, {20, 10}, {30, 10}, {40, 10}, {50, 10}, {60, 10}, {70, 10}, {80, 10}},
         true, 1},
        {"middle fragment repeated", {{0, 30}, {30, 30}, {30, 30}, {60, 30}}, true, 1},
        {"first fragment repeated", {{0, 30}, {0, 30}, {30, 60}}, true, 1},
        {"first fragment repeated, wide fields", {{0, 45}, {0, 45}, {45, 45}}, true, 3},
        {"middle fragment lost", {{0, 30}, {60, 30}}, false, 1},
        {"fragments out of order", {{0, 30}, {60, 30}, {30, 30}}, true, 1},
        {"out of order with a repeat", {{0, 30}, {60, 30}, {60, 30}, {30, 30}}, true, 1},
        {"first fragment last", {{30, 30}, {60, 30}, {0, 30}}, true, 1},
        {"out of order with a hole", {{60, 30}, {0, 30}}, false, 1},
        {"overlapping fragments", {{0, 40}, {60, 30}, {30, 30}}, false, 1},
        {"first fragment lost", {{30, 60}}, false, 1},
        {"tail lost, no object numbers", {{0, 30}}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AsfFile f;
        f.streams = {video_stream()};
        for (const Piece& p : c.pieces) f.packets.push_back({{fragment(2, 0, a, p.from, p.n, 0, true)}});
        // An intact object always follows, so bytes spilled from a, or an extra unit made by a
        // repeated first fragment, would show in the checks on units[1] and on the unit count.
        f.packets.push_back({{fragment(2, 1, b, 0, b.size(), 40, false)}});
        for (AsfPacket& p : f.packets) p.layout.number_type = c.number_type;
        MediaFile m;
        std::string err;
        ASSERT_TRUE(read(fixtures::build_asf(f), &m, &err)) << err;
        ASSERT_EQ(m.units.size(), 2u);
        EXPECT_EQ(m.units[0].complete, c.complete);
        // The bytes of an incomplete object are left unchecked; this test fixes only its flag, its
        // key state and its place in the list.
        if (c.complete) {
            EXPECT_EQ(m.units[0].data, a);
        }
        EXPECT_TRUE(m.units[0].key);
        EXPECT_EQ(m.units[1].data, b);
        EXPECT_TRUE(m.units[1].complete);
        EXPECT_EQ(m.units[1].pts_ms, 40u);
        EXPECT_EQ(m.streams[0].media_objects, 2u);
        EXPECT_EQ(m.streams[0].incomplete_objects, c.complete ? 0u : 1u);
    }
}

namespace {

// The file shared by the truncation and damage tests, which depend on its layout. Video object 0
// has 200 bytes, 150 in packet 0 and 50 in packet 1; packet 2 holds object 1 and a compressed
// payload of two more, at 80 and 120 ms. That makes four video units in all. Moving payloads
// between packets changes which units a damaged packet affects, so the tables below would have to
// follow.
Bytes small_file() {
    AsfFile f;
    AsfStream v = video_stream();
    v.avg_time_per_frame = 333667;
    f.streams = {audio_stream(), v};
    Bytes a = fixtures::pattern_bytes(200, 1), b = fixtures::pattern_bytes(30, 2);
    AsfPayload cp;
    cp.stream = 2;
    cp.object_number = 2;
    cp.compressed = true;
    cp.offset = 80;
    cp.pts_delta = 40;
    cp.subs = {fixtures::pattern_bytes(7, 5), fixtures::pattern_bytes(3, 6)};
    f.packets = {{{fragment(2, 0, a, 0, 150, 0, true)}},
                 {{fragment(2, 0, a, 150, 50, 0, true), fragment(1, 0, b, 0, 30, 0, true)}},
                 {{fragment(2, 1, b, 0, 30, 40, false), cp}}};
    return fixtures::build_asf(f);
}

// Returns the position of the first match, or npos when there is none, so tests can find header
// objects by their GUID instead of by fixed offsets.
size_t find_bytes(const Bytes& hay, const Bytes& needle) {
    auto it = std::search(hay.begin(), hay.end(), needle.begin(), needle.end());
    return it == hay.end() ? std::string::npos : size_t(it - hay.begin());
}

}  // namespace

// Every cut of a complete file (no index follows the data) loses bytes the header
// promised. A cut inside the header, or inside the data object's own fields, is
// refused with a message; a cut in the packets reads the packets that are whole,
// says where the file ends, and every frame it calls complete is the whole file's.
TEST(AsfReader, EveryTruncationKeepsTheWholeFrames) {
    Bytes file = small_file();
    MediaFile whole;
    std::string err;
    ASSERT_TRUE(read(file, &whole, &err)) << err;
    ASSERT_EQ(whole.units.size(), 4u);
    Bytes data_guid;
    fixtures::guid_data(data_guid);
    const size_t data_at = find_bytes(file, data_guid);
    ASSERT_NE(data_at, std::string::npos);
    size_t complete_seen = 0;
    for (size_t n = 0; n < file.size(); ++n) {
        SCOPED_TRACE("cut at " + std::to_string(n));
        Bytes cut(file.begin(), file.begin() + long(n));
        MediaFile m;
        // Cleared on each round so that the check for a message after a refusal cannot be met by
        // text left from an earlier cut.
        err.clear();
        const bool ok = read(cut, &m, &err);
        // The data object starts with 50 bytes of its own: GUID 16, size 8, file id 16, packet
        // count 8 and reserved 2. A cut exactly at data_at leaves a whole header and no data
        // object, which opens; cuts 1 to 49 bytes further on split those fields and are refused;
        // from 50 on, only packets are lost.
        EXPECT_EQ(ok, n == data_at || n >= data_at + 50) << err;
        if (!ok) {
            EXPECT_FALSE(err.empty());
            continue;
        }
        EXPECT_NE(m.cut.find("cut short at byte " + std::to_string(n)), std::string::npos) << m.cut;
        ASSERT_LE(m.units.size(), whole.units.size());
        for (size_t i = 0; i < m.units.size(); ++i) {
            // An incomplete object is allowed to differ. After a cut at the end of packet 0, for
            // example, only 150 of the 200 bytes of the first object are left.
            if (!m.units[i].complete) continue;
            ++complete_seen;
            EXPECT_EQ(m.units[i].data, whole.units[i].data) << "unit " << i;
            EXPECT_EQ(m.units[i].pts_ms, whole.units[i].pts_ms) << "unit " << i;
        }
    }
    // Without this, a reader that marked every unit incomplete would skip all the comparisons
    // above and still pass.
    EXPECT_GT(complete_seen, 0u);
}

// Damage to the header must make the read fail with a message that names the broken part and leave
// no units behind. Each row overwrites fields in place or replaces the whole buffer, and the
// expected text is only a fragment of the message.
TEST(AsfReader, DamagedFieldsAreRefused) {
    const Bytes good = small_file();
    // Positions found from known content so the table stays readable.
    Bytes data_guid;
    fixtures::guid_data(data_guid);
    const size_t data_at = find_bytes(good, data_guid);
    Bytes sp_guid;
    fixtures::guid_stream_props(sp_guid);
    const size_t sp_at = find_bytes(good, sp_guid);
    ASSERT_NE(data_at, std::string::npos);
    ASSERT_NE(sp_at, std::string::npos);

    struct Damage {
        const char* name;
        std::function<void(Bytes&)> apply;
        const char* message;
    };
    // Writes the value lowest byte first, as ASF stores its integers, and leaves the buffer size
    // unchanged. Every ASF object opens with a 16-byte GUID and a 64-bit size, so the size is at
    // +16 and the object's own fields begin at +24.
    auto set64 = [](Bytes& b, size_t at, uint64_t v) {
        for (int i = 0; i < 8; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    auto set32 = [](Bytes& b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    const Damage damages[] = {
        {"header size beyond the file", [&](Bytes& b) { set64(b, 16, b.size() + 1); }, "header object"},
        {"header size below its own fields", [&](Bytes& b) { set64(b, 16, 12); }, "header object"},
        {"sub-object size beyond the header", [&](Bytes& b) { set64(b, sp_at + 16, 1u << 30); }, "damaged header"},
        {"sub-object size zero", [&](Bytes& b) { set64(b, sp_at + 16, 0); }, "damaged header"},
        {"type-specific length beyond the object", [&](Bytes& b) { set32(b, sp_at + 24 + 40, 0x7FFFFFF0u); },
         "stream properties"},
        {"packet size zero", [&](Bytes& b) {
             Bytes fp;
             fixtures::guid_file_props(fp);
             // Past the 24-byte object head, 68 bytes of file properties precede the minimum
             // packet size, and the maximum follows 4 bytes later. Both are zeroed, so the two
             // still agree and only the value itself is wrong.
             size_t at = find_bytes(b, fp) + 24 + 68;
             set32(b, at, 0);
             set32(b, at + 4, 0);
         }, "packet sizes"},
        {"absurd stream name count", [&](Bytes& b) {
             Bytes esp;
             fixtures::guid_ext_stream_props(esp);
             // The stream name count comes after 48 bytes of fixed fields, the stream number (2),
             // the language index (2) and the average frame time (8). Setting both of its bytes
             // gives 65535 names, far more than the object can hold.
             size_t at = find_bytes(b, esp) + 24 + 48 + 2 + 2 + 8;
             b[at] = b[at + 1] = 0xFF;
         }, "extended stream properties"},
        {"random bytes", [&](Bytes& b) { b = fixtures::pattern_bytes(500, 77); }, "unknown file type"},
        {"empty", [&](Bytes& b) { b.clear(); }, "empty"},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        // Each row starts from a fresh copy, so damage does not build up from one row to the next.
        Bytes b = good;
        d.apply(b);
        MediaFile m;
        std::string err;
        EXPECT_FALSE(read(b, &m, &err));
        EXPECT_NE(err.find(d.message), std::string::npos) << err;
        EXPECT_TRUE(m.units.empty());
    }
}

// A data packet that cannot be read is skipped whole: the objects it carried parts
// of are incomplete, everything else reads as in the whole file, and the reader
// says which packet it skipped. A data object longer than the file reads as cut.
TEST(AsfReader, DamagedPacketsAreSkipped) {
    const Bytes good = small_file();
    MediaFile whole;
    std::string err;
    ASSERT_TRUE(read(good, &whole, &err)) << err;
    Bytes data_guid;
    fixtures::guid_data(data_guid);
    // Packets start right after the 50 bytes of data object fields and are 256 bytes each, so
    // packet 1 begins at first_packet + 256.
    const size_t data_at = find_bytes(good, data_guid), first_packet = data_at + 50;
    struct Damage {
        const char* name;
        size_t at;
        uint8_t value;
        const char* message;
        bool first_unit_whole;  // the first video object lies in packets 0 and 1
    };
    // Offsets count from the packet start: error correction takes 3 bytes, the two flag bytes 2,
    // the padding length 2 (at +5), the send time 4 and the duration 2, which puts the payload
    // count at +13. There 0x80 | 63 keeps the two-byte length type and claims 63 payloads. 0xE2 is
    // 0x82 with the length type bits 0x60 set. In the last row, 0x40 in the fourth size byte adds
    // 1 GiB to the data object.
    const Damage damages[] = {
        {"absurd payload count in packet 1", first_packet + 256 + 13, 0x80 | 63, "damaged data packet 1", false},
        {"padding larger than packet 0", first_packet + 6, 0xFF, "padding", false},
        {"unknown error correction length type in packet 0", first_packet, 0xE2, "error correction", false},
        {"data object size beyond the file", data_at + 16 + 3, 0x40, "cut short", true},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        Bytes b = good;
        b[d.at] = d.value;
        // The padding length is two bytes wide, but a table row changes only one. Setting the
        // other as well makes it 65535, well beyond a 256-byte packet.
        if (d.at == first_packet + 6) b[first_packet + 5] = 0xFF;
        MediaFile m;
        err.clear();
        ASSERT_TRUE(read(b, &m, &err)) << err;
        EXPECT_NE(m.cut.find(d.message), std::string::npos) << m.cut;
        // The unit count stays at four even when packet 0 is skipped, because the 50 bytes in
        // packet 1 still produce a unit for the first object, marked incomplete.
        ASSERT_EQ(m.units.size(), whole.units.size());
        EXPECT_EQ(m.units[0].complete, d.first_unit_whole);
        // Units 1 to 3 lie entirely in packet 2, which no row damages, so they must match the
        // undamaged file exactly.
        for (size_t i = 1; i < m.units.size(); ++i) {
            EXPECT_TRUE(m.units[i].complete) << i;
            EXPECT_EQ(m.units[i].data, whole.units[i].data) << i;
        }
    }
}

// Single flipped bytes anywhere: whatever the reader decides, it stays inside the buffer
// (the sanitizer builds check that) and a success still yields sane objects.
TEST(AsfReader, FlippedBytesNeverEscapeTheBuffer) {
    const Bytes good = small_file();
    for (size_t i = 0; i < good.size(); ++i) {
        // The masks flip the lowest bit, the highest bit and all bits: a small change, a large
        // one, and a complete inversion of each byte in turn.
        for (uint8_t mask : {uint8_t(0x01), uint8_t(0x80), uint8_t(0xFF)}) {
            Bytes b = good;
            b[i] ^= mask;
            MediaFile m;
            std::string err;
            if (read(b, &m, &err)) {
                size_t total = 0;
                for (const AccessUnit& au : m.units) total += au.data.size();
                // Payload bytes can only come from the file, so the units together may not hold
                // more than its size. This catches objects padded out to a damaged length field,
                // or the same bytes handed out repeatedly.
                EXPECT_LE(total, b.size());
            } else {
                EXPECT_FALSE(err.empty());
            }
        }
    }
}
