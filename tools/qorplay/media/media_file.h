// Container readers: ASF, VC-1 RCV (Simple/Main) and VC-1 Advanced-profile
// start-code streams. Everything is read from memory and checked against the
// buffer bounds. A damaged header gives an error text; a file cut short, or an
// ASF data packet that cannot be read, keeps every frame that is there whole
// and says what is missing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qorplay {

enum class ContainerKind { Unknown = 0, Asf, Rcv, Vc1Es };

enum class StreamKind { Other = 0, Video, Audio };

// Four-character codes as the engine passes them: the little-endian bytes spell the code.
constexpr uint32_t fourcc(char a, char b, char c, char d) {
    return uint32_t(uint8_t(a)) | (uint32_t(uint8_t(b)) << 8) | (uint32_t(uint8_t(c)) << 16) |
           (uint32_t(uint8_t(d)) << 24);
}
constexpr uint32_t kFourccWMV1 = fourcc('W', 'M', 'V', '1');
constexpr uint32_t kFourccWMV2 = fourcc('W', 'M', 'V', '2');
constexpr uint32_t kFourccWMV3 = fourcc('W', 'M', 'V', '3');
constexpr uint32_t kFourccWVC1 = fourcc('W', 'V', 'C', '1');

std::string fourcc_text(uint32_t code);
// WMV1, WMV2, WMV3 and WVC1: the codes the video plug-in decodes.
bool fourcc_supported(uint32_t code);

struct StreamInfo {
    uint32_t number = 0;              // ASF stream number (1..127); 0 for elementary streams
    StreamKind kind = StreamKind::Other;
    uint32_t codec = 0;               // video: four-character code; audio: format tag
    int32_t width = 0, height = 0;    // video only
    std::vector<uint8_t> codec_data;  // as stored in the container
    uint64_t avg_time_per_frame = 0;  // 100 ns units, from extended stream properties; 0 unknown
    uint32_t media_objects = 0;       // reassembled objects seen in the data
    uint32_t key_objects = 0;
    uint32_t incomplete_objects = 0;  // fragments missing or overlapping
    uint32_t compressed_payloads = 0;
};

struct AccessUnit {
    std::vector<uint8_t> data;
    uint32_t pts_ms = 0;
    bool key = false;
    bool complete = true;
};

struct MediaFile {
    ContainerKind container = ContainerKind::Unknown;
    std::vector<StreamInfo> streams;
    int32_t video = -1;              // index into streams of the chosen video stream; -1 none

    // The chosen video stream as the session wants it.
    uint32_t codec = 0;
    int32_t width = 0, height = 0;
    std::vector<uint8_t> config;     // configuration bytes for Init
    uint32_t fps_num = 0, fps_den = 0;  // 0/0 when unknown
    std::vector<AccessUnit> units;

    // Container facts for --info.
    uint64_t play_duration_100ns = 0;
    uint64_t preroll_ms = 0;
    uint32_t packet_size = 0;
    uint64_t packet_count = 0;
    uint32_t header_frame_count = 0;  // RCV NUMFRAMES
    int rcv_version = 0;
    std::vector<std::string> notes;   // harmless oddities worth telling the user
    // Where a file cut short ends, or which packets were damaged; empty for a whole
    // file. Frames it leaves incomplete are in `units` with complete = false.
    std::string cut;
};

struct OpenOptions {
    // ASF stream number to use; 0 picks the first video stream the plug-in supports
    // (else the first video stream).
    uint32_t stream_number = 0;
    // More access units than this is taken as damage: a payload can be a byte or two
    // long, and each unit costs far more than that to hold.
    uint32_t max_units = 1u << 24;
};

ContainerKind probe_container(const uint8_t* data, size_t size);
const char* container_name(ContainerKind kind);
// "a WebM file", "an MPEG program stream" ... for well-known kinds of file that are
// not one of ours, from their first bytes; null when the kind is not known.
const char* file_kind_name(const uint8_t* data, size_t size);

// Reads a whole file image. Returns false with a message in *error for damaged or
// unknown input. A readable file without a video stream succeeds with video == -1.
bool open_media(const uint8_t* data, size_t size, const OpenOptions& options, MediaFile* out, std::string* error);

bool read_asf(const uint8_t* data, size_t size, const OpenOptions& options, MediaFile* out, std::string* error);
bool read_rcv(const uint8_t* data, size_t size, const OpenOptions& options, MediaFile* out, std::string* error);
bool read_vc1_es(const uint8_t* data, size_t size, const OpenOptions& options, MediaFile* out, std::string* error);

// Frame rate fallback from presentation times when the container gives none.
void fill_frame_rate_from_times(MediaFile* media);

}  // namespace qorplay
