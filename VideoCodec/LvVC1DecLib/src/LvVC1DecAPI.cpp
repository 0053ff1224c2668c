// Handle API: create, configure, decode, fetch planes, close. It also
// absorbs a change of coded size by re-opening the codec.
#include "LvVC1DecAPI.h"

#include <cstring>

#include "api/codec_table.h"
#include "api/decoder_instance.h"
#include "bitstream/bit_reader.h"
#include "common/frame_pool.h"
#include "common/lib_memory.h"
#include "vc1/vc1_drain.h"

namespace {
// Keeps size and pitch in step, so both creation and a size change go through here. A width of 350
// rounds up to 352 and gets 64 more, for a pitch of 416.
void set_handle_size(LvVC1DecHandle* handle, int32_t width, int32_t height) {
    handle->width = width;
    handle->height = height;
    handle->pitch = lv_output_pitch(width);
}

// Re-opens the codec at the coded size the stream announced, reading the
// new headers from the access unit itself, and decodes it from its frame.
int32_t decode_after_size_change(LvVC1DecHandle* handle, const uint8_t* data, int32_t length) {
    DecoderInstance* inst = handle->instance;
    CodecContext* ctx = inst->context;
    // Read before the close, so the announced size does not depend on what codec_close leaves in
    // the context.
    int32_t w = ctx->coded_width, h = ctx->coded_height;
    codec_close(ctx);
    // The output frame is replaced as well, so plane pointers fetched earlier must be fetched
    // again.
    decoded_frame_free(inst->frame);
    inst->frame = decoded_frame_create();
    ctx->width = w;
    ctx->height = h;
    set_handle_size(handle, w, h);
    ctx->config = data;
    ctx->config_len = length;
    if (!inst->frame || codec_open(ctx, inst->codec) < 0) {
        // The old codec is already closed, so there is nothing to fall back on: Decode and Drain
        // answer -1 from here on.
        inst->open_failed = 1;
        return -1;
    }
    // Without a frame start code the offset equals the length, and the decoder gets an empty
    // packet.
    int32_t start = lv_find_frame_start(data, length);
    inst->packet.data = data + start;
    inst->packet.size = length - start;
    int32_t produced = 0;
    int32_t ret = codec_decode(ctx, inst->frame, &produced, &inst->packet);
    // A second size change inside one unit cannot be honoured.
    return ret == -2 ? -1 : ret;
}
}  // namespace

int32_t lv_find_frame_start(const uint8_t* data, int32_t size) {
    if (!data) return size;
    // For 00 00 01 0F, six header bytes and then 00 00 01 0D, the first test fails, the search
    // resumes at offset 4 and the answer is 10.
    const uint8_t* end = data + size;
    // A start code must begin four bytes after the current one at the earliest.
    for (const uint8_t* p = data; p < end; p = find_next_start_code(p, end)) {
        if (end - p >= 4 && p[0] == 0 && p[1] == 0 && p[2] == 1 && p[3] == VC1_SC_FRAME)
            return static_cast<int32_t>(p - data);
    }
    return size;
}

LvVC1DecHandle* lv_handle_create(int32_t width, int32_t height, const CodecDescriptor* codec) {
    auto* handle = static_cast<LvVC1DecHandle*>(lv_malloc(sizeof(LvVC1DecHandle)));
    auto* inst = static_cast<DecoderInstance*>(lv_malloc(sizeof(DecoderInstance)));
    CodecContext* ctx = codec_context_create();
    DecodedFrame* frame = decoded_frame_create();
    // All four are allocated before one common check, so the release calls must accept null for
    // those that failed.
    if (!handle || !inst || !ctx || !frame) {
        decoded_frame_free(frame);
        codec_context_free(ctx);
        lv_free(inst);
        lv_free(handle);
        return nullptr;
    }
    std::memset(handle, 0, sizeof(*handle));
    std::memset(inst, 0, sizeof(*inst));
    inst->codec = codec;
    inst->context = ctx;
    inst->frame = frame;
    ctx->width = width;
    ctx->height = height;
    handle->instance = inst;
    set_handle_size(handle, width, height);
    return handle;
}

// An unknown kind still yields a handle, with a null descriptor that is first used when Config
// opens the codec.
LvVC1DecHandle* LvVC1DecInit(int32_t width, int32_t height, int32_t codec_kind) {
    return lv_handle_create(width, height, codec_descriptor_for_kind(codec_kind));
}

int32_t LvVC1DecConfig(LvVC1DecHandle* handle, const uint8_t* config, int32_t config_len) {
    if (!handle || !handle->instance) return -1;
    if (config_len < 0 || (config_len > 0 && !config)) return -1;
    DecoderInstance* inst = handle->instance;
    // Only the pointer is kept, so the caller's bytes must stay valid as long as the codec reads
    // them. Null is accepted with a length of 0.
    inst->context->config = config;
    inst->context->config_len = config_len;
    // One global for all handles, set before the codec is opened.
    g_lv_picture_buffer_count = 4;
    // A second Config fails without touching the open codec.
    const bool was_open = inst->context->codec != nullptr;
    int32_t ret = codec_open(inst->context, inst->codec);
    if (ret < 0 && !was_open) inst->open_failed = 1;
    return ret;
}

int32_t LvVC1DecDecode(LvVC1DecHandle* handle, const uint8_t* data, int32_t length) {
    if (!handle || !handle->instance) return -1;
    DecoderInstance* inst = handle->instance;
    if (inst->open_failed) return -1;
    inst->packet.data = data;
    inst->packet.size = length;
    int32_t produced = 0;
    int32_t ret = codec_decode(inst->context, inst->frame, &produced, &inst->packet);
    // A result of -2 means the coded size changed; the same access unit is then decoded again
    // after the re-open. Other results go straight to the caller.
    if (ret != -2) return ret;
    return decode_after_size_change(handle, data, length);
}

int32_t LvVC1DecDrain(LvVC1DecHandle* handle) {
    if (!handle || !handle->instance) return -1;
    DecoderInstance* inst = handle->instance;
    CodecContext* ctx = inst->context;
    // Before a successful Config the context has no codec, which also gives -1.
    if (inst->open_failed || !ctx->codec || !ctx->priv) return -1;
    // WMV1 and WMV2 hand every picture out at once and hold none back.
    if (ctx->codec_id < LV_CODEC_WMV3 || !vc1_drain(ctx, inst->frame)) return 0;
    ctx->frame_count++;
    return 1;
}

// Each output pointer is optional. The planes belong to the handle's frame and must not be freed
// by the caller.
void LvVC1DecGetFrame(LvVC1DecHandle* handle, uint8_t** y, uint8_t** u, uint8_t** v) {
    DecodedFrame* frame = handle && handle->instance ? handle->instance->frame : nullptr;
    if (y) *y = frame ? frame->planes[0] : nullptr;
    if (u) *u = frame ? frame->planes[1] : nullptr;
    if (v) *v = frame ? frame->planes[2] : nullptr;
}

void LvVC1DecClose(LvVC1DecHandle* handle) {
    if (!handle) return;
    DecoderInstance* inst = handle->instance;
    if (inst) {
        // The codec is closed while its context still exists; the frame and the records follow.
        // This also runs for a handle whose codec was never opened.
        codec_close(inst->context);
        codec_context_free(inst->context);
        decoded_frame_free(inst->frame);
        lv_free(inst);
    }
    lv_free(handle);
}
