// The plug-in and this program are built from one tree: the session record
// and the library handle have the same layout on both sides.
#include "end_of_stream.h"

#include "LvVC1DecAPI.h"
#include "wmv_cal_session.h"

namespace qorplay {

bool drain_project_session(void* session, PictureView* out) {
    LvVC1DecHandle* h = session ? static_cast<WmvCalSession*>(session)->decoder : nullptr;
    if (!h || LvVC1DecDrain(h) != 1) return false;
    uint8_t *y = nullptr, *u = nullptr, *v = nullptr;
    LvVC1DecGetFrame(h, &y, &u, &v);
    *out = decoder_picture(y, u, v, h->width, h->height, h->pitch);
    return picture_valid(*out);
}

}  // namespace qorplay
