// The video decoder element. One library handle per stream; pictures leave
// the library in display order, one call late for streams with B pictures,
// so each picture handed out finishes the pending frame with the earliest
// time stamp. Flushes re-open the handle and wait for a key frame.
#include "wmv_decoder.h"

#include <gst/video/gstvideodecoder.h>
#include <gst/video/video.h>

#include <cstring>
#include <string>

#include "LvVC1DecAPI.h"
#include "handed_out.h"
#include "wmv_stream.h"

GST_DEBUG_CATEGORY_STATIC(qor_wmv_dec_debug);
#define GST_CAT_DEFAULT qor_wmv_dec_debug

// GObject allocates this struct as zeroed memory and runs no C++ constructors, so the C++ stream
// object is held by pointer. start creates it and stop deletes it.
struct QorWmvDec {
    // Must stay the first member: the casts between GstVideoDecoder and QorWmvDec rely on both
    // starting at the same address.
    GstVideoDecoder parent;
    LvVC1DecHandle* handle;
    qorgst::WmvStream* stream;  // owned; from the last accepted caps
    // A reference of our own, passed to the base class as the model for each new output state.
    GstVideoCodecState* input_state;
    int32_t out_width, out_height;  // size of the output state, 0 before the first
    // Set by a flush and cleared by the first unit that decodes after it. Until then units that
    // are not sync points are dropped.
    gboolean need_key;
    // After a flush, until the first picture: units that need pictures from
    // before the key frame cannot decode, which is no damage.
    gboolean recovering;
};

struct QorWmvDecClass {
    GstVideoDecoderClass parent_class;
};

G_DEFINE_TYPE(QorWmvDec, qor_wmv_dec, GST_TYPE_VIDEO_DECODER)

static GstStaticPadTemplate sink_template = GST_STATIC_PAD_TEMPLATE(
    "sink", GST_PAD_SINK, GST_PAD_ALWAYS,
    GST_STATIC_CAPS("video/x-wmv, wmvversion = (int) { 1, 2, 3 }"));

// The 2 to 8192 limits agree with the size check in wmv_stream_from_caps, so a size accepted there
// also fits these caps.
static GstStaticPadTemplate src_template = GST_STATIC_PAD_TEMPLATE(
    "src", GST_PAD_SRC, GST_PAD_ALWAYS,
    GST_STATIC_CAPS("video/x-raw, format = (string) I420, width = (int) [ 2, 8192 ], height = (int) [ 2, 8192 ], "
                    "framerate = (fraction) [ 0/1, MAX ]"));

// Clearing the pointer makes a second call harmless, and a null handle is how handle_frame, flush
// and drain_pending know that no codec is open.
static void close_handle(QorWmvDec* dec) {
    if (dec->handle) LvVC1DecClose(dec->handle);
    dec->handle = nullptr;
}

// A fresh handle for the current stream; false when the library refuses it.
static bool open_handle(QorWmvDec* dec, std::string* error) {
    // The old handle goes first, so a failure below leaves none open rather than one configured
    // for an earlier stream.
    close_handle(dec);
    const qorgst::WmvStream& st = *dec->stream;
    dec->handle = LvVC1DecInit(st.width, st.height, st.kind);
    if (!dec->handle) {
        *error = "the decoder library could not create a handle";
        return false;
    }
    // An empty configuration is passed as a null pointer with length 0, which happens for WMV1
    // caps without codec_data.
    const int32_t r = LvVC1DecConfig(dec->handle, st.config.empty() ? nullptr : st.config.data(),
                                     static_cast<int32_t>(st.config.size()));
    if (r != 0) {
        *error = "the decoder refuses the codec_data (" + std::to_string(st.config.size()) + " bytes, result " +
                 std::to_string(r) + ")";
        // A handle that took no configuration must not stay behind, since handle_frame decodes
        // with whatever handle is set.
        close_handle(dec);
        return false;
    }
    return true;
}

static gboolean qor_wmv_dec_start(GstVideoDecoder* decoder) {
    QorWmvDec* dec = reinterpret_cast<QorWmvDec*>(decoder);
    // Created before any caps arrive, because set_format assigns into it and open_handle reads it
    // through the pointer.
    dec->stream = new qorgst::WmvStream();
    dec->out_width = dec->out_height = 0;
    // Decoding from the start does not wait for a key frame; a flush is what turns that on.
    dec->need_key = FALSE;
    dec->recovering = FALSE;
    return TRUE;
}

static gboolean qor_wmv_dec_stop(GstVideoDecoder* decoder) {
    QorWmvDec* dec = reinterpret_cast<QorWmvDec*>(decoder);
    close_handle(dec);
    delete dec->stream;
    dec->stream = nullptr;
    g_clear_pointer(&dec->input_state, gst_video_codec_state_unref);
    return TRUE;
}

static gboolean qor_wmv_dec_set_format(GstVideoDecoder* decoder, GstVideoCodecState* state) {
    QorWmvDec* dec = reinterpret_cast<QorWmvDec*>(decoder);
    // Parsed into a local first, so caps that fail the checks leave the current stream description
    // and handle untouched.
    qorgst::WmvStream st;
    std::string error;
    if (!qorgst::wmv_stream_from_caps(gst_caps_get_structure(state->caps, 0), &st, &error)) {
        GST_ELEMENT_ERROR(dec, STREAM, WRONG_TYPE, ("Cannot decode this WMV stream: %s.", error.c_str()),
                          ("caps %" GST_PTR_FORMAT, state->caps));
        return FALSE;
    }
    *dec->stream = st;
    if (!open_handle(dec, &error)) {
        GST_ELEMENT_ERROR(dec, STREAM, DECODE, ("Cannot decode this WMV stream: %s.", error.c_str()),
                          ("caps %" GST_PTR_FORMAT, state->caps));
        return FALSE;
    }
    g_clear_pointer(&dec->input_state, gst_video_codec_state_unref);
    dec->input_state = gst_video_codec_state_ref(state);
    // Zero matches no picture size, so the next picture sets up and negotiates an output state
    // even if its size equals the previous one. Otherwise a changed frame rate in the new input
    // state would not reach downstream.
    dec->out_width = dec->out_height = 0;
    GST_DEBUG_OBJECT(dec, "codec kind %d, %dx%d, %zu configuration bytes", st.kind, st.width, st.height,
                     st.config.size());
    return TRUE;
}

// The pending frame a picture handed out now belongs to: the earliest in
// presentation order (decode order where times are missing).
static GstVideoCodecFrame* earliest_pending(GstVideoDecoder* decoder) {
    GList* frames = gst_video_decoder_get_frames(decoder);
    GstVideoCodecFrame* best = nullptr;
    for (GList* l = frames; l; l = l->next) {
        auto* f = static_cast<GstVideoCodecFrame*>(l->data);
        if (!best) {
            best = f;
        } else if (GST_CLOCK_TIME_IS_VALID(f->pts) && GST_CLOCK_TIME_IS_VALID(best->pts)) {
            // A strict comparison keeps the frame listed first when two time stamps are equal.
            if (f->pts < best->pts) best = f;
        } else if (f->system_frame_number < best->system_frame_number) {
            best = f;
        }
    }
    // Freeing the list drops the references it holds, so the chosen frame needs one of its own
    // first.
    if (best) gst_video_codec_frame_ref(best);
    g_list_free_full(frames, reinterpret_cast<GDestroyNotify>(gst_video_codec_frame_unref));
    return best;
}

// Must run before an output buffer is allocated, because the base class sizes that buffer from the
// output state. The size comes from the handle and not from the caps, as decoding can change it in
// mid-stream.
static GstFlowReturn ensure_output_state(QorWmvDec* dec) {
    const int32_t w = dec->handle->width, h = dec->handle->height;
    if (w == dec->out_width && h == dec->out_height) return GST_FLOW_OK;
    GstVideoCodecState* out = gst_video_decoder_set_output_state(GST_VIDEO_DECODER(dec), GST_VIDEO_FORMAT_I420,
                                                                 static_cast<guint>(w), static_cast<guint>(h),
                                                                 dec->input_state);
    // Pictures are coded studio range.
    out->info.colorimetry.range = GST_VIDEO_COLOR_RANGE_16_235;
    gst_video_codec_state_unref(out);
    if (!gst_video_decoder_negotiate(GST_VIDEO_DECODER(dec))) return GST_FLOW_NOT_NEGOTIATED;
    // Recorded only after negotiation succeeded, so a failed attempt is repeated with the next
    // picture instead of being taken as done.
    dec->out_width = w;
    dec->out_height = h;
    return GST_FLOW_OK;
}

// Copies the picture the handle hands out into the earliest pending frame
// and pushes it.
static GstFlowReturn push_picture(QorWmvDec* dec) {
    GstVideoDecoder* decoder = GST_VIDEO_DECODER(dec);
    uint8_t *y = nullptr, *u = nullptr, *v = nullptr;
    LvVC1DecGetFrame(dec->handle, &y, &u, &v);
    GstVideoCodecFrame* frame = earliest_pending(decoder);
    // Without a pending frame there is no time stamp or buffer to attach, so the picture is
    // discarded and the stream goes on.
    if (!frame) return GST_FLOW_OK;
    // Without all three planes there is nothing to copy; releasing the frame keeps it from being
    // paired with a later picture.
    if (!y || !u || !v) {
        gst_video_decoder_release_frame(decoder, frame);
        return GST_FLOW_OK;
    }
    GstFlowReturn ret = ensure_output_state(dec);
    if (ret == GST_FLOW_OK) ret = gst_video_decoder_allocate_output_frame(decoder, frame);
    if (ret != GST_FLOW_OK) {
        gst_video_decoder_release_frame(decoder, frame);
        return ret;
    }
    GstVideoCodecState* state = gst_video_decoder_get_output_state(decoder);
    GstVideoFrame out;
    if (!gst_video_frame_map(&out, &state->info, frame->output_buffer, GST_MAP_WRITE)) {
        gst_video_codec_state_unref(state);
        gst_video_decoder_release_frame(decoder, frame);
        return GST_FLOW_ERROR;
    }
    const uint8_t* planes[3] = {y, u, v};
    const int32_t pitch = dec->handle->pitch;
    for (guint c = 0; c < 3; c++) {
        // Both chroma planes have half the luma pitch: with a pitch of 704 and a width of 640,
        // chroma rows are 352 bytes apart and 320 bytes of each are copied.
        const int32_t src_pitch = c ? pitch / 2 : pitch;
        const int rows = GST_VIDEO_FRAME_COMP_HEIGHT(&out, c);
        const size_t bytes = static_cast<size_t>(GST_VIDEO_FRAME_COMP_WIDTH(&out, c));
        auto* dst = static_cast<uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&out, c));
        const int dst_stride = GST_VIDEO_FRAME_PLANE_STRIDE(&out, c);
        // Copied row by row because the library's pitch and the buffer's stride can differ, and
        // the padding behind each row is not part of the picture.
        for (int r = 0; r < rows; r++)
            std::memcpy(dst + static_cast<ptrdiff_t>(r) * dst_stride, planes[c] + static_cast<ptrdiff_t>(r) * src_pitch,
                        bytes);
    }
    gst_video_frame_unmap(&out);
    gst_video_codec_state_unref(state);
    // The frame must be unmapped by now, as this call consumes it and sends its buffer downstream.
    return gst_video_decoder_finish_frame(decoder, frame);
}

// A damaged unit: a warning on the bus, counted against the decoder's
// tolerance (max-errors), after which it becomes an error.
static GstFlowReturn damaged_unit(QorWmvDec* dec, GstVideoCodecFrame* frame, const std::string& why) {
    GST_ELEMENT_WARNING(dec, STREAM, DECODE, ("Damaged WMV access unit."), ("%s", why.c_str()));
    GstFlowReturn ret = GST_FLOW_OK;
    // The macro adds 1 to the base class's error count and changes ret to an error only once the
    // count exceeds max-errors; below that ret stays OK and decoding continues.
    GST_VIDEO_DECODER_ERROR(dec, 1, STREAM, DECODE, ("Too many damaged WMV access units."), ("%s", why.c_str()), ret);
    gst_video_decoder_drop_frame(GST_VIDEO_DECODER(dec), frame);
    return ret;
}

// Owns the reference to frame, so each path must drop or unref it. A unit that decodes without
// giving a picture stays pending in the base class until a later picture or a drain takes it.
static GstFlowReturn qor_wmv_dec_handle_frame(GstVideoDecoder* decoder, GstVideoCodecFrame* frame) {
    QorWmvDec* dec = reinterpret_cast<QorWmvDec*>(decoder);
    if (!dec->handle) {
        gst_video_decoder_drop_frame(decoder, frame);
        return GST_FLOW_NOT_NEGOTIATED;
    }
    if (dec->need_key && !GST_VIDEO_CODEC_FRAME_IS_SYNC_POINT(frame)) {
        GST_DEBUG_OBJECT(dec, "waiting for a key frame, frame %u dropped", frame->system_frame_number);
        gst_video_decoder_drop_frame(decoder, frame);
        return GST_FLOW_OK;
    }
    GstMapInfo map;
    if (!gst_buffer_map(frame->input_buffer, &map, GST_MAP_READ)) {
        gst_video_decoder_drop_frame(decoder, frame);
        return GST_FLOW_ERROR;
    }
    // Checked before decoding, which also keeps the size within the int32_t cast below: at
    // 8192x8192 the limit is 201392128 bytes.
    const size_t limit = qorgst::max_unit_bytes(dec->handle->width, dec->handle->height);
    if (map.size == 0 || map.size > limit) {
        gst_buffer_unmap(frame->input_buffer, &map);
        return damaged_unit(dec, frame,
                            "frame " + std::to_string(frame->system_frame_number) + " holds " +
                                std::to_string(map.size) + " bytes; a " + std::to_string(dec->handle->width) + "x" +
                                std::to_string(dec->handle->height) + " picture takes 1 to " + std::to_string(limit));
    }
    // The return value of the decode call tells of failure, not of output, so the count of
    // pictures is compared across the call.
    const int32_t before = qorgst::pictures_handed_out(dec->handle);
    const int32_t old_w = dec->handle->width, old_h = dec->handle->height;
    const int32_t r = LvVC1DecDecode(dec->handle, map.data, static_cast<int32_t>(map.size));
    gst_buffer_unmap(frame->input_buffer, &map);
    const int32_t after = qorgst::pictures_handed_out(dec->handle);
    // A size change re-opens the codec, which restarts its count.
    const bool reopened = dec->handle->width != old_w || dec->handle->height != old_h;
    // At an unchanged size, a count going from 5 to 6 means a picture and 5 to 5 means it was held
    // back. After a re-open the old count says nothing: 5 to 0 is no picture, while 1 to 1 is one.
    const bool produced = r >= 0 && (reopened ? after > 0 : after != before);
    // Has to come before the damage check, or the undecodable units after a seek would post
    // warnings and use up max-errors.
    if (r < 0 && dec->recovering) {
        GST_DEBUG_OBJECT(dec, "frame %u refers to pictures before the key frame, dropped", frame->system_frame_number);
        gst_video_decoder_drop_frame(decoder, frame);
        return GST_FLOW_OK;
    }
    if (r < 0)
        return damaged_unit(dec, frame,
                            "frame " + std::to_string(frame->system_frame_number) + " (" + std::to_string(map.size) +
                                " bytes) did not decode");
    if (reopened) GST_INFO_OBJECT(dec, "picture size now %dx%d", dec->handle->width, dec->handle->height);
    // Cleared only after a successful decode, so if the key frame itself fails, the wait goes on
    // to the next one.
    dec->need_key = FALSE;
    // Gives up this call's reference only; the base class still lists the frame, and push_picture
    // looks it up there. It must not be used past this point.
    gst_video_codec_frame_unref(frame);
    if (!produced) return GST_FLOW_OK;
    // Cleared by a picture and not by a mere successful decode, because units that depend on lost
    // pictures can still follow while the first picture is held back.
    dec->recovering = FALSE;
    return push_picture(dec);
}

static gboolean qor_wmv_dec_flush(GstVideoDecoder* decoder) {
    QorWmvDec* dec = reinterpret_cast<QorWmvDec*>(decoder);
    // A flush before any accepted caps has nothing to reset.
    if (!dec->handle) return TRUE;
    std::string error;
    // Re-opening from the stored stream discards a picture held for display order, which would
    // otherwise be paired with a frame from after the flush. The output size is kept, so an
    // unchanged size needs no new negotiation.
    if (!open_handle(dec, &error)) {
        GST_ELEMENT_ERROR(dec, STREAM, DECODE, ("Cannot restart the decoder: %s.", error.c_str()), (nullptr));
        return FALSE;
    }
    dec->need_key = TRUE;
    dec->recovering = TRUE;
    return TRUE;
}

// End of stream or a drain: the picture held back for display order comes
// out now; nothing more will come for the other pending frames.
static GstFlowReturn drain_pending(QorWmvDec* dec) {
    GstVideoDecoder* decoder = GST_VIDEO_DECODER(dec);
    GstFlowReturn ret = GST_FLOW_OK;
    // The held picture must be pushed before the loop below, which empties the list push_picture
    // takes its frame from.
    if (dec->handle && LvVC1DecDrain(dec->handle) == 1) ret = push_picture(dec);
    // Ends because each release takes the frame off the pending list that earliest_pending
    // searches.
    for (GstVideoCodecFrame* f; (f = earliest_pending(decoder));) gst_video_decoder_release_frame(decoder, f);
    return ret;
}

static GstFlowReturn qor_wmv_dec_finish(GstVideoDecoder* decoder) {
    return drain_pending(reinterpret_cast<QorWmvDec*>(decoder));
}

// Unlike at the end of the stream, more units may follow. The handle stays open and need_key is
// left alone, so decoding goes on without waiting for a key frame.
static GstFlowReturn qor_wmv_dec_drain(GstVideoDecoder* decoder) {
    return drain_pending(reinterpret_cast<QorWmvDec*>(decoder));
}

static void qor_wmv_dec_class_init(QorWmvDecClass* klass) {
    GstElementClass* element_class = GST_ELEMENT_CLASS(klass);
    GstVideoDecoderClass* vd = GST_VIDEO_DECODER_CLASS(klass);
    gst_element_class_add_static_pad_template(element_class, &sink_template);
    gst_element_class_add_static_pad_template(element_class, &src_template);
    gst_element_class_set_static_metadata(element_class, "WMV video decoder", "Codec/Decoder/Video",
                                          "Decodes WMV1, WMV2, WMV3 and WVC1 video with the qor decoder library",
                                          "qor plug-ins");
    vd->start = GST_DEBUG_FUNCPTR(qor_wmv_dec_start);
    vd->stop = GST_DEBUG_FUNCPTR(qor_wmv_dec_stop);
    vd->set_format = GST_DEBUG_FUNCPTR(qor_wmv_dec_set_format);
    vd->handle_frame = GST_DEBUG_FUNCPTR(qor_wmv_dec_handle_frame);
    vd->flush = GST_DEBUG_FUNCPTR(qor_wmv_dec_flush);
    vd->finish = GST_DEBUG_FUNCPTR(qor_wmv_dec_finish);
    vd->drain = GST_DEBUG_FUNCPTR(qor_wmv_dec_drain);
    GST_DEBUG_CATEGORY_INIT(qor_wmv_dec_debug, "qorwmvdec", 0, "qor WMV video decoder");
}

static void qor_wmv_dec_init(QorWmvDec* dec) {
    GstVideoDecoder* decoder = GST_VIDEO_DECODER(dec);
    // Each input buffer is one whole access unit, so the base class passes it to handle_frame
    // without a parse step.
    gst_video_decoder_set_packetized(decoder, TRUE);
    // Makes the base class refuse data that arrives before caps, as no handle exists until
    // set_format has run.
    gst_video_decoder_set_needs_format(decoder, TRUE);
    gst_video_decoder_set_use_default_pad_acceptcaps(decoder, TRUE);
    // Caps are accepted if they fit the template; combinations the template cannot rule out, such
    // as an unsupported format string, are refused later in set_format.
    GST_PAD_SET_ACCEPT_TEMPLATE(GST_VIDEO_DECODER_SINK_PAD(decoder));
    dec->handle = nullptr;
    dec->stream = nullptr;
    dec->input_state = nullptr;
}

gboolean qor_wmv_dec_register(GstPlugin* plugin) {
    // The primary rank lets auto-plugging elements such as decodebin choose this decoder.
    return gst_element_register(plugin, "qorwmvdec", GST_RANK_PRIMARY, QOR_TYPE_WMV_DEC);
}
