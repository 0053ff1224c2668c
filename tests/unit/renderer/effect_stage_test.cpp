// The effect controls and the effect stage that applies them.
#include <functional>

#include "renderer_fixture.h"

namespace {

using EffectStage = RendererTest;

// Seven distinct values. The fake engine records the first and the last, so a correct hand-over
// reads 11 and 17.
const uint32_t kEq[7] = {11, 12, 13, 14, 15, 16, 17};
// The effect stage splits these ten as 4, 4 and 2 over the VMS2, DRE and ACM calls. The negative
// pair shows that the sign survives.
const int16_t kMulti[10] = {1, 2, 3, 4, 5, 6, 7, 8, -9, -10};
const uint32_t kModes[4] = {1, 0, 1, 0};
const uint32_t kGroup[5] = {1, 2, 3, 4, 5};
// Four groups of five values each; the same array serves for all four. The variant below has a
// null second group, to show that the inner pointers are checked too.
const uint32_t* const kGroups[4] = {kGroup, kGroup, kGroup, kGroup};
const uint32_t* const kGroupsMissing[4] = {kGroup, nullptr, kGroup, kGroup};

// After create(0) each control must answer 1, leave the change mark at 0 and send nothing to the
// engine. The refusal is traced in every case but FilterSetParam, which refuses silently.
TEST_F(EffectStage, ControlsWithoutEffectSupport) {
    struct Case {
        const char* name;
        // Wrapped so that the call runs inside the loop, after create and after the log is
        // cleared, not while the table is built.
        std::function<int32_t()> call;
        const char* line;
    };
    const Case cases[] = {
        {"SetParam", [] { return qorRALBody_Audio_VireoSetParam(1, 2, 3); },
         "[Audiorenderer 1363] Don't support qorRALBody_Audio_VireoSetParam!"},
        {"SEQSetParam", [] { return qorRALBody_Audio_VireoSEQSetParam(1, kEq); },
         "[Audiorenderer 1390]  Don't support qorRALBody_Audio_VireoSEQSetParam!"},
        {"VMS2SetParam", [] { return qorRALBody_Audio_VireoVMS2SetParam(kMulti); },
         "[Audiorenderer 1418] Don't support qorRALBody_Audio_VireoVMS2SetParam!"},
        {"FilterSetMode", [] { return qorRALBody_Audio_VireoVMS2FilterSetMode(kModes); },
         "[Audiorenderer 1440] Don't support qorRALBody_Audio_VireoVMS2FilterSetMode!"},
        {"FilterSetParam", [] { return qorRALBody_Audio_VireoVMS2FilterSetParam(kGroups); }, nullptr},
        {"SetOutput", [] { return qorRALBody_Audio_VireoSetOutput(2); },
         "[Audiorenderer 1337] Don't support qorRALBody_Audio_VireoSetOutput!"},
        {"SetVolume", [] { return qorRALBody_Audio_VireoSetVolume(0.5f); },
         "[AudioRenderer 1317] Don't support  qorRALBody_Audio_VireoSetVolume "},
        {"Init", [] { return qorRALBody_Audio_VireoInit(); },
         "[AudioRenderer 1296 ] Don't support qorRALBody_Audio_VireoInit "},
    };
    create(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        EXPECT_EQ(c.call(), 1);
        if (c.line) {
            EXPECT_TRUE(log.contains(c.line));
        } else {
            // Here a null line means that nothing at all may be logged, which is stricter than in
            // ControlsStoreAndMarkChanges.
            EXPECT_TRUE(log.lines().empty());
        }
        EXPECT_EQ(g_stRalControl.m_uEffectChanged, 0u);
    }
    EXPECT_TRUE(g_fake.effectCalls.empty());
}

// The cases run in order against one create, and later ones build on earlier ones: the second
// SetParam leaves the mark alone because the first has already stored 1 2 3. Output path, volume
// and init go straight to the engine, so they mark nothing for the effect stage.
TEST_F(EffectStage, ControlsStoreAndMarkChanges) {
    struct Case {
        const char* name;
        std::function<int32_t()> call;
        int32_t result;
        bool marksChanged;
        const char* line;
    };
    const Case cases[] = {
        {"SetParam", [] { return qorRALBody_Audio_VireoSetParam(1, 2, 3); }, 0, true,
         "[AudioRenderer 1346] qorRALBody_Audio_VireoSetParam(1 2 3)"},
        {"SetParam same values", [] { return qorRALBody_Audio_VireoSetParam(1, 2, 3); }, 0, false, nullptr},
        {"SEQSetParam", [] { return qorRALBody_Audio_VireoSEQSetParam(4, kEq); }, 0, true,
         "[AudioRenderer 1373] qorRALBody_Audio_VireoSEQSetParam(4 0x"},
        {"SEQSetParam null", [] { return qorRALBody_Audio_VireoSEQSetParam(4, nullptr); }, 1, false,
         "qorRALBody_Audio_VireoSEQSetParam(4 0x0)"},
        {"VMS2SetParam", [] { return qorRALBody_Audio_VireoVMS2SetParam(kMulti); }, 0, true,
         "[AudioRenderer 1399] qorRALBody_Audio_VireoVMS2SetParam(0x"},
        {"VMS2SetParam null", [] { return qorRALBody_Audio_VireoVMS2SetParam(nullptr); }, 1, false, nullptr},
        {"FilterSetMode", [] { return qorRALBody_Audio_VireoVMS2FilterSetMode(kModes); }, 0, true,
         "[AudioRenderer 1427] qorRALBody_Audio_VireoVMS2FilterSetMode(0x"},
        {"FilterSetMode null", [] { return qorRALBody_Audio_VireoVMS2FilterSetMode(nullptr); }, 1, false, nullptr},
        {"FilterSetParam", [] { return qorRALBody_Audio_VireoVMS2FilterSetParam(kGroups); }, 0, true,
         "[AudioRenderer 1449] qorRALBody_Audio_VireoVMS2FilterSetParam(0x"},
        {"FilterSetParam null", [] { return qorRALBody_Audio_VireoVMS2FilterSetParam(nullptr); }, 1, false, nullptr},
        {"FilterSetParam null group", [] { return qorRALBody_Audio_VireoVMS2FilterSetParam(kGroupsMissing); }, 1,
         false, nullptr},
        {"SetOutput", [] { return qorRALBody_Audio_VireoSetOutput(2); }, 0, false,
         "[AudioRenderer 1326] qorRALBody_Audio_VireoSetOutput(2)"},
        {"SetVolume", [] { return qorRALBody_Audio_VireoSetVolume(0.25f); }, 0, false,
         "[AudioRenderer 1306] qorRALBody_Audio_VireoSetVolume(0.250000)"},
        {"Init", [] { return qorRALBody_Audio_VireoInit(); }, 0, false, "[AudioRenderer 1290] qorRALBody_Audio_VireoInit"},
    };
    create(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        // No buffer is played here, so the effect stage never clears the mark; it is cleared by
        // hand to show what each call does by itself.
        g_stRalControl.m_uEffectChanged = 0;
        EXPECT_EQ(c.call(), c.result);
        EXPECT_EQ(g_stRalControl.m_uEffectChanged, c.marksChanged ? 1u : 0u);
        // Where no line is given the log is not checked, so null here does not promise silence.
        if (c.line) {
            EXPECT_TRUE(log.contains(c.line)) << c.line;
        }
    }
    // Read after every case has run, so these values also show that the refused null calls did not
    // wipe what the accepted calls had stored.
    const RalControlBlock& cb = g_stRalControl;
    EXPECT_EQ(cb.m_uEffectMode, 1u);
    EXPECT_EQ(cb.m_uEffectStrength, 2u);
    EXPECT_EQ(cb.m_uBassStrength, 3u);
    EXPECT_EQ(cb.m_uEqMode, 4u);
    EXPECT_TRUE(std::equal(kEq, kEq + 7, cb.m_auEqParams));
    EXPECT_TRUE(std::equal(kMulti, kMulti + 10, cb.m_asMultiParams));
    EXPECT_TRUE(std::equal(kModes, kModes + 4, cb.m_auFilterModes));
    // The last value of the last group, which is reached only if the copy covers all four groups
    // of five.
    EXPECT_EQ(cb.m_auFilterParams[3][4], 5u);
    EXPECT_EQ(cb.m_uOutputPath, 2u);
    EXPECT_EQ(cb.m_fEffectVolume, 0.25f);
    EXPECT_EQ(g_fake.countCalls("VireoSetOutputPath 2"), 1);
    // The fake records the volume in thousandths as a whole number, so 0.25 appears as 250.
    EXPECT_EQ(g_fake.countCalls("VireoSetVolumeProperty 250"), 1);
    EXPECT_EQ(g_fake.countCalls("VireoInit"), 1);
}

// The engine's own codes, 3 and 4, are not passed on: the caller sees 1 for either, and the trace
// tells which control failed.
TEST_F(EffectStage, EngineRefusalsOfTheDirectControls) {
    create(1);
    g_fake.outputPathResult = 3;
    g_fake.volumeResult = 4;
    EXPECT_EQ(qorRALBody_Audio_VireoSetOutput(1), 1);
    EXPECT_TRUE(log.contains("[AudioRenderer 1330] qorRALBody_Audio_VireoSetOutput failed"));
    EXPECT_EQ(qorRALBody_Audio_VireoSetVolume(0.5f), 1);
    EXPECT_TRUE(log.contains("[AudioRenderer 1310] qorRALBody_Audio_VireoSetVolume failed"));
    // The values are kept all the same.
    EXPECT_EQ(g_stRalControl.m_uOutputPath, 1u);
    EXPECT_EQ(g_stRalControl.m_fEffectVolume, 0.5f);
}

// The setters store values and mark a change; the next played buffer sends them to the engine and
// clears the mark. The mode decides what is sent: 1 stops after the basic parameters, 5 adds the
// equaliser, and 9 adds the volume and the multi parameters instead. Output path 0 and volume
// 1000, which is 1.0, are the values in force when nobody has set them.
TEST_F(EffectStage, PendingSettingsApplyAtTheNextBuffer) {
    struct Case {
        uint32_t mode;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {1, {"VireoSetOutputPath 0", "VireoSetParam 1 2 3"}},
        {5, {"VireoSetOutputPath 0", "VireoSetParam 5 2 3", "VireoEQSetParam 4 11 17"}},
        {9,
         {"VireoSetOutputPath 0", "VireoSetParam 9 2 3", "VireoSetVolumeProperty 1000", "VMS2 1 2 3 4",
          "DRE 5 6 7 8", "ACM -9 -10", "FILTER_SetMode"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        create(1);
        AudioRendererInfo* info = init(44100, 2, 16, 1024);
        qorRALBody_Audio_VireoSetParam(c.mode, 2, 3);
        qorRALBody_Audio_VireoSEQSetParam(4, kEq);
        qorRALBody_Audio_VireoVMS2SetParam(kMulti);
        // Drops whatever was recorded up to here, so the exact comparison covers just what the
        // played buffer causes.
        g_fake.effectCalls.clear();
        g_fake.processedFrames.clear();
        play(info, std::vector<uint8_t>(4096, 0));
        EXPECT_EQ(g_fake.effectCalls, c.calls);
        EXPECT_EQ(g_stRalControl.m_uEffectChanged, 0u);
        // 4096 bytes of 16-bit stereo are 4096 / 4 = 1024 frames.
        EXPECT_EQ(g_fake.processedFrames, std::vector<int32_t>{1024});
        // Nothing pending: the next buffer is only processed.
        g_fake.effectCalls.clear();
        play(info, std::vector<uint8_t>(4096, 0));
        EXPECT_TRUE(g_fake.effectCalls.empty());
        EXPECT_EQ(g_fake.processedFrames.size(), 2u);
        deinit(info);
    }
}

TEST_F(EffectStage, NewCreateBringsTheEngineBackToTheDefaults) {
    create(1);
    AudioRendererInfo* info = init(44100, 2, 16, 1024);
    // Non-zero values, played once so that they reach the engine. They would stay in force there
    // if the next create did not send its zeros.
    qorRALBody_Audio_VireoSetParam(6, 2, 1);
    play(info, std::vector<uint8_t>(4096, 0));
    deinit(info);
    qorRALBody_Audio_delete();
    // The next create clears the settings; the engine must hear of it even
    // though nobody sets them again.
    create(1);
    info = init(44100, 2, 16, 1024);
    // Cleared after init, so the zeros counted below must come from the played buffer.
    g_fake.effectCalls.clear();
    play(info, std::vector<uint8_t>(4096, 0));
    EXPECT_EQ(g_fake.countCalls("VireoSetParam 0 0 0"), 1);
    deinit(info);
}

// The output path and basic parameter failures are traced and the stage goes on. The VMS2 failure
// stops it: DRE is not called, the buffer is not processed, and the change mark stays set so that
// the next buffer tries again.
TEST_F(EffectStage, FailedMultiParametersAreRetried) {
    create(1);
    AudioRendererInfo* info = init(44100, 2, 16, 1024);
    qorRALBody_Audio_VireoSetParam(9, 0, 0);
    g_fake.vms2Result = 6;
    g_fake.setParamResult = 2;
    g_fake.outputPathResult = 1;
    play(info, std::vector<uint8_t>(4096, 0));
    EXPECT_TRUE(log.contains("[AudioRenderer 757] VireoSetOutputPath(0) failed"));
    EXPECT_TRUE(log.contains("[AudioRenderer 763] qorRALBody_Audio_VireoSetParam failed(2)"));
    EXPECT_TRUE(log.contains("[AudioRenderer 788] VIREO_Multi_VMS2_SetParam failed(6)"));
    EXPECT_EQ(g_fake.countCalls("DRE"), 0);
    EXPECT_EQ(g_stRalControl.m_uEffectChanged, 1u);
    // No effect processing for that buffer, but the speed stage still plays it.
    EXPECT_TRUE(g_fake.processedFrames.empty());
    EXPECT_EQ(track().countOf(android::kTrackWrite), 1u);
    // Just this answer is mended. The output path and parameter calls still fail on the second
    // buffer, yet the mark is cleared, so those two failures do not keep settings pending.
    g_fake.vms2Result = 0;
    play(info, std::vector<uint8_t>(4096, 0));
    // The record was not cleared between the buffers: one failed try and one good one make 2.
    EXPECT_EQ(g_fake.countCalls("VMS2"), 2);
    EXPECT_EQ(g_fake.countCalls("DRE"), 1);
    EXPECT_EQ(g_stRalControl.m_uEffectChanged, 0u);
    EXPECT_EQ(g_fake.processedFrames.size(), 1u);
    deinit(info);
}

TEST_F(EffectStage, FramesHandedToTheEngine) {
    create(1);
    AudioRendererInfo* info = init(44100, 2, 16, 1024);
    // The renderer's own buffer: a whole buffer's worth, whatever the size.
    play(info, std::vector<uint8_t>(1000, 0));
    // A foreign buffer: never more frames than it holds.
    std::vector<uint8_t> mine(1000, 0);
    // At 4 bytes a frame, 1000 bytes hold 250 frames and 3 bytes hold none; the engine is still
    // called then, with a count of 0.
    qorRALBody_Audio_consumeBuffer(mine.data(), 1000, 0, 0, info);
    qorRALBody_Audio_consumeBuffer(mine.data(), 3, 0, 0, info);
    EXPECT_EQ(g_fake.processedFrames, (std::vector<int32_t>{1024, 250, 0}));
    // Missing records in the stages themselves only trace.
    EXPECT_EQ(qorRALBody_Audio_internalVireoEffectControl(mine.data(), 4, nullptr), 0);
    EXPECT_TRUE(log.contains("0:[AudioRenderer 746] Handle is NULL."));
    EXPECT_EQ(qorRALBody_Audio_internalVireoSpeedControl(mine.data(), 4, nullptr), 0);
    EXPECT_TRUE(log.contains("0:[AudioRenderer 535] Handle is NULL."));
    deinit(info);
}

TEST_F(EffectStage, OddBufferIsProcessedInAnAlignedCopy) {
    // ARMv5 has no unaligned halfword access: the engine never gets an odd address.
    create(1);
    AudioRendererInfo* info = init(44100, 2, 16, 1024);
    std::vector<uint8_t> foreign(64, 0);
    // The vector's storage starts at an even address, so one byte further is odd. 8 bytes are two
    // stereo frames.
    qorRALBody_Audio_consumeBuffer(foreign.data() + 1, 8, 0, 0, info);
    ASSERT_EQ(g_fake.processedAt.size(), 1u);
    EXPECT_EQ(g_fake.processedAt[0] & 1u, 0u);
    // The aligned copy lives in the speed stage's output buffer, so the effect stage depends on
    // that buffer even when the speed is left alone.
    EXPECT_EQ(g_fake.processedAt[0], reinterpret_cast<uintptr_t>(g_stRalControl.m_pSpeedOut));
    EXPECT_EQ(g_fake.processedFrames, (std::vector<int32_t>{2}));
    deinit(info);

    // Without the speed stage's buffers there is no aligned room: no effect for that buffer.
    g_fake.reset();
    // Must follow reset, which would turn it back to true, and precede init, which asks the speed
    // control to start.
    g_fake.pscInitResult = false;
    info = init(44100, 2, 16, 1024, 1);
    qorRALBody_Audio_consumeBuffer(foreign.data() + 1, 8, 0, 0, info);
    EXPECT_TRUE(g_fake.processedAt.empty());
    // All 8 bytes reach the track although the effect was left out.
    EXPECT_EQ(track().dataSize(), 8u);  // it still plays
    deinit(info);
}

}  // namespace
