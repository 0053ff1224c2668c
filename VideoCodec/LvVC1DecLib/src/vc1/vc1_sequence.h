// VC-1 sequence and entry-point headers, the codec configuration, and the
// in-stream size check.
#pragma once

#include <cstdint>

#include "vc1/vc1_state.h"

// 32-entry scans of the 8x4 and 4x8 transforms, Simple/Main and Advanced.
extern const uint8_t kVc1Simple8x4Scan[32];
extern const uint8_t kVc1Simple4x8Scan[32];
extern const uint8_t kVc1Adv8x4Scan[32];
extern const uint8_t kVc1Adv4x8Scan[32];

int32_t vc1_parse_sequence_header(CodecContext* ctx, Vc1DecoderState* v, BitReader* gb);
// 0, -1, or -2 when the entry point carries a coded size other than the context's.
int32_t vc1_parse_entry_point(CodecContext* ctx, Vc1DecoderState* v, BitReader* gb);
// Reads the configuration bytes of ctx at codec open.
int32_t vc1_parse_config(CodecContext* ctx, Vc1DecoderState* v);

// In-stream size check: the size candidate of a sequence-header unit, and the
// entry-point fields the pictures use plus its candidate. The payloads are
// already unescaped. *has_size is left alone when the unit carries no size.
void vc1_peek_sequence_size(const uint8_t* payload, int32_t size, int32_t* width, int32_t* height,
                            int32_t* has_size);
void vc1_peek_entry_point(Vc1DecoderState* v, const uint8_t* payload, int32_t size, int32_t* width,
                          int32_t* height, int32_t* has_size);
