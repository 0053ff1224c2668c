// Macroblock reconstruction of the H.263-family driver (WMV1/WMV2): the
// half-sample prediction or the codec's hook, then the residual.
#pragma once

#include <cstdint>

struct DecoderCore;

void h263_reconstruct_macroblock(DecoderCore* core, int16_t (*blocks)[64]);
