// End of stream for VC-1: the reference held back for display order.
#pragma once

#include <cstdint>

#include "common/codec_context.h"

// Copies the held picture into frame and marks it handed out, so that the
// next reference does not hand it out again. False when nothing is held
// (low-delay streams hand every picture out at once).
bool vc1_drain(CodecContext* ctx, DecodedFrame* frame);
