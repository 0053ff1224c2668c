// Two renderer streams played at the same time from two threads of one
// process, built with ThreadSanitizer, as two engines would: one create, two
// inits, and in each thread getEmptyBuffer, consumeBuffer, the clock, pause,
// resume and setTime on its own record. Effects are off: the effect engine
// and the speed control are one process-wide instance each, for one stream
// at a time. Each track must receive exactly what its thread wrote.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "audio_track/audio_track.h"
#include "qorRalBody_Audio.h"

namespace {
std::mutex g_tracks_lock;  // the host's own bookkeeping, not the renderer's
std::vector<std::unique_ptr<android::AudioTrack>> g_tracks;
QorRalAudioFunctions g_table;

int32_t on_event(uint32_t code, uint32_t rate, uint32_t channels, uint32_t, uint32_t, uint32_t) {
    if (code == QOR_RAL_EVENT_OPEN_TRACK) {
        std::lock_guard<std::mutex> hold(g_tracks_lock);
        g_tracks.push_back(std::make_unique<android::AudioTrack>(rate, channels));
        qorRALBody_Audio_prepareAudioTrack(g_tracks.back().get());
    }
    return 0;
}

int32_t on_register(uint32_t, void* table, uint32_t) {
    std::memcpy(&g_table, table, sizeof g_table);
    return 0;
}

constexpr int kBuffers = 200;

void play(void* record, int16_t tag, std::vector<int16_t>* sent) {
    uint32_t ts = 0;
    for (int i = 0; i < kBuffers; i++, ts += 20) {
        uint8_t* buf = nullptr;
        uint32_t size = 0;
        g_table.getEmptyBuffer(ts, &buf, &size, record);
        auto* samples = reinterpret_cast<int16_t*>(buf);
        for (uint32_t k = 0; k < size / 2; k++) samples[k] = static_cast<int16_t>(tag + i + static_cast<int>(k));
        sent->insert(sent->end(), samples, samples + size / 2);
        g_table.consumeBuffer(buf, size, 0, 0, record);
        uint32_t cts = 0;
        g_table.getCurrentCTS(&cts, record);
        if (i % 50 == 10) {
            g_table.pause(record);
            g_table.setTime(ts, record);
            g_table.resume(record, 0, 0);
        }
    }
}
}  // namespace

int main() {
    qorRALBody_Audio_create(-1, 0, on_event);
    qorRALBody_Register(on_register);
    void* records[2] = {nullptr, nullptr};
    // Each init opens its track during the call; the two happen one after the other.
    for (void*& r : records)
        if (g_table.init(1, 44100, 2, 16, 512, &r) != 0 || !r) {
            std::fprintf(stderr, "FAIL: init\n");
            return 1;
        }
    if (g_tracks.size() != 2) {
        std::fprintf(stderr, "FAIL: %zu tracks opened\n", g_tracks.size());
        return 1;
    }
    std::vector<int16_t> sent[2];
    std::thread a(play, records[0], int16_t{1000}, &sent[0]);
    std::thread b(play, records[1], int16_t{-7000}, &sent[1]);
    a.join();
    b.join();
    int failures = 0;
    for (int t = 0; t < 2; t++) {
        const android::AudioTrack& track = *g_tracks[static_cast<size_t>(t)];
        if (track.dataSize() != sent[t].size() * 2 || std::memcmp(track.data(), sent[t].data(), track.dataSize()) != 0) {
            std::fprintf(stderr, "FAIL: track %d did not get what its stream wrote\n", t);
            failures++;
        }
    }
    for (void* r : records) g_table.deinit(r);
    qorRALBody_Audio_delete();
    std::printf("renderers_tsan: two streams, %d buffers each, %s\n", kBuffers, failures ? "FAILED" : "passed");
    return failures ? 1 : 0;
}
