// Fuzz target: the audio renderer's buffer flow as the host and the engine
// drive it: create (with or without effects), register, init with any format,
// then a series of calls chosen by the input, deinit and delete. Layout:
//   bytes 0..5    effects flag and debug level (bit 5: quiet), codec type,
//                 rate index, channels, bits per sample, frames per buffer / 16
//   then ops      one byte each, some followed by argument bytes:
//                 getEmptyBuffer + consumeBuffer of part of the buffer, in
//                 place or from a copy at any byte offset; pause, resume,
//                 flush, setTime, clearBuffer, setBufferMute, getCurrentCTS,
//                 setPlaybackRate, SetVolume, the effect settings
// The track stand-in keeps nothing; a failed write now and then is asked for.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "android_log/android_log.h"
#include "audio_track/audio_track.h"
#include "qorRalBody_Audio.h"

namespace {
std::unique_ptr<android::AudioTrack> g_track;
QorRalAudioFunctions g_table;

int32_t on_event(uint32_t code, uint32_t rate, uint32_t channels, uint32_t, uint32_t, uint32_t) {
    if (code == QOR_RAL_EVENT_OPEN_TRACK) {
        g_track = std::make_unique<android::AudioTrack>(rate, channels);
        g_track->keepData(false);
        qorRALBody_Audio_prepareAudioTrack(g_track.get());
    }
    return 0;
}

void discard_log(void*, int, const char*, const char*) {}

int32_t on_register(uint32_t, void* table, uint32_t) {
    if (table) std::memcpy(&g_table, table, sizeof g_table);
    return 0;
}

const uint32_t kRates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000, 96000, 0, 7};
const uint32_t kChannels[] = {2, 2, 1, 6, 0, 3, 8, 2};
const uint32_t kBits[] = {16, 16, 8, 24, 0, 32, 16, 16};

struct Ops {
    const uint8_t* p;
    size_t left;
    uint8_t next() {
        if (!left) return 0;
        left--;
        return *p++;
    }
    uint16_t next16() { return static_cast<uint16_t>(next() << 8 | next()); }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 6) return 0;
    const uint32_t effects = data[0] & 1;
    const uint32_t codec = data[1] & 3;
    const uint32_t rate = kRates[data[2] % (sizeof kRates / sizeof kRates[0])];
    const uint32_t channels = kChannels[data[3] & 7];
    const uint32_t bits = kBits[data[4] & 7];
    const uint32_t frames = static_cast<uint32_t>(data[5]) * 16 + (data[0] >> 1 & 15);
    android_log_set_sink(discard_log, nullptr);
    qorRALBody_Audio_create((data[1] & 0x20) ? -1 : 0, effects, on_event);
    qorRALBody_Audio_SetVolume(1.0f);  // process-wide: every input starts at full gain
    qorRALBody_Register(on_register);
    void* ud = nullptr;
    const int32_t init = g_table.init ? g_table.init(codec, rate, channels, bits, frames, &ud) : -1;
    Ops ops{data + 6, size - 6};
    uint32_t ts = 0;
    std::vector<uint8_t> copy;
    for (int n = 0; init >= 0 && ud && ops.left && n < 48; n++) {
        const uint8_t op = ops.next();
        switch (op % 12) {
            case 0:
            case 1:
            case 2: {
                uint8_t* buf = nullptr;
                uint32_t cap = 0;
                g_table.getEmptyBuffer(ts, &buf, &cap, ud);
                ts += 20;
                if (!buf) break;
                // The engine fills part or all of the buffer and hands it back.
                const uint32_t fill = (op & 0x80) ? cap : cap * ops.next() / 255;
                for (uint32_t i = 0; i < fill; i++) buf[i] = static_cast<uint8_t>(i * 37 + op);
                if (op % 12 == 2) {
                    // Its own copy at any byte offset: the renderer may not assume alignment.
                    const size_t offset = ops.next() & 7;
                    copy.assign(offset + cap, 0);
                    std::memcpy(copy.data() + offset, buf, cap);
                    buf = copy.data() + offset;
                }
                if (g_track && (op & 0x40) && (op & 0x20)) g_track->failWrites(-32, 1);
                g_table.consumeBuffer(buf, fill, 0, 0, ud);
                break;
            }
            case 3: g_table.pause(ud); break;
            case 4: g_table.resume(ud, 0, 0); break;
            case 5: g_table.flush(0, ud); break;
            case 6: g_table.setTime(ops.next16() * 10u, ud); break;
            case 7: {
                if (op & 0x80) {
                    g_table.clearBuffer(ud);
                    break;
                }
                uint8_t* buf = nullptr;
                uint32_t cap = 0;
                g_table.getEmptyBuffer(ts, &buf, &cap, ud);
                std::vector<uint8_t> mute(cap);
                uint32_t got = 0;
                g_table.setBufferMute(mute.data(), (op & 0x40) ? &got : nullptr, ud);
                break;
            }
            case 8: {
                uint32_t cts = 0;
                g_table.getCurrentCTS(&cts, ud);
                break;
            }
            case 9: g_table.setPlaybackRate(static_cast<int8_t>(ops.next()) * 2, ud); break;
            case 10: qorRALBody_Audio_SetVolume(static_cast<float>(ops.next()) / 200.0f - 0.1f); break;
            default: {
                const uint8_t a = ops.next(), b = ops.next();
                if (op & 0x80) {
                    qorRALBody_Audio_VireoSetParam(a % 11, b & 15, b >> 4);
                } else if (op & 0x40) {
                    const uint32_t eq[7] = {a, b, 1, 2, 3, 4, 5};
                    qorRALBody_Audio_VireoSEQSetParam(a & 7, eq);
                } else {
                    const int16_t multi[10] = {static_cast<int16_t>(a), static_cast<int16_t>(b), 1, 0, 2, 0, 3, 0, 4, 5};
                    qorRALBody_Audio_VireoVMS2SetParam(multi);
                    qorRALBody_Audio_VireoSetParam(9, a & 15, b & 15);
                }
                break;
            }
        }
    }
    if (ud) g_table.deinit(ud);
    qorRALBody_Audio_delete();
    g_track.reset();
    std::memset(&g_table, 0, sizeof g_table);
    return 0;
}
