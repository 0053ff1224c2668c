// The whole chain behind consumeBuffer with the real speed control and
// effect engine: lengths follow the speed, the signal survives, and a stream
// played twice comes out the same.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "AudioRenderer.h"
#include "audio_track/audio_track.h"
#include "qorRalBody_Audio.h"

namespace {

std::vector<std::unique_ptr<android::AudioTrack>> g_tracks;

int32_t open_track(uint32_t code, uint32_t rate, uint32_t channels, uint32_t, uint32_t, uint32_t) {
    if (code == QOR_RAL_EVENT_OPEN_TRACK) {
        g_tracks.push_back(std::make_unique<android::AudioTrack>(rate, channels));
        qorRALBody_Audio_prepareAudioTrack(g_tracks.back().get());
    }
    return 0;
}

struct Played {
    std::vector<int16_t> out;  // what the track received
    size_t writes = 0;
    size_t buffers = 0;
};

// seconds of a 1 kHz tone at amplitude 16384 in every channel (or only in
// the first when `firstOnly`), played through the renderer at `rate` percent offset.
Played play(uint32_t channels, int32_t rate, uint32_t mode, double seconds, bool firstOnly = false) {
    Played p;
    qorRALBody_Audio_create(-1, 1, open_track);
    void* ud = nullptr;
    EXPECT_EQ(qorRALBody_Audio_init(1, 44100, channels, 16, 1024, &ud), 0);
    auto* info = static_cast<AudioRendererInfo*>(ud);
    if (!info) return p;
    qorRALBody_Audio_VireoSetParam(mode, 0, 0);
    qorRALBody_Audio_setPlaybackRate(rate, info);
    const uint64_t total = static_cast<uint64_t>(seconds * 44100);
    uint64_t frame = 0;
    while (frame < total) {
        uint8_t* buf = nullptr;
        uint32_t size = 0;
        qorRALBody_Audio_getEmptyBuffer(static_cast<uint32_t>(frame * 1000 / 44100), &buf, &size, info);
        const uint32_t frames = static_cast<uint32_t>(std::min<uint64_t>(1024, total - frame));
        std::vector<int16_t> s(static_cast<size_t>(frames) * channels, 0);
        for (uint32_t i = 0; i < frames; ++i) {
            const double v = 16384.0 * std::sin(2.0 * 3.14159265358979 * 1000.0 * static_cast<double>(frame + i) / 44100.0);
            for (uint32_t c = 0; c < (firstOnly ? 1 : channels); ++c)
                s[i * channels + c] = static_cast<int16_t>(std::lrint(v));
        }
        std::memcpy(buf, s.data(), s.size() * 2);
        qorRALBody_Audio_consumeBuffer(buf, static_cast<uint32_t>(s.size() * 2), 0, 0, info);
        frame += frames;
        ++p.buffers;
    }
    android::AudioTrack* t = info->m_pTrack;
    p.writes = t->countOf(android::kTrackWrite);
    p.out.resize(t->dataSize() / 2);
    if (!p.out.empty()) std::memcpy(p.out.data(), t->data(), p.out.size() * 2);
    qorRALBody_Audio_deinit(info);
    qorRALBody_Audio_delete();
    g_tracks.clear();
    return p;
}

int peak(const std::vector<int16_t>& s, size_t from = 0) {
    int m = 0;
    for (size_t i = from; i < s.size(); ++i) m = std::max(m, std::abs(static_cast<int>(s[i])));
    return m;
}

TEST(RendererChain, StereoLengthFollowsTheSpeed) {
    struct Case {
        int32_t rate;
        size_t writes;  // for 43 buffers of 1024 frames (1 s)
    };
    // Input bytes / block bytes, in whole blocks: 43 * 4096 / (4096 * speed).
    const Case cases[] = {{0, 43}, {100, 21}, {-50, 86}, {50, 28}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        const Played p = play(2, c.rate, 0, 43 * 1024 / 44100.0);
        EXPECT_EQ(p.buffers, 43u);
        EXPECT_EQ(p.writes, c.writes);
        EXPECT_EQ(p.out.size(), c.writes * 2048);
        // Bypass halves the tone; the speed control keeps its level.
        EXPECT_NEAR(peak(p.out, 4096), 8192, 400);
    }
}

TEST(RendererChain, FiveOneComesOutAsStereo) {
    const Played p = play(6, 0, 0, 10 * 1024 / 44100.0, true);
    EXPECT_EQ(p.writes, 10u);
    EXPECT_EQ(p.out.size(), 10u * 2048);
    // Front left alone: left carries it (gain 16834/16384), right stays silent.
    int left = 0, right = 0;
    for (size_t i = 4096; i + 1 < p.out.size(); i += 2) {
        left = std::max(left, std::abs(static_cast<int>(p.out[i])));
        right = std::max(right, std::abs(static_cast<int>(p.out[i + 1])));
    }
    EXPECT_NEAR(left, 16834, 600);
    EXPECT_EQ(right, 0);
}

// FNV-1a over the samples, printed so that variants can be compared.
uint32_t fnv(const std::vector<int16_t>& s) {
    uint32_t h = 2166136261u;
    for (int16_t v : s) {
        const uint16_t u = static_cast<uint16_t>(v);
        h = (h ^ (u & 0xFFu)) * 16777619u;
        h = (h ^ (u >> 8)) * 16777619u;
    }
    return h;
}

TEST(RendererChain, SameStreamTwiceGivesTheSameOutput) {
    for (int32_t rate : {0, 50, -50}) {
        std::vector<int16_t> byMode[2];
        for (uint32_t mode : {0u, 6u}) {
            SCOPED_TRACE(testing::Message() << "rate " << rate << " mode " << mode);
            // The engine cross-fades from the mode of the stream before, so
            // compare two streams that both follow one of the same mode.
            play(2, rate, mode, 0.1);
            const Played a = play(2, rate, mode, 0.5);
            const Played b = play(2, rate, mode, 0.5);
            ASSERT_FALSE(a.out.empty());
            EXPECT_EQ(a.out, b.out);
            std::printf("rate %4d mode %u: %zu samples, fnv1a %08x\n", static_cast<int>(rate), mode, a.out.size(),
                        fnv(a.out));
            byMode[mode ? 1 : 0] = a.out;
        }
        // Each stream gets the mode it asked for, whatever the one before used.
        EXPECT_NE(byMode[0], byMode[1]) << "rate " << rate;
    }
}

TEST(RendererChain, MonoIsNeverTouchedByTheEffects) {
    // Mono plays from the far end of the speed control's history: 11 blocks late.
    const Played p = play(1, 0, 1, 24 * 1024 / 44100.0);
    EXPECT_EQ(p.writes, 24u);
    EXPECT_EQ(peak(std::vector<int16_t>(p.out.begin(), p.out.begin() + 10 * 1024)), 0);
    EXPECT_NEAR(peak(p.out, 13 * 1024), 16384, 400);
}

// One session of `frames`-frame stereo buffers at 44.1 kHz, each handed to
// consumeBuffer from `at` (the renderer's own buffer when null); returns what
// the track received and the consumeBuffer answers.
struct Session {
    std::vector<int16_t> out;
    std::vector<int32_t> answers;
};

Session run_buffers(uint32_t frames, uint32_t mode, int32_t rate, const std::vector<std::vector<int16_t>>& buffers,
                    uint8_t* at = nullptr) {
    Session r;
    qorRALBody_Audio_create(-1, 1, open_track);
    void* ud = nullptr;
    EXPECT_EQ(qorRALBody_Audio_init(1, 44100, 2, 16, frames, &ud), 0);
    auto* info = static_cast<AudioRendererInfo*>(ud);
    qorRALBody_Audio_VireoSetParam(mode, 3, 3);
    qorRALBody_Audio_setPlaybackRate(rate, info);
    for (const auto& b : buffers) {
        uint8_t* own = nullptr;
        uint32_t size = 0;
        qorRALBody_Audio_getEmptyBuffer(0, &own, &size, info);
        uint8_t* dst = at ? at : own;
        std::memcpy(dst, b.data(), b.size() * 2);
        r.answers.push_back(qorRALBody_Audio_consumeBuffer(dst, static_cast<uint32_t>(b.size() * 2), 0, 0, info));
    }
    android::AudioTrack* t = info->m_pTrack;
    r.out.resize(t->dataSize() / 2);
    if (!r.out.empty()) std::memcpy(r.out.data(), t->data(), r.out.size() * 2);
    qorRALBody_Audio_deinit(info);
    qorRALBody_Audio_delete();
    g_tracks.clear();
    return r;
}

TEST(RendererChain, RefusedSpeedChangePlaysEveryBufferAtNormalSpeedWithItsEffect) {
    // Rate 101 is refused: the buffers still play, in bypass (mode 0) halved,
    // and only the first consumeBuffer reports the failure. (The first buffer
    // is silent: it carries the fade from whatever mode ran before.)
    const std::vector<std::vector<int16_t>> buffers = {{0, 0, 0, 0}, {1000, -1000, 4, 6}, {-8, 10, 12, 14}};
    const Session s = run_buffers(2, 0, 101, buffers);
    EXPECT_EQ(s.out, (std::vector<int16_t>{0, 0, 0, 0, 500, -500, 2, 3, -4, 5, 6, 7}));
    EXPECT_EQ(s.answers, (std::vector<int32_t>{1, 0, 0}));
}

TEST(RendererChain, BufferAtAnOddAddressSoundsLikeAnAlignedOne) {
    // The engine reads 16-bit words; an odd buffer is processed in an aligned
    // copy (the sanitizer variant reports any misaligned access).
    const std::vector<std::vector<int16_t>> buffers = {{12000, -7000, 300, 9000}, {-20000, 15000, 42, -42}};
    for (uint32_t mode : {0u, 4u, 6u}) {
        SCOPED_TRACE(mode);
        std::vector<uint8_t> foreign(64);
        const Session aligned = run_buffers(2, mode, 0, buffers, foreign.data());
        const Session odd = run_buffers(2, mode, 0, buffers, foreign.data() + 1);
        ASSERT_FALSE(aligned.out.empty());
        EXPECT_EQ(odd.out, aligned.out);
    }
}

}  // namespace
