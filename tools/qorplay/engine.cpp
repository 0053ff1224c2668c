/*
 * Loads a decoder plug-in, takes its function table through a registration callback, and plays one
 * media file through it. plugin_load has to succeed before run_session, which uses the init, dec,
 * get_output, get_info and close slots without null checks. run_session hands in the complete
 * units in file order, and collect fetches the pictures and passes them to the sink. SessionStats
 * carries the current picture size from one step to the next.
 */
#include "engine.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>

#include "end_of_stream.h"

namespace qorplay {
namespace {

// The registration callback has no user pointer: the plug-in being loaded is kept here
// for the duration of qorCALBody_Register.
Plugin* g_registering = nullptr;
int g_register_calls = 0;

// Copies the table while the plug-in is still inside its registration call. With no load in
// progress or a null table it raises the counter and refuses. A second accepted call overwrites
// the first, which plugin_load notices by the count.
int on_register(uint32_t codec_code, void** table, int32_t* log_level) {
    ++g_register_calls;
    if (!g_registering || !table) return -1;
    Plugin* p = g_registering;
    p->codec_code = codec_code;
    p->log_level = log_level;
    p->init = reinterpret_cast<InitFn>(table[QOR_VIDEO_SLOT_INIT]);
    p->close = reinterpret_cast<CloseFn>(table[QOR_VIDEO_SLOT_CLOSE]);
    p->dec = reinterpret_cast<DecFn>(table[QOR_VIDEO_SLOT_DEC]);
    p->get_output = reinterpret_cast<GetOutputFn>(table[QOR_VIDEO_SLOT_GET_OUTPUT]);
    p->reset = reinterpret_cast<ResetFn>(table[QOR_VIDEO_SLOT_RESET]);
    p->get_property = reinterpret_cast<GetPropertyFn>(table[QOR_VIDEO_SLOT_GET_PROPERTY]);
    p->set_property = reinterpret_cast<SetPropertyFn>(table[QOR_VIDEO_SLOT_SET_PROPERTY]);
    p->get_info = reinterpret_cast<GetInfoFn>(table[QOR_VIDEO_SLOT_GET_INFO]);
    return 0;
}

}  // namespace

bool plugin_load(const std::string& path, int32_t log_level, plugin_log::PluginLog* log, Plugin* out,
                 std::string* error) {
    *out = Plugin{};
    out->log = log;
    void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        const char* why = dlerror();
        *error = "cannot load the plug-in " + path + ": " + (why ? why : "unknown error");
        return false;
    }
    using RegisterFn = decltype(&qorCALBody_Register);
    auto reg = reinterpret_cast<RegisterFn>(dlsym(lib, "qorCALBody_Register"));
    if (!reg) {
        *error = path + " has no qorCALBody_Register";
        dlclose(lib);
        return false;
    }
    if (auto* level = static_cast<int32_t*>(dlsym(lib, "g_nCALLogLevel")); level && log) *level = 0;
    g_registering = out;
    g_register_calls = 0;
    {
        plugin_log::Call call(log);
        reg(on_register, log_level);
        // From here a late callback gets -1 and can no longer write into the Plugin.
        g_registering = nullptr;
    }
    if (log) {
        static const char kCpu[] = "CPU Info : ";
        // The Call scope has just closed, so last holds the lines of the registration. If several
        // carry the marker, the last one wins.
        for (const std::string& line : log->last) {
            size_t at = line.find(kCpu);
            if (at != std::string::npos) out->processor = line.substr(at + std::strlen(kCpu));
        }
    }
    out->library = lib;
    // Only the project's plug-in exports the dump functions; its session record is known.
    if (dlsym(lib, "qorCALBody_Dump_VideoInit")) out->drain = drain_project_session;
    // The count is tested first: without a call the fields checked below are still defaults, and
    // after two calls they may be a later table's.
    if (g_register_calls != 1) {
        *error = "the plug-in called the registration callback " + std::to_string(g_register_calls) + " times";
    } else if (out->codec_code != QOR_CODEC_CODE_WMV) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "the plug-in registered codec code 0x%08X, not 0x%08X", unsigned(out->codec_code),
                      unsigned(QOR_CODEC_CODE_WMV));
        *error = buf;
    } else if (!out->init || !out->close || !out->dec || !out->get_output || !out->get_info) {
        *error = "the plug-in's video function table has empty session slots";
    } else {
        return true;
    }
    // The library handle is already in out, so this closes it and clears the copied pointers too.
    plugin_unload(out);
    return false;
}

void plugin_unload(Plugin* plugin) {
    if (plugin->library) dlclose(plugin->library);
    *plugin = Plugin{};
}

namespace {

// Fetches the picture the preceding call made available. False means either no picture yet (a null
// plane) or planes of an impossible size; just the second raises bad_pictures, and the decode loop
// watches that counter to tell them apart.
bool collect(const Plugin& plugin, void* session, const SessionSink& sink, SessionStats* stats, uint32_t unit) {
    uint8_t *y = nullptr, *u = nullptr, *v = nullptr;
    uint32_t ts = 0;
    {
        plugin_log::Call call(plugin.log);
        plugin.get_output(&y, &u, &v, &ts, session);
    }
    if (!y || !u || !v) return false;
    // The size comes from stats, so a new size has to be stored there before this function is
    // called.
    const PictureView pic = decoder_picture(y, u, v, stats->width, stats->height, stats->pitch);
    if (!picture_valid(pic)) {
        stats->bad_pictures++;
        return false;
    }
    if (sink.picture) sink.picture(sink.context, pic, stats->pictures, unit, ts);
    stats->pictures++;
    return true;
}

}  // namespace

void run_session(const Plugin& plugin, const MediaFile& media, uint32_t limit, const SessionSink& sink,
                 SessionStats* stats, bool end_of_stream) {
    *stats = SessionStats{};
    uint32_t total = uint32_t(media.units.size());
    // The limit counts units of the file, left-out ones included: with limit 5 and two incomplete
    // units among the first five, three reach the plug-in.
    if (limit && limit < total) total = limit;
    if (total == 0) return;
    // Stands in for an empty unit, since data() of an empty vector may be null; the length passed
    // is still 0.
    static const uint8_t kNothing[1] = {0};
    auto bytes = [](const AccessUnit& au) { return au.data.empty() ? kNothing : au.data.data(); };
    auto left_out = [&](uint32_t i) {
        stats->left_out++;
        if (sink.undecodable) sink.undecodable(sink.context, i);
        if (sink.progress) sink.progress(sink.context, i + 1, total, stats->pictures);
    };

    uint32_t first = 0;
    while (first < total && !media.units[first].complete) left_out(first++);
    if (first == total) return;
    const AccessUnit& head = media.units[first];
    // Passed to init by address: what they hold afterwards becomes the session's size.
    int32_t width = media.width, height = media.height, pitch = 0;
    void* session = nullptr;
    int rc;
    {
        plugin_log::Call call(plugin.log);
        rc = plugin.init(media.codec, media.config.empty() ? nullptr : media.config.data(),
                         int32_t(media.config.size()), bytes(head), int32_t(head.data.size()), 0, &width, &height,
                         &pitch, &session);
    }
    stats->units = 1;
    // An error code may come together with a session, which then still has to be closed.
    if (rc != 0 || !session) {
        plugin_log::Call call(plugin.log);
        if (session) plugin.close(session);
        return;
    }
    stats->init_ok = true;
    stats->width = width;
    stats->height = height;
    stats->pitch = pitch;
    stats->init_picture = collect(plugin, session, sink, stats, first);
    if (sink.progress) sink.progress(sink.context, first + 1, total, stats->pictures);

    for (uint32_t i = first + 1; i < total; ++i) {
        const AccessUnit& au = media.units[i];
        if (!au.complete) {
            left_out(i);
            continue;
        }
        int32_t status = 0;
        {
            plugin_log::Call call(plugin.log);
            plugin.dec(bytes(au), int32_t(au.data.size()), au.pts_ms, 0, 0, &status, session);
        }
        stats->units++;
        stats->dec_calls++;
        bool pictured = false;  // false: the unit failed or its picture could not be right
        switch (status) {
        case QOR_STATUS_DECODED_NEW_SIZE: {
            stats->status_new_size++;
            stats->size_changes++;
            uint32_t w = 0, h = 0, p = 0;
            {
                plugin_log::Call call(plugin.log);
                plugin.get_info(1, &w, session);
                plugin.get_info(2, &h, session);
                plugin.get_info(3, &p, session);
            }
            stats->width = int32_t(w);
            stats->height = int32_t(h);
            stats->pitch = int32_t(p);
            // The counter is compared instead of using collect's result, so a picture that is
            // merely late does not make the unit undecodable.
            uint32_t bad = stats->bad_pictures;
            collect(plugin, session, sink, stats, i);
            pictured = stats->bad_pictures == bad;
            break;
        }
        case QOR_STATUS_DECODED: {
            uint32_t bad = stats->bad_pictures;
            collect(plugin, session, sink, stats, i);
            pictured = stats->bad_pictures == bad;
            stats->status_decoded++;
            break;
        }
        case QOR_STATUS_DECODE_FAILED: stats->status_failed++; break;
        case QOR_STATUS_NO_SESSION: stats->status_no_session++; break;
        default: stats->status_other++; break;
        }
        if (!pictured && sink.undecodable) sink.undecodable(sink.context, i);
        if (sink.progress) sink.progress(sink.context, i + 1, total, stats->pictures);
    }
    PictureView held;
    // The capture scope ends before the sink runs, so what the sink writes to standard error is
    // not taken for the plug-in's.
    bool drained;
    {
        plugin_log::Call call(plugin.log);
        drained = end_of_stream && plugin.drain && plugin.drain(session, &held);
    }
    if (drained) {
        stats->held_picture = true;
        // The held picture goes out under the last unit's number and time: with 100 units it is
        // reported for unit 99.
        if (sink.picture) sink.picture(sink.context, held, stats->pictures, total - 1, media.units[total - 1].pts_ms);
        stats->pictures++;
    }
    plugin_log::Call call(plugin.log);
    plugin.close(session);
}

}  // namespace qorplay
