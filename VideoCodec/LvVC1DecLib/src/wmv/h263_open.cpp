// Open routines shared by the WMV1, WMV2 and VC-1 codecs.
#include "wmv/h263_open.h"

#include "wmv/wmv1dec.h"

// 0 for quantiser 0, else max(8, q / 2 + 6).
const uint8_t kWmv1LumaDcScale[32] = {0,  8,  8,  8,  8,  8,  9,  9,  10, 10, 11, 11, 12, 12, 13, 13,
                                      14, 14, 15, 15, 16, 16, 17, 17, 18, 18, 19, 19, 20, 20, 21, 21};
// 0 for quantiser 0, else max(8, (q + 1) / 2 + 6).
const uint8_t kWmv1ChromaDcScale[32] = {0,  8,  8,  8,  8,  9,  9,  10, 10, 11, 11, 12, 12, 13, 13, 14,
                                        14, 15, 15, 16, 16, 17, 17, 18, 18, 19, 19, 20, 20, 21, 21, 22};
// The WMV1 luma rule, except 2 and 4 for quantisers 1 and 2.
const uint8_t kVc1DcScale[32] = {0,  2,  4,  8,  8,  8,  9,  9,  10, 10, 11, 11, 12, 12, 13, 13,
                                 14, 14, 15, 15, 16, 16, 17, 17, 18, 18, 19, 19, 20, 20, 21, 21};

// The private record must start with the DecoderCore, as ctx->priv is cast straight to it. The
// size and version are set before core_init runs.
int32_t h263dec_open(CodecContext* ctx) {
    if (!ctx || !ctx->priv) return -1;
    auto* core = static_cast<DecoderCore*>(ctx->priv);
    core->ctx = ctx;
    core->width = ctx->coded_width;
    core->height = ctx->coded_height;
    core->flags = ctx->flags;
    // Codec id 1 becomes version 4 and id 2 version 5; every other id gets 0, which wmv1_open
    // takes as the VC-1 case.
    core->decoder_version = ctx->codec_id == 1 ? 4 : (ctx->codec_id == 2 ? 5 : 0);
    core_set_defaults(core);
    // Set after the defaults so that they cannot overwrite it.
    core->low_delay = 1;
    return core_init(core) < 0 ? -1 : 0;
}

// Versions 4 and 5 get separate luma and chroma DC scales and the WMV setup; otherwise one table
// serves both.
int32_t wmv1_open(CodecContext* ctx) {
    if (h263dec_open(ctx) < 0) return -1;
    auto* core = static_cast<DecoderCore*>(ctx->priv);
    if (core->decoder_version == 4 || core->decoder_version == 5) {
        core->y_dc_scale_table = kWmv1LumaDcScale;
        core->c_dc_scale_table = kWmv1ChromaDcScale;
        core->slice_height = core->mb_height;
        wmv1_setup(core);
        return 0;
    } else {
        core->y_dc_scale_table = kVc1DcScale;
        core->c_dc_scale_table = kVc1DcScale;
    }
    // A slice as high as the picture makes the whole picture one slice.
    core->slice_height = core->mb_height;
    return 0;
}
