// Container choice by content, shared helpers.
#include <algorithm>
#include <cstring>
#include <numeric>

#include "byte_reader.h"
#include "media_file.h"

namespace qorplay {

// Takes the lowest byte first, so 0x33564D57 gives "WMV3". Bytes outside printable ASCII become
// dots, which keeps the result at four characters.
std::string fourcc_text(uint32_t code) {
    std::string s;
    for (int i = 0; i < 4; ++i) {
        char c = char((code >> (8 * i)) & 0xFFu);
        s += (c >= 32 && c < 127) ? c : '.';
    }
    return s;
}

bool fourcc_supported(uint32_t code) {
    return code == kFourccWMV1 || code == kFourccWMV2 || code == kFourccWMV3 || code == kFourccWVC1;
}

const char* container_name(ContainerKind kind) {
    switch (kind) {
    case ContainerKind::Asf: return "ASF";
    case ContainerKind::Rcv: return "VC-1 RCV";
    case ContainerKind::Vc1Es: return "VC-1 elementary stream";
    default: return "unknown";
    }
}

// Goes by leading bytes alone, with a size test ahead of each read, so short or empty input ends
// as Unknown.
ContainerKind probe_container(const uint8_t* data, size_t size) {
    static const uint8_t kAsfHeader[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                           0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
    if (size >= 16 && std::memcmp(data, kAsfHeader, 16) == 0) return ContainerKind::Asf;
    if (size >= 8 && (data[3] == 0xC5 || data[3] == 0x85) && load_le32(data + 4) == 4) return ContainerKind::Rcv;
    // A start-code stream begins with a sequence header, possibly after a few zero bytes.
    for (size_t i = 0; i + 4 <= size && i <= 4; ++i) {
        // Slides over up to four leading zeros. For 00 00 00 01 0F the first try fails on its
        // third byte and the second one matches.
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
            // The first start code decides: another type, such as the 0xBA of an MPEG program
            // stream, is left for file_kind_name to name.
            return data[i + 3] == 0x0F ? ContainerKind::Vc1Es : ContainerKind::Unknown;
        }
        if (data[i] != 0) break;
    }
    return ContainerKind::Unknown;
}

const char* file_kind_name(const uint8_t* data, size_t size) {
    // Length comes from strlen, so the signatures passed in must not contain a zero byte.
    auto at = [&](size_t pos, const char* text) {
        size_t n = std::strlen(text);
        return size >= pos + n && std::memcmp(data + pos, text, n) == 0;
    };
    // Reads four bytes unchecked; test size >= 4 before calling it.
    auto be32 = [&] { return uint32_t(data[0]) << 24 | uint32_t(data[1]) << 16 | uint32_t(data[2]) << 8 | data[3]; };
    if (size >= 4 && be32() == 0x1A45DFA3u) {
        // EBML: the document type names WebM or Matroska within the header's first bytes.
        const uint8_t* end = data + std::min<size_t>(size, 64);
        for (const uint8_t* p = data; p + 4 <= end; ++p)
            if (std::memcmp(p, "webm", 4) == 0) return "a WebM file";
        return "a Matroska file";
    }
    if (size >= 4 && be32() == 0x000001BAu) return "an MPEG program stream";
    if (size >= 4 && be32() == 0x000001B3u) return "an MPEG video stream";
    // Transport packets are 188 bytes long, so a second sync byte at offset 188 backs up the
    // one-byte match at the start.
    if (size >= 189 && data[0] == 0x47 && data[188] == 0x47) return "an MPEG transport stream";
    if (at(4, "ftyp")) return "an MP4 or QuickTime file";
    if (at(0, "RIFF") && at(8, "AVI ")) return "an AVI file";
    if (at(0, "RIFF") && at(8, "WAVE")) return "a WAV sound file";
    if (at(0, "OggS")) return "an Ogg file";
    if (at(0, "FLV")) return "a Flash video file";
    if (at(0, "fLaC")) return "a FLAC sound file";
    // Without an ID3 tag, the mask checks the rest of the frame sync and the Layer III bits: 0xFB
    // & 0xE6 is 0xE2, while the 0xF1 of an AAC header gives 0xE0.
    if (at(0, "ID3") || (size >= 2 && data[0] == 0xFF && (data[1] & 0xE6) == 0xE2)) return "an MP3 sound file";
    if (at(0, "YUV4MPEG2")) return "a YUV4MPEG2 (Y4M) video";
    if (at(0, "\x89PNG")) return "a PNG picture";
    if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return "a JPEG picture";
    if (at(0, "GIF8")) return "a GIF picture";
    return nullptr;
}

// The probe alone picks the reader, and its result is returned unchanged. Unrecognised input
// resets *out and gets an error naming the file kind where that is known.
bool open_media(const uint8_t* data, size_t size, const OpenOptions& options, MediaFile* out, std::string* error) {
    switch (probe_container(data, size)) {
    case ContainerKind::Asf: return read_asf(data, size, options, out, error);
    case ContainerKind::Rcv: return read_rcv(data, size, options, out, error);
    case ContainerKind::Vc1Es: return read_vc1_es(data, size, options, out, error);
    default: {
        *out = MediaFile{};
        const char* kind = file_kind_name(data, size);
        *error = size == 0 ? "empty file"
                 : kind    ? std::string(kind) + ", not a kind of file the plug-in's streams come in (ASF, VC-1 RCV "
                                              "or a VC-1 start-code stream)"
                           : "unknown file type (neither ASF, VC-1 RCV nor a VC-1 start-code stream)";
        return false;
    }
    }
}

void fill_frame_rate_from_times(MediaFile* media) {
    const std::vector<AccessUnit>& u = media->units;
    // Searches for the extremes instead of using the first and last unit, so the units need not be
    // in time order.
    uint32_t lo = UINT32_MAX, hi = 0;
    for (const AccessUnit& au : u) {
        lo = std::min(lo, au.pts_ms);
        hi = std::max(hi, au.pts_ms);
    }
    // Needs two units and a nonzero span, otherwise den would be 0. N units span N - 1 intervals:
    // five units from 0 to 160 ms give 4000/160, reduced to 25/1.
    if (u.size() >= 2 && hi > lo) {
        uint64_t num = uint64_t(u.size() - 1) * 1000, den = hi - lo;
        uint64_t g = std::gcd(num, den);
        num /= g;
        den /= g;
        // Halves both terms until they fit 32 bits, keeping the ratio close. Rounding up stops den
        // from reaching 0.
        while (num > UINT32_MAX || den > UINT32_MAX) {
            num = (num + 1) / 2;
            den = (den + 1) / 2;
        }
        media->fps_num = uint32_t(num);
        media->fps_den = uint32_t(den);
        return;
    }
    // Reached with fewer than two units or when all times are equal; the note tells the user that
    // the rate is a guess.
    media->fps_num = 25;
    media->fps_den = 1;
    media->notes.push_back("frame rate unknown; assuming 25 frames per second");
}

}  // namespace qorplay
