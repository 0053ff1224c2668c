// The engine side of the video plug-in contract: loading, registration and one session.
#pragma once

#include <cstdint>
#include <string>

#include "media/media_file.h"
#include "media/picture.h"
#include "plugin_log.h"
#include "qorcal_plugin.h"

namespace qorplay {

using InitFn = decltype(&qorCALBody_Video_WMV_Init);
using CloseFn = decltype(&qorCALBody_Video_WMV_Close);
using DecFn = decltype(&qorCALBody_Video_WMV_Dec);
using GetOutputFn = decltype(&qorCALBody_Video_WMV_GetOutput);
using ResetFn = decltype(&qorCALBody_Video_WMV_Reset);
using GetPropertyFn = decltype(&qorCALBody_Video_GetProperty);
using SetPropertyFn = decltype(&qorCALBody_Video_SetProperty);
using GetInfoFn = decltype(&qorCALBody_Video_WMV_GetInfo);

struct Plugin {
    void* library = nullptr;
    uint32_t codec_code = 0;
    int32_t* log_level = nullptr;
    // Every call into the plug-in runs with its standard error caught here (when set).
    plugin_log::PluginLog* log = nullptr;
    std::string processor;  // from the registration line, when the plug-in writes one
    InitFn init = nullptr;
    CloseFn close = nullptr;
    DecFn dec = nullptr;
    GetOutputFn get_output = nullptr;
    ResetFn reset = nullptr;
    GetPropertyFn get_property = nullptr;
    SetPropertyFn set_property = nullptr;
    GetInfoFn get_info = nullptr;
    // End of stream: the picture the decoder still holds; set only for the
    // project's own plug-in (the engine has no such call).
    bool (*drain)(void* session, PictureView* out) = nullptr;
};

// dlopen, then qorCALBody_Register with our callback; the table is copied during the call.
// A plug-in that exports its log level gets level 0 just before, so that its
// registration line (which names the processor) is written, into `log`.
bool plugin_load(const std::string& path, int32_t log_level, plugin_log::PluginLog* log, Plugin* out,
                 std::string* error);
void plugin_unload(Plugin* plugin);

struct SessionStats {
    bool init_ok = false;
    bool init_picture = false;  // Init's first access unit handed out a picture
    uint32_t units = 0;         // access units handed to the plug-in (Init's included)
    uint32_t dec_calls = 0;
    uint32_t status_decoded = 0;      // 14
    uint32_t status_new_size = 0;     // 30
    uint32_t status_failed = 0;       // 9
    uint32_t status_no_session = 0;   // 1
    uint32_t status_other = 0;        // anything else
    uint32_t pictures = 0;
    uint32_t bad_pictures = 0;  // planes handed out with a size or pitch that cannot be right
    uint32_t size_changes = 0;
    uint32_t left_out = 0;      // incomplete access units never handed to the plug-in
    bool held_picture = false;  // the end-of-stream call handed out the picture held for display order
    int32_t width = 0, height = 0, pitch = 0;  // last reported size
    uint32_t failed() const { return status_failed + status_no_session + status_other + bad_pictures; }
};

struct SessionSink {
    void* context = nullptr;
    // One collected picture; `index` counts pictures, `unit` is the access unit just handed in.
    void (*picture)(void* context, const PictureView& picture, uint32_t index, uint32_t unit, uint32_t pts) = nullptr;
    // After each access unit.
    void (*progress)(void* context, uint32_t done, uint32_t total, uint32_t pictures) = nullptr;
    // An access unit that gave no picture because it failed or was left out
    // (a picture that is merely late is not one).
    void (*undecodable)(void* context, uint32_t unit) = nullptr;
};

// Init with the first complete access unit, one Dec per further complete unit,
// GetInfo after 30, GetOutput after 14 and 30, Close. Incomplete units (cut or
// damaged in the file) are left out. `limit` caps the units (0 = all). With
// end_of_stream, the picture still held after the last unit is asked for
// before Close (where the plug-in offers it).
void run_session(const Plugin& plugin, const MediaFile& media, uint32_t limit, const SessionSink& sink,
                 SessionStats* stats, bool end_of_stream = true);

}  // namespace qorplay
