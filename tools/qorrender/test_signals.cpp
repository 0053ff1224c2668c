// Synthesis of the listening material; see test_signals.h for the content.
#include "test_signals.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace qorrender {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kBeat = 0.5;  // 120 beats per minute
constexpr double kBar = 4 * kBeat;

// One chord per bar, lowest note first (MIDI numbers), its bass root and
// the bar's eight melody notes.
struct Bar {
    int chord[3];
    int root;
    int melody[8];
};
constexpr Bar kBars[] = {
    {{60, 64, 67}, 36, {72, 76, 79, 76, 74, 72, 71, 72}},  // C
    {{57, 60, 64}, 33, {69, 72, 76, 72, 71, 69, 67, 69}},  // A minor
    {{53, 57, 60}, 29, {65, 69, 72, 77, 76, 72, 69, 72}},  // F
    {{55, 59, 62}, 31, {67, 71, 74, 79, 77, 74, 71, 67}},  // G
};
constexpr int kBarCount = sizeof kBars / sizeof kBars[0];

double midi_hz(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// Plain linear congruential noise: the same sequence on every machine.
struct Noise {
    uint32_t state;
    double next() {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(static_cast<int32_t>(state)) / 2147483648.0;
    }
};

// Equal-power pan: 0 is hard left, 1 hard right.
void pan(double v, double where, double* l, double* r) {
    *l += v * std::cos(where * std::numbers::pi / 2);
    *r += v * std::sin(where * std::numbers::pi / 2);
}

struct Synth {
    double rate;
    // Partials at or above 0.45 of the rate are left out instead of aliasing.
    double partial(double hz, double t) const { return hz < 0.45 * rate ? std::sin(kTwoPi * hz * t) : 0.0; }
};

// Music state that must run sample by sample (noise and its filter).
struct Drums {
    Noise snareNoise{12345u}, hatNoise{67890u};
    double hatLow = 0.0;
};

// Adds one frame of the music at time t to l and r.
void music_frame(const Synth& s, Drums& d, double t, bool withBass, double* l, double* r) {
    const int barIndex = static_cast<int>(t / kBar);
    const Bar& bar = kBars[barIndex % kBarCount];
    const double tb = t - barIndex * kBar;  // time in the bar

    // Pad: three notes with a soft attack and release, slightly spread.
    const double padEnv = std::min(1.0, tb / 0.05) * std::clamp((kBar - tb) / 0.1, 0.0, 1.0);
    for (int k = 0; k < 3; ++k) {
        const double f = midi_hz(bar.chord[k]);
        const double v = 0.10 * padEnv * (s.partial(f, t) + 0.5 * s.partial(2 * f, t) + 0.25 * s.partial(3 * f, t));
        pan(v, 0.4 + 0.1 * k, l, r);
    }

    // Bass on beats 1 and 3.
    const double tBeat = std::fmod(tb, kBeat);
    const int beat = static_cast<int>(tb / kBeat);
    if (withBass) {
        const double tn = std::fmod(tb, 2 * kBeat);
        const double f = midi_hz(bar.root);
        const double env = std::min(1.0, tn / 0.01) * std::exp(-2.5 * tn) * std::clamp((0.95 - tn) / 0.05, 0.0, 1.0);
        pan(0.35 * env * (s.partial(f, t) + 0.3 * s.partial(2 * f, t)), 0.5, l, r);
    }

    // Melody: plucked eighth notes, left in even bars, right in odd ones.
    const int eighth = static_cast<int>(tb / (kBeat / 2));
    const double te = tb - eighth * (kBeat / 2);
    {
        const double f = midi_hz(bar.melody[eighth & 7]);
        const double env = std::min(1.0, te / 0.005) * std::exp(-8.0 * te);
        const double v = 0.20 * env *
                         (s.partial(f, t) + 0.5 * s.partial(2 * f, t) + 0.25 * s.partial(3 * f, t) +
                          0.12 * s.partial(4 * f, t));
        pan(v, (barIndex & 1) ? 0.85 : 0.15, l, r);
    }

    // Kick on beats 1 and 3: a falling sine.
    if ((beat & 1) == 0 && tBeat < 0.4) {
        const double phase = 45.0 * tBeat + 90.0 * (1.0 - std::exp(-30.0 * tBeat)) / 30.0;
        pan(0.6 * std::exp(-12.0 * tBeat) * std::sin(kTwoPi * phase), 0.5, l, r);
    }
    // Snare on beats 2 and 4: a noise burst over a short tone.
    const double snare = d.snareNoise.next();
    if ((beat & 1) == 1 && tBeat < 0.3) {
        const double v = 0.30 * snare * std::exp(-25.0 * tBeat) +
                         0.25 * std::exp(-30.0 * tBeat) * std::sin(kTwoPi * 185.0 * tBeat);
        pan(v, 0.55, l, r);
    }
    // Hi-hat on every eighth: high-passed noise, the off-beats quieter.
    const double hat = d.hatNoise.next();
    d.hatLow += 0.3 * (hat - d.hatLow);
    if (te < 0.1) {
        const double v = ((eighth & 1) ? 0.08 : 0.15) * (hat - d.hatLow) * std::exp(-60.0 * te);
        pan(v, 0.65, l, r);
    }
}

// A speech-like voice: syllables of a harmonic tone whose vowel formants
// change from syllable to syllable, grouped into words with pauses.
double voice_sample(const Synth& s, double t) {
    static constexpr int kWords[] = {3, 2, 4, 1, 3};
    static constexpr double kVowels[][2] = {{730, 1090}, {270, 2290}, {300, 870}, {530, 1840}, {570, 840}};
    constexpr double kSyllable = 0.18, kGap = 0.04, kPause = 0.3;
    double phraseLength = 0;
    for (int w : kWords) phraseLength += w * (kSyllable + kGap) + kPause;
    double tp = std::fmod(t, phraseLength);
    int syllableNo = 0;
    for (int w : kWords) {
        const double wordLength = w * (kSyllable + kGap);
        if (tp < wordLength) {
            const int k = static_cast<int>(tp / (kSyllable + kGap));
            const double ts = tp - k * (kSyllable + kGap);
            if (ts >= kSyllable) return 0.0;
            const double* vowel = kVowels[(syllableNo + k) % 5];
            // Pitch falls across the word, with a little vibrato.
            const double f0 = 165.0 - 40.0 * tp / wordLength + 3.0 * std::sin(kTwoPi * 5.5 * t);
            const double env = std::sin(std::numbers::pi * ts / kSyllable);
            double v = 0;
            for (int h = 1; h * f0 < 4000.0; ++h) {
                const double f = h * f0;
                const double a = 1.0 / (1.0 + std::pow((f - vowel[0]) / 120.0, 2)) +
                                 0.7 / (1.0 + std::pow((f - vowel[1]) / 180.0, 2)) + 0.05;
                v += a / h * s.partial(f, t);
            }
            return 0.35 * env * v;
        }
        tp -= wordLength;
        syllableNo += w;
        if (tp < kPause) return 0.0;
        tp -= kPause;
    }
    return 0.0;
}

// Ambience for one surround channel: low-passed noise whose brightness and
// level drift slowly, plus a pair of chirps every 2.3 s starting at 'chirpAt'.
struct Ambience {
    Noise noise;
    double low = 0.0;
    double phase;    // of the slow drift
    double chirpAt;  // first chirp, seconds
    double sample(const Synth& s, double t) {
        const double drift = 0.5 + 0.5 * std::sin(kTwoPi * 0.23 * t + phase);
        const double cutoff = 300.0 + 1200.0 * drift;
        low += (1.0 - std::exp(-kTwoPi * cutoff / s.rate)) * (noise.next() - low);
        double v = (0.10 + 0.12 * drift) * low * 1.2;
        const double tc = std::fmod(t - chirpAt + 23.0, 2.3);
        for (double start : {0.0, 0.16}) {
            const double u = tc - start;
            if (u >= 0.0 && u < 0.12) {
                // Rises from 2.5 to 4 kHz; left out where the rate cannot hold it.
                const double cycles = 2500.0 * u + 0.5 * (1500.0 / 0.12) * u * u;
                if (4000.0 < 0.45 * s.rate) v += 0.12 * std::sin(std::numbers::pi * u / 0.12) * std::sin(kTwoPi * cycles);
            }
        }
        return v;
    }
};

// Sample-by-sample state of one piece of material.
struct Generator {
    Material kind;
    Synth s;
    Drums d;
    Ambience left{{24680u}, 0.0, 0.0, 0.7}, right{{13579u}, 0.0, 2.0, 1.9};
    uint64_t frame = 0;

    void next(double* f) {
        const double t = static_cast<double>(frame++) / s.rate;
        if (kind == Material::Music) {
            f[0] = f[1] = 0.0;
            music_frame(s, d, t, true, &f[0], &f[1]);
            return;
        }
        f[0] = f[1] = 0.0;
        music_frame(s, d, t, false, &f[0], &f[1]);
        f[2] = voice_sample(s, t);
        // Low throbs on every beat.
        const double tBeat = std::fmod(t, kBeat);
        f[3] = 0.6 * std::min(1.0, tBeat / 0.02) * std::exp(-5.0 * tBeat) * s.partial(45.0, t);
        f[4] = left.sample(s, t);
        f[5] = right.sample(s, t);
    }
};

}  // namespace

int material_channels(Material kind) { return kind == Material::Music ? 2 : 6; }

bool render_material(Material kind, uint32_t rate, uint64_t frames, MaterialSink sink, void* context) {
    const int channels = material_channels(kind);
    constexpr size_t kBlock = 4096;
    std::vector<double> v(kBlock * static_cast<size_t>(channels));
    // The first pass finds the peak, the second one writes: the whole length
    // never has to be held in memory.
    double peak = 0.0;
    {
        Generator g{kind, Synth{static_cast<double>(rate)}, {}};
        for (uint64_t i = 0; i < frames; ++i) {
            double f[6];
            g.next(f);
            for (int c = 0; c < channels; ++c) peak = std::max(peak, std::fabs(f[c]));
        }
    }
    const double scale = peak > 0.0 ? 0.5 * 32767.0 / peak : 0.0;
    Generator g{kind, Synth{static_cast<double>(rate)}, {}};
    std::vector<int16_t> pcm(v.size());
    for (uint64_t done = 0; done < frames;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(kBlock, frames - done));
        for (size_t i = 0; i < n; ++i) {
            double f[6];
            g.next(f);
            for (int c = 0; c < channels; ++c)
                pcm[i * static_cast<size_t>(channels) + static_cast<size_t>(c)] =
                    static_cast<int16_t>(std::lrint(f[c] * scale));
        }
        if (!sink(context, pcm.data(), n)) return false;
        done += n;
    }
    return true;
}

}  // namespace qorrender
