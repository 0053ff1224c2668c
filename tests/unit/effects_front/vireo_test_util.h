// Shared helpers for the effect engine tests.
#ifndef QOR_VIREO_TEST_UTIL_H
#define QOR_VIREO_TEST_UTIL_H

#include <stdint.h>
#include <string.h>

#include <vector>

#include "vireo.h"
#include "hp_virtual_surround.h"
#include "hp_virtual_surround_multi.h"

// Deterministic full-range noise, the same on every variant.
inline std::vector<int16_t> noise(size_t samples, uint32_t seed) {
    std::vector<int16_t> v(samples);
    uint32_t s = seed;
    for (auto &x : v) {
        s = s * 1664525u + 1013904223u;
        x = static_cast<int16_t>(s >> 16);
    }
    return v;
}

// Puts the engine in the state of a fresh process for the given format.
inline void fresh_engine(uint32_t rate, uint32_t channels) {
    memset(g_eVSHP51chVars.state, 0, sizeof g_eVSHP51chVars.state);
    g_nShortCntToNextSmp = 1;
    VireoSetParam(0, 0, 0);
    VIREO_IF_gEffect_nOldCmd = 0;
    VireoContentProperty(rate, channels);
}

#endif
