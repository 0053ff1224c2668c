// Buffer flow without effects: gain, direct writes, clock, transport
// controls and bad input.
#include <cmath>
#include <algorithm>
#include <functional>

#include "renderer_fixture.h"

namespace {

using RendererFlow = RendererTest;

// Gain is limited to 0 to 1, and NaN counts as 0. The words are gain * 32767 and gain * 127 with
// the fraction dropped: 0.5 gives 16383 and 63, and 0.001 gives 32 and 0.
TEST_F(RendererFlow, SetVolumeScalesTheGainWords) {
    struct Case {
        float gain, f;
        uint32_t g16, g8;
    };
    const Case cases[] = {
        {0.5f, 0.5f, 16383, 63},     {1.0f, 1.0f, 32767, 127}, {1.5f, 1.0f, 32767, 127},
        {0.25f, 0.25f, 8191, 31},    {0.0f, 0.0f, 0, 0},       {-3.0f, 0.0f, 0, 0},
        {0.001f, 0.001f, 32, 0},     {NAN, 0.0f, 0, 0},
    };
    create(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gain);
        EXPECT_EQ(qorRALBody_Audio_SetVolume(c.gain), 0);
        EXPECT_EQ(g_fGain, c.f);
        EXPECT_EQ(g_uiGain16, c.g16);
        EXPECT_EQ(g_uiGain8, c.g8);
    }
    EXPECT_TRUE(log.contains("[qorRALBody_Audio_SetVolume 1271] gain(0.5)\n"));
}

// Each sample is multiplied by its gain word, divided by 32767 or 127, and cut towards zero: -1000
// * 16383 / 32767 is -499.98, so -499. 8-bit samples are scaled as plain numbers from 0, not
// around the middle value 128: 200 * 63 / 127 gives 99.
TEST_F(RendererFlow, GainPassOnWhatReachesTheTrack) {
    struct Case {
        const char* name;
        float gain;
        uint32_t bits;
        std::vector<uint8_t> in, out;
    };
    const auto s16 = [](std::initializer_list<int16_t> v) { return pcm16(std::vector<int16_t>(v)); };
    const Case cases[] = {
        {"half 16", 0.5f, 16, s16({-1000, 1000, 32767, -32768, 1, -1}), s16({-499, 499, 16383, -16383, 0, 0})},
        {"half 8", 0.5f, 8, {200, 0, 255, 128, 1}, {99, 0, 126, 63, 0}},
        {"unity 16", 1.0f, 16, s16({-1000, 12345}), s16({-1000, 12345})},
        {"above unity 8", 2.0f, 8, {200, 17}, {200, 17}},
        {"negative 8 is zero, not 128", -3.0f, 8, {200, 128, 255}, {0, 0, 0}},
        {"negative 16", -3.0f, 16, s16({-1000, 1000}), s16({0, 0})},
        // The odd last byte of 16-bit PCM is left alone.
        {"odd byte count", 0.5f, 16, {0xE8, 0x03, 0x7F}, {0xF3, 0x01, 0x7F}},
        {"quarter 16", 0.25f, 16, s16({32767, -32767}), s16({8191, -8191})},
        {"24-bit untouched", 0.5f, 24, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        create(0);
        // Set before init: the gain is global, not part of the record, so a renderer opened later
        // uses it too.
        qorRALBody_Audio_SetVolume(c.gain);
        AudioRendererInfo* info = init(44100, 2, c.bits, 64);
        play(info, c.in);
        // The sizes must agree first, which also proves that the gain pass neither drops nor adds
        // bytes.
        ASSERT_EQ(track().dataSize(), c.out.size());
        EXPECT_EQ(std::vector<uint8_t>(track().data(), track().data() + track().dataSize()), c.out);
        deinit(info);
    }
}

TEST_F(RendererFlow, FirstBufferStartsTheTrackOnce) {
    create(0);
    AudioRendererInfo* info = init(44100, 2, 16, 256);
    // Init opens the track but does not start it; starting is left to the first buffer.
    EXPECT_EQ(track().countOf(android::kTrackStart), 0u);
    play(info, std::vector<uint8_t>(1024, 3), 40);
    play(info, std::vector<uint8_t>(1024, 4), 80);
    EXPECT_EQ(track().countOf(android::kTrackStart), 1u);
    EXPECT_EQ(track().countOf(android::kTrackWrite), 2u);
    EXPECT_EQ(log.count("[AudioRenderer 503]TEST  AUDIOTRACK"), 1);
    // The count above looks at the text alone; this also ties the line to its tag and to priority
    // 6, Android's error level.
    bool errorLine = false;
    for (const auto& l : log.lines())
        errorLine |= l.prio == 6 && l.tag == "QorAudioRenderer" && l.text == "[AudioRenderer 503]TEST  AUDIOTRACK";
    EXPECT_TRUE(errorLine);
    // consumeBuffer alone starts a track that getEmptyBuffer never saw.
    AudioRendererInfo* other = init(44100, 2, 16, 256);
    std::vector<uint8_t> b(1024, 9);
    qorRALBody_Audio_consumeBuffer(b.data(), 1024, 0, 0, other);
    EXPECT_EQ(track().countOf(android::kTrackStart), 1u);
    EXPECT_EQ(other->m_bTrackStarted, 1);
    deinit(other);
    deinit(info);
}

// While running, the clock is the base less the latency, held at 0 when the latency is larger. A
// frozen time takes the place of that sum and is answered as it is. Frozen is told by kRalUnset,
// not by zero, so 0 counts as a real time.
TEST_F(RendererFlow, ClockRules) {
    struct Case {
        const char* name;
        uint32_t base, latency, frozen, lastWrite, expect;
    };
    const Case cases[] = {
        {"running", 1000, 100, kRalUnset, 5, 900},
        {"base below latency", 40, 100, kRalUnset, 5, 0},
        {"base equals latency", 100, 100, kRalUnset, 5, 0},
        {"paused answers the frozen time", 1000, 100, 333, kRalUnset, 333},
        {"frozen zero is a time", 1000, 100, 0, kRalUnset, 0},
        // No write tick while running: no elapsed time is invented.
        {"no write tick", 1000, 100, kRalUnset, kRalUnset, 900},
    };
    create(0);
    AudioRendererInfo* info = init(44100, 2, 16, 256);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        info->m_uBaseCTS = c.base;
        info->m_uLatency = c.latency;
        info->m_uPauseOrSeekTimeStamp = c.frozen;
        info->m_uLastWriteTick = c.lastWrite;
        // Far from any write tick in the table, so a clock that added elapsed time would miss the
        // expected values.
        host.tick = 77777;
        // Starts at 1, which no case expects, so an answer that was not written cannot pass for a
        // 0.
        uint32_t t = 1;
        EXPECT_EQ(qorRALBody_Audio_getCurrentCTS(&t, info), 0);
        EXPECT_EQ(t, c.expect);
        EXPECT_EQ(info->m_uLastCTS, c.expect);
    }
    // The paused-clock line is a level-1 trace: the load-time trace table drops it.
    EXPECT_FALSE(log.contains("m_uPauseOrSeekTimeStamp"));
    info->m_uPauseOrSeekTimeStamp = kRalUnset;
    host.tick = 1000;
    deinit(info);
}

// One record goes through play, pause, seek, resume, running seek and flush, and each step relies
// on the state the one before left. With a latency of 100, the running clock reads 100 below the
// last base set.
TEST_F(RendererFlow, PauseResumeSetTimeFlush) {
    host.latency = 100;
    create(0);
    AudioRendererInfo* info = init(44100, 2, 16, 256);
    android::AudioTrack& t = track();
    uint32_t cts = 0;
    host.tick = 2000;
    play(info, std::vector<uint8_t>(1024, 5), 1000);
    EXPECT_EQ(info->m_uLastWriteTick, 2000u);
    EXPECT_EQ(info->m_uLastCTS, 900u);

    // Pausing keeps the clock's present answer, 1000 - 100 = 900, and forgets the last write tick.
    qorRALBody_Audio_pause(info);
    EXPECT_EQ(t.countOf(android::kTrackPause), 1u);
    EXPECT_EQ(info->m_uPauseOrSeekTimeStamp, 900u);
    EXPECT_EQ(info->m_uLastWriteTick, kRalUnset);
    EXPECT_EQ(log.count("] static_pause track "), 1);
    // The engine keeps asking for buffers: the clock stays frozen.
    uint8_t* buf;
    uint32_t size;
    // Passes a new time, 2000, as a feeding engine would; while paused it must not show in the
    // clock.
    qorRALBody_Audio_getEmptyBuffer(2000, &buf, &size, info);
    qorRALBody_Audio_getCurrentCTS(&cts, info);
    EXPECT_EQ(cts, 900u);
    // A second pause keeps the first frozen time and leaves the track alone.
    qorRALBody_Audio_pause(info);
    EXPECT_EQ(info->m_uPauseOrSeekTimeStamp, 900u);
    EXPECT_EQ(t.countOf(android::kTrackPause), 1u);
    EXPECT_EQ(log.count("] static_pause track "), 1);

    // While paused the seek replaces the frozen time, which is answered without taking off the
    // latency: 5000. After the resume the same base reads 4900.
    qorRALBody_Audio_setTime(5000, info);
    EXPECT_TRUE(log.contains("0:[AudioRenderer 1085] static_setTime uCTS = 5000\n"));
    qorRALBody_Audio_getCurrentCTS(&cts, info);
    EXPECT_EQ(cts, 5000u);

    // Filled with a non-zero value so that the clearing done by resume can be seen at both ends of
    // the buffer.
    std::memset(info->m_pBuffer, 0x55, info->m_uBufferSize);
    host.tick = 3000;
    // Marks the place in the track's call list, so that the next checks can demand exactly two
    // calls in order: full volume first, then start.
    const size_t before = t.callCount();
    qorRALBody_Audio_resume(info, 0, 0);
    ASSERT_EQ(t.callCount(), before + 2);
    EXPECT_EQ(t.call(before).kind, android::kTrackSetVolume);
    EXPECT_EQ(t.call(before).left, 1.0f);
    EXPECT_EQ(t.call(before).right, 1.0f);
    EXPECT_EQ(t.call(before + 1).kind, android::kTrackStart);
    EXPECT_EQ(info->m_uLastWriteTick, 3000u);
    EXPECT_EQ(info->m_uPauseOrSeekTimeStamp, kRalUnset);
    EXPECT_EQ(info->m_pBuffer[0], 0);
    EXPECT_EQ(info->m_pBuffer[info->m_uBufferSize - 1], 0);
    EXPECT_TRUE(log.contains("[AudioRenderer 1032] Resume. clearBuffer!! \n"));
    EXPECT_TRUE(log.contains("0:[AudioRenderer 1040] static_resume track "));
    qorRALBody_Audio_getCurrentCTS(&cts, info);
    EXPECT_EQ(cts, 4900u);

    // setTime while running moves only the base.
    qorRALBody_Audio_setTime(7000, info);
    EXPECT_EQ(info->m_uPauseOrSeekTimeStamp, kRalUnset);
    qorRALBody_Audio_getCurrentCTS(&cts, info);
    EXPECT_EQ(cts, 6900u);

    // A flush empties the track but leaves the time alone: the base stays at 7000.
    qorRALBody_Audio_flush(0, info);
    EXPECT_EQ(t.countOf(android::kTrackFlush), 1u);
    EXPECT_TRUE(log.contains("0:[AudioRenderer 1064] static_flush track "));
    EXPECT_EQ(info->m_uBaseCTS, 7000u);
    deinit(info);
}

// With codec type 0, pause and resume still answer but make no pause, volume or start call on the
// track, and resume does not clear the buffer.
TEST_F(RendererFlow, ZeroCodecTypeLeavesTheTrackAloneOnPauseAndResume) {
    create(0);
    AudioRendererInfo* info = init(44100, 2, 16, 256, 0, /*codec*/ 0);
    qorRALBody_Audio_pause(info);
    qorRALBody_Audio_resume(info, 0, 0);
    EXPECT_EQ(track().countOf(android::kTrackPause), 0u);
    EXPECT_EQ(track().countOf(android::kTrackStart), 0u);
    EXPECT_EQ(track().countOf(android::kTrackSetVolume), 0u);
    // No write tick after such a resume; the clock still follows the base.
    EXPECT_EQ(info->m_uLastWriteTick, kRalUnset);
    qorRALBody_Audio_setTime(500, info);
    uint32_t cts = 1;
    qorRALBody_Audio_getCurrentCTS(&cts, info);
    EXPECT_EQ(cts, 500u);
    EXPECT_FALSE(log.contains("Resume. clearBuffer"));
    deinit(info);
}

TEST_F(RendererFlow, ClearAndMute) {
    create(0);
    // Mono 16-bit with 8 frames makes a buffer of 16 bytes, the size that the checks below count
    // on.
    AudioRendererInfo* info = init(44100, 1, 16, 8);
    std::memset(info->m_pBuffer, 0x11, info->m_uBufferSize);
    qorRALBody_Audio_clearBuffer(info);
    EXPECT_EQ(std::vector<uint8_t>(info->m_pBuffer, info->m_pBuffer + 16), std::vector<uint8_t>(16, 0));
    EXPECT_TRUE(log.contains("0:[AudioRenderer 976] static_clearBuffer\n"));

    // Four bytes longer than the renderer's buffer, to show where muting stops. It zeroes the
    // renderer's own buffer size, so a caller's buffer must hold at least that much.
    std::vector<uint8_t> mine(20, 0x22);
    uint32_t size = 0;
    EXPECT_EQ(qorRALBody_Audio_setBufferMute(mine.data(), &size, info), 0);
    EXPECT_EQ(size, 16u);
    std::vector<uint8_t> expect(20, 0x22);
    std::fill(expect.begin(), expect.begin() + 16, 0);
    EXPECT_EQ(mine, expect);
    // Without a size pointer the buffer is still muted, but the answer is 1.
    std::fill(mine.begin(), mine.end(), 0x22);
    EXPECT_EQ(qorRALBody_Audio_setBufferMute(mine.data(), nullptr, info), 1);
    EXPECT_EQ(mine, expect);
    EXPECT_EQ(qorRALBody_Audio_setBufferMute(nullptr, &size, info), 1);

    // The pointer is taken away to reach the error trace and put back, so that deinit finds the
    // record as init made it.
    uint8_t* keep = info->m_pBuffer;
    info->m_pBuffer = nullptr;
    qorRALBody_Audio_clearBuffer(info);
    EXPECT_TRUE(log.contains("0:[AudioRenderer 981] static_clearBuffer Error!\n"));
    info->m_pBuffer = keep;
    deinit(info);
}

TEST_F(RendererFlow, FailingWritesAreReportedAndNotStamped) {
    struct Case {
        uint32_t size;
        const char* line;
    };
    // A full buffer of 256 * 4 = 1024 bytes fails with one trace, while shorter and longer ones
    // fail with another. The caller is answered 0 in each case.
    for (const Case& c : {Case{1024, "[AudioRenderer 903] Write Error!!(-32)!!\n"},
                          Case{1000, "[AudioRenderer 895] Write Error!!(-32)!!\n"},
                          Case{4000, "[AudioRenderer 895] Write Error!!(-32)!!\n"}}) {
        SCOPED_TRACE(c.size);
        create(0);
        AudioRendererInfo* info = init(44100, 2, 16, 256);
        // Just one write fails with -32, so the second consumeBuffer below can succeed on the same
        // track.
        track().failWrites(-32, 1);
        host.tick = 4444;
        // At least 1024 bytes, because the second write takes 1024 even when the first was given
        // 1000.
        std::vector<uint8_t> b(std::max<uint32_t>(c.size, 1024), 1);
        EXPECT_EQ(qorRALBody_Audio_consumeBuffer(b.data(), c.size, 0, 0, info), 0);
        EXPECT_TRUE(log.contains(c.line));
        // Still the tick from init. The failed write at 4444 must not stamp it, or the clock would
        // count sound that was not delivered.
        EXPECT_EQ(info->m_uLastWriteTick, 1000u);
        EXPECT_EQ(track().dataSize(), 0u);
        // The next write goes through and stamps the clock.
        EXPECT_EQ(qorRALBody_Audio_consumeBuffer(b.data(), 1024, 0, 0, info), 0);
        EXPECT_EQ(info->m_uLastWriteTick, 4444u);
        // Back to 1000, since the next round expects init to stamp that value.
        host.tick = 1000;
        deinit(info);
    }
}

TEST_F(RendererFlow, OversizedAndEmptyBuffers) {
    create(0);
    AudioRendererInfo* info = init(44100, 2, 16, 256);
    // Half gain makes the gain pass touch the samples, so it too must keep within the buffer when
    // the size given is too large.
    qorRALBody_Audio_SetVolume(0.5f);
    // More than the renderer's buffer holds: only the buffer's size is used.
    uint8_t* buf;
    uint32_t size;
    qorRALBody_Audio_getEmptyBuffer(0, &buf, &size, info);
    std::memset(buf, 0x10, size);
    // Claims 4096 bytes for a buffer of 1024. Trusting the claim would read and scale memory past
    // its end.
    EXPECT_EQ(qorRALBody_Audio_consumeBuffer(buf, size * 4, 0, 0, info), 0);
    EXPECT_EQ(track().dataSize(), size);
    // Nothing at all: an empty write, the clock stamped.
    host.tick = 1234;
    EXPECT_EQ(qorRALBody_Audio_consumeBuffer(buf, 0, 0, 0, info), 0);
    // A null buffer counts as empty whatever size comes with it, so the 100 bytes are not read.
    EXPECT_EQ(qorRALBody_Audio_consumeBuffer(nullptr, 100, 0, 0, info), 0);
    EXPECT_EQ(track().dataSize(), size);
    EXPECT_EQ(info->m_uLastWriteTick, 1234u);
    host.tick = 1000;
    deinit(info);
}

// When no track could be opened the sound is dropped, but the tick and clock move on as if it had
// been written, so playback timed by this clock does not stall.
TEST_F(RendererFlow, NoTrackDropsButStamps) {
    host.openTrack = false;
    create(0);
    AudioRendererInfo* info = init(44100, 2, 16, 256);
    host.tick = 3210;
    play(info, std::vector<uint8_t>(1024, 1), 500);
    EXPECT_EQ(info->m_uLastWriteTick, 3210u);
    EXPECT_EQ(info->m_uLastCTS, 500u);
    host.tick = 1000;
    deinit(info);
}

TEST_F(RendererFlow, MissingHandles) {
    struct Case {
        const char* name;
        std::function<int32_t()> call;
        const char* line;  // nullptr: no trace
    };
    // The address 1 and the sevens are marks, not usable values: the checks after the loop show
    // that a missing record still sets the outputs to null and 0.
    uint8_t* buf = reinterpret_cast<uint8_t*>(1);
    uint32_t size = 7, cts = 7;
    uint8_t bytes[4] = {};
    const Case cases[] = {
        {"consumeBuffer", [&] { return qorRALBody_Audio_consumeBuffer(bytes, 4, 0, 0, nullptr); },
         "0:[AudioRenderer 823] Handle is NULL."},
        {"setBufferMute", [&] { return qorRALBody_Audio_setBufferMute(bytes, &size, nullptr); },
         "0:[AudioRenderer 950] Handle is NULL."},
        {"clearBuffer", [&] { return qorRALBody_Audio_clearBuffer(nullptr); }, "0:[AudioRenderer 969] Handle is NULL."},
        {"pause", [&] { return qorRALBody_Audio_pause(nullptr); }, "0:[AudioRenderer 991] Handle is NULL."},
        {"resume", [&] { return qorRALBody_Audio_resume(nullptr, 0, 0); }, "0:[AudioRenderer 1021] Handle is NULL."},
        {"flush", [&] { return qorRALBody_Audio_flush(0, nullptr); }, "0:[AudioRenderer 1052] Handle is NULL."},
        {"setTime", [&] { return qorRALBody_Audio_setTime(5, nullptr); }, "0:[AudioRenderer 1073] Handle is NULL."},
        {"getEmptyBuffer", [&] { return qorRALBody_Audio_getEmptyBuffer(5, &buf, &size, nullptr); }, nullptr},
        {"getEmptyBuffer null outs", [&] { return qorRALBody_Audio_getEmptyBuffer(5, nullptr, nullptr, nullptr); },
         nullptr},
        {"getCurrentCTS", [&] { return qorRALBody_Audio_getCurrentCTS(&cts, nullptr); }, nullptr},
        {"getCurrentCTS null out", [&] { return qorRALBody_Audio_getCurrentCTS(nullptr, nullptr); }, nullptr},
        {"setPlaybackRate", [&] { return qorRALBody_Audio_setPlaybackRate(50, nullptr); }, nullptr},
    };
    create(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, as the calls share the text "Handle is NULL." and an earlier line
        // could satisfy a later check.
        log.clear();
        EXPECT_EQ(c.call(), 0);
        if (c.line) {
            EXPECT_TRUE(log.contains(c.line));
        } else {
            EXPECT_FALSE(log.contains("Handle is NULL."));
        }
    }
    // Set by the case with real out pointers; the null-outs case after it had nothing to write to.
    EXPECT_EQ(buf, nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(cts, 0u);
    // Null out pointers with a record are safe too.
    AudioRendererInfo* info = init(44100, 2, 16, 256);
    // The time given still becomes the base, so a caller can pass it without taking a buffer.
    EXPECT_EQ(qorRALBody_Audio_getEmptyBuffer(10, nullptr, nullptr, info), 0);
    EXPECT_EQ(info->m_uBaseCTS, 10u);
    EXPECT_EQ(qorRALBody_Audio_getCurrentCTS(nullptr, info), 0);
    deinit(info);
}

}  // namespace
