// How many pictures a library handle has handed out since its codec opened.
// The handle API answers the planes of the last picture only; the element
// needs to tell a call that handed one out from a call that did not.
#pragma once

#include <cstdint>

#include "LvVC1DecAPI.h"

namespace qorgst {

int32_t pictures_handed_out(const LvVC1DecHandle* handle);

}  // namespace qorgst
