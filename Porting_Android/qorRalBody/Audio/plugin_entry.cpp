// The deliverable's own object: everything else comes whole from the
// renderer, adaptation-layer, speed and effect archives.
#include "qorRalBody_Audio.h"

namespace {
// Keeps a reference so the linker sees what this library is for.
[[maybe_unused]] const void* const kEntry = reinterpret_cast<const void*>(&qorRALBody_Register);
}  // namespace
