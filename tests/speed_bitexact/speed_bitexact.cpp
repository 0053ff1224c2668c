// Runs the speed control over fixed pseudo-random input in a few stream
// layouts and speed sequences, and compares a CRC-32 of each output with the
// value in the expected file (one "name crc" line per scenario). With no
// file argument it only prints the values.
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "vireo_psc.h"

namespace {

// Checks the speed control bit for bit by reducing its output to one checksum per scenario. main
// fills crc_table once, before the first run, and hands the scenarios to run one after another.
// There Source supplies the samples, and each processed block is folded into a running CRC, so one
// changed sample alters the printed value. The result also decides the exit status when expected
// values are given.
uint32_t crc_table[256];

void crc_init() {
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        // Reflected form: bits leave at the low end. For i = 128, seven shifts bring c to 1 and
        // the eighth step yields 0xEDB88320.
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        crc_table[i] = c;
    }
}

// CRC-32 of the samples as little-endian bytes, whatever the host order.
uint32_t crc_update(uint32_t crc, const int16_t* s, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        // Going through unsigned keeps the shift free of sign bits: -2 becomes 0xFFFE and is
        // hashed as FE, then FF.
        const uint16_t v = static_cast<uint16_t>(s[i]);
        const uint8_t bytes[2] = {static_cast<uint8_t>(v & 0xff), static_cast<uint8_t>(v >> 8)};
        for (uint8_t b : bytes) crc = crc_table[(crc ^ b) & 0xff] ^ (crc >> 8);
    }
    return crc;
}

// Integer-only input so that no maths library can make the variants differ:
// noise from an LCG over two triangle waves of different periods.
class Source {
public:
    explicit Source(uint32_t seed) : lcg_(seed) {}
    int16_t next() {
        lcg_ = lcg_ * 1664525u + 1013904223u;
        // The top 13 bits give 0..8191, so noise spans -4096..4095. High bits are used because the
        // low bits of a power-of-two LCG repeat quickly.
        const int32_t noise = static_cast<int32_t>(lcg_ >> 19) - 4096;
        const int32_t a = tri(t_, 97, 12000);
        const int32_t b = tri(t_, 1031, 9000);
        ++t_;
        return static_cast<int16_t>(a + b + noise);
    }

private:
    static int32_t tri(uint32_t t, uint32_t period, int32_t amp) {
        const int32_t ph = static_cast<int32_t>(t % period);
        const int32_t half = static_cast<int32_t>(period / 2);
        const int32_t up = ph < half ? ph : static_cast<int32_t>(period) - ph;
        // Odd periods overshoot amp slightly: with period 97, half is 48, phase 48 gives up = 49,
        // and the peak is 12500 rather than 12000. The sum in next() still fits 16 bits.
        return (up * 2 * amp) / half - amp;
    }
    uint32_t lcg_;
    uint32_t t_ = 0;
};

struct Step {
    int32_t rate;
    int calls;
};

struct Scenario {
    const char* name;
    uint32_t sampleRate;
    uint16_t channels;
    uint16_t block;
    std::vector<Step> steps;
};

uint32_t run(const Scenario& sc) {
    uint32_t crc = 0xffffffffu;
    if (InitVireoPSC(sc.sampleRate, sc.channels, sc.block) != 1) return 0;
    Source src(sc.sampleRate ^ (sc.block * 7919u) ^ sc.channels);
    std::vector<int16_t> in;
    std::vector<int16_t> out(static_cast<size_t>(sc.block) * sc.channels);
    for (const Step& st : sc.steps) {
        // n is the input length per channel that this rate needs for one output block, so only the
        // input buffer is resized. Source and CRC carry on across steps without another
        // InitVireoPSC, which puts the rate changes themselves under test.
        const int n = SetVireoPSC_Speed(st.rate);
        in.resize(static_cast<size_t>(n) * sc.channels);
        for (int c = 0; c < st.calls; ++c) {
            for (int16_t& s : in) s = src.next();
            ProcessVireoPSC(in.data(), out.data());
            crc = crc_update(crc, out.data(), out.size());
        }
    }
    // Final inversion, done once here because crc_update takes and returns the raw register so
    // that blocks can be chained.
    return crc ^ 0xffffffffu;
}

}  // namespace

int main(int argc, char** argv) {
    crc_init();
    const std::vector<Scenario> scenarios = {
        {"stereo44k_1024", 44100, 2, 1024, {{0, 20}, {100, 20}, {-50, 20}, {50, 20}, {-20, 20}, {100, 10}}},
        {"stereo48k_3072", 48000, 2, 3072, {{100, 8}, {-50, 8}, {30, 8}, {-50, 8}, {0, 4}}},
        {"stereo8k_100", 8000, 2, 100, {{0, 150}, {-50, 150}, {100, 150}, {37, 150}}},
        {"stereo32k_777", 32000, 2, 777, {{-13, 30}, {88, 30}, {-50, 30}}},
        {"mono22k_512", 22050, 1, 512, {{0, 40}, {100, 40}, {-50, 40}, {71, 40}}},
        {"mono11k_3000", 11025, 1, 3000, {{-50, 10}, {100, 10}, {-1, 10}}},
        {"stereo16k_1", 16000, 2, 1, {{99, 3000}, {-50, 3000}, {0, 3000}}},
    };
    std::vector<std::pair<std::string, uint32_t>> expected;
    if (argc > 1) {
        FILE* f = fopen(argv[1], "r");
        if (!f) {
            fprintf(stderr, "cannot open %s\n", argv[1]);
            return 2;
        }
        // Room for the 63 characters fscanf may store plus the terminator; scenario names must
        // stay within that and contain no spaces.
        char name[64];
        unsigned int v;
        while (fscanf(f, "%63s %x", name, &v) == 2) expected.emplace_back(name, v);
        fclose(f);
    }
    int failures = 0;
    for (const Scenario& sc : scenarios) {
        const uint32_t crc = run(sc);
        printf("%s %08x", sc.name, static_cast<unsigned int>(crc));
        if (argc > 1) {
            bool found = false;
            for (const auto& e : expected) {
                if (e.first == sc.name) {
                    found = true;
                    if (e.second != crc) {
                        printf("  MISMATCH, expected %08x", static_cast<unsigned int>(e.second));
                        ++failures;
                    }
                }
            }
            // A scenario without a line in the file counts as a failure, while names in the file
            // that match no scenario are ignored.
            if (!found) {
                printf("  no expected value");
                ++failures;
            }
        }
        printf("\n");
    }
    return failures ? 1 : 0;
}
