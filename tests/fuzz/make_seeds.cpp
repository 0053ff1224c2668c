// Seed corpora for the fuzz targets. For each media file given: video seeds
// (configuration and a few consecutive access units, in the layout of
// video_input.h) for the session target and the decoder target of its codec,
// a small container of the same stream for the reader target (the head of an
// ASF file; an RCV or start-code stream rebuilt from a few units), and the
// units themselves for the bitstream target. The audio targets get a fixed set
// of structured seeds. Usage: fuzz_make_seeds OUTDIR [--max-bytes N] FILE...
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "media/media_file.h"
#include "sample_file.h"
#include "video_input.h"

namespace fs = std::filesystem;

namespace {
using Bytes = std::vector<uint8_t>;

size_t g_max_bytes = 16384;
size_t g_written = 0;

void write_seed(const fs::path& dir, const std::string& name, Bytes bytes) {
    if (bytes.size() > g_max_bytes) bytes.resize(g_max_bytes);
    fs::create_directories(dir);
    FILE* f = std::fopen((dir / name).string().c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
        std::fprintf(stderr, "fuzz_make_seeds: cannot write %s\n", (dir / name).string().c_str());
        std::exit(1);
    }
    std::fclose(f);
    g_written++;
}

void put_le32(Bytes* b, uint32_t v) {
    for (int i = 0; i < 4; i++) b->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

const char* codec_dir(uint32_t code) {
    switch (code) {
        case qorplay::kFourccWMV1: return "decoder_wmv1";
        case qorplay::kFourccWMV2: return "decoder_wmv2";
        case qorplay::kFourccWMV3: return "decoder_wmv3";
        default: return "decoder_wvc1";
    }
}

int codec_byte(uint32_t code) {
    switch (code) {
        case qorplay::kFourccWMV1: return 0;
        case qorplay::kFourccWMV2: return 1;
        case qorplay::kFourccWMV3: return 2;
        default: return 3;
    }
}

// An RCV (version 2) file or a start-code stream holding the given units.
Bytes rebuild_container(const qorplay::MediaFile& m, size_t first, size_t count) {
    Bytes out;
    const size_t end = first + count < m.units.size() ? first + count : m.units.size();
    if (m.codec == qorplay::kFourccWMV3) {
        put_le32(&out, 0xC5000000u | static_cast<uint32_t>(end - first));
        put_le32(&out, 4);
        out.insert(out.end(), m.config.begin(), m.config.end());
        put_le32(&out, static_cast<uint32_t>(m.height));
        put_le32(&out, static_cast<uint32_t>(m.width));
        put_le32(&out, 12);
        put_le32(&out, 0);
        put_le32(&out, 0);
        put_le32(&out, 25);
        for (size_t i = first; i < end; i++) {
            const auto& u = m.units[i];
            put_le32(&out, static_cast<uint32_t>(u.data.size()) | (u.key ? 0x80000000u : 0));
            put_le32(&out, static_cast<uint32_t>(i * 40));
            out.insert(out.end(), u.data.begin(), u.data.end());
        }
    } else {
        out = m.config;
        for (size_t i = first; i < end; i++) {
            const auto& d = m.units[i].data;
            if (d.size() < 3 || d[0] || d[1] || d[2] != 1) out.insert(out.end(), {0, 0, 1, 0x0D});
            out.insert(out.end(), d.begin(), d.end());
        }
    }
    return out;
}

void seeds_from_media(const fs::path& out, const std::string& path) {
    Bytes file;
    qorplay::MediaFile m;
    std::string error;
    if (!read_sample_file(path, &file) || !qorplay::open_media(file.data(), file.size(), {}, &m, &error) || m.video < 0 ||
        !qorplay::fourcc_supported(m.codec)) {
        std::fprintf(stderr, "fuzz_make_seeds: %s skipped (%s)\n", path.c_str(),
                     error.empty() ? "no stream the plug-in decodes" : error.c_str());
        return;
    }
    const std::string stem = fs::path(path).stem().string();
    // Windows of three units: the start, a few later places, and each early key unit.
    std::vector<size_t> starts = {0, 1, 3, 8, 20};
    for (size_t i = 1, keys = 0; i < m.units.size() && keys < 3; i++)
        if (m.units[i].key) {
            starts.push_back(i);
            keys++;
        }
    for (size_t s : starts) {
        if (s >= m.units.size()) continue;
        std::vector<Bytes> units;
        size_t total = 0;
        for (size_t i = s; i < m.units.size() && units.size() < 3 && total < g_max_bytes; i++) {
            units.push_back(m.units[i].data);
            total += m.units[i].data.size();
        }
        Bytes seed = fuzzvideo::write(codec_byte(m.codec), m.width, m.height, m.config, units);
        const std::string name = stem + "_u" + std::to_string(s);
        write_seed(out / "session", name, seed);
        write_seed(out / codec_dir(m.codec), name, seed);
        if (m.codec == qorplay::kFourccWMV3 || m.codec == qorplay::kFourccWVC1)
            write_seed(out / "media", name + (m.codec == qorplay::kFourccWMV3 ? ".rcv" : ".vc1"),
                       rebuild_container(m, s, 3));
        // Bitstream target: mode 1 splits at start codes; mode 0 reads bits.
        Bytes units_seed = {static_cast<uint8_t>(m.codec == qorplay::kFourccWVC1 ? 1 : 0)};
        units_seed.insert(units_seed.end(), units[0].begin(), units[0].end());
        write_seed(out / "bitstream", name, units_seed);
    }
    if (m.container == qorplay::ContainerKind::Asf) {
        // The header objects and the first data packets.
        Bytes head(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(file.size() < g_max_bytes ? file.size() : g_max_bytes));
        write_seed(out / "media", stem + "_head.asf", head);
    }
}

void audio_seeds(const fs::path& out) {
    // Effects: 48 kHz (index 8), stereo, then 5.1; one record per mode.
    for (int channels_sel : {0, 2}) {
        Bytes b = {8, static_cast<uint8_t>(channels_sel)};
        for (uint8_t mode = 0; mode < 7; mode++) b.insert(b.end(), {mode, 3, 2, 0, 0x01, 0x00, mode, 0x5A});
        write_seed(out / "effects", "modes_" + std::to_string(channels_sel), b);
    }
    write_seed(out / "effects", "rate_44k_odd_frames", {7, 0, 1, 6, 6, 2, 0x00, 0x65, 1, 2, 4, 0, 0, 0, 0x00, 0x07, 3, 4});
    // Speed: each rate, mono and stereo, block 1024, a few rate changes.
    for (uint8_t rate = 0; rate < 9; rate++)
        for (uint8_t ch = 1; ch <= 2; ch++)
            write_seed(out / "speed", "r" + std::to_string(rate) + "c" + std::to_string(ch),
                       {rate, ch, 0x04, 0x00, 0x03, 0x80, 0x19, 0x02, 0x81, 0xE7, 0x41, 0x80, 0x32, 0x07});
    write_seed(out / "speed", "largest_block", {8, 2, 0x0C, 0x00, 0x01, 0x81, 0x64, 0x01});
    // Renderer: effects on and off, stereo and 5.1, buffers in place and copied.
    const Bytes flows[] = {
        {0x01, 1, 8, 0, 0, 64, 0x80, 0x81, 0x02, 3, 0x09, 25, 0x00, 200, 0x82, 5, 0x04, 0x80, 0x08},
        {0x00, 1, 7, 0, 0, 64, 0x80, 0x81, 0x0A, 100, 0x80, 0x03, 0x04, 0x80},
        {0x01, 1, 8, 3, 0, 64, 0x80, 0x8B, 6, 0x22, 0x80, 0x02, 255, 1, 0x09, 0xCE, 0x80},
        {0x01, 1, 8, 0, 2, 32, 0x80, 0x0B, 5, 0x21, 0x80, 0x47, 0x06, 0x01, 0x00, 0x80},
    };
    for (size_t i = 0; i < sizeof flows / sizeof flows[0]; i++) write_seed(out / "renderer", "flow" + std::to_string(i), flows[i]);
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: fuzz_make_seeds OUTDIR [--max-bytes N] MEDIA_FILE...\n");
        return 2;
    }
    const fs::path out = argv[1];
    // Every target's folder exists, even when no file feeds it.
    for (const char* t : {"bitstream", "session", "decoder_wmv1", "decoder_wmv2", "decoder_wmv3", "decoder_wvc1", "media",
                          "effects", "speed", "renderer"})
        fs::create_directories(out / t);
    size_t files = 0;
    for (int i = 2; i < argc; i++) {
        if (std::strcmp(argv[i], "--max-bytes") == 0 && i + 1 < argc) {
            g_max_bytes = std::strtoul(argv[++i], nullptr, 10);
            continue;
        }
        seeds_from_media(out, argv[i]);
        files++;
    }
    audio_seeds(out);
    std::printf("fuzz_make_seeds: %zu seeds from %zu media files in %s\n", g_written, files, out.string().c_str());
    return 0;
}
