// A WAV file whose data chunk announces more than the file holds: cut short.
#pragma once

#include <string>

namespace qorrender {

// Empty for a whole file (or one that is not a RIFF WAVE file); otherwise how much
// the header announces and how much is there, in frames.
std::string wav_cut_note(const std::string& path);

}  // namespace qorrender
