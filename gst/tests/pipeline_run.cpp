// Pipeline runs for the element tests.
#include "pipeline_run.h"

#include <gst/app/gstappsink.h>
#include <gst/video/video.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "elements.h"
#include "media/picture.h"

namespace qorgst_test {

// Both forms of run_pipeline call this, and so do tests that use the registry directly. The work
// is done once per process, with GStreamer initialised before the elements are registered.
void init_gstreamer() {
    static std::once_flag once;
    std::call_once(once, [] {
        gst_init(nullptr, nullptr);
        qorgst_register_static();
    });
}

std::string media_dir() { return std::string(QOR_SHARED_DIR) + "/media"; }

// The folder counts as present when this one file in it can be opened.
bool media_present() {
    FILE* f = std::fopen((media_dir() + "/SOURCES.md").c_str(), "r");
    if (!f) return false;
    std::fclose(f);
    return true;
}

namespace {

// Shared by the callbacks, which run on streaming threads. The lock guards the parts of the result
// that they write; the bus loop writes other fields, such as errors, warnings and eos. The
// pointers are borrowed, and the collector lives on the stack of run_pipeline.
struct Collector {
    std::mutex lock;
    RunResult* result;
    size_t max_pictures;
    GstElement* pipeline;
};

// Called with the lock held, on a streaming thread, which must not shut down its own pipeline. It
// posts a message that ends the bus loop instead. More pictures may arrive until the pipeline has
// stopped.
void stop_early(Collector* c) {
    c->result->stopped_early = true;
    gst_element_post_message(c->pipeline, gst_message_new_application(GST_OBJECT(c->pipeline),
                                                                      gst_structure_new_empty("qor-enough")));
}

GstFlowReturn on_sample(GstAppSink* sink, gpointer data) {
    auto* c = static_cast<Collector*>(data);
    // The sample belongs to this function and is released at the end; the buffer and caps are
    // borrowed from it.
    GstSample* sample = gst_app_sink_pull_sample(sink);
    if (!sample) return GST_FLOW_ERROR;
    GstBuffer* buf = gst_sample_get_buffer(sample);
    GstCaps* caps = gst_sample_get_caps(sample);
    const GstStructure* s = caps ? gst_caps_get_structure(caps, 0) : nullptr;
    std::lock_guard<std::mutex> g(c->lock);
    // Raw video becomes one Picture per buffer. Other caps are read as 16-bit samples.
    if (s && gst_structure_has_name(s, "video/x-raw")) {
        GstVideoInfo info;
        GstVideoFrame frame;
        if (gst_video_info_from_caps(&info, caps) && gst_video_frame_map(&frame, &info, buf, GST_MAP_READ)) {
            qorplay::PictureView p;
            for (int i = 0; i < 3; i++) {
                p.plane[i] = static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, i));
                // The stride can be larger than the visible width, so it is passed along with each
                // plane.
                p.pitch[i] = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, i);
            }
            p.width = GST_VIDEO_FRAME_WIDTH(&frame);
            p.height = GST_VIDEO_FRAME_HEIGHT(&frame);
            Picture pic;
            // Must come before the unmap, because the view points into the mapped frame.
            pic.md5 = qorplay::picture_md5(p);
            pic.pts = GST_BUFFER_PTS(buf);
            pic.duration = GST_BUFFER_DURATION(buf);
            pic.width = p.width;
            pic.height = p.height;
            gst_video_frame_unmap(&frame);
            c->result->pictures.push_back(pic);
            // The comparison is for equality, so the message is posted once even if further
            // pictures follow. A limit of 0 means none.
            if (c->max_pictures && c->result->pictures.size() == c->max_pictures) stop_early(c);
        }
    } else {
        GstMapInfo map;
        if (gst_buffer_map(buf, &map, GST_MAP_READ)) {
            const auto* v = reinterpret_cast<const int16_t*>(map.data);
            c->result->samples.insert(c->result->samples.end(), v, v + map.size / 2);
            gst_buffer_unmap(buf, &map);
        }
        // Recorded for each buffer, also when mapping failed, so both lists keep the same length.
        c->result->sample_pts.push_back(GST_BUFFER_PTS(buf));
        c->result->sample_durations.push_back(GST_BUFFER_DURATION(buf));
    }
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}

GstPadProbeReturn on_sink_flush(GstPad*, GstPadProbeInfo* info, gpointer data) {
    auto* c = static_cast<Collector*>(data);
    GstEvent* e = GST_PAD_PROBE_INFO_EVENT(info);
    if (e && GST_EVENT_TYPE(e) == GST_EVENT_FLUSH_STOP) {
        std::lock_guard<std::mutex> g(c->lock);
        // Pictures already counted came before the flush, so this number is the index of the first
        // one after the seek.
        c->result->pictures_at_seek = c->result->pictures.size();
    }
    return GST_PAD_PROBE_OK;
}

GstPadProbeReturn on_unit(GstPad*, GstPadProbeInfo* info, gpointer data) {
    auto* c = static_cast<Collector*>(data);
    std::lock_guard<std::mutex> g(c->lock);
    if (info->type & GST_PAD_PROBE_TYPE_BUFFER) {
        GstBuffer* b = GST_PAD_PROBE_INFO_BUFFER(info);
        InputUnit u;
        u.pts = GST_BUFFER_PTS(b);
        // GStreamer marks units that depend on others as delta units; a unit without the flag is a
        // key unit.
        u.key = !GST_BUFFER_FLAG_IS_SET(b, GST_BUFFER_FLAG_DELTA_UNIT);
        u.size = gst_buffer_get_size(b);
        c->result->units.push_back(u);
    } else if (GstEvent* e = GST_PAD_PROBE_INFO_EVENT(info); e && GST_EVENT_TYPE(e) == GST_EVENT_FLUSH_STOP) {
        c->result->units_at_seek = c->result->units.size();
    } else if (e && GST_EVENT_TYPE(e) == GST_EVENT_SEGMENT) {
        const GstSegment* seg = nullptr;
        // The segment still belongs to the event, so only its stop is copied. A later segment
        // overwrites it. An open end is the largest 64-bit value, and each valid time stamp then
        // lies before it.
        gst_event_parse_segment(e, &seg);
        c->result->segment_stop = seg->stop;
    }
    return GST_PAD_PROBE_OK;
}

void on_element_added(GstBin*, GstBin*, GstElement* element, gpointer data) {
    auto* c = static_cast<Collector*>(data);
    GstElementFactory* f = gst_element_get_factory(element);
    if (!f) return;
    std::lock_guard<std::mutex> g(c->lock);
    // Stores the factory's name, such as qorwmvdec, not the name of the instance.
    c->result->elements.push_back(GST_OBJECT_NAME(f));
}

// Gives "element: message (debug text)", so tests can search for the source and both texts in one
// string.
std::string message_text(GstMessage* m) {
    GError* err = nullptr;
    gchar* dbg = nullptr;
    if (GST_MESSAGE_TYPE(m) == GST_MESSAGE_ERROR) gst_message_parse_error(m, &err, &dbg);
    else gst_message_parse_warning(m, &err, &dbg);
    std::string t = std::string(GST_OBJECT_NAME(GST_MESSAGE_SRC(m))) + ": " + (err ? err->message : "") + " (" +
                    (dbg ? dbg : "") + ")";
    g_clear_error(&err);
    g_free(dbg);
    return t;
}

// Must run before the pipeline starts, or the first buffers would pass unseen. It relies on the
// names "sink" and "dec"; a pipeline without them is simply not observed at that point.
void attach(GstElement* pipeline, Collector* c) {
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
    // playbin keeps its sinks outside until it plays.
    if (!sink && g_object_class_find_property(G_OBJECT_GET_CLASS(pipeline), "video-sink"))
        g_object_get(pipeline, "video-sink", &sink, nullptr);
    if (sink) {
        // Other sinks, such as fakesink, get no callbacks, so those runs collect no pictures or
        // samples.
        if (GST_IS_APP_SINK(sink)) {
            GstAppSinkCallbacks cb = {};
            cb.new_sample = on_sample;
            gst_app_sink_set_callbacks(GST_APP_SINK(sink), &cb, c, nullptr);
            GstPad* pad = gst_element_get_static_pad(sink, "sink");
            gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_EVENT_FLUSH, on_sink_flush, c, nullptr);
            gst_object_unref(pad);
        }
        gst_object_unref(sink);
    }
    if (GstElement* dec = gst_bin_get_by_name(GST_BIN(pipeline), "dec")) {
        GstPad* pad = gst_element_get_static_pad(dec, "sink");
        gst_pad_add_probe(pad,
                          static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_FLUSH |
                                                       GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
                          on_unit, c, nullptr);
        gst_object_unref(pad);
        gst_object_unref(dec);
    }
    // Also reports elements added inside nested bins, which is how playbin's choices become
    // visible. Elements already in a parsed pipeline are not listed, as they were added before
    // this connection.
    g_signal_connect(pipeline, "deep-element-added", G_CALLBACK(on_element_added), c);
}

}  // namespace

RunResult run_pipeline(const std::string& launch, const RunOptions& options) {
    init_gstreamer();
    GError* err = nullptr;
    GstElement* pipeline = gst_parse_launch(launch.c_str(), &err);
    // The parser can return a pipeline together with an error. That counts as a failure too, and
    // the partial pipeline is released.
    if (!pipeline || err) {
        RunResult r;
        r.errors.push_back(std::string("parse: ") + (err ? err->message : "no pipeline"));
        g_clear_error(&err);
        if (pipeline) gst_object_unref(pipeline);
        return r;
    }
    return run_pipeline(pipeline, options);
}

// Takes over the pipeline and releases it at the end, so the caller must not use it afterwards.
RunResult run_pipeline(GstElement* pipeline, const RunOptions& options) {
    init_gstreamer();
    RunResult r;
    Collector c;
    c.result = &r;
    c.max_pictures = options.max_pictures;
    c.pipeline = pipeline;
    attach(pipeline, &c);
    GstBus* bus = gst_element_get_bus(pipeline);
    bool seek_pending = options.seek_to_middle;
    // A seeking run first waits in PAUSED until the pipeline is ready to be seeked, and does not
    // call the feed.
    gst_element_set_state(pipeline, seek_pending ? GST_STATE_PAUSED : GST_STATE_PLAYING);
    if (!seek_pending && options.feed) options.feed(pipeline);
    const gint64 deadline = g_get_monotonic_time() + gint64(options.timeout_seconds) * G_USEC_PER_SEC;
    for (bool done = false; !done;) {
        // Worked out anew for each message, so the timeout covers the whole run and not the gap
        // between two messages.
        const gint64 left = deadline - g_get_monotonic_time();
        if (left <= 0) {
            r.timed_out = true;
            break;
        }
        // The clock counts microseconds and the bus wants nanoseconds: 30 s left are 30000000 us,
        // times 1000.
        GstMessage* m = gst_bus_timed_pop(bus, static_cast<GstClockTime>(left) * 1000);
        if (!m) continue;
        switch (GST_MESSAGE_TYPE(m)) {
            case GST_MESSAGE_EOS:
                r.eos = true;
                done = true;
                break;
            case GST_MESSAGE_ERROR:
                r.errors.push_back(message_text(m));
                done = true;
                break;
            case GST_MESSAGE_WARNING:
                r.warnings.push_back(message_text(m));
                break;
            // Posted by stop_early once enough pictures have arrived.
            case GST_MESSAGE_APPLICATION:
                done = true;
                break;
            case GST_MESSAGE_ASYNC_DONE:
                if (seek_pending && GST_MESSAGE_SRC(m) == GST_OBJECT(pipeline)) {
                    // Cleared first, because the flushing seek leads to another ASYNC_DONE, which
                    // must not start a second seek.
                    seek_pending = false;
                    gint64 d = -1;
                    // Without a known duration there is no seek, and the run plays on from the
                    // start.
                    if (gst_element_query_duration(pipeline, GST_FORMAT_TIME, &d) && d > 0) {
                        r.duration = static_cast<GstClockTime>(d);
                        // The flush produces the FLUSH_STOP events at which the probes note their
                        // counts; KEY_UNIT moves the target to a key frame near the middle.
                        gst_element_seek_simple(pipeline, GST_FORMAT_TIME,
                                                static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT),
                                                d / 2);
                    }
                    gst_element_set_state(pipeline, GST_STATE_PLAYING);
                }
                break;
            default:
                break;
        }
        gst_message_unref(m);
    }
    // Stops the streaming threads, so no callback touches the collector or the result after this.
    // It has to come before the last reference is dropped and before the return.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(bus);
    gst_object_unref(pipeline);
    return r;
}

}  // namespace qorgst_test
