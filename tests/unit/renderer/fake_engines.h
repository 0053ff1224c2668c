// Recording stand-ins for the speed control and the effect engine, so the
// renderer's routing of bytes and settings can be checked exactly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct FakePscCall {
    std::vector<int16_t> input;  // what one ProcessVireoPSC call consumed
};

struct FakeEngines {
    // Speed control.
    bool pscInitResult = true;      // false: InitVireoPSC answers 0
    bool pscSpeedFails = false;     // true: SetVireoPSC_Speed answers 0
    uint32_t pscRate = 0;
    uint16_t pscChannels = 0;
    uint16_t pscBlock = 0;
    int pscInputSize = 0;
    int pscInitCalls = 0;
    std::vector<int32_t> pscSpeeds;  // every SetVireoPSC_Speed argument
    std::vector<FakePscCall> pscProcessed;

    // Effect engine: every call as text, in order, and the answers to give.
    std::vector<std::string> effectCalls;
    std::vector<int32_t> processedFrames;  // VireoSound_Process frame counts
    std::vector<uintptr_t> processedAt;    // and the buffer addresses it got
    int32_t vms2Result = 0;
    int32_t setParamResult = 0;
    int32_t outputPathResult = 0;
    int32_t volumeResult = 0;

    void reset() { *this = FakeEngines{}; }
    int countCalls(const std::string& prefix) const {
        int n = 0;
        for (const auto& c : effectCalls) n += c.rfind(prefix, 0) == 0;
        return n;
    }
};

extern FakeEngines g_fake;
