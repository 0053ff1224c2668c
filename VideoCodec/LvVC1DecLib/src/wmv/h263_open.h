// Open routines shared by the WMV1, WMV2 and VC-1 codecs.
#pragma once

#include <cstdint>

#include "core/decoder_core.h"

// DC scale tables by quantiser 0..31: WMV1/WMV2 luma and chroma, and the
// one VC-1 table that serves both.
extern const uint8_t kWmv1LumaDcScale[32];
extern const uint8_t kWmv1ChromaDcScale[32];
extern const uint8_t kVc1DcScale[32];

// The core of ctx->priv at the context's coded size: 0, or -1 when the
// core cannot be initialised.
int32_t h263dec_open(CodecContext* ctx);
// h263dec_open plus the codec's DC scales, tables and slice height.
int32_t wmv1_open(CodecContext* ctx);
