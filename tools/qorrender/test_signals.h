// Listening material for the effect modes: a short piece of music-like
// stereo and a 5.1 scene with different content on every channel. Both are
// fully determined by the rate and the length, so renders can be compared.
#pragma once

#include <cstdint>
#include <cstddef>

namespace qorrender {

enum class Material {
    // L, R: a four-chord progression (one chord per 2 s bar) with a bass
    // line, a plucked melody that sits left in even bars and right in odd
    // bars, kick, snare and hi-hat.
    Music,
    // FL, FR, C, LFE, SL, SR: the music without its bass on FL/FR, a
    // speech-like voice on C, low throbs on LFE and uncorrelated ambience
    // (wind-like noise with chirps at different times) on SL/SR.
    Surround,
};

int material_channels(Material kind);

// Receives interleaved frames in order; false stops the rendering.
using MaterialSink = bool (*)(void* context, const int16_t* frames, size_t count);

// Renders 'frames' frames at 'rate', peak at -6 dBFS over the whole length.
bool render_material(Material kind, uint32_t rate, uint64_t frames, MaterialSink sink, void* context);

}  // namespace qorrender
