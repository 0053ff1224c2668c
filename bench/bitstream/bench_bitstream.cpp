// Throughput of the bit reader, the code lookup and emulation-prevention
// removal on synthetic data. Prints figures only.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "bitstream/bit_reader.h"
#include "bitstream/vc1_code_tables_generated.h"

namespace {

// Times three bit-level jobs on generated data: raw reads of varying width, table lookups of
// codes, and emulation-prevention removal. One fixed seed feeds the sections in turn, so the data
// of a section depends on how much the earlier ones drew. The lookup section first decodes random
// words, writes the codes it found through Writer, and only then times decoding that stream.
// Results are folded into g_sink so that the timed work has a visible use.
uint32_t next_random(uint32_t* s) {
    uint32_t x = *s;
    // Zero maps to itself under these shifts, so the state must start non-zero; from there it
    // never reaches zero.
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return *s = x;
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Packs codes most significant bit first. On an empty writer put(5, 3) appends one byte, 0xA0, and
// leaves bits at 3.
struct Writer {
    std::vector<uint8_t> bytes;
    int64_t bits = 0;
    void put(uint32_t v, int32_t n) {
        for (int32_t i = n - 1; i >= 0; --i) {
            // A fresh zero byte is appended at each multiple of 8 bits, so back() is valid below
            // and only one bits need storing.
            if (bits % 8 == 0) bytes.push_back(0);
            if ((v >> i) & 1u) bytes.back() |= static_cast<uint8_t>(0x80 >> (bits % 8));
            ++bits;
        }
    }
};

volatile uint32_t g_sink;

}  // namespace

int main() {
    uint32_t seed = 12345;
    const int32_t kBytes = 1 << 20;
    std::vector<uint8_t> raw(kBytes);
    for (auto& b : raw) b = static_cast<uint8_t>(next_random(&seed));

    // Reads of 1..25 bits.
    {
        const int rounds = 20;
        auto t0 = std::chrono::steady_clock::now();
        uint32_t acc = 0;
        int64_t bits = 0;
        for (int r = 0; r < rounds; ++r) {
            BitReader br;
            bitreader_init(&br, raw.data(), kBytes * 8);
            int32_t n = 1;
            // Stopping at 25 or fewer bits left means that even the widest read of the cycle stays
            // inside the buffer.
            while (bitreader_bits_left(&br) > 25) {
                acc += bitreader_read(&br, n);
                bits += n;
                n = n == 25 ? 1 : n + 1;
            }
        }
        g_sink = acc;
        double s = seconds_since(t0);
        std::printf("read 1..25 bits: %.1f Mbit/s\n", static_cast<double>(bits) / s / 1e6);
    }

    // AC code lookups with codes drawn by their probability (random bits).
    for (int32_t set : {0, 7}) {
        const Vc1CodeList& list = vc1_code_lists[VC1_CODE_AC_HIGH_MOTION_INTRA + set];
        Writer w;
        int32_t symbols = 0;
        while (w.bits < int64_t{kBytes} * 8 - 64) {
            BitReader br;
            uint8_t probe[4];
            uint32_t r = next_random(&seed);
            // The first probe byte takes the top bits of r: 0x12345678 becomes 12 34 56 78.
            for (int k = 0; k < 4; ++k) probe[k] = static_cast<uint8_t>(r >> (24 - 8 * k));
            bitreader_init(&br, probe, 32);
            int32_t sym = bitreader_get_vlc(&br, list.entries, list.index_bits, list.max_depth);
            // A negative result means no symbol, so nothing is written and another word is drawn.
            if (sym < 0) continue;
            w.put(list.codes[sym], list.lengths[sym]);
            ++symbols;
        }
        const int rounds = 20;
        auto t0 = std::chrono::steady_clock::now();
        uint32_t acc = 0;
        for (int r = 0; r < rounds; ++r) {
            BitReader br;
            bitreader_init(&br, w.bytes.data(), static_cast<int32_t>(w.bits));
            // The symbol count ends the loop, not the end of the data, so it must match the codes
            // written exactly.
            for (int32_t i = 0; i < symbols; ++i)
                acc += static_cast<uint32_t>(bitreader_get_vlc(&br, list.entries, VC1_AC_VLC_BITS, VC1_AC_VLC_DEPTH));
        }
        g_sink = acc;
        double s = seconds_since(t0);
        std::printf("%s lookups: %.1f Msymbols/s (%.2f bits each)\n", list.name,
                    static_cast<double>(symbols) * rounds / s / 1e6, static_cast<double>(w.bits) / symbols);
    }

    // Emulation-prevention removal over zero-heavy data.
    {
        std::vector<uint8_t> src(kBytes), dst(kBytes);
        for (auto& b : src) {
            uint32_t r = next_random(&seed);
            // Three draws in four give zero and the rest spread over 0..3, so zero has a chance of
            // 13/16 and 1, 2 and 3 have 1/16 each.
            b = (r & 3) ? 0 : static_cast<uint8_t>((r >> 8) & 3);
        }
        const int rounds = 20;
        auto t0 = std::chrono::steady_clock::now();
        int64_t out = 0;
        for (int r = 0; r < rounds; ++r) out += remove_emulation_prevention(src.data(), kBytes, dst.data());
        double s = seconds_since(t0);
        g_sink = static_cast<uint32_t>(out);
        std::printf("emulation-prevention removal: %.1f MB/s\n", static_cast<double>(kBytes) * rounds / s / 1e6);
    }
    return 0;
}
