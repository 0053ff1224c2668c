// The effect element. The engine works on whole buffers in place; 5.1 input
// leaves the engine as stereo frames at the start of the same buffer, so the
// buffer only shrinks. Settings are taken at the next buffer, as the renderer
// does.
#include "headphone_effect.h"

#include <gst/audio/audio.h>
#include <gst/audio/gstaudiofilter.h>

#include <cstring>

#include "engine_claim.h"
#include "vireo.h"

// Runs S16 audio through the process-wide effect engine inside the buffer that arrives. During
// negotiation the caps and size callbacks tell the base class that six channels become two; setup
// then claims the engine, gives it the rate and channel count and marks the settings as pending.
// The buffer callback hands pending settings over before it processes samples, so a property set
// from another thread takes effect at a buffer boundary. Stop gives the claim back, after which
// another instance can be set up.
GST_DEBUG_CATEGORY_STATIC(qor_headphone_debug);
#define GST_CAT_DEFAULT qor_headphone_debug

namespace qorgst {
EngineClaim g_effect_engine;
}

struct QorHeadphone {
    GstAudioFilter parent;
    gint mode, strength, bass;  // guarded by the object lock
    gboolean settings_changed;
    // Input channel count, 0 until setup. The buffer callback divides by it, so engine_ready has
    // to be checked first.
    gint channels;
    gboolean engine_ready;
};

struct QorHeadphoneClass {
    GstAudioFilterClass parent_class;
};

G_DEFINE_TYPE(QorHeadphone, qor_headphone, GST_TYPE_AUDIO_FILTER)

enum { PROP_0, PROP_MODE, PROP_STRENGTH, PROP_BASS };

// Both templates share this rate list because nothing here resamples: the caps callback changes
// the channel fields only and leaves the rate as it is.
#define QOR_EFFECT_RATES "{ 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000 }"

static GstStaticPadTemplate sink_template = GST_STATIC_PAD_TEMPLATE(
    "sink", GST_PAD_SINK, GST_PAD_ALWAYS,
    GST_STATIC_CAPS("audio/x-raw, format = (string) " GST_AUDIO_NE(S16) ", layout = (string) interleaved, "
                    "rate = (int) " QOR_EFFECT_RATES ", channels = (int) { 1, 2, 6 }"));

static GstStaticPadTemplate src_template = GST_STATIC_PAD_TEMPLATE(
    "src", GST_PAD_SRC, GST_PAD_ALWAYS,
    GST_STATIC_CAPS("audio/x-raw, format = (string) " GST_AUDIO_NE(S16) ", layout = (string) interleaved, "
                    "rate = (int) " QOR_EFFECT_RATES ", channels = (int) { 1, 2 }"));

// 5.1 in gives stereo out; mono and stereo keep their channels.
static GstCaps* qor_headphone_transform_caps(GstBaseTransform*, GstPadDirection direction, GstCaps* caps,
                                             GstCaps* filter) {
    // Each structure is tried against 1, 2 and 6 channels, so a range or list is split into fixed
    // counts that can be mapped one by one. On the sink side, channels [ 1, 6 ] gives 1, 2 and 2
    // again, and the simplify step can merge the equal ones.
    GstCaps* out = gst_caps_new_empty();
    for (guint i = 0; i < gst_caps_get_size(caps); i++) {
        const GstStructure* s = gst_caps_get_structure(caps, i);
        const gint choices[] = {1, 2, 6};
        for (gint c : choices) {
            GstStructure* probe = gst_structure_copy(s);
            // A 5.1 mask does not describe the stereo result and could keep the caps of the two
            // sides from matching.
            gst_structure_remove_field(probe, "channel-mask");
            GstStructure* want = gst_structure_new("audio/x-raw", "channels", G_TYPE_INT, c, nullptr);
            const gboolean fits = gst_structure_can_intersect(probe, want);
            gst_structure_free(want);
            if (!fits) {
                gst_structure_free(probe);
                continue;
            }
            if (direction == GST_PAD_SINK) {
                gst_structure_set(probe, "channels", G_TYPE_INT, c == 6 ? 2 : c, nullptr);
                gst_caps_append_structure(out, probe);
            } else {
                if (c == 6) {
                    gst_structure_free(probe);
                    continue;
                }
                GstStructure* same = gst_structure_copy(probe);
                gst_structure_set(same, "channels", G_TYPE_INT, c, nullptr);
                gst_caps_append_structure(out, same);
                // Stereo output can come from stereo or from 5.1 input, so this count yields two
                // structures, with stereo first in the order of preference.
                if (c == 2) {
                    gst_structure_set(probe, "channels", G_TYPE_INT, 6, nullptr);
                    gst_caps_append_structure(out, probe);
                } else {
                    gst_structure_free(probe);
                }
            }
        }
    }
    out = gst_caps_simplify(out);
    if (filter) {
        GstCaps* t = gst_caps_intersect_full(filter, out, GST_CAPS_INTERSECT_FIRST);
        gst_caps_unref(out);
        out = t;
    }
    return out;
}

// Converts by whole frames, which works in both directions: 1024 frames of 5.1 are 12288 bytes on
// the sink side and 4096 as stereo on the source side, and 4096 maps back to 12288. A trailing
// partial frame is rounded away.
static gboolean qor_headphone_transform_size(GstBaseTransform*, GstPadDirection direction, GstCaps* caps, gsize size,
                                             GstCaps* othercaps, gsize* othersize) {
    GstAudioInfo in, other;
    if (!gst_audio_info_from_caps(&in, caps) || !gst_audio_info_from_caps(&other, othercaps)) return FALSE;
    (void)direction;
    *othersize = size / static_cast<gsize>(in.bpf) * static_cast<gsize>(other.bpf);
    return TRUE;
}

static gboolean qor_headphone_setup(GstAudioFilter* filter, const GstAudioInfo* info) {
    QorHeadphone* self = reinterpret_cast<QorHeadphone*>(filter);
    // Setup runs again when the caps change. A claim this instance already holds succeeds, so only
    // a second instance is refused.
    if (!qorgst::g_effect_engine.take(self)) {
        GST_ELEMENT_ERROR(self, RESOURCE, BUSY, ("The headphone effect engine already serves another stream."),
                          ("the engine keeps one stream's state per process"));
        return FALSE;
    }
    self->channels = GST_AUDIO_INFO_CHANNELS(info);
    VireoContentProperty(static_cast<uint32_t>(GST_AUDIO_INFO_RATE(info)), static_cast<uint32_t>(self->channels));
    // Every stream starts as on a freshly loaded engine.
    VIREO_IF_gEffect_nOldCmd = 0;
    // The engine was just given a format, so the stored settings are sent again with the next
    // buffer even if no property changed.
    GST_OBJECT_LOCK(self);
    self->settings_changed = TRUE;
    GST_OBJECT_UNLOCK(self);
    self->engine_ready = TRUE;
    return TRUE;
}

static gboolean qor_headphone_stop(GstBaseTransform* trans) {
    QorHeadphone* self = reinterpret_cast<QorHeadphone*>(trans);
    // Cleared before the release, so this instance no longer counts as set up once another one can
    // claim the engine. The release does nothing if this instance never got the claim.
    self->engine_ready = FALSE;
    qorgst::g_effect_engine.release(self);
    return TRUE;
}

static GstFlowReturn qor_headphone_transform_ip(GstBaseTransform* trans, GstBuffer* buf) {
    QorHeadphone* self = reinterpret_cast<QorHeadphone*>(trans);
    if (!self->engine_ready) return GST_FLOW_NOT_NEGOTIATED;
    // The lock keeps a setter on another thread from changing one of the three values while they
    // are handed over.
    GST_OBJECT_LOCK(self);
    if (self->settings_changed) {
        VireoSetParam(self->mode, self->strength, self->bass);
        self->settings_changed = FALSE;
    }
    GST_OBJECT_UNLOCK(self);
    GstMapInfo map;
    if (!gst_buffer_map(buf, &map, GST_MAP_READWRITE)) return GST_FLOW_ERROR;
    auto* samples = reinterpret_cast<int16_t*>(map.data);
    const gsize channels = static_cast<gsize>(self->channels);
    // A partial frame at the end is not counted: mono and stereo leave it untouched, 5.1 cuts it
    // off when the buffer is resized.
    const gsize frames = map.size / (2 * channels);
    // The engine takes its frame count as 16 bits.
    const gsize chunk = 16384;
    gsize out_frames = 0;
    // Long buffers go through in pieces. 20000 frames of 5.1 make pieces of 16384 and 3616 frames;
    // the second starts at sample 98304 and its stereo result moves to sample 32768, right behind
    // the first result. Source and target can overlap, hence memmove.
    for (gsize done = 0; done < frames; done += chunk) {
        const gsize n = frames - done < chunk ? frames - done : chunk;
        int16_t* at = samples + done * channels;
        VireoSound_Process(at, static_cast<int32_t>(n));
        if (channels == 6) {
            std::memmove(samples + out_frames * 2, at, n * 2 * sizeof(int16_t));
            out_frames += n;
        }
    }
    gst_buffer_unmap(buf, &map);
    // Cuts off the leftover six-channel data behind the stereo frames: 20000 frames end up as
    // 80000 bytes.
    if (channels == 6) gst_buffer_set_size(buf, static_cast<gssize>(out_frames * 2 * sizeof(int16_t)));
    return GST_FLOW_OK;
}

static void qor_headphone_set_property(GObject* object, guint id, const GValue* value, GParamSpec* pspec) {
    QorHeadphone* self = reinterpret_cast<QorHeadphone*>(object);
    GST_OBJECT_LOCK(self);
    switch (id) {
        case PROP_MODE:
            self->mode = g_value_get_int(value);
            break;
        case PROP_STRENGTH:
            self->strength = g_value_get_int(value);
            break;
        case PROP_BASS:
            self->bass = g_value_get_int(value);
            break;
        default:
            G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
            break;
    }
    // The change is only marked here, because the engine is called from the streaming thread.
    self->settings_changed = TRUE;
    GST_OBJECT_UNLOCK(self);
}

static void qor_headphone_get_property(GObject* object, guint id, GValue* value, GParamSpec* pspec) {
    QorHeadphone* self = reinterpret_cast<QorHeadphone*>(object);
    GST_OBJECT_LOCK(self);
    switch (id) {
        case PROP_MODE:
            g_value_set_int(value, self->mode);
            break;
        case PROP_STRENGTH:
            g_value_set_int(value, self->strength);
            break;
        case PROP_BASS:
            g_value_set_int(value, self->bass);
            break;
        default:
            G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
            break;
    }
    GST_OBJECT_UNLOCK(self);
}

static void qor_headphone_class_init(QorHeadphoneClass* klass) {
    GObjectClass* gobject_class = G_OBJECT_CLASS(klass);
    GstElementClass* element_class = GST_ELEMENT_CLASS(klass);
    GstBaseTransformClass* bt = GST_BASE_TRANSFORM_CLASS(klass);
    GstAudioFilterClass* af = GST_AUDIO_FILTER_CLASS(klass);
    gobject_class->set_property = qor_headphone_set_property;
    gobject_class->get_property = qor_headphone_get_property;
    const auto flags = static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS | GST_PARAM_MUTABLE_PLAYING);
    g_object_class_install_property(
        gobject_class, PROP_MODE,
        g_param_spec_int("mode", "Effect mode",
                         "0 bypass (halves stereo), 1 spatialiser, 2 live room, 3 widener, 4 bass and width, "
                         "5 none, 6 virtual surround; 5.1 input is mixed down in every mode but 6",
                         0, 6, 1, flags));
    g_object_class_install_property(gobject_class, PROP_STRENGTH,
                                    g_param_spec_int("strength", "Effect strength", "Effect strength", 0, 7, 3, flags));
    g_object_class_install_property(gobject_class, PROP_BASS,
                                    g_param_spec_int("bass", "Bass strength", "Bass strength", 0, 9, 0, flags));
    gst_element_class_add_static_pad_template(element_class, &sink_template);
    gst_element_class_add_static_pad_template(element_class, &src_template);
    gst_element_class_set_static_metadata(element_class, "Headphone effects", "Filter/Effect/Audio",
                                          "Headphone spatialiser, live room, widener, bass mode and virtual surround "
                                          "(also for 5.1, mixed down to stereo)",
                                          "qor plug-ins");
    bt->transform_caps = GST_DEBUG_FUNCPTR(qor_headphone_transform_caps);
    bt->transform_size = GST_DEBUG_FUNCPTR(qor_headphone_transform_size);
    bt->transform_ip = GST_DEBUG_FUNCPTR(qor_headphone_transform_ip);
    bt->stop = GST_DEBUG_FUNCPTR(qor_headphone_stop);
    // Mono and stereo have the same caps on both sides; with TRUE the base class would pass those
    // buffers on without running the effect.
    bt->passthrough_on_same_caps = FALSE;
    af->setup = GST_DEBUG_FUNCPTR(qor_headphone_setup);
    GST_DEBUG_CATEGORY_INIT(qor_headphone_debug, "qorheadphone", 0, "qor headphone effects");
}

static void qor_headphone_init(QorHeadphone* self) {
    // These must match the defaults in class_init, since GObject does not call the setter for
    // them.
    self->mode = 1;
    self->strength = 3;
    self->bass = 0;
    self->settings_changed = TRUE;
    self->channels = 0;
    self->engine_ready = FALSE;
    // Makes the base class use transform_ip even though 5.1 input and its stereo output have
    // different caps.
    gst_base_transform_set_in_place(GST_BASE_TRANSFORM(self), TRUE);
}

gboolean qor_headphone_register(GstPlugin* plugin) {
    return gst_element_register(plugin, "qorheadphone", GST_RANK_NONE, QOR_TYPE_HEADPHONE);
}
