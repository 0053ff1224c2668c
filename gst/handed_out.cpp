// Reads the context's frame count, which the decode dispatch keeps.
#include "handed_out.h"

#include "api/decoder_instance.h"

namespace qorgst {

int32_t pictures_handed_out(const LvVC1DecHandle* handle) {
    const DecoderInstance* inst = handle ? handle->instance : nullptr;
    return inst && inst->context ? static_cast<int32_t>(inst->context->frame_count) : 0;
}

}  // namespace qorgst
