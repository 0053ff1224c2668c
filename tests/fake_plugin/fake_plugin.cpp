// A stand-in video plug-in with the engine-facing contract of the real one: it paints
// known patterns instead of decoding, and logs every call the engine makes.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "fake_pattern.h"
#include "qorcal_plugin.h"

namespace {

// Hands the host a table of functions that act like a video decoder but paint a pattern chosen by
// the first byte of each unit. Init creates a Session, sizes its planes and decodes an optional
// first unit; later units go through fake_dec, and fake_get_output passes out the painted planes
// once. The Session carries the size, pixel storage and pending picture between calls until
// fake_close deletes it. The log level is shared by all sessions, and its address goes to the host
// at registration.
int32_t g_level = 0;

void log_line(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Opens and closes the file on each call, so a line is handed over in full before the call
// returns, and lines from several runs append to the same file. Without the environment variable
// nothing is written.
void log_line(const char* fmt, ...) {
    const char* path = std::getenv("QORPLAY_FAKE_LOG");
    if (!path) return;
    FILE* f = std::fopen(path, "a");
    if (!f) return;
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(f, fmt, ap);
    va_end(ap);
    std::fputc('\n', f);
    std::fclose(f);
}

// The planes own the pixels; y, u and v point into them, and null means that no picture is waiting
// to be collected.
struct Session {
    int32_t width = 0, height = 0, pitch = 0;
    std::vector<uint8_t> plane[3];
    uint8_t *y = nullptr, *u = nullptr, *v = nullptr;
    uint32_t timestamp = 0;
};

constexpr int32_t kRows = 16;  // margin rows above and below

// First visible sample of a plane, past the top margin rows and the left margin. For width 100 the
// luma pitch is 176: 32 margin columns, 100 visible and 44 on the right.
uint8_t* origin(Session* s, int c) {
    int32_t p = c ? s->pitch / 2 : s->pitch;
    return s->plane[c].data() + size_t(kRows) * size_t(p) + size_t(c ? 16 : 32);
}

void resize(Session* s, int32_t w, int32_t h) {
    s->width = w;
    s->height = h;
    s->pitch = fake_plugin::pitch_for(w);
    for (int c = 0; c < 3; ++c) {
        int32_t p = c ? s->pitch / 2 : s->pitch;
        int32_t rows = (c ? h / 2 : h) + 2 * kRows;
        s->plane[c].assign(size_t(p) * size_t(rows), fake_plugin::kMargin);
    }
    // The old pointers may refer to released storage after assign, and the new planes hold only
    // margin bytes until paint runs.
    s->y = s->u = s->v = nullptr;
}

void paint(Session* s, uint8_t seed) {
    for (int c = 0; c < 3; ++c) {
        int32_t p = c ? s->pitch / 2 : s->pitch;
        int32_t w = c ? s->width / 2 : s->width, h = c ? s->height / 2 : s->height;
        uint8_t* o = origin(s, c);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) o[size_t(y) * size_t(p) + size_t(x)] = fake_plugin::sample(c, x, y, seed);
    }
    s->y = origin(s, 0);
    s->u = origin(s, 1);
    s->v = origin(s, 2);
}

int32_t decode(Session* s, const uint8_t* data, int32_t len) {
    // The length test comes first so that an empty unit is never read. Nothing is painted here, so
    // a picture not yet collected stays pending.
    if (len <= 0 || data[0] == fake_plugin::kNoPicture) return QOR_STATUS_DECODED;
    if (data[0] == fake_plugin::kFail) return QOR_STATUS_DECODE_FAILED;
    if (data[0] == fake_plugin::kFailLoudly) {
        if (g_level >= 0) std::fprintf(stderr, "%s\n", fake_plugin::kFailLine);
        return QOR_STATUS_DECODE_FAILED;
    }
    // Bytes 1 to 4 carry the size: 0x01 0x40 0x00 0xF0 means 320x240. A shorter unit falls through
    // and is painted at the current size.
    if (data[0] == fake_plugin::kNewSize && len >= 5) {
        resize(s, (data[1] << 8) | data[2], (data[3] << 8) | data[4]);
        paint(s, data[0]);
        return QOR_STATUS_DECODED_NEW_SIZE;
    }
    paint(s, data[0]);
    return QOR_STATUS_DECODED;
}

// Writes the lowest byte first, so 0x41424344 becomes "DCBA"; buf needs room for five chars.
const char* code_text(uint32_t code, char* buf) {
    for (int i = 0; i < 4; ++i) buf[i] = char((code >> (8 * i)) & 0xFF);
    buf[4] = 0;
    return buf;
}

int fake_init(uint32_t code, const uint8_t* config, int32_t config_len, const uint8_t* first, int32_t first_len,
              uint32_t, int32_t* width, int32_t* height, int32_t* pitch, void** session_out) {
    char name[5];
    log_line("init %s cfg=%d first=%d size=%dx%d%s", code_text(code, name), int(config_len), int(first_len),
             int(*width), int(*height), session_out ? "" : " no session asked");
    if (!session_out) return -1;
    *session_out = nullptr;
    bool known = code == 0x31564D57u || code == 0x32564D57u || code == 0x33564D57u || code == 0x31435657u;
    if (!known || *width <= 0 || *height <= 0 || (config_len > 0 && config[0] == fake_plugin::kRefuseInit)) return -1;
    Session* s = new Session;
    resize(s, *width, *height);
    // The status is dropped: a failing first unit still yields a session, just without a picture.
    // The size is reported afterwards because this unit may change it.
    decode(s, first, first_len);
    *width = s->width;
    *height = s->height;
    *pitch = s->pitch;
    *session_out = s;
    return 0;
}

int fake_close(void* session) {
    log_line("close");
    delete static_cast<Session*>(session);
    return 0;
}

int fake_dec(const uint8_t* frame, int32_t len, uint32_t timestamp, uint32_t, uint32_t, int32_t* status,
             void* session) {
    Session* s = static_cast<Session*>(session);
    *status = s ? decode(s, frame, len) : QOR_STATUS_NO_SESSION;
    // Stored whatever the status, so a picture still pending takes the timestamp of the latest
    // unit.
    if (s) s->timestamp = timestamp;
    log_line("dec len=%d ts=%u status=%d", int(len), unsigned(timestamp), int(*status));
    return 0;
}

int fake_get_output(uint8_t** y, uint8_t** u, uint8_t** v, uint32_t* timestamp, void* session) {
    Session* s = static_cast<Session*>(session);
    log_line("out %d", s && s->y ? 1 : 0);
    if (!s) return 0;
    *y = s->y;
    *u = s->u;
    *v = s->v;
    *timestamp = s->timestamp;
    // Each picture is handed out once; a second call gets null pointers until the next paint. The
    // pixels still belong to the session and the next paint overwrites them.
    s->y = s->u = s->v = nullptr;
    return 0;
}

// Size and pending picture survive a reset.
int fake_reset(void*) {
    log_line("reset");
    return 0;
}

int fake_get_property(int32_t, uint32_t* answer) {
    *answer = 0;
    return 0;
}

int fake_set_property(int32_t, int32_t, uint32_t) { return 0; }

int fake_get_info(int32_t id, uint32_t* answer, void* session) {
    Session* s = static_cast<Session*>(session);
    log_line("info %d", int(id));
    switch (id) {
    case 1: *answer = uint32_t(s->width); return 0;
    case 2: *answer = uint32_t(s->height); return 0;
    case 3: *answer = uint32_t(s->pitch); return 0;
    default: *answer = 0; return -1;
    }
}

}  // namespace

extern "C" QOR_EXPORT int qorCALBody_Register(QorCalRegisterCallback callback, int32_t log_level) {
    log_line("register level=%d", int(log_level));
    g_level = log_level;
    // The position in the table identifies each function. The array is local, so the callback has
    // to copy the entries it wants to keep.
    void* table[QOR_VIDEO_SLOT_COUNT] = {
        reinterpret_cast<void*>(fake_init),         reinterpret_cast<void*>(fake_close),
        reinterpret_cast<void*>(fake_dec),          reinterpret_cast<void*>(fake_get_output),
        reinterpret_cast<void*>(fake_reset),        reinterpret_cast<void*>(fake_get_property),
        reinterpret_cast<void*>(fake_set_property), reinterpret_cast<void*>(fake_get_info)};
    callback(QOR_CODEC_CODE_WMV, table, &g_level);
    return 0;
}
