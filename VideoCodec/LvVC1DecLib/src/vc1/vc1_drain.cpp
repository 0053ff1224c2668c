// The newest reference of a stream with B pictures waits for the next
// reference to come out; at the end of the stream none will come.
#include "vc1/vc1_drain.h"

#include "vc1/vc1_state.h"

bool vc1_drain(CodecContext* ctx, DecodedFrame* frame) {
    auto* v = static_cast<Vc1DecoderState*>(ctx->priv);
    const DecoderCore* s = &v->s;
    const PictureSlot* held = s->next_picture_ptr;
    if (s->low_delay || !held || !held->f.planes[0] || held == v->drained_reference) return false;
    *frame = held->f;
    v->drained_reference = held;
    return true;
}
