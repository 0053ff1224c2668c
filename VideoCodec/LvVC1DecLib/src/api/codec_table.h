// The codec table: the constant descriptor of each codec kind.
#pragma once

#include <cstdint>

#include "common/codec_context.h"

// The descriptor of a CodecKind, or null for an unknown kind.
const CodecDescriptor* codec_descriptor_for_kind(int32_t codec_kind);
