// State of the process-wide speed control instance, visible to its tests.
// Everything here has C++ linkage inside qor_psc so that no name clashes with
// the other libraries of the deliverable.
#ifndef QOR_VIREO_PSC_INTERNAL_H
#define QOR_VIREO_PSC_INTERNAL_H

#include <stdint.h>

#include "crossfade_tables.h"

namespace qor_psc {

constexpr int32_t kBufLen = 12288;   // samples per history/output buffer
constexpr int32_t kWinLen = 256;     // room of each cross-fade window

// Rate-dependent parameters.
extern uint16_t gWov;      // overlap length
extern uint16_t gSs;       // synthesis hop (equal to gWov)
extern uint16_t gKmax;     // search range
extern uint16_t gkdecim;   // search step
extern uint16_t gxdecim;   // correlation step

extern int16_t xfwinR[kWinLen];   // rising Q15 window
extern int16_t xfwinF[kWinLen];   // falling Q15 window, 32767 - rising

extern uint16_t gChannel;
extern uint16_t gOutputSize;
extern uint16_t gInputSize;
extern double gPlayspeed;
extern double gOldPlayspeed;
extern int16_t bCrossfade;
extern int32_t gkm;
extern int32_t gOldkm;
extern int32_t gIndexQO;
extern int32_t QBufferReadInx;

extern int16_t gQBufferIL[kBufLen];
extern int16_t gQBufferIR[kBufLen];
extern int16_t gQBufferOL[kBufLen];
extern int16_t gQBufferOR[kBufLen];
extern int16_t gQOutCrossBufferL[kBufLen];
extern int16_t gQOutCrossBufferR[kBufLen];

// Q14 blend weights of a speed change, 16384 * cos^2 / sin^2 (pi * i / 2048).
inline const auto& CosSQTableQ14 = qor_fixed::kCosSquaredQ14;
inline const auto& SinSQTableQ14 = qor_fixed::kSinSquaredQ14;

// Counters since load, for tests: similarity searches run, and segments that
// reached past the end of the input history.
extern uint32_t gSearchCount;
extern uint32_t gClippedSegments;

}  // namespace qor_psc

#endif
