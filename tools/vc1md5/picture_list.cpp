// Decoding every access unit of a file into a per-picture record, and the
// text form of the records that the checked-in list uses.
#include "picture_list.h"

#include <cstdlib>
#include <cstring>

#include "LvVC1DecAPI.h"
#include "api/decoder_instance.h"
#include "media/media_file.h"
#include "media/picture.h"
#include "vc1/vc1_state.h"
#include "vc1md5_support.h"

namespace vc1md5 {
namespace {

// Null while the handle has no instance or context; picture_type and bit_slack both accept that.
const Vc1DecoderState* vc1_state(const LvVC1DecHandle* h) {
    const CodecContext* ctx = h->instance ? h->instance->context : nullptr;
    return ctx ? static_cast<const Vc1DecoderState*>(ctx->priv) : nullptr;
}

// Read before and after a decode call: a changed count is how decode_every_picture knows that this
// call produced a picture.
int32_t frames_handed_out(const LvVC1DecHandle* h) {
    const CodecContext* ctx = h->instance ? h->instance->context : nullptr;
    return ctx ? ctx->frame_count : 0;
}

// The picture type the last header parse found.
std::string picture_type(const Vc1DecoderState* v) {
    if (!v) return "?";
    // BI is reached in two ways, as its own raw type or as a raw B with bi_type set; a skipped
    // picture is a raw P with its flag set.
    switch (v->pict_type_raw) {
        case PICTURE_I:
            return "I";
        case PICTURE_P:
            return v->p_frame_skipped ? "S" : "P";
        case PICTURE_B:
            return v->bi_type ? "BI" : "B";
        case VC1_PICTURE_BI:
            return "BI";
        default:
            return "?";
    }
}

// Bit index just past the last 1 bit of the reader's data (0 when all zero).
long end_of_data(const BitReader& gb) {
    const long bytes = gb.size_in_bits / 8;
    // Searching from the back passes over the trailing zero bytes first and stops at the last byte
    // that holds a 1 bit.
    for (long i = bytes - 1; i >= 0; i--) {
        const uint8_t b = gb.start[i];
        if (!b) continue;
        int bit = 0;
        while (!((b >> bit) & 1)) bit++;
        // Bits count from the top of each byte. If the last nonzero byte is 0x50 at index 2, its
        // lowest 1 is bit 4, so the result is 16 + 4 = 20, one past the 1 at position 19.
        return i * 8 + (8 - bit);
    }
    return 0;
}

long bit_slack(const Vc1DecoderState* v, bool wvc1) {
    if (!v || !v->s.gb.start) return 0;
    const long pos = bitreader_bits_read(&v->s.gb);
    // For WVC1, an end of 20 puts the closing 1 at position 19, and a reader that stopped at 19
    // has a slack of 0.
    const long end = end_of_data(v->s.gb);
    // WVC1 units close with a 1 bit and zeros: the picture ends before it.
    if (wvc1) return end - 1 - pos;
    // WMV3 pictures are padded with zeros after their last bit.
    if (pos >= end && pos <= v->s.gb.size_in_bits) return 0;
    // Before the last 1 this is the number of bits left over; past the buffer it is negative, so a
    // reader at 83 of 80 bits gives -3.
    return pos < end ? end - pos : v->s.gb.size_in_bits - pos;
}

}  // namespace

// Runs one decoder over the units in file order and keeps two separate counts: handed_out comes
// from what the decoder delivers, predicted from the picture types alone. compare_file_record
// later holds one against the other. A file that cannot be opened or configured comes back with
// usable false and no units.
FileRecord decode_every_picture(const char* path, long limit, const char* png) {
    FileRecord r;
    r.name = path;
    // Without a slash, find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is
    // kept.
    r.name = r.name.substr(r.name.find_last_of('/') + 1);
    std::vector<uint8_t> bytes;
    qorplay::MediaFile media;
    std::string error;
    if (!read_whole_file(path, &bytes) || !qorplay::open_media(bytes.data(), bytes.size(), {}, &media, &error) ||
        media.video < 0) {
        std::fprintf(stderr, "vc1md5: %s: %s\n", path, error.empty() ? "no video stream" : error.c_str());
        r.usable = false;
        return r;
    }
    LvVC1DecHandle* h = LvVC1DecInit(media.width, media.height, codec_kind(media.codec));
    if (!h || LvVC1DecConfig(h, media.config.empty() ? nullptr : media.config.data(),
                             static_cast<int32_t>(media.config.size())) != 0) {
        std::fprintf(stderr, "vc1md5: %s: the decoder refuses the configuration\n", path);
        LvVC1DecClose(h);
        r.usable = false;
        return r;
    }
    // One-picture delay: a decoded I or P picture lets the previous reference
    // out; B pictures, and every picture of a low-delay stream, leave at once.
    bool reference_held = false;
    long count = static_cast<long>(media.units.size());
    if (limit >= 0 && limit < count) count = limit;
    for (long i = 0; i < count; i++) {
        const qorplay::AccessUnit& unit = media.units[static_cast<size_t>(i)];
        // Has to be taken before the decode call, which may raise the counter.
        const int32_t before = frames_handed_out(h);
        const int32_t ret = LvVC1DecDecode(h, unit.data.data(), static_cast<int32_t>(unit.data.size()));
        const bool produced = frames_handed_out(h) != before;
        // Looked up after the decode, so that type and bit position belong to this unit.
        const Vc1DecoderState* v = vc1_state(h);
        UnitRecord u;
        u.unit = i;
        u.type = picture_type(v);
        u.result = ret < 0 ? -1 : 0;
        u.md5 = "-";
        if (ret >= 0) {
            // A failed unit keeps the default slack of 0; write_bit_report tells it apart by its
            // result.
            u.bit_slack = bit_slack(v, media.codec == qorplay::kFourccWVC1);
            const bool is_b = v && v->s.pict_type == PICTURE_B;
            if ((v && v->s.low_delay) || is_b) {
                r.predicted++;
            } else {
                // The first reference only fills the delay. For I P B P the prediction grows by 0,
                // 1, 1 and 1, which makes 3: nothing after the loop drains the decoder, so the
                // last reference stays uncounted.
                if (reference_held) r.predicted++;
                reference_held = true;
            }
        }
        uint8_t *y = nullptr, *cb = nullptr, *cr = nullptr;
        LvVC1DecGetFrame(h, &y, &cb, &cr);
        // Planes alone are not enough: without a new count the unit keeps '-' as its MD5.
        if (produced && y) {
            r.handed_out++;
            const qorplay::PictureView p = handle_picture(h, y, cb, cr);
            u.md5 = qorplay::picture_md5(p);
            if (png) write_numbered_png(p, png, r.name, i);
        }
        r.units.push_back(u);
    }
    LvVC1DecClose(h);
    return r;
}

void write_bit_report(const FileRecord& r, FILE* out) {
    long decoded = 0, exact = 0;
    std::string first;
    int listed = 0;
    for (const UnitRecord& u : r.units) {
        if (u.result < 0) continue;
        decoded++;
        if (u.bit_slack == 0) {
            exact++;
        } else if (listed++ < 8) {
            // One entry looks like " 12P:-3", and the first eight are listed; later ones still
            // show as the gap between decoded and exact.
            first += " " + std::to_string(u.unit) + u.type + ":" + std::to_string(u.bit_slack);
        }
    }
    std::fprintf(out, "%-34s decoded %5ld exact %5ld%s%s\n", r.name.c_str(), decoded, exact,
                 first.empty() ? "" : "  first others (unit type:slack):", first.c_str());
}

void write_file_record(const FileRecord& r, FILE* out) {
    std::fprintf(out, "file %s\n", r.name.c_str());
    for (const UnitRecord& u : r.units)
        std::fprintf(out, "%ld %s %d %s\n", u.unit, u.type.c_str(), u.result, u.md5.c_str());
    std::fprintf(out, "count %s units %zu handed-out %ld predicted %ld\n", r.name.c_str(), r.units.size(),
                 r.handed_out, r.predicted);
}

// Adds to the records already in out. Blank lines, comments and lines that fit neither form are
// passed over, and bit_slack stays 0 because the list does not carry it.
bool read_picture_list(const char* path, std::vector<FileRecord>* out) {
    FILE* f = std::fopen(path, "r");
    if (!f) return false;
    char line[512];
    while (std::fgets(line, sizeof line, f)) {
        std::string l(line);
        while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
        if (l.empty() || l[0] == '#') continue;
        if (l.compare(0, 5, "file ") == 0) {
            out->push_back(FileRecord());
            out->back().name = l.substr(5);
            continue;
        }
        // Unit and count lines belong to the latest "file" line, so those ahead of the first one
        // are dropped.
        if (out->empty()) continue;
        FileRecord& r = out->back();
        char name[256], type[8], md5[40];
        long units = 0, unit = 0;
        int result = 0;
        // Tried before the unit form. On a unit line the match fails at the word "count", before
        // anything is stored, so the totals in r are left alone. The name and the unit count are
        // parsed but not used.
        if (std::sscanf(l.c_str(), "count %255s units %ld handed-out %ld predicted %ld", name, &units, &r.handed_out,
                        &r.predicted) == 4)
            continue;
        // The widths leave room for the closing zero: 7 characters in type[8], 39 in md5[40],
        // where an MD5 in hex takes 32.
        if (std::sscanf(l.c_str(), "%ld %7s %d %39s", &unit, type, &result, md5) == 4) {
            UnitRecord u;
            u.unit = unit;
            u.type = type;
            u.result = result;
            u.md5 = md5;
            r.units.push_back(u);
        }
    }
    std::fclose(f);
    return true;
}

bool compare_file_record(const FileRecord& want, const FileRecord& got, long prefix) {
    bool equal = true;
    // Going by the longer list makes a missing or an extra unit a difference too.
    size_t n = want.units.size() > got.units.size() ? want.units.size() : got.units.size();
    if (prefix >= 0 && static_cast<size_t>(prefix) < n) n = static_cast<size_t>(prefix);
    int shown = 0;
    for (size_t i = 0; i < n; i++) {
        const UnitRecord* w = i < want.units.size() ? &want.units[i] : nullptr;
        const UnitRecord* g = i < got.units.size() ? &got.units[i] : nullptr;
        if (w && g && w->type == g->type && w->result == g->result && w->md5 == g->md5) continue;
        equal = false;
        // shown goes on counting past the 20 printed, so 25 differences end with a line about 5
        // more.
        if (shown++ < 20) {
            std::printf("MISMATCH %s unit %zu expected: %s %d %s\n", want.name.c_str(), i,
                        w ? w->type.c_str() : "(nothing)", w ? w->result : 0, w ? w->md5.c_str() : "");
            std::printf("%*s got: %s %d %s\n", static_cast<int>(want.name.size() + 24), "",
                        g ? g->type.c_str() : "(nothing)", g ? g->result : 0, g ? g->md5.c_str() : "");
        }
    }
    if (shown > 20) std::printf("... %d more differences in %s\n", shown - 20, want.name.c_str());
    // The expected totals cover the whole file, so they cannot be set against a decode that
    // stopped at a prefix.
    if (prefix < 0 && (want.handed_out != got.handed_out || want.predicted != got.predicted)) {
        std::printf("MISMATCH %s count expected: handed-out %ld predicted %ld, got: handed-out %ld predicted %ld\n",
                    want.name.c_str(), want.handed_out, want.predicted, got.handed_out, got.predicted);
        equal = false;
    }
    // Holds for a prefix as well, since both numbers come from the same decoded units.
    if (got.handed_out != got.predicted) {
        std::printf("MISMATCH %s: %ld pictures handed out, the display delay predicts %ld\n", want.name.c_str(),
                    got.handed_out, got.predicted);
        equal = false;
    }
    return equal;
}

}  // namespace vc1md5
