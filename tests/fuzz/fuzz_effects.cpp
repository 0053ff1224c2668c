// Fuzz target: the sound-effect engine front on arbitrary settings and
// buffers. Layout:
//   byte 0        sampling rate (one of the engine's rates, or any value)
//   byte 1        channels (1, 2 or 6 mostly, sometimes anything)
//   then records  of 8 bytes: mode, effect strength, bass strength (one byte
//                 each, signed), buffer offset in samples, frame count (16
//                 bits, signed), two bytes of sample seed; the samples are
//                 filled from the seed and the rest of the input.
// The buffer is allocated to hold exactly the frames asked for, at the given
// 2-byte-aligned offset, so that any access outside it is caught.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "vireo.h"

namespace {
const uint32_t kRates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000, 96000, 0, 1};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint32_t rate = kRates[data[0] % (sizeof kRates / sizeof kRates[0])];
    static const uint32_t kChannels[8] = {2, 2, 6, 6, 1, 0, 3, 8};
    const uint32_t channels = kChannels[data[1] & 7];
    VireoContentProperty(rate, channels);
    const uint8_t* rec = data + 2;
    size_t left = size - 2;
    // Counts other than 1, 2 and 6 are processed as stereo: a frame holds at least two samples.
    const uint32_t samples_per_frame = channels == 1 ? 1 : channels < 2 ? 2 : channels;
    for (int round = 0; left >= 8 && round < 8; round++, rec += 8, left -= 8) {
        const int8_t mode = static_cast<int8_t>(rec[0]);
        // Mostly the real modes, sometimes any value.
        VireoSetParam(rec[0] & 0x80 ? mode : rec[0] % 10, static_cast<int8_t>(rec[1]) % 16,
                      static_cast<int8_t>(rec[2]) % 16);
        const size_t offset = rec[3] & 7;
        int16_t frames = static_cast<int16_t>((rec[4] << 8) | rec[5]);
        if (frames > 1024) frames = static_cast<int16_t>(frames % 1024);  // keep each input cheap
        const size_t count = frames > 0 ? static_cast<size_t>(frames) * samples_per_frame : 0;
        std::vector<int16_t> storage(offset + count);
        uint32_t x = (static_cast<uint32_t>(rec[6]) << 8 | rec[7]) * 2654435761u + 1;
        for (size_t i = 0; i < count; i++) {
            x = x * 1103515245u + 12345u;
            storage[offset + i] = static_cast<int16_t>(i < left - 8 ? (rec[8 + i] << 8) | rec[8 + i] : x >> 16);
        }
        if (rec[3] & 0x80) {
            if (channels == 6) Downmix6chTo2ch_16bit(storage.data() + offset, rec[1] << 7, rec[2] << 7, 11585, 8192, frames);
            else VireoSound_Real_Process(mode, storage.data() + offset, frames);
        } else {
            VireoSound_Process(storage.data() + offset, frames);
        }
    }
    return 0;
}
