// ASF reader: header objects, data packets and media-object reassembly.
#include <algorithm>
#include <cstring>
#include <map>
#include <numeric>

#include "byte_reader.h"
#include "media_file.h"

namespace qorplay {
namespace {

struct Guid {
    uint8_t b[16];
};

// Stores the first three fields low byte first and the last eight bytes as given, the order ASF
// uses in the file: 0x75B22630 becomes 30 26 B2 75. guid_is can then compare raw bytes.
constexpr Guid make_guid(uint32_t d1, uint16_t d2, uint16_t d3, uint8_t e0, uint8_t e1, uint8_t e2, uint8_t e3,
                         uint8_t e4, uint8_t e5, uint8_t e6, uint8_t e7) {
    return Guid{{uint8_t(d1), uint8_t(d1 >> 8), uint8_t(d1 >> 16), uint8_t(d1 >> 24), uint8_t(d2), uint8_t(d2 >> 8),
                 uint8_t(d3), uint8_t(d3 >> 8), e0, e1, e2, e3, e4, e5, e6, e7}};
}

constexpr Guid kHeader = make_guid(0x75B22630, 0x668E, 0x11CF, 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C);
constexpr Guid kData = make_guid(0x75B22636, 0x668E, 0x11CF, 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C);
constexpr Guid kFileProperties = make_guid(0x8CABDCA1, 0xA947, 0x11CF, 0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65);
constexpr Guid kStreamProperties = make_guid(0xB7DC0791, 0xA9B7, 0x11CF, 0x8E, 0xE6, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65);
constexpr Guid kHeaderExtension = make_guid(0x5FBF03B5, 0xA92E, 0x11CF, 0x8E, 0xE3, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65);
constexpr Guid kExtStreamProperties =
    make_guid(0x14E6A5CB, 0xC672, 0x4332, 0x83, 0x99, 0xA9, 0x69, 0x52, 0x06, 0x5B, 0x5A);
constexpr Guid kVideoMedia = make_guid(0xBC19EFC0, 0x5B4D, 0x11CF, 0xA8, 0xFD, 0x00, 0x80, 0x5F, 0x5C, 0x44, 0x2B);
constexpr Guid kAudioMedia = make_guid(0xF8699E40, 0x5B4D, 0x11CF, 0xA8, 0xFD, 0x00, 0x80, 0x5F, 0x5C, 0x44, 0x2B);

// Reads 16 bytes at p without a length check; callers make sure they are there.
bool guid_is(const uint8_t* p, const Guid& g) { return std::memcmp(p, g.b, 16) == 0; }

// One fragment of a media object: where it belongs and where its bytes were put.
struct Piece {
    // offset is the place within the media object, at the place within the bytes as they arrived.
    // The two differ once a fragment comes out of turn.
    uint64_t offset;
    uint64_t length;
    uint64_t at;
};

// Reassembly state of one stream: a payload continues the current media object
// while the object number stays the same and the offset is not 0. Fragments are
// kept in arrival order and put in offset order when the object ends.
struct Assembly {
    bool open = false;
    bool compressed = false;
    uint32_t number = 0;
    uint64_t length = 0;  // bytes received
    uint32_t size = 0;
    bool size_known = false;
    bool gap = false;  // some fragment did not follow the previous one
    bool key = false;
    std::vector<Piece> pieces;
};

// Reads the header objects into streams, picks one video stream, then runs the data packets
// through parse_packet and add_payload. Units are built for the chosen stream; for the others
// objects are just counted. assembly[i] and out->streams[i] describe the same stream, and stream()
// is the one place that extends both. The input buffer stays the caller's.
struct Parser {
    const uint8_t* data;
    size_t size;
    OpenOptions options;
    MediaFile* out;
    std::string* error;
    std::map<uint32_t, size_t> index;  // stream number -> streams[] index
    std::vector<Assembly> assembly;
    // An index into out->streams, not a stream number; at -1 no stream matches it.
    int32_t chosen = -1;
    uint32_t chosen_number = 0;
    uint32_t max_packet = 0, min_packet = 0;
    bool have_file_properties = false;
    bool dry = false;  // checking a packet's structure only: nothing is recorded
    uint64_t damaged_packets = 0;
    std::string first_damage;

    // Returns false so that callers can report and leave in one statement. It writes through
    // error, which run points elsewhere during the dry pass.
    bool fail(const std::string& text) {
        *error = text;
        return false;
    }

    // Finds the record of a stream number or creates it, adding to index, streams and assembly in
    // step. Creating one may move the existing records, so a StreamInfo reference must not be used
    // after a call with a new number.
    StreamInfo& stream(uint32_t number) {
        auto it = index.find(number);
        if (it != index.end()) return out->streams[it->second];
        index[number] = out->streams.size();
        out->streams.push_back(StreamInfo{});
        out->streams.back().number = number;
        assembly.push_back(Assembly{});
        return out->streams.back();
    }

    bool parse_stream_properties(const uint8_t* body, size_t n) {
        ByteReader r(body, n);
        const uint8_t* type = r.bytes(16);
        r.skip(16 + 8);  // error correction type, time offset
        uint32_t type_len = r.u32();
        uint32_t ec_len = r.u32();
        uint16_t flags = r.u16();
        r.skip(4);
        // The second length is compared with what the first leaves, because a 32-bit sum could
        // wrap: 0x10 and 0xFFFFFFF8 would add up to 8.
        if (r.failed || type_len > r.remaining() || ec_len > r.remaining() - type_len)
            return fail("damaged stream properties object");
        const uint8_t* tsd = r.bytes(type_len);
        // The low seven bits are the stream number: flags of 0x8003 mean stream 3.
        StreamInfo& st = stream(flags & 0x7Fu);
        if (guid_is(type, kVideoMedia)) {
            ByteReader v(tsd, type_len);
            uint32_t width = v.u32();
            uint32_t height = v.u32();
            v.skip(1);
            uint16_t format_size = v.u16();
            // The reads from the format block below take 4 + 12 + 4 + 20 = 40 bytes, so this
            // minimum keeps them inside it and leaves the reader at the codec data.
            if (v.failed || format_size < 40 || format_size > v.remaining())
                return fail("damaged video format in stream " + std::to_string(st.number));
            ByteReader bih(v.bytes(format_size), format_size);
            uint32_t bi_size = bih.u32();
            bih.skip(12);
            uint32_t compression = bih.u32();
            bih.skip(20);
            if (bi_size < 40) return fail("damaged BITMAPINFOHEADER in stream " + std::to_string(st.number));
            if (width == 0 || height == 0 || width > 16384 || height > 16384)
                return fail("unreasonable picture size " + std::to_string(width) + "x" + std::to_string(height) +
                            " in stream " + std::to_string(st.number));
            // The smaller of the two sizes bounds the codec data: bi_size 45 with format_size 44
            // gives 4 bytes, not 5. Neither is below 40 here, so the subtraction cannot wrap.
            uint32_t extra = (bi_size < format_size ? bi_size : format_size) - 40;
            const uint8_t* cd = bih.bytes(extra);
            st.kind = StreamKind::Video;
            st.codec = compression;
            st.width = int32_t(width);
            st.height = int32_t(height);
            st.codec_data.assign(cd, cd + extra);
        } else if (guid_is(type, kAudioMedia)) {
            st.kind = StreamKind::Audio;
            st.codec = type_len >= 2 ? uint32_t(tsd[0] | (tsd[1] << 8)) : 0;
        }
        return true;
    }

    bool parse_ext_stream_properties(const uint8_t* body, size_t n) {
        ByteReader r(body, n);
        r.skip(48);
        uint16_t number = r.u16();
        r.skip(2);
        uint64_t avg = r.u64();
        uint16_t names = r.u16();
        uint16_t systems = r.u16();
        // Both loops stop as soon as the reader has failed, so a damaged count does not keep them
        // going past the end of the object.
        for (uint32_t i = 0; i < names && !r.failed; ++i) {
            r.skip(2);
            r.skip(r.u16());
        }
        for (uint32_t i = 0; i < systems && !r.failed; ++i) {
            r.skip(18);
            r.skip(r.u32());
        }
        if (r.failed) return fail("damaged extended stream properties object");
        // This may create the record before the stream properties object turns up; whichever comes
        // second completes the same record.
        stream(number & 0x7Fu).avg_time_per_frame = avg;
        // A stream properties object may be embedded at the end.
        if (r.remaining() >= 24 && guid_is(data_at(r), kStreamProperties)) {
            const uint8_t* obj = data_at(r);
            uint64_t size = ByteReader(obj + 16, 8).u64();
            if (size < 24 || size > r.remaining()) return fail("damaged embedded stream properties object");
            if (!parse_stream_properties(obj + 24, size_t(size - 24))) return false;
        }
        return true;
    }

    static const uint8_t* data_at(const ByteReader& r) { return r.data + r.pos; }

    // Walks a run of objects and steps over unknown ones by their size. It recurses for the header
    // extension at depth 0 only, so a nested extension inside that one is passed over and the
    // recursion stays one level deep.
    bool parse_objects(const uint8_t* start, size_t n, int depth) {
        size_t off = 0;
        while (n - off >= 24) {
            const uint8_t* obj = start + off;
            uint64_t size = ByteReader(obj + 16, 8).u64();
            // The size counts the object's own 24-byte header, so a smaller value is damage;
            // accepting 0 would loop forever. The upper bound keeps off from passing n, on which
            // the unsigned n - off relies.
            if (size < 24 || size > n - off)
                return fail("damaged header: object at byte " + std::to_string(obj - data) + " claims " +
                            std::to_string(size) + " bytes, " + std::to_string(n - off) + " left");
            const uint8_t* body = obj + 24;
            size_t body_len = size_t(size - 24);
            bool ok = true;
            if (guid_is(obj, kFileProperties)) {
                ByteReader r(body, body_len);
                r.skip(16 + 8 + 8);
                out->packet_count = r.u64();
                out->play_duration_100ns = r.u64();
                r.skip(8);
                out->preroll_ms = r.u64();
                r.skip(4);
                min_packet = r.u32();
                max_packet = r.u32();
                if (r.failed) return fail("damaged file properties object");
                have_file_properties = true;
            } else if (guid_is(obj, kStreamProperties)) {
                ok = parse_stream_properties(body, body_len);
            } else if (guid_is(obj, kHeaderExtension) && depth == 0) {
                ByteReader r(body, body_len);
                r.skip(18);
                uint32_t ext_len = r.u32();
                if (r.failed || ext_len > r.remaining()) return fail("damaged header extension object");
                // The 22 bytes are the 18 skipped above and the 4 of the length field.
                ok = parse_objects(body + 22, ext_len, depth + 1);
            } else if (guid_is(obj, kExtStreamProperties)) {
                ok = parse_ext_stream_properties(body, body_len);
            }
            if (!ok) return false;
            off += size_t(size);
        }
        if (off != n) out->notes.push_back(std::to_string(n - off) + " stray bytes at the end of a header object");
        return true;
    }

    // Puts out-of-order fragments in offset order. Repeats of bytes already placed are
    // dropped; a hole or a partial overlap leaves the object as it arrived.
    bool reorder(Assembly& a, std::vector<uint8_t>* data) {
        // Stable, so among fragments with the same offset the first to arrive is placed first.
        std::stable_sort(a.pieces.begin(), a.pieces.end(),
                         [](const Piece& x, const Piece& y) { return x.offset < y.offset; });
        uint64_t end = 0;
        for (const Piece& p : a.pieces) {
            // Pieces covering 0-99, 0-99 again and 100-149 pass with end at 150. Pieces covering
            // 0-99 and 50-149 fail at the second, which brings new bytes but does not start at
            // 100.
            if (p.offset + p.length <= end) continue;
            if (p.offset != end) return false;
            end += p.length;
        }
        if (a.size_known && end != a.size) return false;
        // Streams other than the chosen one keep no bytes, so for them the verdict is all there
        // is. The copy repeats the skip test above and so takes exactly the pieces that were
        // accepted, each from its arrival position.
        if (data) {
            std::vector<uint8_t> ordered;
            ordered.reserve(size_t(end));
            end = 0;
            for (const Piece& p : a.pieces) {
                if (p.offset + p.length <= end) continue;
                auto from = data->begin() + ptrdiff_t(p.at);
                ordered.insert(ordered.end(), from, from + ptrdiff_t(p.length));
                end += p.length;
            }
            data->swap(ordered);
        }
        return true;
    }

    // Closes the stream's current object and settles whether it is complete. Without a gap the
    // byte count decides, and an object of unknown size passes. With a gap reorder decides and,
    // for the chosen stream, also puts the bytes in order. With no object open it does nothing, so
    // it can be called before a stream's first payload.
    void finish_object(size_t s) {
        Assembly& a = assembly[s];
        if (!a.open) return;
        StreamInfo& st = out->streams[s];
        bool is_chosen = int32_t(s) == chosen;
        bool complete = a.gap ? reorder(a, is_chosen ? &out->units.back().data : nullptr)
                              : !a.size_known || a.size == a.length;
        if (!complete) st.incomplete_objects++;
        if (a.key) st.key_objects++;
        if (is_chosen) {
            // The last unit belongs to this object, since a unit is added just when the chosen
            // stream starts an object, after the one before was finished.
            out->units.back().complete = complete;
            out->units.back().key = a.key;
        }
        a.open = false;
    }

    // False when the chosen stream has more objects than a real stream could.
    bool add_payload(size_t s, bool compressed, bool numbered, uint32_t number, uint32_t offset, bool size_known,
                     uint32_t obj_size, bool pts_known, uint32_t pts, bool key, const uint8_t* chunk, size_t length) {
        // Takes one fragment, or one whole object from a compressed payload, and either continues
        // the stream's current object or finishes it and starts the next.
        Assembly& a = assembly[s];
        StreamInfo& st = out->streams[s];
        bool is_chosen = int32_t(s) == chosen;
        // Consecutive objects of a stream never share a number, so a first fragment that
        // comes late (or again) belongs to the object while that is unfinished.
        bool same = a.open && !compressed && !a.compressed && a.number == number &&
                    (offset != 0 || (numbered && a.size_known && a.length < a.size));
        // A repeat of bytes already held in order.
        if (same && !a.gap && uint64_t(offset) + length <= a.length) return true;
        // Say object 7 has size 1000 and 600 bytes are in: a fragment numbered 7 at offset 0 still
        // belongs to it when the packet carries object numbers. With all 1000 bytes in, the same
        // fragment starts a new object.
        if (!same) {
            finish_object(s);
            a = Assembly{};
            a.open = true;
            a.compressed = compressed;
            a.number = number;
            a.size = obj_size;
            a.size_known = size_known;
            st.media_objects++;
            if (is_chosen) {
                // Tested before adding, so the list never grows beyond max_units; the caller turns
                // false into an error for the whole file.
                if (out->units.size() >= options.max_units) return false;
                AccessUnit au;
                uint64_t t = pts_known ? pts : 0;
                // ASF presentation times include the preroll: with a preroll of 3000, a time of
                // 3040 becomes 40. Earlier or unknown times become 0 instead of wrapping around.
                au.pts_ms = uint32_t(t > out->preroll_ms ? t - out->preroll_ms : 0);
                out->units.push_back(std::move(au));
            }
        }
        a.key = a.key || key;
        // A fragment that does not start where the received bytes end marks the object for
        // reorder. After 0-99, one at 200 sets the flag, and it stays set even if 100-199 arrives
        // later.
        if (offset != a.length) a.gap = true;
        // The third value is the arrival position, so it has to be taken before length grows.
        a.pieces.push_back(Piece{offset, length, a.length});
        a.length += length;
        if (is_chosen) out->units.back().data.insert(out->units.back().data.end(), chunk, chunk + length);
        return true;
    }

    // Reads one packet: optional error correction data, the length fields, then one payload or
    // several. With dry set it checks the structure and records nothing. run makes that pass
    // first, so a packet damaged in its third payload does not leave the first two behind.
    bool parse_packet(const uint8_t* start, uint32_t packet_size, uint64_t packet_no) {
        ByteReader r(start, packet_size);
        auto bad = [&](const char* what) {
            return fail("damaged data packet " + std::to_string(packet_no) + ": " + what);
        };
        auto too_many = [&] {
            return fail("damaged file: more than " + std::to_string(options.max_units) + " video frames");
        };
        uint8_t flags = r.u8();
        // The top bit announces error correction data whose length is in the low four bits: 0x82
        // skips 2 bytes, and the flags proper follow.
        if (flags & 0x80) {
            if (flags & 0x60) return bad("unsupported error correction length type");
            r.skip(flags & 0x0Fu);
            flags = r.u8();
        }
        uint8_t prop = r.u8();
        // The fields stand in the order packet length, sequence, padding, which is not the order
        // of their type bits in flags. The sequence is read just to get past it.
        uint32_t packet_len = r.var(flags >> 5);
        r.var(flags >> 1);
        uint32_t padding = r.var(flags >> 3);
        r.skip(6);
        if (r.failed) return bad("header runs past the packet");
        // An absent or impossible packet length falls back to the fixed packet size.
        if (packet_len == 0 || packet_len > packet_size) packet_len = packet_size;
        // Padding is compared with the length first, so that the subtraction in the second test
        // cannot wrap.
        if (padding > packet_len || r.pos > packet_len - padding) return bad("padding larger than the packet");
        size_t payload_end = packet_len - padding;
        // Each two-bit code gives the width of a payload header field: a prop of 0x5D yields 1 for
        // the replicated length, 3 for the offset and 1 for the object number.
        unsigned rep_type = prop & 3u, off_type = (prop >> 2) & 3u, num_type = (prop >> 4) & 3u;
        uint32_t count = 1;
        unsigned len_type = 0;
        bool multiple = flags & 1u;
        if (multiple) {
            uint8_t pf = r.u8();
            // The low six bits count the payloads and the top two give the type of their length
            // fields: 0x82 means two payloads of length type 2.
            count = pf & 0x3Fu;
            len_type = pf >> 6;
            if (len_type == 0) return bad("payload length type 0");
        }
        for (uint32_t i = 0; i < count; ++i) {
            uint8_t stream_byte = r.u8();
            bool key = stream_byte & 0x80u;
            uint32_t number = r.var(num_type);
            uint32_t offset = r.var(off_type);
            uint32_t rep_len = r.var(rep_type);
            const uint8_t* rep = r.bytes(rep_len);
            size_t length;
            if (multiple) {
                length = r.var(len_type);
            } else {
                // A single payload has no length field and takes all up to the padding. The
                // position is checked first because the subtraction is unsigned.
                if (r.failed || r.pos > payload_end) return bad("payload header runs past the payload");
                length = payload_end - r.pos;
            }
            const uint8_t* chunk = r.bytes(length);
            if (r.failed) return bad("payload runs past the packet");
            // The dry pass leaves each payload here, before stream() could create a record. It
            // still walks the one-byte lengths of a compressed payload, so that damage there is
            // found before anything is stored.
            if (dry) {
                if (rep_len == 1)
                    for (size_t sub = 0; sub < length; sub += 1 + size_t(chunk[sub]))
                        if (chunk[sub] > length - sub - 1) return bad("compressed payload runs past its end");
                continue;
            }
            StreamInfo& st = stream(stream_byte & 0x7Fu);
            // The reference points into the streams array, so its distance from the start is the
            // index that assembly uses too.
            size_t s = size_t(&st - out->streams.data());
            if (rep_len == 1) {
                // Compressed payload: whole media objects, each with a one-byte length;
                // the offset field is the presentation time, the replicated byte its step.
                st.compressed_payloads++;
                uint32_t pts = offset;
                // With an offset field of 1000 and a step of 40, the bytes 03 a b c 02 d e give an
                // object of three bytes at time 1000 and one of two bytes at time 1040.
                size_t sub = 0;
                while (sub < length) {
                    size_t sub_len = chunk[sub];
                    if (sub_len > length - sub - 1) return bad("compressed payload runs past its end");
                    if (!add_payload(s, true, num_type != 0, number, 0, true, uint32_t(sub_len), true, pts, key,
                                     chunk + sub + 1, sub_len))
                        return too_many();
                    sub += 1 + sub_len;
                    // Each object in the payload takes the next number, wrapping from 255 to 0.
                    number = (number + 1) & 0xFFu;
                    pts += rep[0];
                }
            } else {
                // Eight or more replicated bytes begin with the object's size and its presentation
                // time. Without them the size is unknown, so a missing end cannot be noticed from
                // the byte count.
                bool known = rep_len >= 8;
                uint32_t obj_size = known ? load_le32(rep) : 0;
                uint32_t pts = known ? load_le32(rep + 4) : 0;
                if (!add_payload(s, false, num_type != 0, number, offset, known, obj_size, known, pts, key, chunk,
                                 length))
                    return too_many();
            }
        }
        return true;
    }

    // A requested stream number selects that video stream or nothing, which run reports as an
    // error. Otherwise the first video stream with a supported codec wins, then the first video
    // stream of whatever codec. With no video at all chosen stays -1, and the file is still read.
    void choose_video() {
        int32_t first_video = -1, first_supported = -1;
        for (size_t i = 0; i < out->streams.size(); ++i) {
            const StreamInfo& st = out->streams[i];
            if (st.kind != StreamKind::Video) continue;
            if (options.stream_number != 0) {
                if (st.number == options.stream_number) chosen = int32_t(i);
                continue;
            }
            if (first_video < 0) first_video = int32_t(i);
            if (first_supported < 0 && fourcc_supported(st.codec)) first_supported = int32_t(i);
        }
        if (options.stream_number == 0) chosen = first_supported >= 0 ? first_supported : first_video;
    }

    // The stream has to be chosen between the header and the packets, because add_payload keeps
    // bytes for the chosen stream alone and does so as they pass.
    bool run() {
        if (size < 30 || !guid_is(data, kHeader)) return fail("not an ASF file");
        uint64_t header_size = ByteReader(data + 16, 8).u64();
        if (header_size < 30 || header_size > size)
            return fail("header object claims " + std::to_string(header_size) + " bytes, the file has " +
                        std::to_string(size) + " (truncated or damaged)");
        if (!parse_objects(data + 30, size_t(header_size - 30), 0)) return false;
        if (!have_file_properties) return fail("no file properties object");
        // Packets are found by stepping a fixed distance through the data object, so minimum and
        // maximum have to agree.
        if (max_packet < 16 || min_packet != max_packet)
            return fail("unsupported packet sizes " + std::to_string(min_packet) + ".." + std::to_string(max_packet));
        out->packet_size = max_packet;
        choose_video();
        if (options.stream_number != 0 && chosen < 0)
            return fail("stream " + std::to_string(options.stream_number) + " is not a video stream");
        chosen_number = chosen >= 0 ? out->streams[size_t(chosen)].number : 0;

        size_t off = size_t(header_size);
        bool seen_data = false;
        while (size - off >= 24) {
            const uint8_t* obj = data + off;
            uint64_t obj_size = ByteReader(obj + 16, 8).u64();
            if (guid_is(obj, kData) && !seen_data) {
                seen_data = true;
                if (obj_size == 0) {
                    obj_size = size - off;  // size unknown while the file was written
                    out->notes.push_back("data object size 0: read to the end of the file");
                }
                // The data object's header takes 50 bytes: the common 24, a file ID, a packet
                // count and two reserved bytes.
                if (obj_size < 50) return fail("damaged data object");
                // Kept before the size is cut to what the file holds; a difference between the two
                // later means that the file is cut short.
                uint64_t announced = obj_size;
                if (obj_size > size - off) obj_size = size - off;  // cut short: read the packets that are there
                if (obj_size < 50) return fail("truncated file: it ends inside the data object's header");
                const uint8_t* p = obj + 50;
                size_t left = size_t(obj_size) - 50;
                uint64_t n = 0;
                while (left >= max_packet) {
                    // A packet whose structure cannot be read is skipped whole; the
                    // objects it carried parts of stay incomplete.
                    std::string why;
                    // fail writes through error, so during the dry pass the reason lands in why
                    // and the caller's message stays untouched.
                    std::string* keep = error;
                    error = &why;
                    dry = true;
                    bool readable = parse_packet(p, max_packet, n);
                    dry = false;
                    error = keep;
                    if (readable) {
                        if (!parse_packet(p, max_packet, n)) return false;  // too many objects
                    } else if (damaged_packets++ == 0) {
                        first_damage = why;
                    }
                    p += max_packet;
                    left -= max_packet;
                    ++n;
                }
                if (announced > obj_size) {
                    // With 3200-byte packets and 32050 bytes announced, (32050 - 50) / 3200 = 10
                    // packets.
                    uint64_t whole = (announced - 50) / max_packet;
                    out->cut = "the file is cut short at byte " + std::to_string(size) + ", inside data packet " +
                               std::to_string(n) + " of the " + std::to_string(whole) +
                               " the data object announces";
                } else if (left) {
                    out->notes.push_back(std::to_string(left) + " bytes after the last whole data packet");
                }
                if (damaged_packets) {
                    if (!out->cut.empty()) out->cut += "; ";
                    out->cut += std::to_string(damaged_packets) + " damaged data packet" +
                                (damaged_packets > 1 ? "s" : "") + " skipped (the first: " + first_damage + ")";
                }
                if (out->packet_count && n != out->packet_count && announced == obj_size)
                    out->notes.push_back("file properties announce " + std::to_string(out->packet_count) +
                                         " packets, the data object holds " + std::to_string(n));
            } else if (obj_size < 24 || obj_size > size - off) {
                // Before the data object, a bad size leaves no way to find the packets, so the
                // file is refused; after it, the packets have been read already.
                if (!seen_data)
                    return fail("truncated or damaged file: object at byte " + std::to_string(off) + " claims " +
                                std::to_string(obj_size) + " bytes, " + std::to_string(size - off) + " are left");
                // After the data (an index): every frame is there.
                out->notes.push_back("the object after the data at byte " + std::to_string(off) +
                                     " is cut or damaged; the frames are all there");
                break;
            }
            // On this path obj_size is at most size - off, so off cannot pass size and the
            // unsigned loop condition holds.
            off += size_t(obj_size);
        }
        if (!seen_data) {
            // Bytes left over here are too few for an object header. With none left the file ends
            // on an object boundary, and it is accepted as cut short, without packets.
            if (off < size) return fail("no data object (truncated file?)");
            out->cut = "the file is cut short at byte " + std::to_string(size) + ", right after its header";
        }
        // An object is otherwise finished when the next one starts, so the last of each stream is
        // still open. This has to come before the test below, since finish_object sets complete
        // itself.
        for (size_t s = 0; s < assembly.size(); ++s) finish_object(s);
        // The object the cut went through lacks its end unless its size says otherwise.
        if (!out->cut.empty() && chosen >= 0 && !out->units.empty() && !assembly[size_t(chosen)].size_known &&
            damaged_packets == 0)
            out->units.back().complete = false;

        out->container = ContainerKind::Asf;
        out->video = chosen;
        if (chosen >= 0) {
            const StreamInfo& st = out->streams[size_t(chosen)];
            out->codec = st.codec;
            out->width = st.width;
            out->height = st.height;
            out->config = st.codec_data;
            // The session wants the 4-byte sequence header; newer encoders append one byte.
            if (st.codec == kFourccWMV3 && out->config.size() > 4) out->config.resize(4);
            if (st.avg_time_per_frame) {
                // The time per frame is in units of 100 ns: 400000 has the common divisor 400000
                // with 10000000 and gives 25/1. Larger values are capped so that the denominator
                // fits in 32 bits.
                uint64_t den = st.avg_time_per_frame > 0xFFFFFFFFu ? 0xFFFFFFFFu : st.avg_time_per_frame;
                uint64_t g = std::gcd(uint64_t(10000000), den);
                out->fps_num = uint32_t(10000000 / g);
                out->fps_den = uint32_t(den / g);
            } else {
                fill_frame_rate_from_times(out);
            }
        }
        return true;
    }
};

}  // namespace

bool read_asf(const uint8_t* data, size_t size, const OpenOptions& options, MediaFile* out, std::string* error) {
    *out = MediaFile{};
    // The values follow the order of Parser's members, so a member added or moved there has to be
    // matched here. On failure *out is reset below, and the caller gets no half-read file.
    Parser p{data, size, options, out, error, {}, {}, -1, 0, 0, 0, false, false, 0, {}};
    if (!p.run()) {
        *out = MediaFile{};
        return false;
    }
    return true;
}

}  // namespace qorplay
