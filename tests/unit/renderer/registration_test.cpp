// Registration table, create/delete and the host-facing odds and ends.
#include "renderer_fixture.h"

namespace {

// What the last registration call passed in. The table is copied rather than pointed to, so the
// checks do not depend on how long the caller keeps it.
struct Registered {
    int calls = 0;
    uint32_t kind = 0;
    uint32_t id = 0;
    void* slots[QOR_RAL_TABLE_ENTRIES] = {};
};
// Global because the callback is a plain function whose parameters leave no room for a context
// pointer.
Registered g_registered;

int32_t engine_register(uint32_t kind, void* table, uint32_t id) {
    ++g_registered.calls;
    g_registered.kind = kind;
    g_registered.id = id;
    std::memcpy(g_registered.slots, table, sizeof g_registered.slots);
    return 7;  // ignored
}

// The engine finds each function by its position alone, so swapping two entries would compile and
// still call the wrong one. The callback's answer of 7 must not show in the result, which stays 0.
TEST(RendererRegistration, HandsTheThirteenFunctionsInSlotOrder) {
    g_registered = {};
    EXPECT_EQ(qorRALBody_Register(engine_register), 0);
    EXPECT_EQ(g_registered.calls, 1);
    EXPECT_EQ(g_registered.kind, 64u);
    EXPECT_EQ(g_registered.id, 0x30000001u);
    const void* expected[] = {
        reinterpret_cast<void*>(qorRALBody_Audio_getProperty),
        reinterpret_cast<void*>(qorRALBody_Audio_init),
        reinterpret_cast<void*>(qorRALBody_Audio_deinit),
        reinterpret_cast<void*>(qorRALBody_Audio_getEmptyBuffer),
        reinterpret_cast<void*>(qorRALBody_Audio_consumeBuffer),
        reinterpret_cast<void*>(qorRALBody_Audio_setBufferMute),
        reinterpret_cast<void*>(qorRALBody_Audio_getCurrentCTS),
        reinterpret_cast<void*>(qorRALBody_Audio_clearBuffer),
        reinterpret_cast<void*>(qorRALBody_Audio_pause),
        reinterpret_cast<void*>(qorRALBody_Audio_resume),
        reinterpret_cast<void*>(qorRALBody_Audio_flush),
        reinterpret_cast<void*>(qorRALBody_Audio_setTime),
        reinterpret_cast<void*>(qorRALBody_Audio_setPlaybackRate),
    };
    static_assert(sizeof expected / sizeof expected[0] == QOR_RAL_TABLE_ENTRIES);
    // Rules out padding and extra members, so the memcpy in engine_register covers the table
    // exactly.
    static_assert(sizeof(QorRalAudioFunctions) == QOR_RAL_TABLE_ENTRIES * sizeof(void*));
    for (uint32_t i = 0; i < QOR_RAL_TABLE_ENTRIES; ++i) EXPECT_EQ(g_registered.slots[i], expected[i]) << "slot " << i;
}

// With no one to hand the table to, the call still reports 0.
TEST(RendererRegistration, NullCallbackIsSafe) { EXPECT_EQ(qorRALBody_Register(nullptr), 0); }

using RendererCreate = RendererTest;

// The effects argument is stored as given, so 5 stays 5, while the starting effect volume depends
// only on zero or not: 0.0 for 0, 1.0 for 1 and 5.
TEST_F(RendererCreate, BannerAndEffectSupportLines) {
    struct Case {
        uint32_t effects;
        bool unsupportedLine;
        float volume;
    };
    for (const Case& c : {Case{1, false, 1.0f}, Case{0, true, 0.0f}, Case{5, false, 1.0f}}) {
        // Without this, lines from an earlier pass would satisfy the checks of a later one.
        log.clear();
        create(c.effects);
        EXPECT_TRUE(log.contains("========================================================\n"));
        EXPECT_TRUE(log.contains("QorRALBody Audio Information Jan  5 2012 4.0.0.3843\n"));
        EXPECT_TRUE(log.contains("SDK Information : Official Release\n"));
        // Compared with the flag rather than just expected, so the line must also be absent when
        // effects are supported.
        EXPECT_EQ(log.contains("[AudioRenderer 1239] Don't support AudioEffect!"), c.unsupportedLine);
        EXPECT_TRUE(log.contains("[qorRALBody_Audio_create 1242] done \n"));
        EXPECT_EQ(g_stRalControl.m_uEffectsSupported, c.effects);
        EXPECT_EQ(g_stRalControl.m_fEffectVolume, c.volume);
        EXPECT_EQ(g_fnCallback, &host_event);
        // TearDown calls delete once more, so a second delete in a row has to be harmless.
        qorRALBody_Audio_delete();
        EXPECT_EQ(g_fnCallback, nullptr);
        EXPECT_TRUE(log.contains("[qorRALBody_Audio_delete 1249] \n"));
        EXPECT_TRUE(log.contains("[qorRALBody_Audio_delete 1251] done \n"));
    }
}

TEST_F(RendererCreate, ClearsSettingsButKeepsTheCurrentInstance) {
    create(1);
    AudioRendererInfo* info = init(44100, 2, 16, 1024);
    // Every entry is non-zero, so reading 0 from the last one after the second create shows that
    // it was cleared.
    const uint32_t eq[7] = {1, 2, 3, 4, 5, 6, 7};
    EXPECT_EQ(qorRALBody_Audio_VireoSetParam(3, 4, 5), 0);
    EXPECT_EQ(qorRALBody_Audio_VireoSEQSetParam(2, eq), 0);
    EXPECT_EQ(qorRALBody_Audio_setPlaybackRate(50, info), 0);
    // create again clears the block (freeing the speed buffers it would
    // otherwise lose) but the record stays the current one.
    const int live = host.allocCount;
    create(1);
    // The two blocks are the speed buffers. The record and its stream buffer stay allocated, which
    // is why deinit can still be given this record at the end.
    EXPECT_EQ(host.allocCount, live - 2);
    EXPECT_EQ(g_stRalControl.m_pCurrent, info);
    EXPECT_EQ(g_stRalControl.m_uEffectMode, 0u);
    EXPECT_EQ(g_stRalControl.m_auEqParams[6], 0u);
    EXPECT_EQ(g_stRalControl.m_uEffectChanged, 1u);  // the cleared settings are still to be applied
    EXPECT_EQ(g_stRalControl.m_uRateChanged, 0u);
    EXPECT_EQ(g_stRalControl.m_uSpeedReady, 0u);
    EXPECT_EQ(g_stRalControl.m_pStaging, nullptr);
    deinit(info);
}

// Effects are off here on purpose: at level 0 this create would print the line about missing
// effect support, so its absence is down to the level.
TEST_F(RendererCreate, NegativeDebugLevelSilencesThePlugIn) {
    create(0, true, -1);
    EXPECT_EQ(log.count("QorRALBody Audio Information"), 0);
    EXPECT_EQ(log.count("Don't support AudioEffect"), 0);
    AudioRendererInfo* info = init(8000, 1, 16, 160);
    ASSERT_NE(info, nullptr);
    deinit(info);
    EXPECT_EQ(log.count("[AudioRenderer"), 0);
}

TEST_F(RendererCreate, EmptyServiceSlotsAreAnsweredThroughThePlaceholdersOwnType) {
    // As before the first create (or with a host that registered nothing):
    // the placeholder in the print, memory and tick slots. The renderer must
    // not call it as an allocator (its answer 1 is no block) or as a printer.
    create(1);
    // Has to follow create, because the fixture's create puts its own tick and allocator functions
    // into these slots.
    for (uint32_t id : {SAL_ID_DEBUG_PRINT, SAL_ID_MEM_ALLOC, SAL_ID_MEM_FREE, SAL_ID_TICK})
        ASSERT_EQ(SalRegisterFunction(id, as_slot(&SalUnimplemented), nullptr), 0);
    log.clear();
    EXPECT_EQ(qorRALBody_Audio_SetVolume(0.5f), 0);
    void* ud = reinterpret_cast<void*>(1);
    // Calls init directly with the placeholders in place. Were the answer 1 taken for an address,
    // init would go on to write to it instead of failing.
    EXPECT_EQ(qorRALBody_Audio_init(1, 44100, 2, 16, 1024, &ud), -1);  // no memory to be had
    EXPECT_TRUE(log.contains("Ral_Audio_init - malloc() Fail"));
    EXPECT_EQ(log.count("gain("), 0);  // nothing printed through the empty print slot
    EXPECT_EQ(qorRALBody_Audio_VireoInit(), 0);
}

TEST_F(RendererCreate, PropertiesAndAudioEnable) {
    create(1);
    uint32_t answer = 99;
    for (uint32_t id : {0u, 1u, 0x1234u, 0xFFFFFFFFu}) {
        // Primed with a value other than the expected one, so the 0 must really have been written
        // for this id.
        answer = 99;
        EXPECT_EQ(qorRALBody_Audio_getProperty(id, &answer), 0);
        EXPECT_EQ(answer, 0u);
    }
    // The answer pointer is optional; a null one is accepted and still gives 0.
    EXPECT_EQ(qorRALBody_Audio_getProperty(1, nullptr), 0);
    EXPECT_EQ(qorRALBody_Audio_setProperty(1, 2), 0);
    // Both directions return 0 and differ only in the line they trace.
    EXPECT_EQ(qorRALBody_Audio_SetAudioEnable(1), 0);
    EXPECT_TRUE(log.contains("0:[AudioRenderer 1196] setAudioEnable not Supported.\n"));
    EXPECT_EQ(qorRALBody_Audio_SetAudioEnable(0), 0);
    EXPECT_TRUE(log.contains("0:[AudioRenderer 1193] static_enableAudio bEnable. Renderer NULL!! = 0\n"));
}

// A result of 0 means the track was stored in the current record, 1 that it was turned away. All
// three refusals are tried: no record yet, a null track, and a record already freed.
TEST_F(RendererCreate, PrepareAudioTrackNeedsATrackAndARecord) {
    create(0);
    // Owned by the test and not by the host, and declared before the record, so it is still alive
    // when deinit stops it.
    android::AudioTrack t(44100, 2);
    // No init yet: nowhere to keep the track.
    g_stRalControl.m_pCurrent = nullptr;
    EXPECT_EQ(qorRALBody_Audio_prepareAudioTrack(&t), 1);
    EXPECT_TRUE(log.contains("[qorRALBody_Audio_prepareAudioTrack 1259] 0x"));
    // The host still gets the open event but hands in no track, which leaves m_pTrack null for the
    // calls below.
    host.openTrack = false;
    AudioRendererInfo* info = init(44100, 2, 16, 1024);
    EXPECT_EQ(info->m_pTrack, nullptr);
    EXPECT_EQ(qorRALBody_Audio_prepareAudioTrack(nullptr), 1);
    EXPECT_EQ(info->m_pTrack, nullptr);
    EXPECT_EQ(qorRALBody_Audio_prepareAudioTrack(&t), 0);
    EXPECT_EQ(info->m_pTrack, &t);
    deinit(info);
    // The freed record is no longer reachable through the hand-over.
    EXPECT_EQ(qorRALBody_Audio_prepareAudioTrack(&t), 1);
    // The one stop comes from deinit, which shows that a track handed in late is treated like one
    // opened during init.
    EXPECT_EQ(t.countOf(android::kTrackStop), 1u);
}

}  // namespace
