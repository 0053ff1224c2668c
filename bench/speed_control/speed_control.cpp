// Throughput of the speed control beside SoundTouch: seconds of 44.1 kHz
// stereo audio processed per second of wall time, for the same tempo change
// on the same input, measured in the same run.
//   speed_control [seconds of input, default 60]
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <type_traits>
#include <vector>

#include <SoundTouch.h>

#include "vireo_psc.h"

namespace {

// Generates one stereo signal and pushes it through the project's speed control and through
// SoundTouch at the same rates, then prints the throughput of both and their ratio. Each runner
// sets up its processor before starting the clock and feeds the input in whole chunks, leaving out
// a shorter tail. Rates are percent changes of tempo, so -50 is half speed and 100 is double. A
// runner that cannot start returns zeros, which the table prints as they are.
constexpr uint32_t kRate = 44100;
constexpr uint16_t kBlock = 1024;  // the renderer's usual block

// Something music-like: a few tones with a slow vibrato, plus noise.
std::vector<int16_t> make_input(int seconds) {
    const size_t frames = static_cast<size_t>(seconds) * kRate;
    std::vector<int16_t> v(frames * 2);
    uint32_t lcg = 12345;
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double vib = 1.0 + 0.01 * std::sin(2 * M_PI * 5.0 * t);
        const double base = 3000 * std::sin(2 * M_PI * 220.0 * vib * t) +
                            2500 * std::sin(2 * M_PI * 330.0 * t) +
                            1500 * std::sin(2 * M_PI * 1250.0 * t);
        for (int ch = 0; ch < 2; ++ch) {
            lcg = lcg * 1664525u + 1013904223u;
            // The top 12 bits give 0..4095, so the noise lies in -1024..1023.5.
            const double noise = (static_cast<int32_t>(lcg >> 20) - 2048) * 0.5;
            const double pan = ch ? 0.8 : 1.0;
            // The tones peak at 7000 and the noise at 1024, so the sum stays far inside the 16-bit
            // range and the cast cannot overflow. Scaling the second channel by 0.8 keeps the two
            // from being identical.
            v[2 * i + ch] = static_cast<int16_t>(base * pan + noise);
        }
    }
    return v;
}

double now_s() {
    using clock = std::chrono::steady_clock;
    return std::chrono::duration<double>(clock::now().time_since_epoch()).count();
}

struct Result {
    double audioPerSecond;  // input seconds processed per wall second
    size_t outFrames;
};

// Init comes first, then the speed call, whose result n is taken as the number of input frames for
// one output block of kBlock frames. A result of zero or less must end the run here, since the
// loop advances by n.
Result run_ours(const std::vector<int16_t>& in, int32_t rate) {
    Result r{0, 0};
    if (InitVireoPSC(kRate, 2, kBlock) != 1) return r;
    const int n = SetVireoPSC_Speed(rate);
    if (n <= 0) return r;
    const size_t frames = in.size() / 2;
    std::vector<int16_t> out(static_cast<size_t>(kBlock) * 2);
    volatile int16_t sink = 0;
    size_t used = 0;
    const double t0 = now_s();
    for (size_t pos = 0; pos + n <= frames; pos += n) {
        ProcessVireoPSC(&in[pos * 2], out.data());
        // The volatile sum reads a sample of each block, so the output counts as used.
        sink = static_cast<int16_t>(sink + out[0]);
        // Counts only frames really handed over, so the skipped tail does not inflate the
        // throughput.
        used += n;
        r.outFrames += kBlock;
    }
    const double dt = now_s() - t0;
    r.audioPerSecond = (static_cast<double>(used) / kRate) / dt;
    return r;
}

Result run_soundtouch(const std::vector<int16_t>& in, int32_t rate) {
    using soundtouch::SAMPLETYPE;
    Result r{0, 0};
    const size_t frames = in.size() / 2;
    std::vector<SAMPLETYPE> conv(in.size());
    // Conversion to the library's sample type happens before the clock starts, so it is not
    // charged to SoundTouch. A floating-point type gets values from -1 up to just under 1.
    for (size_t i = 0; i < in.size(); ++i) {
        if constexpr (std::is_floating_point_v<SAMPLETYPE>) {
            conv[i] = static_cast<SAMPLETYPE>(in[i] / 32768.0);
        } else {
            conv[i] = static_cast<SAMPLETYPE>(in[i]);
        }
    }
    soundtouch::SoundTouch st;
    st.setSampleRate(kRate);
    st.setChannels(2);
    st.setTempo((rate + 100) / 100.0);
    // Input frames that correspond to one output block: 512 at -50, 1536 at 50 and 2048 at 100.
    // The rate must stay above -100, or chunk would be zero and the loop below would not advance.
    const size_t chunk = static_cast<size_t>((rate + 100) * kBlock / 100);
    std::vector<SAMPLETYPE> out(static_cast<size_t>(kBlock) * 8);
    size_t used = 0;
    const double t0 = now_s();
    for (size_t pos = 0; pos + chunk <= frames; pos += chunk) {
        st.putSamples(&conv[pos * 2], static_cast<unsigned int>(chunk));
        used += chunk;
        unsigned int got;
        // One put can yield several batches or none, so this reads until nothing is ready. There
        // is no flush at the end, so frames still held by the library are missing from outFrames.
        while ((got = st.receiveSamples(out.data(), static_cast<unsigned int>(out.size() / 2))) != 0) {
            r.outFrames += got;
        }
    }
    const double dt = now_s() - t0;
    r.audioPerSecond = (static_cast<double>(used) / kRate) / dt;
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? atoi(argv[1]) : 60;
    if (seconds <= 0) {
        fprintf(stderr, "usage: %s [seconds of input]\n", argv[0]);
        return 2;
    }
    const std::vector<int16_t> in = make_input(seconds);
    printf("input: %d s of 44.1 kHz stereo, block %u frames; SoundTouch sample type: %s\n", seconds,
           kBlock, std::is_floating_point_v<soundtouch::SAMPLETYPE> ? "float" : "16-bit integer");
    printf("%6s %6s | %14s %10s | %14s %10s | %6s\n", "rate", "speed", "ours (s/s)", "out s",
           "SoundTouch", "out s", "ratio");
    // For 60 s of input the expected output is about 120, 40 and 30 s, which makes the "out s"
    // columns a quick check that both sides did the same job.
    for (int32_t rate : {-50, 50, 100}) {
        const Result a = run_ours(in, rate);
        const Result b = run_soundtouch(in, rate);
        printf("%6d %6.2f | %14.1f %10.2f | %14.1f %10.2f | %6.2f\n", rate, (rate + 100) / 100.0,
               a.audioPerSecond, static_cast<double>(a.outFrames) / kRate, b.audioPerSecond,
               static_cast<double>(b.outFrames) / kRate,
               b.audioPerSecond > 0 ? a.audioPerSecond / b.audioPerSecond : 0.0);
    }
    printf("ratio = our throughput / SoundTouch throughput\n");
    return 0;
}
