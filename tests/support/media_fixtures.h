// Small writers of ASF, RCV and VC-1 start-code files for reader and program tests.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace fixtures {

using Bytes = std::vector<uint8_t>;

inline void put8(Bytes& b, uint32_t v) { b.push_back(uint8_t(v)); }
inline void put16(Bytes& b, uint32_t v) {
    put8(b, v);
    put8(b, v >> 8);
}
inline void put32(Bytes& b, uint32_t v) {
    put16(b, v);
    put16(b, v >> 16);
}
inline void put64(Bytes& b, uint64_t v) {
    put32(b, uint32_t(v));
    put32(b, uint32_t(v >> 32));
}
inline void put(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }
inline void put_guid(Bytes& b, uint32_t d1, uint16_t d2, uint16_t d3, uint64_t tail_be) {
    put32(b, d1);
    put16(b, d2);
    put16(b, d3);
    for (int i = 7; i >= 0; --i) put8(b, uint32_t(tail_be >> (8 * i)));
}

inline void guid_header(Bytes& b) { put_guid(b, 0x75B22630, 0x668E, 0x11CF, 0xA6D900AA0062CE6Cull); }
inline void guid_data(Bytes& b) { put_guid(b, 0x75B22636, 0x668E, 0x11CF, 0xA6D900AA0062CE6Cull); }
inline void guid_file_props(Bytes& b) { put_guid(b, 0x8CABDCA1, 0xA947, 0x11CF, 0x8EE400C00C205365ull); }
inline void guid_stream_props(Bytes& b) { put_guid(b, 0xB7DC0791, 0xA9B7, 0x11CF, 0x8EE600C00C205365ull); }
inline void guid_header_ext(Bytes& b) { put_guid(b, 0x5FBF03B5, 0xA92E, 0x11CF, 0x8EE300C00C205365ull); }
inline void guid_ext_stream_props(Bytes& b) { put_guid(b, 0x14E6A5CB, 0xC672, 0x4332, 0x8399A96952065B5Aull); }
inline void guid_video(Bytes& b) { put_guid(b, 0xBC19EFC0, 0x5B4D, 0x11CF, 0xA8FD00805F5C442Bull); }
inline void guid_audio(Bytes& b) { put_guid(b, 0xF8699E40, 0x5B4D, 0x11CF, 0xA8FD00805F5C442Bull); }

// An object: GUID writer, then the 64-bit size, then the body.
template <typename G>
Bytes object(G guid, const Bytes& body) {
    Bytes b;
    guid(b);
    put64(b, 24 + body.size());
    put(b, body);
    return b;
}

struct AsfStream {
    uint8_t number = 1;
    bool video = true;
    uint32_t codec = 0;  // four-character code or audio format tag
    int32_t width = 0, height = 0;
    Bytes codec_data;
    uint64_t avg_time_per_frame = 0;  // 0: no extended stream properties object
};

// One payload of a data packet. Plain payloads carry a fragment of a media object;
// compressed ones carry whole objects as sub-payloads.
struct AsfPayload {
    uint8_t stream = 1;
    bool key = false;
    uint8_t object_number = 0;
    uint32_t offset = 0;       // offset into the object (plain) or presentation time (compressed)
    uint32_t object_size = 0;  // plain: size announced in the replicated data
    uint32_t pts = 0;          // plain: presentation time in the replicated data
    Bytes data;                // plain: the fragment
    bool compressed = false;
    uint8_t pts_delta = 0;
    std::vector<Bytes> subs;  // compressed: the objects
};

// Field widths follow the ASF length types: 0 absent, 1 byte, 2 word, 3 dword.
struct AsfLayout {
    uint8_t number_type = 1;       // media object number
    uint8_t offset_type = 3;       // offset into the media object
    uint8_t replicated_type = 1;   // replicated data length
    uint8_t payload_len_type = 2;  // payload length in multiple-payload packets
    bool explicit_length = false;  // packet length field (word) short of the packet size
};

struct AsfPacket {
    std::vector<AsfPayload> payloads;  // more than one: multiple-payload packet
    bool force_multiple = false;
    bool error_correction = true;
    AsfLayout layout;

    AsfPacket() = default;
    AsfPacket(std::vector<AsfPayload> p, bool multiple = false, bool ec = true)
        : payloads(std::move(p)), force_multiple(multiple), error_correction(ec) {}
};

inline void put_var(Bytes& b, uint8_t type, uint32_t v) {
    if (type == 1) put8(b, v);
    if (type == 2) put16(b, v);
    if (type == 3) put32(b, v);
}

inline Bytes asf_payload_body(const AsfPayload& p) {
    if (!p.compressed) return p.data;
    Bytes b;
    for (const Bytes& s : p.subs) {
        put8(b, uint32_t(s.size()));
        put(b, s);
    }
    return b;
}

inline Bytes asf_packet(const AsfPacket& pk, uint32_t packet_size) {
    const AsfLayout& l = pk.layout;
    Bytes b;
    bool multiple = pk.payloads.size() != 1 || pk.force_multiple;
    if (pk.error_correction) {
        put8(b, 0x82);
        put16(b, 0);
    }
    // Padding length as a word unless the packet length is given, no sequence.
    put8(b, (l.explicit_length ? 0x40 : 0x10) | (multiple ? 1 : 0));
    put8(b, uint32_t(l.replicated_type) | (uint32_t(l.offset_type) << 2) | (uint32_t(l.number_type) << 4) | 0x40);
    size_t length_at = b.size();
    put16(b, 0);  // padding length, or packet length
    put32(b, 0);  // send time
    put16(b, 0);  // duration
    if (multiple) put8(b, (uint32_t(l.payload_len_type) << 6) | uint32_t(pk.payloads.size()));
    for (const AsfPayload& p : pk.payloads) {
        put8(b, p.stream | (p.key ? 0x80u : 0u));
        put_var(b, l.number_type, p.object_number);
        put_var(b, l.offset_type, p.offset);
        Bytes body = asf_payload_body(p);
        if (p.compressed) {
            put_var(b, l.replicated_type, 1);
            put8(b, p.pts_delta);
        } else {
            put_var(b, l.replicated_type, 8);
            put32(b, p.object_size);
            put32(b, p.pts);
        }
        if (multiple) put_var(b, l.payload_len_type, uint32_t(body.size()));
        put(b, body);
    }
    size_t used = b.size();
    size_t padding = used < packet_size ? packet_size - used : 0;
    size_t field = l.explicit_length ? used : padding;
    b[length_at] = uint8_t(field);
    b[length_at + 1] = uint8_t(field >> 8);
    b.resize(used + padding, 0);
    return b;
}

inline Bytes asf_stream_properties(const AsfStream& s) {
    Bytes tsd;
    if (s.video) {
        put32(tsd, uint32_t(s.width));
        put32(tsd, uint32_t(s.height));
        put8(tsd, 2);
        put16(tsd, uint32_t(40 + s.codec_data.size()));
        put32(tsd, uint32_t(40 + s.codec_data.size()));
        put32(tsd, uint32_t(s.width));
        put32(tsd, uint32_t(s.height));
        put16(tsd, 1);
        put16(tsd, 24);
        put32(tsd, s.codec);
        put32(tsd, uint32_t(s.width * s.height * 3));
        put32(tsd, 0);
        put32(tsd, 0);
        put32(tsd, 0);
        put32(tsd, 0);
        put(tsd, s.codec_data);
    } else {
        put16(tsd, s.codec);
        put16(tsd, 2);
        put32(tsd, 44100);
        put32(tsd, 16000);
        put16(tsd, 1000);
        put16(tsd, 16);
        put16(tsd, 0);
    }
    Bytes body;
    if (s.video)
        guid_video(body);
    else
        guid_audio(body);
    for (int i = 0; i < 16; ++i) put8(body, 0);  // error correction type
    put64(body, 0);
    put32(body, uint32_t(tsd.size()));
    put32(body, 0);
    put16(body, s.number);
    put32(body, 0);
    put(body, tsd);
    return object(guid_stream_props, body);
}

inline Bytes asf_ext_stream_properties(const AsfStream& s) {
    Bytes body;
    for (int i = 0; i < 8; ++i) put32(body, 0);  // start/end time, rates, buffers
    put64(body, 0);
    put32(body, 0);
    put32(body, 0);
    put16(body, s.number);
    put16(body, 0);
    put64(body, s.avg_time_per_frame);
    put16(body, 1);  // one stream name
    put16(body, 1);  // one payload extension system
    put16(body, 0);
    put16(body, 4);
    put32(body, 0x00410041);
    for (int i = 0; i < 16; ++i) put8(body, uint32_t(i));
    put16(body, 0xFFFF);
    put32(body, 2);
    put16(body, 0);
    return object(guid_ext_stream_props, body);
}

struct AsfFile {
    std::vector<AsfStream> streams;
    std::vector<AsfPacket> packets;
    uint32_t packet_size = 256;
    uint64_t preroll_ms = 0;
};

inline Bytes build_asf(const AsfFile& f) {
    Bytes fp;
    for (int i = 0; i < 16; ++i) put8(fp, 0x11);
    put64(fp, 0);  // file size (unused)
    put64(fp, 0);
    put64(fp, f.packets.size());
    put64(fp, 10000000);  // play duration
    put64(fp, 10000000);
    put64(fp, f.preroll_ms);
    put32(fp, 2);
    put32(fp, f.packet_size);
    put32(fp, f.packet_size);
    put32(fp, 1000000);
    Bytes objects = object(guid_file_props, fp);
    Bytes ext_objects;
    for (const AsfStream& s : f.streams) {
        put(objects, asf_stream_properties(s));
        if (s.avg_time_per_frame) put(ext_objects, asf_ext_stream_properties(s));
    }
    uint32_t count = uint32_t(f.streams.size() + 1);
    if (!ext_objects.empty()) {
        Bytes he;
        put_guid(he, 0xABD3D211, 0xA9BA, 0x11cf, 0x8EE600C00C205365ull);
        put16(he, 6);
        put32(he, uint32_t(ext_objects.size()));
        put(he, ext_objects);
        put(objects, object(guid_header_ext, he));
        ++count;
    }
    Bytes out;
    guid_header(out);
    put64(out, 30 + objects.size());
    put32(out, count);
    put8(out, 1);
    put8(out, 2);
    put(out, objects);
    Bytes data;
    for (int i = 0; i < 16; ++i) put8(data, 0x11);
    put64(data, f.packets.size());
    put16(data, 0x0101);
    for (const AsfPacket& p : f.packets) put(data, asf_packet(p, f.packet_size));
    put(out, object(guid_data, data));
    return out;
}

// A plain payload carrying bytes [from, from + n) of an object.
inline AsfPayload fragment(uint8_t stream, uint8_t number, const Bytes& obj, size_t from, size_t n, uint32_t pts,
                           bool key) {
    AsfPayload p;
    p.stream = stream;
    p.key = key;
    p.object_number = number;
    p.offset = uint32_t(from);
    p.object_size = uint32_t(obj.size());
    p.pts = pts;
    p.data.assign(obj.begin() + long(from), obj.begin() + long(from + n));
    return p;
}

inline Bytes pattern_bytes(size_t n, uint32_t seed) {
    Bytes b(n);
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        b[i] = uint8_t(x >> 16);
    }
    return b;
}

struct RcvFrame {
    Bytes data;
    bool key = false;
    uint32_t pts = 0;
};

// SMPTE 421M Annex L file; version 1 has no STRUCT_B and no time stamps.
inline Bytes build_rcv(const Bytes& struct_c, int32_t width, int32_t height, const std::vector<RcvFrame>& frames,
                       int version = 2, uint32_t fps = 25) {
    Bytes b;
    put32(b, uint32_t(frames.size()) | (version == 2 ? 0xC5000000u : 0x85000000u));
    put32(b, 4);
    put(b, struct_c);
    put32(b, uint32_t(height));
    put32(b, uint32_t(width));
    if (version == 2) {
        put32(b, 12);
        put32(b, 0x80000000u);
        put32(b, 0);
        put32(b, fps);
    }
    for (const RcvFrame& f : frames) {
        put32(b, uint32_t(f.data.size()) | (f.key ? 0x80000000u : 0u));
        if (version == 2) put32(b, f.pts);
        put(b, f.data);
    }
    return b;
}

// Advanced-profile sequence header and entry point of a 720x480 stream at 29.97 fps,
// as an encoder wrote them.
inline Bytes vc1_sequence_and_entry() {
    return {0x00, 0x00, 0x01, 0x0f, 0xdb, 0xc0, 0x16, 0x70, 0xef, 0x8a, 0x16, 0x78,
            0x3b, 0xe8, 0x0c, 0x88, 0x00, 0x00, 0x01, 0x0e, 0x1a, 0x40, 0x40};
}

inline Bytes start_code(uint8_t suffix) { return {0x00, 0x00, 0x01, suffix}; }

}  // namespace fixtures
