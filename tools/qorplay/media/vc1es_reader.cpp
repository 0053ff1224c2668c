// VC-1 Advanced-profile elementary streams with start codes (SMPTE 421M Annex E).
#include "byte_reader.h"
#include "media_file.h"

namespace qorplay {
namespace {

// The byte after a 00 00 01 prefix tells what follows. Suffixes not listed here, such as those of
// slices and fields, stay in the access unit of the frame before them.
constexpr uint8_t kEndOfSequence = 0x0A;
constexpr uint8_t kFrame = 0x0D;
constexpr uint8_t kEntryPoint = 0x0E;
constexpr uint8_t kSequenceHeader = 0x0F;
constexpr uint8_t kEntryPointUser = 0x1E;
constexpr uint8_t kSequenceUser = 0x1F;

// Position of the next 00 00 01 prefix at or after `from`, or `size`.
size_t next_start_code(const uint8_t* d, size_t size, size_t from) {
    for (size_t i = from; i + 3 <= size; ++i)
        if (d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 1) return i;
    return size;
}

// Drops the 3 that follows two zero bytes, so 00 00 03 01 becomes 00 00 01. Without this each
// later bit field would be read 8 bits off.
std::vector<uint8_t> unescape(const uint8_t* d, size_t n) {
    std::vector<uint8_t> out;
    out.reserve(n);
    size_t zeros = 0;
    for (size_t i = 0; i < n; ++i) {
        if (zeros >= 2 && d[i] == 3) {
            zeros = 0;
            continue;
        }
        zeros = d[i] == 0 ? zeros + 1 : 0;
        out.push_back(d[i]);
    }
    return out;
}

// fps_num stays 0 when the header gives no usable rate. The bucket count is kept because entry
// points are laid out by it.
struct SequenceFacts {
    bool ok = false;
    int32_t width = 0, height = 0;
    uint32_t fps_num = 0, fps_den = 0;
    bool hrd = false;
    uint32_t leaky_buckets = 0;
};

// Fields are read strictly in order, the ignored ones too, because each read moves the position of
// the next. Running past the end is checked once, at the end.
SequenceFacts parse_sequence(const uint8_t* body, size_t n) {
    std::vector<uint8_t> u = unescape(body, n);
    BitPeek b(u.data(), u.size());
    SequenceFacts f;
    if (b.read(2) != 3) return f;  // PROFILE: Advanced only
    b.read(3 + 2 + 3 + 5 + 1);
    // Sizes are stored as half the value minus one: 959 gives (959 + 1) * 2 = 1920.
    f.width = int32_t((b.read(12) + 1) * 2);
    f.height = int32_t((b.read(12) + 1) * 2);
    b.read(1 + 1 + 1 + 1 + 1 + 1);  // PULLDOWN .. PSF
    if (b.read(1)) {                // DISPLAY_EXT
        b.read(14 + 14);
        if (b.read(1) && b.read(4) == 15) b.read(16);
        if (b.read(1)) {  // FRAMERATE_FLAG
            if (b.read(1)) {
                uint32_t exp = b.read(16);
                // An explicit rate counts in 32nds of a frame per second: 799 gives 800/32 = 25.
                f.fps_num = exp + 1;
                f.fps_den = 32;
            } else {
                static const uint32_t kNr[8] = {0, 24, 25, 30, 50, 60, 48, 72};
                uint32_t nr = b.read(8), dr = b.read(4);
                // Code 3 with divisor 2 gives 30000/1001, about 29.97. Codes outside the table
                // leave the rate unset.
                if (nr >= 1 && nr <= 7 && (dr == 1 || dr == 2)) {
                    f.fps_num = kNr[nr] * 1000;
                    f.fps_den = dr == 1 ? 1000 : 1001;
                }
            }
        }
        if (b.read(1)) b.read(24);
    }
    f.hrd = b.read(1);
    if (f.hrd) f.leaky_buckets = b.read(5);
    f.ok = !b.overrun();
    return f;
}

// Coded size from an entry point when it carries one.
bool entry_point_size(const uint8_t* body, size_t n, const SequenceFacts& seq, int32_t* w, int32_t* h) {
    std::vector<uint8_t> u = unescape(body, n);
    BitPeek b(u.data(), u.size());
    b.read(4);                          // BROKEN_LINK .. REFDIST_FLAG
    b.read(1 + 1 + 1 + 2 + 1 + 1 + 2);  // LOOPFILTER .. QUANTIZER
    // One byte per leaky bucket stands before the coded-size flag, so two buckets put the flag 16
    // bits later.
    if (seq.hrd) b.read(8 * seq.leaky_buckets);
    if (!b.read(1)) return false;
    *w = int32_t((b.read(12) + 1) * 2);
    *h = int32_t((b.read(12) + 1) * 2);
    return !b.overrun();
}

}  // namespace

// Cuts the stream at its start codes into access units, each holding one frame with the headers
// before it. The bytes are copied as they are, still escaped; only the header parsers work on
// unescaped copies.
bool read_vc1_es(const uint8_t* data, size_t size, const OpenOptions& options, MediaFile* out, std::string* error) {
    *out = MediaFile{};
    size_t first = next_start_code(data, size, 0);
    if (first > 4 || first + 4 > size) {
        *error = "not a VC-1 start-code stream";
        return false;
    }
    SequenceFacts seq;
    bool have_entry = false;
    // The configuration runs from the first sequence header to the first frame. The value size
    // means not found yet, here and for au_begin.
    size_t config_begin = size, config_end = size;
    int32_t coded_w = 0, coded_h = 0;

    size_t au_begin = size;  // start of the access unit being collected
    bool au_has_frame = false, au_key = false;
    // Ends the unit at `end` and resets the collecting state. Headers with no frame after them
    // produce no unit.
    auto close_unit = [&](size_t end) {
        if (au_begin < end && au_has_frame) {
            AccessUnit au;
            au.data.assign(data + au_begin, data + end);
            au.key = au_key;
            out->units.push_back(std::move(au));
        }
        au_begin = size;
        au_has_frame = false;
        au_key = false;
    };

    auto too_many = [&] {
        if (out->units.size() <= options.max_units) return false;
        *error = "damaged VC-1 stream: more than " + std::to_string(options.max_units) + " access units";
        *out = MediaFile{};
        return true;
    };

    size_t pos = first;
    while (pos + 4 <= size) {
        if (too_many()) return false;
        uint8_t suffix = data[pos + 3];
        size_t next = next_start_code(data, size, pos + 4);
        const uint8_t* body = data + pos + 4;
        size_t body_len = next - pos - 4;
        bool starts_unit = suffix == kSequenceHeader || suffix == kEntryPoint || suffix == kFrame ||
                           suffix == kSequenceUser || suffix == kEntryPointUser;
        // Headers do not close a unit that has no frame yet, so sequence header, entry point,
        // frame, frame gives two units: the first three parts together, then the last frame.
        if (starts_unit && au_has_frame) close_unit(pos);
        if (au_begin == size) au_begin = pos;
        if (suffix == kSequenceHeader) {
            SequenceFacts s = parse_sequence(body, body_len);
            if (!s.ok) {
                *error = "damaged or non-Advanced sequence header at byte " + std::to_string(pos);
                *out = MediaFile{};
                return false;
            }
            // Later sequence headers must parse as well, but the first one alone supplies the
            // size, the rate and the configuration.
            if (!seq.ok) {
                seq = s;
                config_begin = pos;
            }
            au_key = true;
        } else if (suffix == kEntryPoint) {
            if (!seq.ok) {
                *error = "entry point before any sequence header";
                *out = MediaFile{};
                return false;
            }
            int32_t w, h;
            // w and h are set whenever the call returns true, so they are read after it; the first
            // coded size found is kept.
            if (entry_point_size(body, body_len, seq, &w, &h) && coded_w == 0) {
                coded_w = w;
                coded_h = h;
            }
            have_entry = true;
            au_key = true;
        } else if (suffix == kFrame) {
            if (!seq.ok || !have_entry) {
                *error = "frame before the sequence header and entry point";
                *out = MediaFile{};
                return false;
            }
            if (config_end == size) config_end = pos;
            au_has_frame = true;
        } else if (suffix == kEndOfSequence) {
            // Passing next as the end keeps the end-of-sequence code in the unit it closes.
            close_unit(next);
        }
        pos = next;
    }
    // No start code follows the last unit, so it is closed here, and the limit is tested once more
    // for it.
    close_unit(size);
    if (too_many()) return false;
    if (!seq.ok || !have_entry) {
        *error = "VC-1 stream without a sequence header and entry point";
        *out = MediaFile{};
        return false;
    }
    out->container = ContainerKind::Vc1Es;
    out->codec = kFourccWVC1;
    out->width = coded_w ? coded_w : seq.width;
    out->height = coded_h ? coded_h : seq.height;
    out->config.assign(data + config_begin, data + config_end);
    StreamInfo st;
    st.kind = StreamKind::Video;
    st.codec = kFourccWVC1;
    st.width = out->width;
    st.height = out->height;
    st.codec_data = out->config;
    st.media_objects = uint32_t(out->units.size());
    for (const AccessUnit& au : out->units) st.key_objects += au.key ? 1 : 0;
    out->streams.push_back(st);
    out->video = 0;
    if (seq.fps_num) {
        out->fps_num = seq.fps_num;
        out->fps_den = seq.fps_den;
    } else {
        out->fps_num = 25;
        out->fps_den = 1;
        out->notes.push_back("no frame rate in the sequence header; assuming 25 frames per second");
    }
    // Times come from the position in the stream: at 30000/1001, unit 30 gets 30 * 1000 * 1001 /
    // 30000 = 1001 ms.
    for (size_t i = 0; i < out->units.size(); ++i)
        out->units[i].pts_ms = uint32_t(uint64_t(i) * 1000 * out->fps_den / out->fps_num);
    return true;
}

}  // namespace qorplay
