// VC-1 Simple/Main profile RCV files (SMPTE 421M Annex L), versions 1 and 2.
#include "byte_reader.h"
#include "media_file.h"

namespace qorplay {

// Reads a fixed header, then length-prefixed frames until the data runs out. A refused file leaves
// *out empty and a reason in *error; a file that ends inside a frame still succeeds and keeps the
// frames before it.
bool read_rcv(const uint8_t* data, size_t size, const OpenOptions& options, MediaFile* out, std::string* error) {
    *out = MediaFile{};
    ByteReader r(data, size);
    // The top byte is the marker and the low 24 bits are the frame count: 0xC5000064 is version 2
    // with 100 frames.
    uint32_t first = r.u32();
    uint32_t struct_c_len = r.u32();
    uint8_t marker = uint8_t(first >> 24);
    if (r.failed || (marker != 0xC5 && marker != 0x85) || struct_c_len != 4) {
        *error = "not an RCV file";
        return false;
    }
    int version = marker == 0xC5 ? 2 : 1;
    // Not dereferenced until r.failed has been tested below, since a short file may not hold these
    // bytes.
    const uint8_t* struct_c = r.bytes(4);
    uint32_t height = r.u32();
    uint32_t width = r.u32();
    uint32_t frame_rate = 0;
    if (version == 2) {
        uint32_t struct_b_len = r.u32();
        if (!r.failed && struct_b_len != 12) {
            *error = "RCV file with a STRUCT_B of " + std::to_string(struct_b_len) + " bytes";
            return false;
        }
        r.skip(8);
        frame_rate = r.u32();
    }
    if (r.failed) {
        *error = "truncated RCV header";
        return false;
    }
    if (width == 0 || height == 0 || width > 16384 || height > 16384) {
        *error = "RCV file with an unreasonable picture size " + std::to_string(width) + "x" + std::to_string(height);
        return false;
    }
    // The profile is in the top two bits: 0xC0 gives 3 and is refused, 0x40 gives 1 and passes.
    if (((struct_c[0] >> 6) & 3u) == 3) {
        *error = "RCV file announces the Advanced profile, which RCV cannot carry";
        return false;
    }
    out->container = ContainerKind::Rcv;
    out->rcv_version = version;
    out->header_frame_count = first & 0x00FFFFFFu;
    out->codec = kFourccWMV3;
    out->width = int32_t(width);
    out->height = int32_t(height);
    out->config.assign(struct_c, struct_c + 4);

    StreamInfo st;
    st.kind = StreamKind::Video;
    st.codec = kFourccWMV3;
    st.width = out->width;
    st.height = out->height;
    st.codec_data = out->config;

    bool rate_known = version == 2 && frame_rate != 0 && frame_rate != 0xFFFFFFFFu && frame_rate <= 1000;
    if (rate_known) {
        out->fps_num = frame_rate;
        out->fps_den = 1;
    }
    while (r.remaining() > 0) {
        uint32_t index = uint32_t(out->units.size());
        // Tested before the frame is read, so a file with exactly max_units frames passes.
        if (index >= options.max_units) {
            *error = "damaged RCV file: more than " + std::to_string(options.max_units) + " frames";
            *out = MediaFile{};
            return false;
        }
        uint32_t word = r.u32();
        uint32_t stamp = version == 2 ? r.u32() : 0;
        // The top bit marks a key frame and the low 24 bits are the size: 0x80000400 is a key
        // frame of 1024 bytes.
        uint32_t frame_size = word & 0x00FFFFFFu;
        const uint8_t* frame = r.bytes(frame_size);
        if (r.failed) {
            // Cut short: the frames before are whole.
            out->cut = "the file is cut short: frame " + std::to_string(index) + " runs past the end (" +
                       std::to_string(size) + " bytes)";
            break;
        }
        AccessUnit au;
        au.data.assign(frame, frame + frame_size);
        au.key = word & 0x80000000u;
        au.pts_ms = stamp;
        st.media_objects++;
        if (au.key) st.key_objects++;
        out->units.push_back(std::move(au));
    }
    out->streams.push_back(st);
    out->video = 0;
    // 0xFFFFFF stands for an unknown count. A cut file is already explained by out->cut, so it
    // gets no second note.
    if (out->header_frame_count != 0xFFFFFFu && out->header_frame_count != out->units.size() && out->cut.empty())
        out->notes.push_back("header announces " + std::to_string(out->header_frame_count) + " frames, the file holds " +
                             std::to_string(out->units.size()));
    if (!rate_known) fill_frame_rate_from_times(out);
    // Version 1 frames carry no time stamps, so times come from the frame rate, which must be
    // settled first. At 25/1, frame 3 gets 3 * 1000 / 25 = 120 ms.
    if (version == 1)
        for (size_t i = 0; i < out->units.size(); ++i)
            out->units[i].pts_ms = uint32_t(uint64_t(i) * 1000 * out->fps_den / out->fps_num);
    return true;
}

}  // namespace qorplay
