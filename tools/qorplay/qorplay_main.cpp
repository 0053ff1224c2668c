// qorplay: decodes a WMV/ASF or VC-1 file through the video plug-in, as the engine would.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "engine.h"
#include "media/media_file.h"
#include "media/picture.h"
#include "png/png_writer.h"

using namespace qorplay;

namespace {

// The help text lists these numbers, so the two must change together. kExitUsage also stands for
// an unreadable input, a plug-in that does not load and an output that cannot be written.
constexpr int kExitOk = 0;
constexpr int kExitDecodeFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitFileCut = 3;

const char kHelp[] =
    "usage: qorplay [options] FILE\n"
    "       qorplay --info FILE\n"
    "       qorplay --demo [FILE]\n"
    "       qorplay --plugin-info\n"
    "\n"
    "Decodes the video stream of FILE through the WMV video plug-in, driving it as the\n"
    "engine does: Init with the four-character code, the configuration bytes and the first\n"
    "access unit, one Dec per further access unit, GetOutput after each status 14 or 30,\n"
    "GetInfo after 30, Close at the end.\n"
    "\n"
    "Inputs are recognised by their content, not their name: ASF (.wmv, .asf), VC-1 RCV\n"
    "files (Simple/Main profile) and VC-1 Advanced-profile streams with start codes;\n"
    "files of other kinds are named (WebM, MPEG, MP4 ...) and refused. The plug-in\n"
    "decodes WMV1, WMV2, WMV3 and WVC1; other codecs are refused. A file that is cut\n"
    "short or has damaged packets gives every complete access unit to the plug-in and\n"
    "says where the file ends; incomplete ones are left out.\n"
    "\n"
    "Outputs (only the visible picture area is written, whatever the pitch):\n"
    "  --y4m FILE          all pictures as YUV4MPEG2, at the container's frame rate; an\n"
    "                      access unit that gives no picture because it failed or was\n"
    "                      left out repeats the last good picture, so the file keeps the\n"
    "                      stream's duration (the summary counts the repeats)\n"
    "  --i420 FILE         all pictures as raw planar I420 (repeats as for --y4m)\n"
    "  --decoded-only      no repeats: --y4m and --i420 hold the decoded pictures only\n"
    "  --md5 FILE          one line per decoded picture: index, time stamp (ms), size,\n"
    "                      MD5 of the I420 bytes ('-' for standard output)\n"
    "  --png PREFIX        chosen pictures as PREFIX_NNNNN.png, NNNNN the access unit\n"
    "                      whose call handed the picture out\n"
    "  --png-frames LIST   access units for --png, such as 0,10,20-25 (default: the first\n"
    "                      picture handed out)\n"
    "  --sheet FILE        contact sheet PNG of evenly spaced pictures\n"
    "  --sheet-count N     pictures on the sheet (default 12)\n"
    "\n"
    "Other options:\n"
    "  --info              describe the file's streams without decoding\n"
    "  --demo [FILE]       decode FILE, or by default a sample of the shared media folder,\n"
    "                      into the demo folder (Y4M, contact sheet, PNG of the first\n"
    "                      picture, MD5 list)\n"
    "  --out-dir DIR       folder for --demo outputs (default: build/demo)\n"
    "  --plugin-info       register the plug-in and show what it answers: processor,\n"
    "                      codec code, property answers, decoder library version\n"
    "                      (--demo shows this first)\n"
    "  --plugin PATH       plug-in library to load (default: the host build's\n"
    "                      lib/libqorcal_wmv.so next to this program's build)\n"
    "  --stream N          ASF stream number of the video stream to decode\n"
    "  --limit N           hand only the first N access units to the plug-in\n"
    "  -v, --verbose       show the plug-in's own log lines (log level 0); identical\n"
    "                      lines are shown once and counted at the end\n"
    "  --log-level N       plug-in log level (default -1: quiet; 0 and above as -v)\n"
    "  --engine-exact      keep the engine's exact behaviour: no end-of-stream call, so\n"
    "                      the picture held for display order (streams with B pictures)\n"
    "                      never comes out\n"
    "  --quiet             no progress on standard error\n"
    "  -h, --help          this text\n"
    "\n"
    "Progress (access units, frames per second, and a bar when standard error is a\n"
    "terminal) and a summary (stream, size, frames decoded, status counts, time) go to\n"
    "standard error.\n"
    "\n"
    "Exit status:\n"
    "  0  every access unit decoded\n"
    "  1  some access units failed to decode (the summary says how many), also in a\n"
    "     file that is cut\n"
    "  2  usage error, or nothing to decode: unreadable file, a kind of file the plug-in's\n"
    "     streams never come in, no video stream, unsupported codec, plug-in not loadable,\n"
    "     an output that cannot be written\n"
    "  3  the file is cut short or partly damaged: every complete access unit decoded,\n"
    "     the incomplete ones were left out (the summary says where the file ends)\n";

// Empty strings and zeros mean that an option was not given: stream 0 leaves the choice of stream
// open, limit 0 hands over every access unit, and an empty output path writes nothing unless
// --demo fills it in.
struct Options {
    std::string input;
    std::string plugin;
    std::string y4m, i420, md5, png_prefix, sheet;
    std::string png_frames = "0";
    std::string out_dir;
    uint32_t sheet_count = 12;
    uint32_t stream = 0;
    uint32_t limit = 0;
    int32_t log_level = -1;
    // Tells a list the user typed from the default text in png_frames. Without a typed list the
    // text is not parsed, and the first picture handed out is taken, whichever unit it came from.
    bool png_frames_given = false;
    bool decoded_only = false;
    bool quiet = false;
    bool info = false;
    bool demo = false;
    bool plugin_info = false;
    bool engine_exact = false;
};

// Accepts a decimal number that fills the whole string: "12x" fails because strtoul stops at the
// x. strtoul would take "-1" and wrap it to a huge value, hence the test for the sign. *out is
// left alone on refusal.
bool parse_uint(const char* s, uint32_t* out) {
    if (!s || !*s) return false;
    char* end = nullptr;
    unsigned long v = std::strtoul(s, &end, 10);
    if (*end || v > 0xFFFFFFFFul || s[0] == '-') return false;
    *out = uint32_t(v);
    return true;
}

int usage_error(const std::string& text) {
    std::fprintf(stderr, "qorplay: %s\n(qorplay --help for usage)\n", text.c_str());
    return kExitUsage;
}

// Returns -1 when the options are fine, else an exit status.
int parse_options(int argc, char** argv, Options* o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the next argument and moves i past it, so the loop does not read it as an option.
        // A value may begin with a dash, as in "--log-level -1" or "--md5 -".
        auto value = [&](const char** out) {
            if (i + 1 >= argc) return false;
            *out = argv[++i];
            return true;
        };
        const char* v = nullptr;
        uint32_t n = 0;
        if (a == "-h" || a == "--help") {
            std::fputs(kHelp, stdout);
            return kExitOk;
        } else if (a == "--info") {
            o->info = true;
        } else if (a == "--demo") {
            o->demo = true;
        } else if (a == "--plugin-info") {
            o->plugin_info = true;
        } else if (a == "--quiet") {
            o->quiet = true;
        } else if (a == "-v" || a == "--verbose") {
            o->log_level = 0;
        } else if (a == "--decoded-only") {
            o->decoded_only = true;
        } else if (a == "--engine-exact") {
            o->engine_exact = true;
        } else if (a == "--plugin" || a == "--y4m" || a == "--i420" || a == "--md5" || a == "--png" ||
                   a == "--png-frames" || a == "--sheet" || a == "--out-dir") {
            if (!value(&v)) return usage_error(a + " needs a value");
            // The last alternative is --png-frames. An option added to the condition above needs
            // its own arm here, or its value would land in png_frames.
            std::string* dst = a == "--plugin" ? &o->plugin
                               : a == "--y4m"  ? &o->y4m
                               : a == "--i420" ? &o->i420
                               : a == "--md5"  ? &o->md5
                               : a == "--png"  ? &o->png_prefix
                               : a == "--sheet" ? &o->sheet
                               : a == "--out-dir" ? &o->out_dir
                                                  : &o->png_frames;
            *dst = v;
            if (a == "--png-frames") o->png_frames_given = true;
        } else if (a == "--sheet-count" || a == "--stream" || a == "--limit") {
            if (!value(&v) || !parse_uint(v, &n)) return usage_error(a + " needs a number");
            if (a == "--sheet-count") {
                if (n == 0 || n > 400) return usage_error("--sheet-count must be 1..400");
                o->sheet_count = n;
            } else if (a == "--stream") {
                // ASF stream numbers have 7 bits and start at 1, which leaves 0 free to mean not
                // given.
                if (n == 0 || n > 127) return usage_error("--stream must be 1..127");
                o->stream = n;
            } else {
                o->limit = n;
            }
        } else if (a == "--log-level") {
            if (!value(&v)) return usage_error("--log-level needs a number");
            char* end = nullptr;
            long l = std::strtol(v, &end, 10);
            if (*end || l < -1 || l > 100) return usage_error("--log-level must be -1..100");
            o->log_level = int32_t(l);
        } else if (!a.empty() && a[0] == '-' && a != "-") {
            return usage_error("unknown option " + a);
        } else {
            // A lone "-" also arrives here and counts as the input name.
            if (!o->input.empty()) return usage_error("only one input file, please");
            o->input = a;
        }
    }
    // Combinations are judged after the loop, so the order of the options on the command line does
    // not matter. This case returns before the test for an input file, which it does not need.
    if (o->plugin_info) {
        if (!o->input.empty()) return usage_error("--plugin-info takes no file");
        if (o->demo || o->info) return usage_error("--plugin-info goes alone, without --info or --demo");
        return -1;
    }
    if (o->input.empty() && !o->demo) return usage_error("no input file");
    if (o->info && o->demo) return usage_error("--info and --demo do not go together");
    return -1;
}

// Adds the units of a list such as "0,10,20-25", here eight of them, to *out. An empty item fails
// in parse_uint, so "1,,2" is refused. On refusal the units of earlier items may already be in the
// set.
bool parse_frame_list(const std::string& text, std::set<uint32_t>* out) {
    size_t pos = 0;
    // The test is <= so that a trailing comma is noticed: for "5," the second round starts at the
    // end of the text, finds an empty item and refuses the list.
    while (pos <= text.size()) {
        size_t comma = text.find(',', pos);
        std::string item = text.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        size_t dash = item.find('-');
        uint32_t a = 0, b = 0;
        if (dash == std::string::npos) {
            if (!parse_uint(item.c_str(), &a)) return false;
            b = a;
        } else if (!parse_uint(item.substr(0, dash).c_str(), &a) || !parse_uint(item.substr(dash + 1).c_str(), &b) ||
                   b < a || b - a > 100000) {
            // Reversed ranges end here as well. b < a is tested before b - a, which would wrap
            // around in unsigned arithmetic.
            return false;
        }
        // The counter has 64 bits because a 32-bit one would wrap at b = 4294967295 and the loop
        // would not end.
        for (uint64_t f = a; f <= b; ++f) out->insert(uint32_t(f));
        if (comma == std::string::npos) break;
        pos = comma + 1;
    }
    return !out->empty();
}

// Reads the whole file into *out, which the caller passes in empty; the size limit counts what is
// already there. *error is set on each failure.
bool read_file(const std::string& path, std::vector<uint8_t>* out, std::string* error) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        *error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    // On Linux fopen can open a folder for reading and only the reads fail, so this test gives the
    // clearer message.
    if (fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
        std::fclose(f);
        *error = path + " is a folder";
        return false;
    }
    uint8_t buf[1 << 16];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        // Tested before the block is appended, so the vector does not grow past 2 GiB even when
        // the size is not known in advance, as with a pipe.
        if (out->size() + n > (size_t(1) << 31)) {
            std::fclose(f);
            *error = path + " is larger than 2 GiB";
            return false;
        }
        out->insert(out->end(), buf, buf + n);
    }
    // fread returns 0 at the end of the file and on an error alike. ferror tells them apart and
    // has to be asked before the file is closed.
    bool bad = std::ferror(f);
    std::fclose(f);
    if (bad) {
        *error = "cannot read " + path;
        return false;
    }
    return true;
}

// Folder of the running program, from the link Linux keeps in /proc, or "." when that cannot be
// read.
std::string program_dir() {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    // readlink does not terminate the text; the byte held back from its size argument leaves room
    // for the zero.
    buf[n] = 0;
    std::string s(buf);
    size_t slash = s.rfind('/');
    return slash == std::string::npos ? "." : s.substr(0, slash);
}

// File name without folders and last extension: "media/clip.v2.wmv" gives "clip.v2". A name whose
// only dot comes first, such as ".wmv", is kept whole so that the result is not empty.
std::string base_name(const std::string& path) {
    size_t slash = path.rfind('/');
    std::string b = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = b.rfind('.');
    return dot == std::string::npos || dot == 0 ? b : b.substr(0, dot);
}

// Two digits per byte, so 4e 29 prints as "4e29". Past max bytes the text ends in "...", and an
// empty vector prints as "-".
std::string hex_bytes(const std::vector<uint8_t>& v, size_t max = 64) {
    std::string s;
    char b[4];
    for (size_t i = 0; i < v.size() && i < max; ++i) {
        std::snprintf(b, sizeof b, "%02x", v[i]);
        s += b;
    }
    if (v.size() > max) s += "...";
    return s.empty() ? "-" : s;
}

// A video codec is a four-character code, while the codec of other streams is printed as a number,
// such as "format tag 0x0161".
std::string codec_label(const StreamInfo& st) {
    char buf[32];
    if (st.kind == StreamKind::Video) return fourcc_text(st.codec);
    std::snprintf(buf, sizeof buf, "format tag 0x%04X", unsigned(st.codec));
    return buf;
}

void print_info(const std::string& path, size_t file_size, const MediaFile& m) {
    std::printf("%s: %s, %zu bytes", path.c_str(), container_name(m.container), file_size);
    if (m.container == ContainerKind::Asf) {
        std::printf(", packet size %u, %llu packets", unsigned(m.packet_size), (unsigned long long)m.packet_count);
        // The duration counts units of 100 ns and includes the preroll, which is taken off:
        // 130000000 with a preroll of 3000 ms gives 13 - 3 = 10 seconds.
        if (m.play_duration_100ns)
            std::printf(", duration %.3f s", double(m.play_duration_100ns) / 1e7 - double(m.preroll_ms) / 1e3);
    } else if (m.container == ContainerKind::Rcv) {
        std::printf(", version %d, header announces %u frames", m.rcv_version, unsigned(m.header_frame_count));
    }
    std::printf("\n");
    for (size_t i = 0; i < m.streams.size(); ++i) {
        const StreamInfo& st = m.streams[i];
        const char* kind = st.kind == StreamKind::Video ? "video" : st.kind == StreamKind::Audio ? "audio" : "other";
        std::printf("  stream %u: %s %s", unsigned(st.number), kind, codec_label(st).c_str());
        if (st.kind == StreamKind::Video) {
            std::printf(" %dx%d", int(st.width), int(st.height));
            // The average is in units of 100 ns, so 400000 prints as 25.000 fps. Zero means
            // unknown and is not divided by.
            if (st.avg_time_per_frame) std::printf(" (%.3f fps nominal)", 1e7 / double(st.avg_time_per_frame));
            std::printf("%s%s\n", fourcc_supported(st.codec) ? "" : " - not supported by the plug-in",
                        int32_t(i) == m.video ? " [chosen]" : "");
            std::printf("    codec data (%zu bytes): %s\n", st.codec_data.size(), hex_bytes(st.codec_data).c_str());
        } else {
            std::printf("\n");
        }
        std::printf("    media objects: %u, key: %u", unsigned(st.media_objects), unsigned(st.key_objects));
        if (st.incomplete_objects) std::printf(", incomplete: %u", unsigned(st.incomplete_objects));
        if (st.compressed_payloads) std::printf(", compressed payloads: %u", unsigned(st.compressed_payloads));
        std::printf("\n");
    }
    // m.video is an index into m.streams, not a stream number, and is negative when there is no
    // video.
    if (m.video >= 0) {
        std::printf("  video for the plug-in: %s %dx%d, %zu access units, configuration %zu bytes, %u/%u fps\n",
                    fourcc_text(m.codec).c_str(), int(m.width), int(m.height), m.units.size(), m.config.size(),
                    unsigned(m.fps_num), unsigned(m.fps_den));
    } else {
        std::printf("  no video stream\n");
    }
    for (const std::string& n : m.notes) std::printf("  note: %s\n", n.c_str());
}

// Everything the per-picture callback writes to.
struct Outputs {
    // Borrowed from main, which keeps it alive for the whole session. The Y4M header takes its
    // frame rate from it.
    const MediaFile* media = nullptr;
    FILE* y4m = nullptr;
    FILE* i420 = nullptr;
    FILE* md5 = nullptr;
    std::string png_prefix;
    std::set<uint32_t> png_units;  // access units wanted as PNG; empty: the first picture
    // Compared with the wanted units in the summary to name those that got no file.
    std::set<uint32_t> png_units_written;
    std::vector<uint32_t> sheet_wanted;  // picture indices, ascending
    std::vector<RgbImage> tiles;
    // The newest picture not on the sheet yet: decoders that hand pictures out late
    // never reach the last planned index, and the sheet should still end with the end.
    std::vector<uint8_t> last_i420;
    int32_t last_width = 0, last_height = 0;
    // True while the newest picture sits in last_i420 and not in tiles. main uses it after the
    // session to decide on a closing tile.
    bool last_untiled = false;
    // Size of the first picture, which the file header announces. Pictures and repeats of another
    // size are kept out of the Y4M file.
    int32_t y4m_width = 0, y4m_height = 0;
    // Both counts are zero until the first picture arrives, which is how on_picture knows that the
    // header is still to be written.
    uint32_t y4m_frames = 0, y4m_skipped = 0;
    // Units that gave no picture repeat the last good one in the Y4M and I420 files;
    // those before the first picture repeat it once it comes.
    bool fill = true;
    std::vector<uint8_t> held;  // visible I420 bytes of the last picture
    int32_t held_width = 0, held_height = 0;
    // Units without a picture that came before the first picture; on_picture works them off.
    uint32_t fill_pending = 0;
    uint32_t y4m_repeats = 0, i420_repeats = 0;
    std::vector<std::string> png_written;
    // A failed write is counted and decoding goes on. main turns a count above zero into an exit
    // status at the end.
    uint32_t write_errors = 0;
    std::vector<uint8_t> scratch;
    bool quiet = false;
    bool tty = false;
    std::chrono::steady_clock::time_point start, last_progress;
    bool progress_shown = false;
};

bool write_all(FILE* f, const std::vector<uint8_t>& bytes) {
    return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
}

// The file is closed even after a short write, which is why fclose stands first in the return. Its
// result counts too, because buffered bytes may not reach the disk until then.
bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = write_all(f, bytes);
    return std::fclose(f) == 0 && ok;
}

// The held picture once more into the Y4M (when it has the file's size) and I420 files.
void write_repeat(Outputs* o) {
    static const uint8_t kFrame[] = {'F', 'R', 'A', 'M', 'E', '\n'};
    // A held picture of another size would break the Y4M file and is passed over. The I420 file
    // has no header to contradict, so it gets the repeat either way.
    if (o->y4m && o->held_width == o->y4m_width && o->held_height == o->y4m_height) {
        if (std::fwrite(kFrame, 1, sizeof kFrame, o->y4m) != sizeof kFrame || !write_all(o->y4m, o->held))
            o->write_errors++;
        o->y4m_frames++;
        o->y4m_repeats++;
    }
    if (o->i420) {
        if (!write_all(o->i420, o->held)) o->write_errors++;
        o->i420_repeats++;
    }
}

// Called for a unit that gives no picture. After the first picture the repeat is written at once,
// which keeps it in stream order. Before that the unit is just counted: if units 0 and 1 fail and
// unit 2 decodes, its picture is written three times.
void on_undecodable(void* ctx, uint32_t) {
    Outputs* o = static_cast<Outputs*>(ctx);
    if (!o->fill || (!o->y4m && !o->i420)) return;
    if (o->held.empty()) {
        o->fill_pending++;
    } else {
        write_repeat(o);
    }
}

// Receives each picture handed out. The order matters: the picture is held first, then the Y4M
// header is written, then the pending repeats, which need both, and then the picture itself. index
// counts pictures, while unit is the access unit whose call gave this one; they differ when the
// decoder hands pictures out late.
void on_picture(void* ctx, const PictureView& pic, uint32_t index, uint32_t unit, uint32_t pts) {
    Outputs* o = static_cast<Outputs*>(ctx);
    bool holding = o->fill && (o->y4m || o->i420);
    if (holding) {
        // The view points into buffers owned by others, so a later repeat needs its own copy of
        // the bytes.
        o->held.clear();
        append_i420(pic, &o->held);
        o->held_width = pic.width;
        o->held_height = pic.height;
    }
    if (o->y4m) {
        if (o->y4m_frames == 0 && o->y4m_skipped == 0) {
            o->y4m_width = pic.width;
            o->y4m_height = pic.height;
            // The header is written on the first picture because the size comes from the picture,
            // not from the container.
            std::string h = y4m_header(pic.width, pic.height, o->media->fps_num, o->media->fps_den);
            if (std::fwrite(h.data(), 1, h.size(), o->y4m) != h.size()) o->write_errors++;
        }
    }
    // Units that failed before the first picture: it stands in for them.
    if (holding)
        for (; o->fill_pending; --o->fill_pending) write_repeat(o);
    if (o->y4m) {
        if (pic.width == o->y4m_width && pic.height == o->y4m_height) {
            o->scratch.clear();
            append_y4m_frame(pic, &o->scratch);
            if (!write_all(o->y4m, o->scratch)) o->write_errors++;
            o->y4m_frames++;
        } else {
            o->y4m_skipped++;  // a Y4M file has one picture size
        }
    }
    if (o->i420) {
        // When holding, the I420 bytes are already in held and need no second conversion.
        if (holding) {
            if (!write_all(o->i420, o->held)) o->write_errors++;
        } else {
            o->scratch.clear();
            append_i420(pic, &o->scratch);
            if (!write_all(o->i420, o->scratch)) o->write_errors++;
        }
    }
    if (o->md5) {
        // One line per decoded picture, such as "00003 120 640x480" and the digest. Repeats do not
        // appear here, so the list is the same with and without --decoded-only.
        std::fprintf(o->md5, "%05u %u %dx%d %s\n", unsigned(index), unsigned(pts), int(pic.width), int(pic.height),
                     picture_md5(pic).c_str());
    }
    // An empty set takes the first picture, whatever unit it came from. The file name still
    // carries the unit, so a first picture out of unit 2 becomes PREFIX_00002.png.
    bool png_wanted = o->png_units.empty() ? index == 0 : o->png_units.count(unit) != 0;
    if (!o->png_prefix.empty() && png_wanted) {
        char name[32];
        std::snprintf(name, sizeof name, "_%05u.png", unsigned(unit));
        std::string path = o->png_prefix + name;
        std::vector<uint8_t> png;
        std::string err;
        // err stays empty when the encoding worked and the file could not be written.
        if (png_encode_rgb(picture_to_rgb(pic), &png, &err) && write_file(path, png)) {
            o->png_written.push_back(path);
            o->png_units_written.insert(unit);
        } else {
            o->write_errors++;
            std::fprintf(stderr, "qorplay: cannot write %s %s\n", path.c_str(), err.c_str());
        }
    }
    // binary_search needs sheet_wanted in ascending order.
    if (std::binary_search(o->sheet_wanted.begin(), o->sheet_wanted.end(), index)) {
        o->tiles.push_back(scale_to_fit(picture_to_rgb(pic), 320, 240));
        o->last_untiled = false;
    } else if (!o->sheet_wanted.empty()) {
        // Not a planned tile, so it is kept in case no later one follows. Each such picture
        // replaces the one before, and the scaling is put off until main knows that it is needed.
        o->last_i420.clear();
        append_i420(pic, &o->last_i420);
        o->last_width = pic.width;
        o->last_height = pic.height;
        o->last_untiled = true;
    }
}

// Limits the output to about ten updates a second on a terminal and one line every two seconds
// elsewhere. The call with done equal to total is exempt from the waiting time.
void on_progress(void* ctx, uint32_t done, uint32_t total, uint32_t pictures) {
    Outputs* o = static_cast<Outputs*>(ctx);
    if (o->quiet) return;
    auto now = std::chrono::steady_clock::now();
    double since = std::chrono::duration<double>(now - o->last_progress).count();
    if (done != total && since < (o->tty ? 0.1 : 2.0)) return;
    if (done == total && !o->tty && !o->progress_shown) return;  // short runs: the summary says it all
    o->last_progress = now;
    double secs = std::chrono::duration<double>(now - o->start).count();
    double fps = secs > 0 ? done / secs : 0.0;
    if (o->tty) {
        const int kBar = 30;
        // The product is taken in 64 bits so that large unit counts do not overflow. 15 of 60
        // units fill 15 * 30 / 60 = 7 cells, and a total of 0 shows a full bar.
        int fill = total ? int(uint64_t(done) * kBar / total) : kBar;
        char bar[kBar + 1];
        for (int i = 0; i < kBar; ++i) bar[i] = i < fill ? '#' : '-';
        bar[kBar] = 0;
        // The carriage return makes each update overwrite the last one; the line feed comes once
        // the bar is complete.
        std::fprintf(stderr, "\r[%s] %u/%u units, %u pictures, %.1f fps ", bar, unsigned(done), unsigned(total),
                     unsigned(pictures), fps);
        if (done == total) std::fputc('\n', stderr);
    } else {
        std::fprintf(stderr, "qorplay: %u/%u units, %u pictures, %.1f fps\n", unsigned(done), unsigned(total),
                     unsigned(pictures), fps);
    }
    o->progress_shown = true;
}

// "-" selects standard output. Hand the result to close_output, not to fclose. A null result has
// already been reported here.
FILE* open_output(const std::string& path, const char* what) {
    if (path == "-") return stdout;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::fprintf(stderr, "qorplay: cannot create the %s file %s: %s\n", what, path.c_str(), std::strerror(errno));
    return f;
}

// Null, for an output that was not asked for or not opened, counts as success. Standard output is
// flushed but left open, since more than one output may share it.
bool close_output(FILE* f) {
    if (!f) return true;
    if (f == stdout) return std::fflush(f) == 0;
    return std::fclose(f) == 0;
}

// Printed paths without "dir/../" detours.
std::string tidy_path(const std::string& path) {
    std::error_code ec;
    // Works for paths whose last parts do not exist yet. If the file system gives an error, the
    // path is tidied as text alone, without following links.
    std::filesystem::path p = std::filesystem::weakly_canonical(path, ec);
    return ec ? std::filesystem::path(path).lexically_normal().string() : p.string();
}

// A relative built-in path counts from the program's own folder, so the program finds the plug-in
// from whatever folder it is started in.
std::string default_plugin() {
    std::string rel = QORPLAY_DEFAULT_PLUGIN;
    return tidy_path(rel[0] == '/' ? rel : program_dir() + "/" + rel);
}

std::string shared_media_dir() {
    const char* env = std::getenv("QOR_SHARED_DIR");
    // A variable that is set but empty counts as not set.
    std::string dir = env && *env ? env : QORPLAY_SHARED_DIR;
    return tidy_path(dir + "/media");
}

// The demo's default sample: a short, well-formed clip of each VC-1 flavour first.
std::string pick_demo_sample(const std::string& dir) {
    // Tried in this order, and the first regular file found wins. If none is there, the search
    // below takes any clip with a known prefix.
    static const char* kPreferred[] = {"wmv3_main_640x480_wmf9.wmv", "wvc1_ap_720x480_colbert1a.asf",
                                       "wmv3_main_640x480_4frames.wmv", "wmv2_320x240_wmf11.wmv"};
    struct stat st {};
    for (const char* name : kPreferred) {
        std::string p = dir + "/" + name;
        if (stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return p;
    }
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            for (const char* prefix : {"wmv3_", "wvc1_", "wmv2_", "wmv1_"})
                if (n.rfind(prefix, 0) == 0) names.push_back(n);
        }
        closedir(d);
    }
    // readdir gives names in no fixed order; sorting makes the choice the same on each run. An
    // empty result tells main that there is no sample.
    std::sort(names.begin(), names.end());
    return names.empty() ? std::string() : dir + "/" + names[0];
}

// Creates each missing folder on the way down: "build/demo" makes "build", then "build/demo". A
// folder that exists is no error. On failure errno is that of mkdir, and main prints it.
bool make_dirs(const std::string& path) {
    std::string cur;
    size_t pos = 0;
    while (pos != std::string::npos) {
        // Searching from pos + 1 also steps over a leading slash, so "/a/b" starts with "/a". The
        // round that finds no more slashes takes the whole path and ends the loop.
        pos = path.find('/', pos + 1);
        cur = path.substr(0, pos);
        if (cur.empty()) continue;
        if (mkdir(cur.c_str(), 0777) != 0 && errno != EEXIST) return false;
    }
    return true;
}

std::string absolute(const std::string& path) {
    char buf[PATH_MAX];
    return realpath(path.c_str(), buf) ? std::string(buf) : path;
}

// The video property ids the engine asks, with the names this engine stand-in
// gives them; the plug-in answers numbers only.
struct PropertyName {
    int32_t id;
    const char* name;
};
const PropertyName kVideoProperties[] = {
    {1, "media kind (1: video)"},
    {2, "interface version"},
    {82, "one frame per Dec call"},
    {83, "planar 4:2:0 output"},
    {84, "output format code"},
    {97, "time stamps passed through"},
    {102, "Reset supported"},
    {256, "codec list version"},
};

// What the engine learns from the plug-in before any stream: the processor it
// was built for (its registration line), the property answers and the decoder
// library version. The version line is written when a session opens, so the
// probe opens none: an Init that asks for no session names the version and stops.
int show_plugin_info(const std::string& path, int32_t log_level) {
    plugin_log::PluginLog log;
    // The log is opened before the load because the plug-in's lines from loading go into it, and
    // verbose printing follows the log level.
    plugin_log::open(&log, log_level >= 0);
    Plugin plugin;
    std::string error;
    std::fprintf(stderr, "qorplay: plug-in %s\n", path.c_str());
    if (!plugin_load(path, log_level, &log, &plugin, &error)) {
        plugin_log::finish(&log);
        std::fprintf(stderr, "qorplay: %s\n", error.c_str());
        return kExitUsage;
    }
    std::fprintf(stderr, "qorplay: registered codec code 0x%08X (\"%s\") with its eight-entry video table\n",
                 unsigned(plugin.codec_code), fourcc_text(__builtin_bswap32(plugin.codec_code)).c_str());
    if (!plugin.processor.empty())
        std::fprintf(stderr, "qorplay: built for processor: %s\n", plugin.processor.c_str());
    if (plugin.get_property) {
        std::fprintf(stderr, "qorplay: video properties (names as this engine reads the ids):\n");
        for (const PropertyName& p : kVideoProperties) {
            uint32_t answer = 0;
            int rc;
            {
                // The braces end the Call as soon as the plug-in returns, before the answer is
                // printed.
                plugin_log::Call call(&log);
                rc = plugin.get_property(p.id, &answer);
            }
            std::fprintf(stderr, "  %3d %-28s = %u%s\n", int(p.id), p.name, unsigned(answer), rc ? " (refused)" : "");
        }
    }
    if (plugin.log_level) {
        // The version is read from the plug-in's log, so its level is lowered to 0 for the one
        // Init call and put back afterwards.
        int32_t level = *plugin.log_level;
        *plugin.log_level = 0;
        int32_t w = 0, h = 0, pitch = 0;
        {
            plugin_log::Call call(&log);
            // The result is ignored; what counts is the lines the call leaves in log.last.
            plugin.init(kFourccWMV3, nullptr, 0, nullptr, 0, 0, &w, &h, &pitch, nullptr);
        }
        *plugin.log_level = level;
        static const char kVersion[] = "Version (";
        for (const std::string& line : log.last) {
            size_t at = line.find(kVersion);
            // Takes the text between "Version (" and the next ")", so "Version (1.2)" gives 1.2. A
            // line without the opening text leaves close at npos and is passed over.
            size_t close = at == std::string::npos ? at : line.find(')', at);
            if (close != std::string::npos)
                std::fprintf(stderr, "qorplay: decoder library version %s\n",
                             line.substr(at + std::strlen(kVersion), close - at - std::strlen(kVersion)).c_str());
        }
    }
    // The plug-in was given the log when it was loaded, so it is unloaded before the log is
    // finished. main keeps the same order.
    plugin_unload(&plugin);
    plugin_log::finish(&log);
    return kExitOk;
}

// Access units of `wanted` that got no PNG, in words.
std::string missing_png_units(const std::set<uint32_t>& wanted, const std::set<uint32_t>& written, uint32_t total) {
    std::vector<uint32_t> past, none;
    for (uint32_t u : wanted) {
        if (u >= total) past.push_back(u);
        else if (!written.count(u)) none.push_back(u);
    }
    auto list = [](const std::vector<uint32_t>& v) {
        std::string t;
        // Names at most eight units: ten would print as eight numbers "and 2 more".
        for (size_t i = 0; i < v.size() && i < 8; ++i) t += (i ? ", " : "") + std::to_string(v[i]);
        if (v.size() > 8) t += " and " + std::to_string(v.size() - 8) + " more";
        return t;
    };
    std::string text;
    if (!none.empty()) text += "unit " + list(none) + " (no picture came out of " + (none.size() > 1 ? "them)" : "it)");
    if (!past.empty()) {
        if (!text.empty()) text += ", ";
        // With a total of 0 there is no last unit to name, and total - 1 would wrap around.
        text += "unit " + list(past) + " (past the last access unit, " +
                (total ? std::to_string(total - 1) : std::string("there are none")) + ")";
    }
    return text;
}

}  // namespace

// Runs in stages: options, input file, plug-in, outputs, session, summary. The outputs are opened
// after the file has been parsed and the plug-in loaded, so an input that is refused does not wipe
// an output from an earlier run.
int main(int argc, char** argv) {
    Options opt;
    int early = parse_options(argc, argv, &opt);
    // --help returns status 0, so going on is marked by -1 and the test has to include 0.
    if (early >= 0) return early;
    if (opt.plugin.empty()) opt.plugin = default_plugin();
    if (opt.plugin_info) return show_plugin_info(opt.plugin, opt.log_level);
    if (opt.demo) {
        // Loads and unloads the plug-in by itself; the decoding below loads it afresh.
        int rc = show_plugin_info(opt.plugin, opt.log_level);
        if (rc != kExitOk) return rc;
    }

    std::string demo_dir;
    if (opt.demo) {
        if (opt.input.empty()) {
            std::string dir = shared_media_dir();
            opt.input = pick_demo_sample(dir);
            if (opt.input.empty()) {
                std::fprintf(stderr,
                             "qorplay: no sample media in %s.\n"
                             "Name a file to decode: qorplay --demo FILE.wmv (or make demo ARGS=FILE.wmv)\n",
                             dir.c_str());
                return kExitUsage;
            }
        }
        std::string out = opt.out_dir.empty() ? std::string(QORPLAY_DEMO_DIR) : opt.out_dir;
        if (!make_dirs(out)) {
            std::fprintf(stderr, "qorplay: cannot create the folder %s: %s\n", out.c_str(), std::strerror(errno));
            return kExitUsage;
        }
        // Must come after make_dirs, because realpath resolves existing paths and absolute
        // otherwise returns the text unchanged.
        out = absolute(out);
        demo_dir = out;
        std::string base = out + "/" + base_name(opt.input);
        // Paths given on the command line win over the demo's. For clip.wmv the defaults are
        // clip.y4m, clip_sheet.png, clip.md5 and a PNG such as clip_00000.png.
        if (opt.y4m.empty()) opt.y4m = base + ".y4m";
        if (opt.sheet.empty()) opt.sheet = base + "_sheet.png";
        if (opt.md5.empty()) opt.md5 = base + ".md5";
        if (opt.png_prefix.empty()) opt.png_prefix = base;
        std::fprintf(stderr, "qorplay: demo: decoding %s into %s\n", opt.input.c_str(), out.c_str());
    }

    std::set<uint32_t> png_units;
    // Checked before the file is read, so a bad list fails early. Without a typed list the set
    // stays empty, which on_picture takes as the first picture.
    if (!opt.png_prefix.empty() && opt.png_frames_given && !parse_frame_list(opt.png_frames, &png_units))
        return usage_error("bad --png-frames list " + opt.png_frames);

    std::vector<uint8_t> bytes;
    std::string error;
    if (!read_file(opt.input, &bytes, &error)) {
        std::fprintf(stderr, "qorplay: %s\n", error.c_str());
        return kExitUsage;
    }
    MediaFile media;
    OpenOptions open_options;
    open_options.stream_number = opt.stream;
    bool opened = false;
    // The access units are copied out of the file, which can exhaust memory. opened then stays
    // false and the failure takes the ordinary error path.
    try {
        opened = open_media(bytes.data(), bytes.size(), open_options, &media, &error);
    } catch (const std::bad_alloc&) {
        error = "out of memory while reading the file";
    }
    if (!opened) {
        std::fprintf(stderr, "qorplay: %s: %s\n", opt.input.c_str(), error.c_str());
        return kExitUsage;
    }
    // Returns before the checks for a video stream and a supported codec, so files that cannot be
    // decoded can still be described.
    if (opt.info) {
        print_info(opt.input, bytes.size(), media);
        return kExitOk;
    }
    if (media.video < 0) {
        std::fprintf(stderr, "qorplay: %s: no video stream\n", opt.input.c_str());
        return kExitUsage;
    }
    if (!fourcc_supported(media.codec)) {
        std::fprintf(stderr, "qorplay: %s: video codec %s is not supported (the plug-in decodes WMV1, WMV2, WMV3, WVC1)\n",
                     opt.input.c_str(), fourcc_text(media.codec).c_str());
        return kExitUsage;
    }
    uint32_t complete = 0;
    for (const AccessUnit& au : media.units) complete += au.complete ? 1 : 0;
    // Also true for a stream without any access units. The count covers the whole file, whatever
    // --limit says.
    if (complete == 0) {
        std::fprintf(stderr, "qorplay: %s: %s\n", opt.input.c_str(),
                     media.cut.empty() ? "the video stream holds no complete frame"
                                       : ("nothing to decode: " + media.cut).c_str());
        return kExitUsage;
    }
    for (const std::string& n : media.notes) std::fprintf(stderr, "qorplay: note: %s\n", n.c_str());
    if (!media.cut.empty()) std::fprintf(stderr, "qorplay: note: %s\n", media.cut.c_str());
    if (complete < media.units.size())
        std::fprintf(stderr, "qorplay: note: %zu of %zu frames are incomplete in the file and are left out\n",
                     media.units.size() - complete, media.units.size());

    plugin_log::PluginLog log;
    plugin_log::open(&log, opt.log_level >= 0);
    Plugin plugin;
    if (!plugin_load(opt.plugin, opt.log_level, &log, &plugin, &error)) {
        plugin_log::finish(&log);
        std::fprintf(stderr, "qorplay: %s\n", error.c_str());
        return kExitUsage;
    }

    Outputs out;
    out.media = &media;
    out.quiet = opt.quiet;
    out.tty = isatty(STDERR_FILENO);
    out.png_prefix = opt.png_prefix;
    out.png_units = png_units;
    out.fill = !opt.decoded_only;
    // A limit of 0, or one past the end, means the whole stream: 300 units with --limit 10 give
    // 10, with --limit 500 they give 300.
    uint32_t total = opt.limit && opt.limit < media.units.size() ? opt.limit : uint32_t(media.units.size());
    // The tiles are planned from the number of access units because the number of pictures is not
    // known yet. If fewer pictures come out, the last planned index is not reached.
    if (!opt.sheet.empty()) out.sheet_wanted = sheet_indices(total, opt.sheet_count);
    bool open_ok = true;
    // With &= the later files are tried even after a failure, so each one that cannot be created
    // is reported in a single run.
    if (!opt.y4m.empty()) open_ok &= (out.y4m = open_output(opt.y4m, "Y4M")) != nullptr;
    if (!opt.i420.empty()) open_ok &= (out.i420 = open_output(opt.i420, "I420")) != nullptr;
    if (!opt.md5.empty()) open_ok &= (out.md5 = open_output(opt.md5, "MD5")) != nullptr;
    if (!open_ok) {
        close_output(out.y4m);
        close_output(out.i420);
        close_output(out.md5);
        plugin_unload(&plugin);
        plugin_log::finish(&log);
        return kExitUsage;
    }

    // Both clocks start together, so the first progress output waits for a full interval.
    out.start = out.last_progress = std::chrono::steady_clock::now();
    // The address of out comes back to the callbacks as ctx, so out has to live until run_session
    // returns.
    SessionSink sink{&out, on_picture, on_progress, on_undecodable};
    SessionStats stats;
    // The last argument asks for the call at the end of the stream that brings out a held picture;
    // --engine-exact turns it off.
    run_session(plugin, media, opt.limit, sink, &stats, !opt.engine_exact);
    // Taken before the plug-in is unloaded and the files are closed, so the rate shown covers the
    // session alone.
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - out.start).count();
    plugin_unload(&plugin);
    plugin_log::finish(&log);

    // A single & evaluates every operand; with && a failed close would leave the files after it
    // open.
    bool closed = close_output(out.y4m) & close_output(out.i420) & close_output(out.md5);
    if (!closed) out.write_errors++;
    // A Y4M file needs a picture for its header: without any, leave no file behind.
    bool y4m_written = out.y4m && !(out.y4m_frames == 0 && out.y4m_skipped == 0 && out.y4m != stdout);
    if (out.y4m && !y4m_written) std::remove(opt.y4m.c_str());
    std::string sheet_note;
    if (!opt.sheet.empty()) {
        // Adds the newest picture as the closing tile when the plan was not fulfilled. With 100
        // units and 12 tiles the last index is 99; if 98 pictures come out, the one with index 97
        // takes that place.
        if (out.last_untiled && out.tiles.size() < out.sheet_wanted.size()) {
            PictureView last;
            last.width = out.last_width;
            last.height = out.last_height;
            last.pitch[0] = last.width;
            // append_i420 packs the planes without padding, so the chroma pitch is the chroma
            // width, rounded up. decoder_picture would halve 5 to 2, while a 5x3 picture has
            // chroma rows of 3 bytes: U starts at byte 15 and V at 21.
            last.pitch[1] = last.pitch[2] = chroma_width(last);
            last.plane[0] = out.last_i420.data();
            last.plane[1] = last.plane[0] + size_t(last.width) * size_t(last.height);
            last.plane[2] = last.plane[1] + size_t(chroma_width(last)) * size_t(chroma_height(last));
            out.tiles.push_back(scale_to_fit(picture_to_rgb(last), 320, 240));
        }
        if (out.tiles.empty()) {
            sheet_note = "no pictures, no contact sheet";
        } else {
            std::vector<uint8_t> png;
            std::string err;
            // Four tiles to a row with gaps of 4 pixels, so the default 12 pictures make three
            // rows.
            if (png_encode_rgb(contact_sheet(out.tiles, 4, 4), &png, &err) && write_file(opt.sheet, png)) {
                sheet_note = "written";
            } else {
                out.write_errors++;
                sheet_note = "could not be written " + err;
            }
        }
    }

    // The index is valid here because a negative media.video has already ended the program.
    const StreamInfo& vs = media.streams[size_t(media.video)];
    std::fprintf(stderr, "qorplay: %s\n", opt.input.c_str());
    std::fprintf(stderr, "  stream:   %s", container_name(media.container));
    if (media.container == ContainerKind::Asf) std::fprintf(stderr, " stream %u", unsigned(vs.number));
    std::fprintf(stderr, ", %s, %u/%u fps, %zu access units%s\n", fourcc_text(media.codec).c_str(),
                 unsigned(media.fps_num), unsigned(media.fps_den), media.units.size(),
                 total < media.units.size() ? (", first " + std::to_string(total) + " used").c_str() : "");
    if (!media.cut.empty()) std::fprintf(stderr, "  file:     %s\n", media.cut.c_str());
    std::fprintf(stderr, "  size:     %dx%d (container), %dx%d pitch %d (plug-in)\n", int(media.width),
                 int(media.height), int(stats.width), int(stats.height), int(stats.pitch));
    if (!stats.init_ok) {
        std::fprintf(stderr, "  init:     the plug-in refused the stream (Init failed); nothing decoded%s\n",
                     opt.log_level < 0 ? " (-v shows the plug-in's messages)" : "");
    } else {
        std::fprintf(stderr, "  init:     first access unit %s\n",
                     stats.init_picture ? "gave a picture" : "gave no picture yet");
    }
    // Status 30 announces a new size along with a decoded unit, so it counts as decoded just like
    // status 14.
    uint32_t decoded = stats.status_decoded + stats.status_new_size;
    std::fprintf(stderr, "  decoded:  %u of %u Dec calls, %u pictures out%s\n", unsigned(decoded),
                 unsigned(stats.dec_calls), unsigned(stats.pictures),
                 stats.held_picture ? " (the last one held for display order, asked for at the end)" : "");
    if (stats.left_out)
        std::fprintf(stderr, "  left out: %u incomplete access units, never handed to the plug-in\n",
                     unsigned(stats.left_out));
    // This line is left without its line feed because optional parts may follow. The dropped and
    // time lines below begin with the missing one.
    std::fprintf(stderr, "  status:   14=%u 30=%u 9=%u", unsigned(stats.status_decoded), unsigned(stats.status_new_size),
                 unsigned(stats.status_failed));
    if (stats.status_no_session) std::fprintf(stderr, " 1=%u", unsigned(stats.status_no_session));
    if (stats.status_other) std::fprintf(stderr, " other=%u", unsigned(stats.status_other));
    if (stats.bad_pictures)
        std::fprintf(stderr, "\n  dropped:  %u pictures whose size or pitch cannot be right", unsigned(stats.bad_pictures));
    // The rate is left out when no time was measured, which would divide by zero, or when Init was
    // refused.
    if (stats.init_ok && secs > 0)
        std::fprintf(stderr, "\n  time:     %.3f s (%.1f units per second)\n", secs, stats.units / secs);
    else
        std::fprintf(stderr, "\n  time:     %.3f s\n", secs);
    if (out.y4m && !y4m_written) std::fprintf(stderr, "  y4m:      no pictures, %s not written\n", opt.y4m.c_str());
    if (y4m_written) {
        std::string extra;
        if (out.y4m_repeats)
            extra += ", " + std::to_string(out.y4m_repeats) +
                     " of them repeat the last good picture for units without one";
        if (out.y4m_skipped) extra += ", " + std::to_string(out.y4m_skipped) + " of another size left out";
        std::fprintf(stderr, "  y4m:      %s (%u frames%s)\n", opt.y4m.c_str(), unsigned(out.y4m_frames), extra.c_str());
    }
    if (out.i420)
        std::fprintf(stderr, "  i420:     %s%s\n", opt.i420.c_str(),
                     out.i420_repeats ? (" (" + std::to_string(out.i420_repeats) + " repeated pictures)").c_str() : "");
    if (out.md5 && out.md5 != stdout) std::fprintf(stderr, "  md5:      %s\n", opt.md5.c_str());
    for (const std::string& p : out.png_written) std::fprintf(stderr, "  png:      %s\n", p.c_str());
    if (!opt.sheet.empty()) std::fprintf(stderr, "  sheet:    %s (%s)\n", opt.sheet.c_str(), sheet_note.c_str());
    if (!opt.png_prefix.empty()) {
        std::set<uint32_t> wanted = out.png_units;
        // An empty set asks for the first picture. If there were no pictures at all, unit 0 stands
        // for it so that the summary mentions the missing PNG.
        if (wanted.empty() && stats.pictures == 0) wanted.insert(0);
        std::string missing = missing_png_units(wanted, out.png_units_written, total);
        if (!missing.empty()) std::fprintf(stderr, "  png:      none for %s\n", missing.c_str());
    }
    if (opt.demo) std::fprintf(stderr, "qorplay: demo outputs are in %s\n", demo_dir.c_str());
    // Write errors are judged first, so they decide the exit status even when units also failed or
    // the file is cut.
    if (out.write_errors) {
        std::fprintf(stderr, "qorplay: %u output writes failed\n", unsigned(out.write_errors));
        return kExitUsage;
    }
    // If Init refused the stream nothing was decoded, so each unit in range that was not left out
    // counts as failed.
    uint32_t failed = stats.init_ok ? stats.failed() : total - stats.left_out;
    if (failed) {
        std::fprintf(stderr, "qorplay: %u of %u access units failed to decode%s\n", unsigned(failed), unsigned(total),
                     opt.log_level < 0 ? " (qorplay -v shows the plug-in's own lines)" : "");
        return kExitDecodeFailed;
    }
    // Reached when no unit failed to decode. A damaged file that also has failed units has already
    // returned status 1, as the help text promises.
    if (stats.left_out || !media.cut.empty()) {
        std::fprintf(stderr, "qorplay: the file is cut short or damaged: every complete access unit decoded, %u left "
                             "out\n", unsigned(stats.left_out));
        return kExitFileCut;
    }
    return kExitOk;
}
