// The speed stage's block arithmetic, checked through a recording speed
// control: which input samples went into each block, and what was written.
#include "renderer_fixture.h"

namespace {

class SpeedStage : public RendererTest {
protected:
    // A 1024-frame 16-bit stream with effects, as in the usual device setup.
    AudioRendererInfo* start(uint32_t channels = 2, uint32_t spc = 1024) {
        create(1);
        AudioRendererInfo* info = init(44100, channels, 16, spc);
        next = 0;
        return info;
    }
    // Hands the renderer `bytes` bytes of the running sample ramp.
    void feed(AudioRendererInfo* info, uint32_t bytes) {
        const std::vector<int16_t> s = ramp(next, static_cast<int>(bytes / 2));
        std::vector<uint8_t> b = pcm16(s);
        if (bytes & 1) b.push_back(0);
        next += static_cast<int>(bytes / 2);
        play(info, b);
    }
    // First sample of every processed block, in order.
    std::vector<int> blockStarts() const {
        std::vector<int> v;
        for (const auto& c : g_fake.pscProcessed) v.push_back(c.input.empty() ? -1 : c.input.front());
        return v;
    }
    // Every processed block is a run of consecutive ramp samples.
    void expectContiguousBlocks() const {
        for (size_t k = 0; k < g_fake.pscProcessed.size(); ++k) {
            const auto& in = g_fake.pscProcessed[k].input;
            for (size_t i = 1; i < in.size(); ++i)
                ASSERT_EQ(in[i], static_cast<int16_t>((in[0] + static_cast<int>(i)) & 0x7FFF))
                    << "block " << k << " sample " << i;
        }
    }
    size_t writes() { return track().countOf(android::kTrackWrite); }
    // feed, returning what consumeBuffer answered.
    int32_t consume(AudioRendererInfo* info, uint32_t bytes) {
        uint8_t* buf = nullptr;
        uint32_t size = 0;
        qorRALBody_Audio_getEmptyBuffer(0, &buf, &size, info);
        const std::vector<uint8_t> b = pcm16(ramp(next, static_cast<int>(bytes / 2)));
        next += static_cast<int>(bytes / 2);
        std::memcpy(buf, b.data(), b.size());
        return qorRALBody_Audio_consumeBuffer(buf, bytes, 0, 0, info);
    }
    int next = 0;
};

TEST_F(SpeedStage, BlocksPerBufferFollowTheRate) {
    struct Case {
        int32_t rate;
        uint16_t blockBytes;
        std::vector<size_t> writesAfterEachBuffer;
        std::vector<int> blockStarts;
    };
    const Case cases[] = {
        {0, 4096, {1, 2, 3}, {0, 2048, 4096}},
        {100, 8192, {0, 1, 1, 2}, {0, 4096}},
        {-50, 2048, {2, 4}, {0, 1024, 2048, 3072}},
        {50, 6144, {0, 1, 2, 2}, {0, 3072}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        AudioRendererInfo* info = start();
        qorRALBody_Audio_setPlaybackRate(c.rate, info);
        g_fake.pscProcessed.clear();
        std::vector<size_t> w;
        for (size_t i = 0; i < c.writesAfterEachBuffer.size(); ++i) {
            feed(info, 4096);
            w.push_back(writes());
        }
        EXPECT_EQ(g_stRalControl.m_usBlockBytes, c.blockBytes);
        EXPECT_EQ(w, c.writesAfterEachBuffer);
        EXPECT_EQ(blockStarts(), c.blockStarts);
        expectContiguousBlocks();
        // Every write is one full renderer buffer of the speed control's output.
        for (size_t i = 0; i < track().callCount(); ++i)
            if (track().call(i).kind == android::kTrackWrite) {
                EXPECT_EQ(track().call(i).bytes, 4096u);
            }
        deinit(info);
    }
}

TEST_F(SpeedStage, DoubleToHalfSpeedUsesTheStagedBytesFirst) {
    AudioRendererInfo* info = start();
    qorRALBody_Audio_setPlaybackRate(100, info);
    feed(info, 4096);  // staged, no block yet
    EXPECT_EQ(g_stRalControl.m_usStagedBytes, 4096);
    EXPECT_EQ(writes(), 0u);
    qorRALBody_Audio_setPlaybackRate(-50, info);
    log.clear();
    feed(info, 4096);
    EXPECT_EQ(g_fake.pscSpeeds, (std::vector<int32_t>{0, 100, -50}));
    EXPECT_EQ(g_stRalControl.m_usBlockBytes, 2048);
    EXPECT_TRUE(log.contains("0:[AudioRenderer 582] Init PlaySpeed control Successed\n"));
    // Staged 0..1023, staged 1024..2047 (moved to the front), then new input.
    EXPECT_EQ(blockStarts(), (std::vector<int>{0, 1024, 2048, 3072}));
    expectContiguousBlocks();
    EXPECT_EQ(writes(), 4u);
    EXPECT_EQ(g_stRalControl.m_usStagedBytes, 0);
    // Each write carries the output of its own block.
    std::vector<int16_t> firsts;
    for (size_t k = 0; k < 4; ++k) {
        int16_t v;
        std::memcpy(&v, track().data() + k * 4096, 2);
        firsts.push_back(v);
    }
    EXPECT_EQ(firsts, (std::vector<int16_t>{1, 2, 3, 4}));
    deinit(info);
}

TEST_F(SpeedStage, LargeBufferCompletesAPartlyStagedBlock) {
    AudioRendererInfo* info = start();
    qorRALBody_Audio_setPlaybackRate(-50, info);  // blocks of 2048 bytes
    feed(info, 1000);
    EXPECT_EQ(g_stRalControl.m_usStagedBytes, 1000);
    EXPECT_EQ(writes(), 0u);
    log.clear();
    feed(info, 4096);
    EXPECT_TRUE(log.contains(
        "[AudioRenderer 686] Slow Speed Control with befor buffer ProcessVireoPSC go TempSize is 1048\n"));
    EXPECT_EQ(blockStarts(), (std::vector<int>{0, 1024}));
    expectContiguousBlocks();
    EXPECT_EQ(g_stRalControl.m_usStagedBytes, 1000);
    // The leftover waits for the next buffer, which completes it.
    feed(info, 1048);
    EXPECT_EQ(blockStarts(), (std::vector<int>{0, 1024, 2048}));
    expectContiguousBlocks();
    EXPECT_EQ(g_stRalControl.m_usStagedBytes, 0);
    EXPECT_EQ(writes(), 3u);
    deinit(info);
}

TEST_F(SpeedStage, OddByteCountsStayInOrder) {
    AudioRendererInfo* info = start(1, 256);  // mono, 512-byte buffers
    qorRALBody_Audio_setPlaybackRate(-50, info);  // blocks of 256 bytes
    // Odd sizes leave the next block at an odd offset inside the buffer.
    std::vector<uint8_t> stream = pcm16(ramp(0, 2048));
    size_t pos = 0;
    for (uint32_t n : {511u, 1u, 257u, 300u, 511u, 3u, 500u, 511u, 1u}) {
        play(info, std::vector<uint8_t>(stream.begin() + static_cast<long>(pos),
                                        stream.begin() + static_cast<long>(pos + n)));
        pos += n;
    }
    std::vector<int> starts;
    for (size_t k = 0; k < pos / 256; ++k) starts.push_back(static_cast<int>(k * 128));
    EXPECT_EQ(blockStarts(), starts);
    expectContiguousBlocks();
    EXPECT_EQ(g_stRalControl.m_usStagedBytes, pos % 256);
    deinit(info);
}

// The engine claims more bytes than the renderer's buffer holds: the stages
// take one buffer's worth and read nothing beyond it.
TEST_F(SpeedStage, OversizedClaimOnTheOwnBufferTakesOneBuffer) {
    struct Case {
        int32_t rate;
        uint32_t claimFactor;
        std::vector<int> blockStarts;
        uint16_t staged;
    };
    const Case cases[] = {
        {0, 4, {0}, 0},
        {-50, 3, {0, 1024}, 0},
        {100, 2, {}, 4096},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        AudioRendererInfo* info = start();
        qorRALBody_Audio_setPlaybackRate(c.rate, info);
        g_fake.pscProcessed.clear();
        uint8_t* buf = nullptr;
        uint32_t size = 0;
        qorRALBody_Audio_getEmptyBuffer(0, &buf, &size, info);
        ASSERT_EQ(size, 4096u);
        const std::vector<uint8_t> s = pcm16(ramp(0, static_cast<int>(size / 2)));
        std::memcpy(buf, s.data(), size);
        EXPECT_EQ(qorRALBody_Audio_consumeBuffer(buf, size * c.claimFactor, 0, 0, info), 0);
        EXPECT_EQ(blockStarts(), c.blockStarts);
        expectContiguousBlocks();
        EXPECT_EQ(g_stRalControl.m_usStagedBytes, c.staged);
        EXPECT_EQ(g_fake.processedFrames.back(), 1024);
        deinit(info);
    }
}

TEST_F(SpeedStage, SixChannelsSendAThirdOfTheBytes) {
    AudioRendererInfo* info = start(6, 1024);
    EXPECT_EQ(g_stRalControl.m_usBlockBytes, 4096);
    feed(info, 12288);
    EXPECT_EQ(g_fake.processedFrames, std::vector<int32_t>{1024});
    ASSERT_EQ(writes(), 1u);
    // One stereo buffer's worth per write.
    EXPECT_EQ(track().call(track().callCount() - 1).bytes, 4096u);
    EXPECT_EQ(blockStarts(), std::vector<int>{0});
    deinit(info);
}

TEST_F(SpeedStage, RefusedRatesAndMissingStage) {
    AudioRendererInfo* info = start();
    // A rate outside -50 ... 100 switches the stage off until the next init.
    qorRALBody_Audio_setPlaybackRate(101, info);
    EXPECT_TRUE(log.contains("0:[AudioRenderer 1120] qorRALBody_Audio_changePlaybackRate iRate = 101\n"));
    log.clear();
    // Later buffers play at normal speed with their effects; the failure is
    // reported once: in the trace and by the buffer in which it happened.
    EXPECT_EQ(consume(info, 4096), 1);
    EXPECT_EQ(log.count("SetVireoPSC_Speed Failed"), 1);
    EXPECT_TRUE(log.contains("0:[AudioRenderer 566] SetVireoPSC_Speed Failed\n"));
    EXPECT_EQ(g_stRalControl.m_uSpeedReady, 0u);
    EXPECT_EQ(g_stRalControl.m_uRateChanged, 0u);
    EXPECT_EQ(consume(info, 4096), 0);
    EXPECT_EQ(consume(info, 4096), 0);
    EXPECT_EQ(log.count("SetVireoPSC_Speed Failed"), 1);
    EXPECT_EQ(writes(), 3u);
    EXPECT_EQ(track().dataSize(), 3u * 4096u);
    EXPECT_TRUE(g_fake.pscProcessed.empty());
    EXPECT_EQ(g_fake.processedFrames.size(), 3u);  // the effect stage still ran
    deinit(info);

    // The same rate again is no change.
    info = start();
    qorRALBody_Audio_setPlaybackRate(0, info);
    EXPECT_EQ(g_stRalControl.m_uRateChanged, 0u);
    qorRALBody_Audio_setPlaybackRate(65536, info);  // truncates to 0 but differs when widened
    EXPECT_EQ(g_stRalControl.m_uRateChanged, 1u);
    EXPECT_EQ(g_stRalControl.m_sRequestedRate, 0);
    deinit(info);

    // Without effect support the rate only traces.
    create(0);
    info = init(44100, 2, 16, 1024);
    log.clear();
    qorRALBody_Audio_setPlaybackRate(50, info);
    EXPECT_EQ(g_stRalControl.m_uRateChanged, 0u);
    EXPECT_EQ(log.count("changePlaybackRate"), 1);
    deinit(info);
}

TEST_F(SpeedStage, BuffersLostToAnotherDeinitStopTheStage) {
    AudioRendererInfo* first = start();
    AudioRendererInfo* second = init(44100, 2, 16, 1024);
    deinit(first);  // frees the speed buffers that the second one uses
    EXPECT_EQ(g_stRalControl.m_uSpeedReady, 1u);
    // The stage is off from then on; the buffers play at normal speed.
    EXPECT_EQ(consume(second, 4096), 1);
    EXPECT_EQ(g_stRalControl.m_uSpeedReady, 0u);
    EXPECT_EQ(consume(second, 4096), 0);
    EXPECT_EQ(writes(), 2u);
    EXPECT_TRUE(g_fake.pscProcessed.empty());
    deinit(second);
}

TEST_F(SpeedStage, WriteErrorsAreReportedAndTheLoopGoesOn) {
    struct Case {
        int32_t rate;
        uint32_t bytes;
        const char* line;
    };
    for (const Case& c : {Case{0, 4096, "[AudioRenderer 644] Write Error!!(-12)!!\n"},
                          Case{-50, 4096, "[AudioRenderer 713] Write Error!!(-12)!!\n"}}) {
        SCOPED_TRACE(c.rate);
        AudioRendererInfo* info = start();
        qorRALBody_Audio_setPlaybackRate(c.rate, info);
        feed(info, 0);  // starts the track, applies the rate
        track().failWrites(-12, 1);
        host.tick = 8888;
        feed(info, c.bytes);
        EXPECT_TRUE(log.contains(c.line));
        EXPECT_EQ(track().dataSize(), c.rate == 0 ? 0u : 4096u);
        EXPECT_EQ(info->m_uLastWriteTick, 8888u);
        host.tick = 1000;
        deinit(info);
    }
}

TEST_F(SpeedStage, EightBitStreamsBypassBothStages) {
    create(1);
    AudioRendererInfo* info = init(44100, 2, 8, 1024);
    play(info, std::vector<uint8_t>(2048, 0x80));
    EXPECT_TRUE(g_fake.processedFrames.empty());
    EXPECT_TRUE(g_fake.pscProcessed.empty());
    EXPECT_EQ(track().dataSize(), 2048u);
    deinit(info);
}

}  // namespace
