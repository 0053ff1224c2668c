// Runs a pipeline to its end and collects what the tests look at: the
// pictures or samples reaching the app sink named "sink", the access units
// entering the element named "dec", and the bus messages.
#pragma once

#include <gst/gst.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qorgst_test {

// Initialises GStreamer once and registers the elements statically.
void init_gstreamer();

std::string media_dir();
bool media_present();

struct Picture {
    std::string md5;  // of the visible I420 samples
    GstClockTime pts = GST_CLOCK_TIME_NONE, duration = GST_CLOCK_TIME_NONE;
    int width = 0, height = 0;
};

struct InputUnit {
    GstClockTime pts = GST_CLOCK_TIME_NONE;
    bool key = false;
    size_t size = 0;
};

struct RunResult {
    std::vector<Picture> pictures;
    std::vector<int16_t> samples;  // audio sinks: every sample in order
    std::vector<GstClockTime> sample_pts, sample_durations;  // per audio buffer
    std::vector<InputUnit> units;
    // Index into pictures and units where the flush of a seek was seen.
    size_t pictures_at_seek = 0, units_at_seek = 0;
    std::vector<std::string> errors, warnings;  // "element: text (details)"
    std::vector<std::string> elements;          // factory names of every element added, also inside bins
    bool eos = false, timed_out = false, stopped_early = false;
    GstClockTime duration = GST_CLOCK_TIME_NONE;  // queried before a seek
    GstClockTime segment_stop = GST_CLOCK_TIME_NONE;  // of the last segment reaching "dec"
};

struct RunOptions {
    size_t max_pictures = 0;  // stop once this many arrived (0: run to the end)
    bool seek_to_middle = false;
    int timeout_seconds = 300;
    // Called in PLAYING once, on the pipeline (e.g. to feed an app source).
    std::function<void(GstElement*)> feed;
};

// A launch line, or a ready-made pipeline (taken over).
RunResult run_pipeline(const std::string& launch, const RunOptions& options = {});
RunResult run_pipeline(GstElement* pipeline, const RunOptions& options = {});

}  // namespace qorgst_test
