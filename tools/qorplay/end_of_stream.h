// End of stream for the project's own plug-in: the library call that hands
// out the picture still held for display order. The engine never makes it;
// qorplay does unless asked to keep the engine's exact behaviour.
#pragma once

#include "media/picture.h"

namespace qorplay {

// session is a session of the project's plug-in (its record starts with the
// library handle). True with the picture when one was held.
bool drain_project_session(void* session, PictureView* out);

}  // namespace qorplay
