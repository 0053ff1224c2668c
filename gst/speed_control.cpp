// The speed element. Input is queued and cut into blocks of the size the
// speed control consumes; each block gives one output block of the block
// length. What is left at the end of the stream is less than one block and
// is dropped, as the renderer drops it. Times map as t / speed, so a seek
// to an output position lands on the matching input position.
#include "speed_control.h"

#include <gst/audio/audio.h>
#include <gst/base/gstadapter.h>

#include "engine_claim.h"
#include "vireo_psc.h"

// Changes the tempo of S16 audio through the process-wide speed control. A caps event claims and
// initialises the control, which fixes how many input frames one block consumes; the chain
// function then queues buffers and turns them into output blocks while enough input is there.
// Output times are counted in frames from an anchor, which is set anew after a segment or flush.
// Segments and durations are divided by the speed and seeks are multiplied by it, so the
// application works in output time. Going from PAUSED to READY clears the queue and releases the
// control.
GST_DEBUG_CATEGORY_STATIC(qor_speed_debug);
#define GST_CAT_DEFAULT qor_speed_debug

namespace qorgst {
EngineClaim g_speed_control;
}

struct QorSpeed {
    GstElement parent;
    GstPad* sinkpad;
    GstPad* srcpad;
    GstAdapter* adapter;
    gint rate_percent;     // guarded by the object lock
    gboolean rate_changed;  // likewise
    guint block;            // output frames per block; fixed while running
    // Stream state, streaming thread only.
    gint sample_rate, channels;
    gboolean ready;
    // Input time per output time: 0.5 at half speed, 2.0 at double speed.
    double speed;
    // Never 0: the loop in the chain function would not end if a block consumed nothing, so
    // apply_rate stores only positive counts.
    guint in_frames;  // frames each block consumes
    GstClockTime anchor;  // output time of the first block since the last discontinuity
    guint64 produced;     // output frames since the anchor
    gboolean need_anchor;
};

struct QorSpeedClass {
    GstElementClass parent_class;
};

G_DEFINE_TYPE(QorSpeed, qor_speed, GST_TYPE_ELEMENT)

enum { PROP_0, PROP_RATE, PROP_BLOCK };

#define QOR_SPEED_CAPS                                                                   \
    "audio/x-raw, format = (string) " GST_AUDIO_NE(S16) ", layout = (string) interleaved, " \
    "rate = (int) { 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000 }, channels = (int) [ 1, 2 ]"

static GstStaticPadTemplate sink_template =
    GST_STATIC_PAD_TEMPLATE("sink", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS(QOR_SPEED_CAPS));
static GstStaticPadTemplate src_template =
    GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS(QOR_SPEED_CAPS));

// An unset time stays unset, so an open segment end survives the division. At speed 2.0, 10 s of
// input time becomes 5 s of output time.
static GstClockTime to_output_time(const QorSpeed* self, GstClockTime t) {
    return GST_CLOCK_TIME_IS_VALID(t) ? static_cast<GstClockTime>(static_cast<double>(t) / self->speed) : t;
}

// Takes a new rate into the speed control; false when it refuses it.
static bool apply_rate(QorSpeed* self, gint rate) {
    // The control answers with the input frames per block. in_frames and speed change together or,
    // when the rate is refused, not at all, so the block size and the time mapping keep matching.
    const int n = SetVireoPSC_Speed(rate);
    if (n <= 0) return false;
    self->in_frames = static_cast<guint>(n);
    self->speed = (rate + 100) / 100.0;
    return true;
}

static bool start_stream(QorSpeed* self, gint sample_rate, gint channels) {
    if (!qorgst::g_speed_control.take(self)) {
        GST_ELEMENT_ERROR(self, RESOURCE, BUSY, ("The speed control already serves another stream."),
                          ("the speed control keeps one stream's state per process"));
        return false;
    }
    if (!InitVireoPSC(static_cast<uint32_t>(sample_rate), static_cast<uint16_t>(channels),
                      static_cast<uint16_t>(self->block))) {
        GST_ELEMENT_ERROR(self, CORE, NEGOTIATION, ("The speed control does not take %d Hz with %d channels.",
                                                    sample_rate, channels),
                          (nullptr));
        return false;
    }
    // Reading the rate also clears the pending flag, so the first buffer does not apply the same
    // rate again. The lock is dropped before the library is called.
    GST_OBJECT_LOCK(self);
    const gint rate = self->rate_percent;
    self->rate_changed = FALSE;
    GST_OBJECT_UNLOCK(self);
    if (!apply_rate(self, rate)) return false;
    self->sample_rate = sample_rate;
    self->channels = channels;
    self->ready = TRUE;
    self->need_anchor = TRUE;
    // Queued bytes belong to the previous format, whose frame size may differ, so they cannot be
    // mixed with the new input.
    gst_adapter_clear(self->adapter);
    return true;
}

static GstFlowReturn qor_speed_chain(GstPad*, GstObject* parent, GstBuffer* buf) {
    QorSpeed* self = reinterpret_cast<QorSpeed*>(parent);
    if (!self->ready) {
        gst_buffer_unref(buf);
        return GST_FLOW_NOT_NEGOTIATED;
    }
    GST_OBJECT_LOCK(self);
    const gboolean changed = self->rate_changed;
    const gint rate = self->rate_percent;
    self->rate_changed = FALSE;
    GST_OBJECT_UNLOCK(self);
    if (changed) {
        // Later blocks continue the time line at the new speed.
        if (!self->need_anchor) {
            // The anchor moves to the end of what was already sent: with 96000 frames sent at
            // 48000 Hz it moves 2 s on, and counting restarts from there.
            self->anchor += gst_util_uint64_scale(self->produced, GST_SECOND, static_cast<guint64>(self->sample_rate));
            self->produced = 0;
        }
        apply_rate(self, rate);
    }
    if (self->need_anchor || GST_BUFFER_IS_DISCONT(buf)) {
        if (GST_BUFFER_PTS_IS_VALID(buf)) {
            // Input already queued comes before this buffer.
            const guint64 queued = gst_adapter_available(self->adapter) / (2u * static_cast<guint>(self->channels));
            GstClockTime pts = GST_BUFFER_PTS(buf);
            // The queue holds input frames, so its length is taken off before the conversion to
            // output time. With 480 frames queued at 48000 Hz, a buffer at 1.01 s puts the anchor
            // at input time 1.00 s, which is 0.5 s at double speed.
            const GstClockTime back = gst_util_uint64_scale(queued, GST_SECOND, static_cast<guint64>(self->sample_rate));
            pts = pts > back ? pts - back : 0;
            self->anchor = to_output_time(self, pts);
            self->produced = 0;
        } else if (self->need_anchor) {
            // Without a timestamp a new time line starts at 0, while a mere discontinuity without
            // one goes on counting from the old anchor.
            self->anchor = 0;
            self->produced = 0;
        }
        self->need_anchor = FALSE;
    }
    gst_adapter_push(self->adapter, buf);
    const gsize frame_bytes = 2u * static_cast<gsize>(self->channels);
    GstFlowReturn ret = GST_FLOW_OK;
    // One buffer can give no block, one or several; input too short for a block waits for the next
    // buffer. A failed push ends the loop and its result goes back upstream, with the remaining
    // input still queued.
    while (ret == GST_FLOW_OK && gst_adapter_available(self->adapter) >= self->in_frames * frame_bytes) {
        const gsize in_bytes = self->in_frames * frame_bytes;
        const auto* in = static_cast<const int16_t*>(gst_adapter_map(self->adapter, in_bytes));
        // Sized by the block length given to InitVireoPSC, since ProcessVireoPSC is passed no
        // length. block must therefore stay unchanged while a stream runs.
        GstBuffer* out = gst_buffer_new_allocate(nullptr, self->block * frame_bytes, nullptr);
        GstMapInfo map;
        gst_buffer_map(out, &map, GST_MAP_WRITE);
        ProcessVireoPSC(in, reinterpret_cast<int16_t*>(map.data));
        gst_buffer_unmap(out, &map);
        // The mapped pointer is valid only until the unmap, and the adapter has to be unmapped
        // before its bytes are flushed.
        gst_adapter_unmap(self->adapter);
        gst_adapter_flush(self->adapter, in_bytes);
        const guint64 sr = static_cast<guint64>(self->sample_rate);
        const GstClockTime start = self->anchor + gst_util_uint64_scale(self->produced, GST_SECOND, sr);
        self->produced += self->block;
        GST_BUFFER_PTS(out) = start;
        // The duration is the distance to the next block's start, so rounding leaves no gap. At
        // 44100 Hz with 1024 frames and anchor 0, the first two blocks last 23219954 and 23219955
        // ns.
        GST_BUFFER_DURATION(out) = self->anchor + gst_util_uint64_scale(self->produced, GST_SECOND, sr) - start;
        ret = gst_pad_push(self->srcpad, out);
    }
    return ret;
}

static GstEvent* scaled_segment(QorSpeed* self, GstEvent* event) {
    GstSegment seg;
    gst_event_copy_segment(event, &seg);
    if (seg.format != GST_FORMAT_TIME) return event;
    seg.start = to_output_time(self, seg.start);
    seg.stop = to_output_time(self, seg.stop);
    seg.time = to_output_time(self, seg.time);
    seg.position = to_output_time(self, seg.position);
    seg.base = to_output_time(self, seg.base);
    seg.duration = to_output_time(self, seg.duration);
    // The new event replaces the one passed in, whose reference is dropped here. The sequence
    // number is copied so that the segment can still be matched to the seek that caused it.
    GstEvent* out = gst_event_new_segment(&seg);
    gst_event_set_seqnum(out, gst_event_get_seqnum(event));
    gst_event_unref(event);
    return out;
}

static gboolean qor_speed_sink_event(GstPad* pad, GstObject* parent, GstEvent* event) {
    QorSpeed* self = reinterpret_cast<QorSpeed*>(parent);
    switch (GST_EVENT_TYPE(event)) {
        case GST_EVENT_CAPS: {
            GstCaps* caps;
            gst_event_parse_caps(event, &caps);
            GstAudioInfo info;
            // The event is not passed on when the stream cannot start, so it has to be released
            // here; caps is only borrowed from it.
            if (!gst_audio_info_from_caps(&info, caps) ||
                !start_stream(self, GST_AUDIO_INFO_RATE(&info), GST_AUDIO_INFO_CHANNELS(&info))) {
                gst_event_unref(event);
                return FALSE;
            }
            break;
        }
        case GST_EVENT_SEGMENT:
            self->need_anchor = TRUE;
            event = scaled_segment(self, event);
            break;
        case GST_EVENT_FLUSH_STOP:
            // A seek starts the speed control afresh.
            gst_adapter_clear(self->adapter);
            if (self->ready) {
                InitVireoPSC(static_cast<uint32_t>(self->sample_rate), static_cast<uint16_t>(self->channels),
                             static_cast<uint16_t>(self->block));
                GST_OBJECT_LOCK(self);
                const gint rate = self->rate_percent;
                self->rate_changed = FALSE;
                GST_OBJECT_UNLOCK(self);
                // The speed is given again after the initialisation, as in start_stream, and
                // before the next segment arrives to be scaled.
                apply_rate(self, rate);
            }
            self->need_anchor = TRUE;
            break;
        default:
            break;
    }
    return gst_pad_event_default(pad, parent, event);
}

static gboolean qor_speed_src_event(GstPad* pad, GstObject* parent, GstEvent* event) {
    QorSpeed* self = reinterpret_cast<QorSpeed*>(parent);
    if (GST_EVENT_TYPE(event) == GST_EVENT_SEEK) {
        gdouble rate;
        GstFormat format;
        GstSeekFlags flags;
        GstSeekType start_type, stop_type;
        gint64 start, stop;
        gst_event_parse_seek(event, &rate, &format, &flags, &start_type, &start, &stop_type, &stop);
        if (format == GST_FORMAT_TIME) {
            const double speed = self->speed;
            // A position of -1 means not set and stays so. At speed 1.5 a seek to 30 s of output
            // asks upstream for 45 s of input.
            if (start >= 0) start = static_cast<gint64>(static_cast<double>(start) * speed);
            if (stop >= 0) stop = static_cast<gint64>(static_cast<double>(stop) * speed);
            GstEvent* seek = gst_event_new_seek(rate, format, flags, start_type, start, stop_type, stop);
            gst_event_set_seqnum(seek, gst_event_get_seqnum(event));
            gst_event_unref(event);
            event = seek;
        }
    }
    return gst_pad_event_default(pad, parent, event);
}

static gboolean qor_speed_src_query(GstPad* pad, GstObject* parent, GstQuery* query) {
    QorSpeed* self = reinterpret_cast<QorSpeed*>(parent);
    if (GST_QUERY_TYPE(query) == GST_QUERY_DURATION) {
        GstFormat format;
        gst_query_parse_duration(query, &format, nullptr);
        // The upstream answer is in input time, so it is fetched through the sink pad first. 60 s
        // at double speed are then reported as 30 s, and an unknown length of -1 is left as it is.
        if (format != GST_FORMAT_TIME || !gst_pad_peer_query(self->sinkpad, query)) return FALSE;
        gint64 d;
        gst_query_parse_duration(query, nullptr, &d);
        if (d >= 0) gst_query_set_duration(query, format, static_cast<gint64>(static_cast<double>(d) / self->speed));
        return TRUE;
    }
    return gst_pad_query_default(pad, parent, query);
}

static GstStateChangeReturn qor_speed_change_state(GstElement* element, GstStateChange transition) {
    QorSpeed* self = reinterpret_cast<QorSpeed*>(element);
    // The parent runs first because it deactivates the pads on the way down to READY, which stops
    // the streaming thread. Only then can the adapter be cleared and the claim released without
    // the chain function still using them.
    const GstStateChangeReturn ret = GST_ELEMENT_CLASS(qor_speed_parent_class)->change_state(element, transition);
    if (transition == GST_STATE_CHANGE_PAUSED_TO_READY) {
        self->ready = FALSE;
        gst_adapter_clear(self->adapter);
        qorgst::g_speed_control.release(self);
    }
    return ret;
}

static void qor_speed_set_property(GObject* object, guint id, const GValue* value, GParamSpec* pspec) {
    QorSpeed* self = reinterpret_cast<QorSpeed*>(object);
    GST_OBJECT_LOCK(self);
    switch (id) {
        case PROP_RATE:
            self->rate_percent = g_value_get_int(value);
            self->rate_changed = TRUE;
            break;
        case PROP_BLOCK:
            self->block = g_value_get_uint(value);
            break;
        default:
            G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
            break;
    }
    GST_OBJECT_UNLOCK(self);
}

static void qor_speed_get_property(GObject* object, guint id, GValue* value, GParamSpec* pspec) {
    QorSpeed* self = reinterpret_cast<QorSpeed*>(object);
    GST_OBJECT_LOCK(self);
    switch (id) {
        case PROP_RATE:
            g_value_set_int(value, self->rate_percent);
            break;
        case PROP_BLOCK:
            g_value_set_uint(value, self->block);
            break;
        default:
            G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
            break;
    }
    GST_OBJECT_UNLOCK(self);
}

static void qor_speed_finalize(GObject* object) {
    QorSpeed* self = reinterpret_cast<QorSpeed*>(object);
    // The pads belong to the element and go with the parent class; the adapter and the input still
    // queued in it are released here, before chaining up.
    g_object_unref(self->adapter);
    G_OBJECT_CLASS(qor_speed_parent_class)->finalize(object);
}

static void qor_speed_class_init(QorSpeedClass* klass) {
    GObjectClass* gobject_class = G_OBJECT_CLASS(klass);
    GstElementClass* element_class = GST_ELEMENT_CLASS(klass);
    gobject_class->set_property = qor_speed_set_property;
    gobject_class->get_property = qor_speed_get_property;
    gobject_class->finalize = qor_speed_finalize;
    g_object_class_install_property(
        gobject_class, PROP_RATE,
        g_param_spec_int("rate", "Rate",
                         "Speed change in percent: -50 half speed, 0 normal, 100 double speed (pitch kept)", -50,
                         100, 0,
                         static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS | GST_PARAM_MUTABLE_PLAYING)));
    g_object_class_install_property(
        gobject_class, PROP_BLOCK,
        g_param_spec_uint("block", "Block", "Output frames per processed block", 64, VIREO_PSC_MAX_BLOCK, 1024,
                          static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS | GST_PARAM_MUTABLE_READY)));
    gst_element_class_add_static_pad_template(element_class, &sink_template);
    gst_element_class_add_static_pad_template(element_class, &src_template);
    gst_element_class_set_static_metadata(element_class, "Speed change", "Filter/Effect/Audio",
                                          "Changes the tempo of S16 audio with the pitch kept", "qor plug-ins");
    element_class->change_state = GST_DEBUG_FUNCPTR(qor_speed_change_state);
    GST_DEBUG_CATEGORY_INIT(qor_speed_debug, "qorspeed", 0, "qor speed change");
}

static void qor_speed_init(QorSpeed* self) {
    self->sinkpad = gst_pad_new_from_static_template(&sink_template, "sink");
    gst_pad_set_chain_function(self->sinkpad, GST_DEBUG_FUNCPTR(qor_speed_chain));
    gst_pad_set_event_function(self->sinkpad, GST_DEBUG_FUNCPTR(qor_speed_sink_event));
    // Rate and channels pass through unchanged, so caps queries are answered from the other side
    // and both neighbours settle on one format.
    GST_PAD_SET_PROXY_CAPS(self->sinkpad);
    GST_PAD_SET_PROXY_ALLOCATION(self->sinkpad);
    gst_element_add_pad(GST_ELEMENT(self), self->sinkpad);
    self->srcpad = gst_pad_new_from_static_template(&src_template, "src");
    gst_pad_set_event_function(self->srcpad, GST_DEBUG_FUNCPTR(qor_speed_src_event));
    gst_pad_set_query_function(self->srcpad, GST_DEBUG_FUNCPTR(qor_speed_src_query));
    GST_PAD_SET_PROXY_CAPS(self->srcpad);
    gst_element_add_pad(GST_ELEMENT(self), self->srcpad);
    self->adapter = gst_adapter_new();
    self->rate_percent = 0;
    self->rate_changed = FALSE;
    self->block = 1024;
    self->ready = FALSE;
    // Matches rate_percent 0, so seeks and duration queries made before the first caps leave times
    // unchanged.
    self->speed = 1.0;
    self->in_frames = 1024;
    self->anchor = 0;
    self->produced = 0;
    self->need_anchor = TRUE;
}

gboolean qor_speed_register(GstPlugin* plugin) {
    return gst_element_register(plugin, "qorspeed", GST_RANK_NONE, QOR_TYPE_SPEED);
}
