// Brings the renderer up as the host would (create, with an event callback
// that opens a stand-in track and hands it in), with a settable tick and an
// allocator that counts and can be told to fail.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AudioRenderer.h"
#include "audio_track/audio_track.h"
#include "captured_log.h"
#include "fake_engines.h"
#include "qor_sal.h"
#include "qorRalBody_Audio.h"

struct HostEvent {
    uint32_t code;
    uint32_t v[5];
};

struct RendererHost {
    std::vector<HostEvent> events;
    std::vector<std::unique_ptr<android::AudioTrack>> tracks;  // kept until the test ends
    bool openTrack = true;
    uint32_t latency = 0;
    uint32_t tick = 1000;
    int allocCount = 0;       // live blocks from memory[0]
    int allocFailAt = -1;     // fail the n-th allocation from now (0 = the next)
    std::vector<uint32_t> allocSizes;
};

inline RendererHost* g_host = nullptr;

inline int32_t host_event(uint32_t code, uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e) {
    RendererHost& h = *g_host;
    h.events.push_back(HostEvent{code, {a, b, c, d, e}});
    if (code == QOR_RAL_EVENT_OPEN_TRACK && h.openTrack) {
        h.tracks.push_back(std::make_unique<android::AudioTrack>(a, b));
        h.tracks.back()->setLatency(h.latency);
        qorRALBody_Audio_prepareAudioTrack(h.tracks.back().get());
    }
    return 0;
}

inline uint32_t host_tick() { return g_host->tick; }

inline void* host_alloc(uint32_t size) {
    RendererHost& h = *g_host;
    h.allocSizes.push_back(size);
    if (h.allocFailAt == 0) {
        h.allocFailAt = -1;
        return nullptr;
    }
    if (h.allocFailAt > 0) --h.allocFailAt;
    void* p = qorSALBody_MemAlloc(size);
    if (p) ++h.allocCount;
    return p;
}

inline void host_free(void* p) {
    if (p) --g_host->allocCount;
    qorSALBody_MemFree(p);
}

template <typename Fn>
SalFunction as_slot(Fn f) {
    return reinterpret_cast<SalFunction>(reinterpret_cast<void (*)(void)>(f));
}

class RendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_host = &host;
        g_fake.reset();
        qorRALBody_Audio_SetVolume(1.0f);
        log.clear();
    }
    void TearDown() override {
        for (AudioRendererInfo* r : records) qorRALBody_Audio_deinit(r);
        records.clear();
        qorRALBody_Audio_SetVolume(1.0f);
        qorRALBody_Audio_delete();
        g_host = nullptr;
    }

    // create, then slot in the tick and the counting allocator.
    void create(uint32_t effects, bool withCallback = true, int32_t debugLevel = 0) {
        qorRALBody_Audio_create(debugLevel, effects, withCallback ? host_event : nullptr);
        SalRegisterFunction(SAL_ID_TICK, as_slot(host_tick), nullptr);
        SalRegisterFunction(SAL_ID_MEM_ALLOC, as_slot(host_alloc), nullptr);
        SalRegisterFunction(SAL_ID_MEM_FREE, as_slot(host_free), nullptr);
    }

    AudioRendererInfo* init(uint32_t rate, uint32_t channels, uint32_t bits, uint32_t spc,
                            int32_t expect = 0, uint32_t codec = 1) {
        void* ud = nullptr;
        EXPECT_EQ(qorRALBody_Audio_init(codec, rate, channels, bits, spc, &ud), expect);
        auto* info = static_cast<AudioRendererInfo*>(ud);
        if (info) records.push_back(info);
        return info;
    }

    void deinit(AudioRendererInfo* info) {
        std::erase(records, info);
        EXPECT_EQ(qorRALBody_Audio_deinit(info), 0);
    }

    // getEmptyBuffer, fill, consumeBuffer: what the engine does per buffer.
    void play(AudioRendererInfo* info, const std::vector<uint8_t>& bytes, uint32_t ts = 0) {
        uint8_t* buf = nullptr;
        uint32_t size = 0;
        qorRALBody_Audio_getEmptyBuffer(ts, &buf, &size, info);
        ASSERT_NE(buf, nullptr);
        ASSERT_LE(bytes.size(), size);
        if (!bytes.empty()) std::memcpy(buf, bytes.data(), bytes.size());
        qorRALBody_Audio_consumeBuffer(buf, static_cast<uint32_t>(bytes.size()), 0, 0, info);
    }

    android::AudioTrack& track() { return *host.tracks.back(); }

    RendererHost host;
    CapturedLog log;
    std::vector<AudioRendererInfo*> records;
};

// Little-endian 16-bit samples as bytes.
inline std::vector<uint8_t> pcm16(const std::vector<int16_t>& s) {
    std::vector<uint8_t> b(s.size() * 2);
    if (!b.empty()) std::memcpy(b.data(), s.data(), b.size());
    return b;
}

// count samples whose values run on from `first`.
inline std::vector<int16_t> ramp(int first, int count) {
    std::vector<int16_t> s(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) s[static_cast<size_t>(i)] = static_cast<int16_t>((first + i) & 0x7FFF);
    return s;
}
