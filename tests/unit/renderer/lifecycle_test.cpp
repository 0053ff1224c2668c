// Per-stream init and deinit: formats, the host events, the speed-control
// preparation and every failure path (nothing may stay allocated).
#include "renderer_fixture.h"

namespace {

using RendererInit = RendererTest;

// Each row runs create, init and deinit on its own and compares the live block count before and
// after. The buffer size is channels times bytes per sample times samples per channel, so 6
// channels of 16 bits with 1024 samples give 6 * 2 * 1024 = 12288.
TEST_F(RendererInit, FormatsResultsAndBufferSizes) {
    struct Case {
        uint32_t effects, rate, channels, bits, spc;
        // -1 leaves no record, 0 is success, and 1 still hands out a record although the speed
        // control refused the format.
        int32_t result;
        uint32_t bufferSize;
        uint16_t pscChannels;  // 0: speed control not initialised
        // Bytes per block as the speed control takes them, in 16-bit samples after any mixing
        // down. The 8-bit stereo row has a 2048-byte buffer but a block of 1024 * 2 * 2 = 4096
        // bytes.
        uint16_t blockBytes;
        const char* line;  // a trace that must appear
    };
    // The rows expecting malloc() Fail come down to a size that is zero or does not fit: 4 bits
    // make 4 / 8 = 0 whole bytes per sample, and 0x10000 * 2 * 0x8000 is exactly 2^32, which is 0
    // in 32 bits.
    const Case cases[] = {
        {1, 44100, 2, 16, 1024, 0, 4096, 2, 4096, "Init PlaySpeed control Successed BufferSize(4096)"},
        {1, 48000, 2, 16, 1024, 0, 4096, 2, 4096, "SamplingRate = 48000"},
        {1, 48001, 2, 16, 1024, -1, 0, 0, 0,
         "[RalBody, 249] Ral_Audio_init SamplingRate(48001) is not supported\n"},
        {1, 96000, 2, 16, 1024, -1, 0, 0, 0, "SamplingRate(96000) is not supported"},
        // Six channels reach the speed control mixed down to two.
        {1, 48000, 6, 16, 1024, 0, 12288, 2, 4096, "NumOfChannels = 6"},
        {1, 8000, 1, 16, 160, 0, 320, 1, 320, "NumOfSamplesPerChannel = 160"},
        // Three channels: the speed control refuses, init still yields a record.
        {1, 44100, 3, 16, 1024, 1, 6144, 0, 0,
         "[AudioRenderer 336] Init PlaySpeed control Failed(44100) (3) (6144)\n"},
        // A block longer than the speed control takes.
        {1, 44100, 2, 16, 4096, 1, 16384, 0, 0, "Init PlaySpeed control Failed(44100) (2) (16384)"},
        // Blocks that do not fit 16 bits never wrap into an accepted length.
        {1, 44100, 2, 16, 65536 + 1024, 1, 4 * (65536 + 1024), 0, 0, "Init PlaySpeed control Failed"},
        {1, 44100, 2, 8, 1024, 0, 2048, 2, 4096, "BitsPerSample = 8"},
        {0, 44100, 3, 16, 1024, 0, 6144, 0, 0, "CodecType = 1, SamplingRate = 44100"},
        {0, 22050, 2, 24, 100, 0, 600, 0, 0, "BitsPerSample = 24"},
        // Sizes of zero cannot be allocated.
        {0, 44100, 0, 16, 1024, -1, 0, 0, 0, "[RalBody, 280] Ral_Audio_init - malloc() Fail\n"},
        {0, 44100, 2, 4, 1024, -1, 0, 0, 0, "[RalBody, 280] Ral_Audio_init - malloc() Fail\n"},
        {0, 44100, 2, 16, 0, -1, 0, 0, 0, "[RalBody, 280] Ral_Audio_init - malloc() Fail\n"},
        // A size that wraps in 32 bits is refused rather than under-allocated.
        {0, 44100, 0x10000, 16, 0x8000, -1, 0, 0, 0, "[RalBody, 280] Ral_Audio_init - malloc() Fail\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz " << c.channels << " ch " << c.bits << " bit "
                                        << c.spc << " effects " << c.effects);
        // A fresh create per row matters because deinit leaves m_uSpeedReady set. Without it, a
        // row that expects 0 could see the 1 of the row before.
        create(c.effects);
        // Cleared after create, so that the effect calls indexed from 0 below are counted from the
        // start of init.
        g_fake.reset();
        log.clear();
        const int live = host.allocCount;
        const size_t events = host.events.size();
        // The fixture's init checks the return code itself and remembers the record, so TearDown
        // still releases it if an assertion ends the test early.
        AudioRendererInfo* info = init(c.rate, c.channels, c.bits, c.spc, c.result);
        EXPECT_TRUE(log.contains("0:[AudioRenderer 237] Renderer init!!\n"));
        EXPECT_TRUE(log.contains(c.line)) << c.line;
        // A failed init must not have raised any host event either, or the host would hold an open
        // track that no deinit closes. There is no record, so the row ends here.
        if (c.result < 0) {
            EXPECT_EQ(info, nullptr);
            EXPECT_EQ(host.allocCount, live);
            EXPECT_EQ(host.events.size(), events);
            continue;
        }
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->m_uBufferSize, c.bufferSize);
        EXPECT_EQ(info->m_uPauseOrSeekTimeStamp, kRalUnset);
        EXPECT_EQ(info->m_uLastWriteTick, host.tick);
        EXPECT_EQ(info->m_fLeftVolume, 1.0f);
        EXPECT_EQ(info->m_fRightVolume, 1.0f);
        EXPECT_EQ(g_stRalControl.m_pCurrent, info);
        if (c.pscChannels) {
            EXPECT_EQ(g_fake.pscChannels, c.pscChannels);
            // The block goes to the speed control in samples per channel, not bytes: 1024 here
            // where m_usBlockBytes is 4096.
            EXPECT_EQ(g_fake.pscBlock, c.spc);
            EXPECT_EQ(g_stRalControl.m_uSpeedReady, 1u);
            EXPECT_EQ(g_stRalControl.m_usBlockBytes, c.blockBytes);
            EXPECT_EQ(g_fake.pscSpeeds, std::vector<int32_t>{0});
        } else {
            EXPECT_EQ(g_stRalControl.m_uSpeedReady, 0u);
        }
        // With effects off the speed control is not even tried, which is why 44100 Hz with three
        // channels gives 0 here and 1 with effects on.
        if (!c.effects) {
            EXPECT_TRUE(g_fake.effectCalls.empty());
            EXPECT_EQ(g_fake.pscInitCalls, 0);
        } else {
            ASSERT_GE(g_fake.effectCalls.size(), 4u);
            EXPECT_EQ(g_fake.effectCalls[0], "VireoInit");
            // The effects are told the channel count of the stream itself, so the six-channel row
            // expects 6 here although the speed control gets 2.
            EXPECT_EQ(g_fake.effectCalls[1],
                      "VireoContentProperty " + std::to_string(c.rate) + " " + std::to_string(c.channels));
            EXPECT_EQ(g_fake.effectCalls[2], "VireoSetOutputPath 0");
            EXPECT_EQ(g_fake.effectCalls[3], "VireoSetVolumeProperty 1000");
        }
        deinit(info);
        EXPECT_EQ(host.allocCount, live);
    }
}

// The track arrives while init is still running: init raises the open event, and host_event
// creates the track and passes it to prepareAudioTrack before it returns. The new record must
// therefore already be the current one when the event goes out.
TEST_F(RendererInit, HostOpensTheTrackDuringInitAndClosesItAtDeinit) {
    // Must be set before init, because host_event copies it to the track as it opens it.
    host.latency = 120;
    create(1);
    AudioRendererInfo* info = init(44100, 2, 16, 1024);
    ASSERT_EQ(host.events.size(), 1u);
    EXPECT_EQ(host.events[0].code, 0x60001u);
    const uint32_t open[5] = {44100, 2, 0, 0, 0};
    EXPECT_TRUE(std::equal(open, open + 5, host.events[0].v));
    ASSERT_EQ(info->m_pTrack, &track());
    EXPECT_EQ(info->m_uLatency, 120u);
    EXPECT_TRUE(log.contains("0:[AudioRenderer 392] Audio Latency(120)\n"));
    android::AudioTrack* t = &track();
    // This single latency query is call 0 of the track, so stop and flush are calls 1 and 2 below.
    EXPECT_EQ(t->countOf(android::kTrackLatency), 1u);

    log.clear();
    // Drops the calls made by init, so the comparison below proves that deinit makes exactly one
    // effect call.
    g_fake.effectCalls.clear();
    deinit(info);
    // Stop and flush go to the track before the host is asked to close it.
    ASSERT_EQ(t->callCount(), 3u);
    EXPECT_EQ(t->call(1).kind, android::kTrackStop);
    EXPECT_EQ(t->call(2).kind, android::kTrackFlush);
    ASSERT_EQ(host.events.size(), 2u);
    EXPECT_EQ(host.events[1].code, 0x60002u);
    const uint32_t zeros[5] = {};
    EXPECT_TRUE(std::equal(zeros, zeros + 5, host.events[1].v));
    EXPECT_TRUE(log.contains("[AudioRenderer 450] qorRALBody_Audio_deinit!!\n"));
    EXPECT_TRUE(log.contains("0:[AudioRenderer 468(0)] Java Audio Close Start.\n"));
    EXPECT_TRUE(log.contains("0:[AudioRenderer 470(0)] Java Audio Close Done.\n"));
    EXPECT_TRUE(log.contains("0:[AudioRenderer 486(0)] qorRALBody_Audio_deinit Done.n"));
    EXPECT_EQ(g_fake.effectCalls, std::vector<std::string>{"VireoInit"});
    EXPECT_EQ(g_stRalControl.m_pStaging, nullptr);
    EXPECT_EQ(g_stRalControl.m_pSpeedOut, nullptr);
    EXPECT_EQ(g_stRalControl.m_uSpeedReady, 1u);  // left as it was
}

// The host's latency of 80 never gets through, since it travels only with the track that the
// callback would have opened.
TEST_F(RendererInit, WithoutCallbackThereIsNoTrackAndNoLatency) {
    host.latency = 80;
    create(1, false);
    AudioRendererInfo* info = init(44100, 2, 16, 1024);
    EXPECT_EQ(info->m_pTrack, nullptr);
    EXPECT_EQ(info->m_uLatency, 0u);
    EXPECT_TRUE(log.contains("0:[AudioRenderer 392] Audio Latency(0)\n"));
    deinit(info);
    EXPECT_TRUE(host.events.empty());
    EXPECT_FALSE(log.contains("Java Audio Close"));
}

TEST_F(RendererInit, DeinitOfNothingOnlyTraces) {
    create(1);
    EXPECT_EQ(qorRALBody_Audio_deinit(nullptr), 0);
    EXPECT_TRUE(log.contains("0:[AudioRenderer 454] static_deinit NULL!!\n"));
    EXPECT_TRUE(host.events.empty());
}

// Records may overlap, but there is only one pair of speed buffers, held in g_stRalControl. The
// second init allocates four blocks and frees the first one's pair, a net gain of two.
TEST_F(RendererInit, SecondInitReplacesTheSpeedBuffers) {
    create(1);
    AudioRendererInfo* first = init(44100, 2, 16, 1024);
    uint8_t* staging = g_stRalControl.m_pStaging;
    // Guards the count below: had the first init got no speed buffers, there would be none to free
    // and the gain would be four.
    ASSERT_NE(staging, nullptr);
    const int live = host.allocCount;
    const size_t allocsBefore = host.allocSizes.size();
    AudioRendererInfo* second = init(44100, 2, 16, 512);
    EXPECT_EQ(g_stRalControl.m_pCurrent, second);
    // Record and buffer of the second, plus its own pair of speed buffers.
    EXPECT_EQ(host.allocCount, live + 2);
    const std::vector<uint32_t> sizes(host.allocSizes.begin() + static_cast<long>(allocsBefore),
                                      host.allocSizes.end());
    // In order of allocation: the record, its buffer of 512 * 2 * 2 = 2048 bytes, then the speed
    // buffers of two blocks and one block.
    EXPECT_EQ(sizes, (std::vector<uint32_t>{sizeof(AudioRendererInfo), 2048, 4096, 2048}));
    EXPECT_EQ(g_stRalControl.m_usBlockBytes, 2048);
    deinit(second);
    deinit(first);
}

// Init allocates the record, the stream buffer and then two speed buffers. Losing either of the
// first two is fatal, while losing a speed buffer only turns the speed stage off and still returns
// 0.
TEST_F(RendererInit, AllocationFailuresLeaveNothingBehind) {
    struct Case {
        int failAt;  // which allocation of init fails
        int32_t result;
        const char* line;
        uint32_t speedReady;
    };
    const Case cases[] = {
        {0, -1, "0:[RalBody, 241] Ral_Audio_init - malloc() Fail\n", 0},
        {1, -1, "0:[RalBody, 280] Ral_Audio_init - malloc() Fail\n", 0},
        {2, 0, "0:[AudioRenderer 371] Init PlaySpeed control Failed(reason Memory)\n", 0},
        {3, 0, "0:[AudioRenderer 371] Init PlaySpeed control Failed(reason Memory)\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failAt);
        create(1);
        log.clear();
        const int live = host.allocCount;
        // Armed after create, so the count starts with init's own first allocation. host_alloc
        // disarms it once it has fired, so later allocations succeed again.
        host.allocFailAt = c.failAt;
        AudioRendererInfo* info = init(44100, 2, 16, 1024, c.result);
        EXPECT_TRUE(log.contains(c.line));
        EXPECT_EQ(g_stRalControl.m_uSpeedReady, c.speedReady);
        EXPECT_EQ(g_stRalControl.m_pStaging, nullptr);
        EXPECT_EQ(g_stRalControl.m_pSpeedOut, nullptr);
        if (info) {
            // Only the record and its buffer may remain. When the fourth allocation fails, the
            // speed buffer already obtained has to be given back for this to hold.
            EXPECT_EQ(host.allocCount, live + 2);
            // Without the speed stage the buffers play at normal speed and stamp the clock.
            host.tick = 5555;
            play(info, std::vector<uint8_t>(4096, 1));
            EXPECT_EQ(track().countOf(android::kTrackWrite), 1u);
            EXPECT_EQ(track().dataSize(), 4096u);
            EXPECT_EQ(info->m_uLastWriteTick, 5555u);
            host.tick = 1000;
            deinit(info);
        }
        // Holds for both outcomes: a fatal row must have cleaned up inside init, the others by the
        // deinit above.
        EXPECT_EQ(host.allocCount, live);
    }
}

// Here both speed buffers can be had but the engine rejects the speed. Init still returns 0, the
// fixture's default expectation, and must not keep the staging buffer.
TEST_F(RendererInit, FailedSpeedSettingKeepsTheStageOff) {
    create(1);
    g_fake.pscSpeedFails = true;
    AudioRendererInfo* info = init(44100, 2, 16, 1024);
    EXPECT_TRUE(log.contains("0:[AudioRenderer 347] SetVireoPSC_Speed Failed\n"));
    EXPECT_EQ(g_stRalControl.m_uSpeedReady, 0u);
    EXPECT_EQ(g_stRalControl.m_pStaging, nullptr);
    deinit(info);
}

}  // namespace
