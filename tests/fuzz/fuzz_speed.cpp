// Fuzz target: the playback speed control with random rates, channel counts,
// block lengths and rate changes between blocks. Layout:
//   byte 0        sampling rate (one of the nine, or a refused one)
//   byte 1        channels (low 2 bits: 0 to 3)
//   bytes 2..3    block length (16 bits, big-endian; above 3072 is refused)
//   then ops      a byte with the top bit set changes the rate to the next
//                 byte read as a signed value (out-of-range rates included);
//                 any other byte processes that many blocks (low 3 bits + 1)
// Input and output buffers hold exactly what one call consumes and produces.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "vireo_psc.h"

namespace {
const uint32_t kRates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000, 96000, 0};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const uint32_t rate = kRates[data[0] % (sizeof kRates / sizeof kRates[0])];
    const uint16_t channels = data[1] & 3;
    uint16_t block = static_cast<uint16_t>((data[2] << 8) | data[3]);
    if (block > VIREO_PSC_MAX_BLOCK + 16) block = static_cast<uint16_t>(block % (VIREO_PSC_MAX_BLOCK + 16));
    if (!InitVireoPSC(rate, channels, block)) return 0;
    if (channels < 1 || channels > 2 || block > VIREO_PSC_MAX_BLOCK) __builtin_trap();  // accepted what it must refuse
    int consumed = block;  // speed 1.0 after init
    uint32_t x = 0x9E3779B9u;
    int blocks = 0;
    for (size_t i = 4; i < size && blocks < 8; i++) {
        if (data[i] & 0x80) {
            if (++i >= size) break;
            const int32_t r = static_cast<int8_t>(data[i]) * ((data[i - 1] & 1) ? 1 : 2);
            const int n = SetVireoPSC_Speed(r);
            if (n) consumed = n;
            if (n && (r < -50 || r > 100)) __builtin_trap();
            continue;
        }
        for (int k = 0; k <= (data[i] & 7) && blocks < 8; k++, blocks++) {
            std::vector<int16_t> in(static_cast<size_t>(consumed) * channels);
            std::vector<int16_t> out(static_cast<size_t>(block) * channels);
            for (auto& s : in) {
                x ^= x << 13;
                x ^= x >> 17;
                x ^= x << 5;
                s = static_cast<int16_t>(data[i] & 0x40 ? x : (x & 0x3FF) - 512);
            }
            ProcessVireoPSC(in.data(), out.data());
        }
    }
    return 0;
}
