// Time-scale modification by synchronised overlap-add with a lazy search:
// segments continue each other while the natural continuation stays inside
// the search range; otherwise a decimated cross-correlation picks the input
// position that best matches the output tail. A speed change is blended over
// one block from the stream synthesised at the old speed to the new one.
#include "vireo_psc.h"

#include <string.h>

#include "fixed_arch.h"
#include "vireo_psc_internal.h"

namespace qor_psc {

uint16_t gWov;
uint16_t gSs;
uint16_t gKmax;
uint16_t gkdecim;
uint16_t gxdecim;

int16_t xfwinR[kWinLen];
int16_t xfwinF[kWinLen];

uint16_t gChannel;
uint16_t gOutputSize;
uint16_t gInputSize;
double gPlayspeed = 1.0;
double gOldPlayspeed = 1.0;
int16_t bCrossfade;
int32_t gkm;
int32_t gOldkm;
int32_t gIndexQO;
int32_t QBufferReadInx;

int16_t gQBufferIL[kBufLen];
int16_t gQBufferIR[kBufLen];
int16_t gQBufferOL[kBufLen];
int16_t gQBufferOR[kBufLen];
int16_t gQOutCrossBufferL[kBufLen];
int16_t gQOutCrossBufferR[kBufLen];

uint32_t gSearchCount;
uint32_t gClippedSegments;

namespace {

using namespace qor_fixed;

// Just below 32768, so that the window's last entry stays below 1.0 in Q15.
constexpr double kWindowScale = 32767.999999;
// Blend steps across one output block.
constexpr int32_t kBlendSteps = qor_fixed::kCrossfadeSteps;

struct RateParams {
    uint32_t rate;
    uint16_t wov;
    uint16_t kmax;
    uint16_t decim;  // both the search step and the correlation step
};

constexpr RateParams kRates[] = {
    {8000, 32, 128, 2},    {11025, 64, 256, 4},   {12000, 64, 256, 4},
    {16000, 128, 512, 8},  {22050, 128, 512, 8},  {24000, 128, 512, 8},
    {32000, 188, 752, 16}, {44100, 256, 1024, 16}, {48000, 256, 1024, 16},
};

constexpr int32_t kMaxBlock = VIREO_PSC_MAX_BLOCK;

// Input sample at idx. Near the end of the history a segment may reach past
// the buffer (the old-speed synthesis after a speed decrease does); such
// samples read as silence.
template <bool Guarded>
inline int32_t in_at(const int16_t* buf, int32_t idx) {
    if (Guarded) {
        return static_cast<uint32_t>(idx) < static_cast<uint32_t>(kBufLen) ? buf[idx] : 0;
    }
    return buf[idx];
}

// The input sample the search compares: mono as is, stereo the mid signal.
template <bool Stereo, bool Guarded>
inline int32_t search_in(int32_t idx) {
    if (Stereo) {
        return (in_at<Guarded>(gQBufferIL, idx) + in_at<Guarded>(gQBufferIR, idx)) >> 1;
    }
    return in_at<Guarded>(gQBufferIL, idx);
}

// Decimated similarity search around base; returns the winning lag, or
// lastWin when no lag correlates positively.
template <bool Stereo, bool Guarded>
int32_t search(int32_t base, const int16_t* refL, const int16_t* refR, int32_t lastWin) {
    const int32_t wov = gWov;
    const int32_t kmax = gKmax;
    const int32_t kstep = gkdecim;
    const int32_t xstep = gxdecim;
    int64_t best = 0;
    for (int32_t c = 0; c < kmax; c += kstep) {
        int32_t corr = 0;
        int32_t energy = 0;
        for (int32_t j = 0; j < wov; j += xstep) {
            const int32_t x = search_in<Stereo, Guarded>(base + c + j);
            const int32_t y = Stereo ? (refL[j] + refR[j]) >> 1 : refL[j];
            corr = ADD32(corr, MULT16_16_Q15(static_cast<int16_t>(x), static_cast<int16_t>(y)));
            energy = ADD32(energy, MULT16_16_Q15(static_cast<int16_t>(x), static_cast<int16_t>(x)));
        }
        // Single precision, stepwise, so every build scores alike; the score
        // can exceed 32 bits when the energy term is small.
        const float fc = static_cast<float>(corr);
        const float fa = static_cast<float>(corr < 0 ? -corr : corr);
        const float num = fc * fa;
        const float den = static_cast<float>(energy + 1);
        const float q = num / den;
        const int64_t score = static_cast<int64_t>(q);
        if (score > best) {
            best = score;
            lastWin = c;
        }
    }
    return lastWin;
}

// Cross-fades the new segment into the tail at o[0 .. wov) and lays its
// second half down at o[wov .. 2 wov).
template <bool Guarded>
inline void overlap_add(int16_t* o, const int16_t* in, int32_t b) {
    const int32_t wov = gWov;
    for (int32_t j = 0; j < wov; ++j) {
        const int16_t fresh = static_cast<int16_t>(in_at<Guarded>(in, b + j));
        const int32_t mixed = MAC16_16(MULT16_16(xfwinR[j], fresh), xfwinF[j], o[j]);
        o[j] = EXTRACT16(mixed >> Q15);
    }
    for (int32_t j = 0; j < wov; ++j) {
        o[wov + j] = static_cast<int16_t>(in_at<Guarded>(in, b + wov + j));
    }
}

// One segment at output position io; base is the nominal input position of
// the segment plus the read offset. Returns the lag used.
template <bool Stereo, bool Guarded>
int32_t segment(int32_t io, int32_t base, int32_t kp, int16_t* oL, int16_t* oR,
                int32_t& lastWin) {
    const int32_t wov = gWov;
    int32_t k = kp;
    if (kp < 0 || kp > gKmax) {
        ++gSearchCount;
        lastWin = search<Stereo, Guarded>(base, oL + io - wov, (Stereo ? oR : oL) + io - wov,
                                          lastWin);
        k = lastWin;
    }
    overlap_add<Guarded>(oL + io - wov, gQBufferIL, base + k);
    if (Stereo) {
        overlap_add<Guarded>(oR + io - wov, gQBufferIR, base + k);
    }
    return k;
}

// Builds output from gIndexQO up to one hop past the block at speed s; the
// output buffers serve as the search reference too. lastWin is the candidate
// that won last in this call (both passes of a speed change share it).
// Returns where it stopped.
template <bool Stereo>
int32_t synthesise(double s, int32_t& km, int32_t* kmMirror, int16_t* oL, int16_t* oR,
                   int32_t readOffset, int32_t& lastWin) {
    const int32_t ss = gSs;
    const int32_t end = ss + gOutputSize;
    const int32_t span = gKmax + 2 * gWov;  // farthest input a segment may touch
    // Continuation of the previous segment without a seam.
    const int32_t pred = static_cast<int32_t>((1.0 - s) * ss + 0.5);
    int32_t io = static_cast<uint16_t>(gIndexQO);
    while (io < end) {
        const int32_t ii = static_cast<uint16_t>(static_cast<uint32_t>(io * s));
        const int32_t base = ii + readOffset;
        const int32_t kp = pred + km;
        int32_t k;
        if (base + span <= kBufLen) {
            k = segment<Stereo, false>(io, base, kp, oL, oR, lastWin);
        } else {
            ++gClippedSegments;
            k = segment<Stereo, true>(io, base, kp, oL, oR, lastWin);
        }
        km = k;
        if (kmMirror) *kmMirror = k;
        io += ss;
    }
    return io;
}

void shift_left(int16_t* buf, int32_t n) {
    memmove(buf, buf + n, static_cast<size_t>(kBufLen - n) * sizeof(int16_t));
}

}  // namespace
}  // namespace qor_psc

using namespace qor_psc;

extern "C" int InitVireoPSC(uint32_t sampleRate, uint16_t channels, uint16_t blockLength) {
    const RateParams* p = nullptr;
    for (const RateParams& r : kRates) {
        if (r.rate == sampleRate) p = &r;
    }
    if (!p || (channels != 1 && channels != 2) || blockLength > kMaxBlock) return 0;

    gWov = gSs = p->wov;
    gKmax = p->kmax;
    gkdecim = gxdecim = p->decim;
    for (int32_t i = 0; i < kWinLen; ++i) {
        int16_t v = 0;
        if (i < gWov) {
            const double w = static_cast<double>(i + 1) / static_cast<double>(gWov + 1);
            v = static_cast<int16_t>(w * kWindowScale);
        }
        xfwinR[i] = v;
        xfwinF[i] = i < gWov ? static_cast<int16_t>(kWindowQ15 - v) : 0;
    }

    gkm = 0;
    gIndexQO = gWov;
    gPlayspeed = gOldPlayspeed = 1.0;
    bCrossfade = 0;
    gOutputSize = gInputSize = blockLength;
    gChannel = channels;

    memset(gQBufferIL, 0, sizeof gQBufferIL);
    memset(gQBufferIR, 0, sizeof gQBufferIR);
    memset(gQBufferOL, 0, sizeof gQBufferOL);
    memset(gQBufferOR, 0, sizeof gQBufferOR);
    memset(gQOutCrossBufferL, 0, sizeof gQOutCrossBufferL);
    memset(gQOutCrossBufferR, 0, sizeof gQOutCrossBufferR);
    return 1;
}

extern "C" int SetVireoPSC_Speed(int32_t rate) {
    // A plain range check: wrapping rate + 50 to 16 bits would let rates
    // near 65536 through as a speed of several hundred.
    if (rate < -50 || rate > 100) return 0;
    gOldPlayspeed = gPlayspeed;
    gPlayspeed = (rate + 100) / 100.0;
    gInputSize = static_cast<uint16_t>(static_cast<uint32_t>(gPlayspeed * gOutputSize));
    QBufferReadInx = 3 * gOutputSize - gInputSize;
    if (gPlayspeed != gOldPlayspeed) bCrossfade = 1;
    return gInputSize;
}

extern "C" void ProcessVireoPSC(const int16_t* input, int16_t* output) {
    if (gChannel != 1 && gChannel != 2) return;  // not initialised
    const int32_t n = gOutputSize;
    const int32_t m = gInputSize;
    if ((!input && m) || (!output && n)) return;
    const bool stereo = gChannel == 2;

    shift_left(gQBufferIL, m);
    int16_t* tailL = gQBufferIL + kBufLen - m;
    if (stereo) {
        shift_left(gQBufferIR, m);
        int16_t* tailR = gQBufferIR + kBufLen - m;
        for (int32_t i = 0; i < m; ++i) {
            tailL[i] = input[2 * i];
            tailR[i] = input[2 * i + 1];
        }
    } else if (m) {
        memcpy(tailL, input, static_cast<size_t>(m) * sizeof(int16_t));
    }

    int32_t io;
    int32_t lastWin = 0;  // no candidate has won yet in this call
    if (stereo) {
        if (bCrossfade) {
            synthesise<true>(gOldPlayspeed, gOldkm, nullptr, gQOutCrossBufferL,
                             gQOutCrossBufferR, QBufferReadInx, lastWin);
        }
        io = synthesise<true>(gPlayspeed, gkm, &gOldkm, gQBufferOL, gQBufferOR, QBufferReadInx,
                              lastWin);
    } else {
        io = synthesise<false>(gPlayspeed, gkm, nullptr, gQBufferOL, nullptr, 0, lastWin);
    }
    gIndexQO = io - n;

    if (!stereo) {
        if (n) memcpy(output, gQBufferOL, static_cast<size_t>(n) * sizeof(int16_t));
    } else if (!bCrossfade) {
        for (int32_t i = 0; i < n; ++i) {
            output[2 * i] = gQBufferOL[i];
            output[2 * i + 1] = gQBufferOR[i];
        }
    } else {
        for (int32_t i = 0; i < n; ++i) {
            int32_t t = (i * kBlendSteps) / n;
            if (t > kBlendSteps - 1) t = kBlendSteps - 1;
            const int16_t up = SinSQTableQ14[t];
            const int16_t down = CosSQTableQ14[t];
            output[2 * i] = SATURATE16(MAC16_16(MULT16_16(up, gQBufferOL[i]), down, gQOutCrossBufferL[i]) >> Q14);
            output[2 * i + 1] = SATURATE16(MAC16_16(MULT16_16(up, gQBufferOR[i]), down, gQOutCrossBufferR[i]) >> Q14);
        }
        gOldPlayspeed = gPlayspeed;
    }

    shift_left(gQBufferOL, n);
    if (stereo) {
        shift_left(gQBufferOR, n);
        // A later speed change synthesises its old-speed stream from here.
        memcpy(gQOutCrossBufferL, gQBufferOL, static_cast<size_t>(kBufLen - n) * sizeof(int16_t));
        memcpy(gQOutCrossBufferR, gQBufferOR, static_cast<size_t>(kBufLen - n) * sizeof(int16_t));
    }
    if (bCrossfade > 0) --bCrossfade;
}
