// A scripted codec for exercising open, dispatch and the size-change path
// of the handle API without a real decoder.
#pragma once

#include <cstdint>
#include <vector>

#include "common/codec_context.h"

struct FakeCodecLog {
    int inits = 0;
    int ends = 0;
    int decodes = 0;
    int init_result = 0;
    // Configuration seen by each init, and the packets each decode got.
    std::vector<std::vector<uint8_t>> configs;
    std::vector<std::vector<uint8_t>> packets;
    std::vector<int32_t> init_widths;
};

extern FakeCodecLog g_fake;
extern const CodecDescriptor kFakeVc1Codec;   // id 4, decodes with fake_decode
extern const CodecDescriptor kFakeOtherCodec;  // id 3, same entries

// Packet language of the fake decoder:
//   'S' w_hi w_lo h_hi h_lo ...  announce a coded size (answers -2 if it differs)
//   'P' ...                       hand out a picture from the pool
//   'E' ...                       fail with -1
// Any start-code-prefixed unit is skipped over until one of these bytes.
