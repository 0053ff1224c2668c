// Plain driver for a fuzz target: a few fixed inputs and a fixed series of
// pseudo-random ones, so that the target builds and runs on every variant.
// With arguments it replays those files instead, every file of a folder
// argument included (seed corpora, crash reproduction).
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

uint32_t next_random(uint32_t* state) {
    // xorshift32: same series on every platform.
    uint32_t x = *state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    *state = x;
    return x;
}

int replay_file(const char* path) {
    FILE* f = std::fopen(path, "rb");
    if (!f) {
        std::fprintf(stderr, "cannot open %s\n", path);
        return 1;
    }
    std::vector<uint8_t> data;
    int c;
    while ((c = std::fgetc(f)) != EOF) data.push_back(static_cast<uint8_t>(c));
    std::fclose(f);
    LLVMFuzzerTestOneInput(data.data(), data.size());
    return 0;
}

// A file, or every file below a folder in name order; counts the inputs run.
int replay(const char* path, size_t* count) {
    std::error_code ec;
    if (!std::filesystem::is_directory(path, ec)) {
        ++*count;
        return replay_file(path);
    }
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(path, ec))
        if (e.is_regular_file()) files.push_back(e.path().string());
    if (ec) {
        std::fprintf(stderr, "cannot read %s\n", path);
        return 1;
    }
    std::sort(files.begin(), files.end());
    int rc = 0;
    for (const auto& f : files) rc |= replay(f.c_str(), count);
    return rc;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        int rc = 0;
        size_t count = 0;
        for (int i = 1; i < argc; ++i) rc |= replay(argv[i], &count);
        std::printf("%s: %zu inputs replayed\n", argv[0], count);
        return rc;
    }
    const std::vector<std::vector<uint8_t>> fixed = {
        {},
        {0},
        {1},
        {2},
        {0x00, 0xA5, 0xFF, 0x00, 0x01, 0x7F, 0xC0, 0x41, 0xE3},
        {0x80, 0x20, 0x40, 0x60, 0xFF, 0xFF},
        {0x01, 0x00, 0x00, 0x01, 0x0F, 0x00, 0x00, 0x03, 0x01, 0x00, 0x00, 0x01, 0x0D, 0x00, 0x00, 0x03},
        {0x01, 0x00, 0x00, 0x01},
        {0x01, 0x00, 0x00, 0x00, 0x01, 0x0E, 0x00, 0x00, 0x03, 0x00, 0x00, 0x03, 0x01},
        // Builder: 3 index bits, codes 0, 10, 110, 111, then a colliding list.
        {0x02, 0x02, 0x00, 0x01, 0, 0, 0, 0, 0x02, 0, 0, 0, 2, 0x03, 0, 0, 0, 6, 0x03, 0, 0, 0, 7},
        {0x02, 0x01, 0x00, 0x01, 0, 0, 0, 0, 0x01, 0, 0, 0, 0},
        {0x02, 0x08, 0x00, 0x21, 0, 0, 0, 1},
    };
    for (const auto& in : fixed) LLVMFuzzerTestOneInput(in.data(), in.size());

    uint32_t state = 0x2545F491u;
    std::vector<uint8_t> buf;
    for (int round = 0; round < 3000; ++round) {
        size_t size = next_random(&state) % 300;
        buf.resize(size);
        for (size_t i = 0; i < size; ++i) {
            uint32_t r = next_random(&state);
            // Favour zeros and small values so start codes and escapes occur.
            buf[i] = (r & 0x300) ? static_cast<uint8_t>(r & ((r & 0x400) ? 3 : 0)) : static_cast<uint8_t>(r >> 24);
        }
        if (size) buf[0] = static_cast<uint8_t>(next_random(&state));
        LLVMFuzzerTestOneInput(buf.data(), buf.size());
    }
    std::printf("%s: %zu fixed and 3000 pseudo-random inputs passed\n", argv[0], fixed.size());
    return 0;
}
