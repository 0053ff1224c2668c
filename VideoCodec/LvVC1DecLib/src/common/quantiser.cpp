// Quantiser state of the core.
#include "core/decoder_core.h"

void core_set_defaults(DecoderCore* core) {
    core->y_dc_scale_table = kDefaultDcScale;
    core->c_dc_scale_table = kDefaultDcScale;
    core->chroma_qscale_table = kIdentityQscale;
}

// Clamping to 1..31 (0 gives 1, 40 gives 31) comes before the table lookups. Chroma DC scale is
// indexed by chroma_qscale, so that must be set first.
void core_set_qscale(DecoderCore* core, int32_t qscale) {
    if (qscale < 1) qscale = 1;
    if (qscale > 31) qscale = 31;
    core->qscale = qscale;
    core->chroma_qscale = core->chroma_qscale_table[qscale];
    core->y_dc_scale = core->y_dc_scale_table[qscale];
    core->c_dc_scale = core->c_dc_scale_table[core->chroma_qscale];
}
