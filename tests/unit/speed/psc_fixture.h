// Helpers shared by the speed-control tests: a saved copy of the whole
// process-wide instance, signal generators and a block driver.
#ifndef QOR_TEST_PSC_FIXTURE_H
#define QOR_TEST_PSC_FIXTURE_H

#include <stdint.h>
#include <string.h>

#include <cmath>
#include <vector>

#include "vireo_psc.h"
#include "vireo_psc_internal.h"

namespace psc_test {

// Every piece of instance state, so a test can run two continuations of the
// same moment and compare them.
struct Snapshot {
    uint16_t wov, ss, kmax, kdec, xdec, channel, outSize, inSize;
    int16_t winR[qor_psc::kWinLen], winF[qor_psc::kWinLen];
    double speed, oldSpeed;
    int16_t crossfade;
    int32_t km, oldKm, indexQO, readInx;
    int16_t il[qor_psc::kBufLen], ir[qor_psc::kBufLen], ol[qor_psc::kBufLen],
        orr[qor_psc::kBufLen], cl[qor_psc::kBufLen], cr[qor_psc::kBufLen];

    void save() {
        using namespace qor_psc;
        wov = gWov; ss = gSs; kmax = gKmax; kdec = gkdecim; xdec = gxdecim;
        channel = gChannel; outSize = gOutputSize; inSize = gInputSize;
        memcpy(winR, xfwinR, sizeof winR); memcpy(winF, xfwinF, sizeof winF);
        speed = gPlayspeed; oldSpeed = gOldPlayspeed; crossfade = bCrossfade;
        km = gkm; oldKm = gOldkm; indexQO = gIndexQO; readInx = QBufferReadInx;
        memcpy(il, gQBufferIL, sizeof il); memcpy(ir, gQBufferIR, sizeof ir);
        memcpy(ol, gQBufferOL, sizeof ol); memcpy(orr, gQBufferOR, sizeof orr);
        memcpy(cl, gQOutCrossBufferL, sizeof cl); memcpy(cr, gQOutCrossBufferR, sizeof cr);
    }
    void restore() const {
        using namespace qor_psc;
        gWov = wov; gSs = ss; gKmax = kmax; gkdecim = kdec; gxdecim = xdec;
        gChannel = channel; gOutputSize = outSize; gInputSize = inSize;
        memcpy(xfwinR, winR, sizeof winR); memcpy(xfwinF, winF, sizeof winF);
        gPlayspeed = speed; gOldPlayspeed = oldSpeed; bCrossfade = crossfade;
        gkm = km; gOldkm = oldKm; gIndexQO = indexQO; QBufferReadInx = readInx;
        memcpy(gQBufferIL, il, sizeof il); memcpy(gQBufferIR, ir, sizeof ir);
        memcpy(gQBufferOL, ol, sizeof ol); memcpy(gQBufferOR, orr, sizeof orr);
        memcpy(gQOutCrossBufferL, cl, sizeof cl); memcpy(gQOutCrossBufferR, cr, sizeof cr);
    }
    bool same_as_now() const {
        using namespace qor_psc;
        return wov == gWov && ss == gSs && kmax == gKmax && kdec == gkdecim && xdec == gxdecim &&
               channel == gChannel && outSize == gOutputSize && inSize == gInputSize &&
               !memcmp(winR, xfwinR, sizeof winR) && !memcmp(winF, xfwinF, sizeof winF) &&
               speed == gPlayspeed && oldSpeed == gOldPlayspeed && crossfade == bCrossfade &&
               km == gkm && oldKm == gOldkm && indexQO == gIndexQO && readInx == QBufferReadInx &&
               !memcmp(il, gQBufferIL, sizeof il) && !memcmp(ir, gQBufferIR, sizeof ir) &&
               !memcmp(ol, gQBufferOL, sizeof ol) && !memcmp(orr, gQBufferOR, sizeof orr) &&
               !memcmp(cl, gQOutCrossBufferL, sizeof cl) && !memcmp(cr, gQOutCrossBufferR, sizeof cr);
    }
};

// Deterministic noise plus two tones: enough structure for the search to
// find real matches, enough noise that a wrong lag shows.
class Signal {
public:
    explicit Signal(uint32_t seed) : state_(seed) {}
    int16_t next(int channel) {
        state_ = state_ * 1664525u + 1013904223u;
        const int32_t noise = static_cast<int32_t>(state_ >> 20) - 2048;
        const double t = static_cast<double>(pos_);
        const double tone = channel == 0 ? 9000.0 * std::sin(t * 0.0713) + 4000.0 * std::sin(t * 0.0091)
                                         : 7000.0 * std::sin(t * 0.0517) - 5000.0 * std::sin(t * 0.0123);
        if (channel == 1 || channel == -1) ++pos_;
        return static_cast<int16_t>(static_cast<int32_t>(tone) + noise);
    }
    // One block of frames, interleaved when stereo.
    std::vector<int16_t> block(int frames, int channels) {
        std::vector<int16_t> v(static_cast<size_t>(frames) * channels);
        for (int i = 0; i < frames; ++i) {
            if (channels == 1) {
                v[i] = next(-1);
            } else {
                v[2 * i] = next(0);
                v[2 * i + 1] = next(1);
            }
        }
        return v;
    }

private:
    uint32_t state_;
    uint64_t pos_ = 0;
};

// Feeds one block of the current input size and returns the block produced.
inline std::vector<int16_t> process(const std::vector<int16_t>& in) {
    std::vector<int16_t> out(static_cast<size_t>(qor_psc::gOutputSize) * qor_psc::gChannel);
    ProcessVireoPSC(in.data(), out.data());
    return out;
}

}  // namespace psc_test

#endif
