// Per-codec entry points that open, close and dispatch call. Each codec's
// folder defines its own; a codec that is not built yet fails to open.
#pragma once

#include <cstdint>

#include "frame/codec_context.h"

extern const int32_t kWmv1PrivateSize;
extern const int32_t kWmv2PrivateSize;
extern const int32_t kVc1PrivateSize;

int32_t wmv1_decode_init(CodecContext* ctx);
int32_t wmv1_decode_end(CodecContext* ctx);
int32_t wmv2_decode_init(CodecContext* ctx);
int32_t wmv2_decode_end(CodecContext* ctx);
// WMV1 and WMV2 pictures go through the H.263-family frame driver.
int32_t h263_decode_frame(CodecContext* ctx, DecodedFrame* frame, int32_t* picture_produced,
                          const CodecPacket* packet);

int32_t vc1_decode_init(CodecContext* ctx);
int32_t vc1_decode_end(CodecContext* ctx);
int32_t vc1_decode_frame(CodecContext* ctx, DecodedFrame* frame, int32_t* picture_produced,
                         const CodecPacket* packet);
