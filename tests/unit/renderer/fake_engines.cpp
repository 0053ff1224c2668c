/*
 * Answers the speed control and effect engine calls with fakes that log to g_fake instead of
 * processing sound. Tests set the wanted answers there, run the renderer, then read back the
 * calls, frame counts and buffer addresses. InitVireoPSC and SetVireoPSC_Speed fix the sizes that
 * ProcessVireoPSC reads and writes, so they have to run before it. Since g_fake is shared by the
 * whole program, a test that needs a clean record must reset it.
 */
#include "fake_engines.h"

#include <cstdio>

#include "vireo.h"
#include "vireo_psc.h"

FakeEngines g_fake;

namespace {
// Callers may pass fewer than four values; surplus zeros are ignored by snprintf. Every value
// travels as long, so each format must use %ld.
std::string fmt(const char* f, long a = 0, long b = 0, long c = 0, long d = 0) {
    char s[128];
    std::snprintf(s, sizeof s, f, a, b, c, d);
    return s;
}
}  // namespace

extern "C" {

// Counts refused calls too. A refusal keeps the earlier rate, channels and block. At first one
// block in gives one block out.
int InitVireoPSC(uint32_t sampleRate, uint16_t channels, uint16_t blockLength) {
    ++g_fake.pscInitCalls;
    if (!g_fake.pscInitResult || channels < 1 || channels > 2 || blockLength > 3072) return 0;
    g_fake.pscRate = sampleRate;
    g_fake.pscChannels = channels;
    g_fake.pscBlock = blockLength;
    g_fake.pscInputSize = blockLength;
    return 1;
}

// The argument is recorded before it is judged, so refused speeds appear as well. With a block of
// 1024, rate 100 takes in 2048 samples per channel and rate -50 takes in 512; a refusal keeps the
// previous size.
int SetVireoPSC_Speed(int32_t rate) {
    g_fake.pscSpeeds.push_back(rate);
    if (g_fake.pscSpeedFails || rate < -50 || rate > 100) return 0;
    g_fake.pscInputSize = (rate + 100) * g_fake.pscBlock / 100;
    return g_fake.pscInputSize;
}

// Reads the input size but writes one block, each times the channels, so the two buffers can
// differ in length.
void ProcessVireoPSC(const int16_t* input, int16_t* output) {
    const int in = g_fake.pscInputSize * g_fake.pscChannels;
    FakePscCall call;
    call.input.assign(input, input + in);
    g_fake.pscProcessed.push_back(call);
    // Output: the call number in every sample, so writes can be traced back.
    const int out = g_fake.pscBlock * g_fake.pscChannels;
    for (int i = 0; i < out; ++i) output[i] = static_cast<int16_t>(g_fake.pscProcessed.size());
}

int VireoInit(void) {
    g_fake.effectCalls.push_back("VireoInit");
    return 0;
}
int VireoContentProperty(uint32_t samplingRate, uint32_t channels) {
    g_fake.effectCalls.push_back(fmt("VireoContentProperty %ld %ld", samplingRate, channels));
    return 0;
}
int VireoSetParam(int32_t mode, int32_t effectStrength, int32_t bassStrength) {
    g_fake.effectCalls.push_back(fmt("VireoSetParam %ld %ld %ld", mode, effectStrength, bassStrength));
    return g_fake.setParamResult;
}
// Leaves the samples untouched, so effect tests can follow the original bytes.
int VireoSound_Process(int16_t* buffer, int32_t samplesPerChannel) {
    g_fake.processedFrames.push_back(samplesPerChannel);
    g_fake.processedAt.push_back(reinterpret_cast<uintptr_t>(buffer));
    return 0;
}
int VireoSetOutputPath(int32_t outputPath) {
    g_fake.effectCalls.push_back(fmt("VireoSetOutputPath %ld", outputPath));
    return g_fake.outputPathResult;
}
int VireoSetVolumeProperty(float volume) {
    g_fake.effectCalls.push_back(fmt("VireoSetVolumeProperty %ld", static_cast<long>(volume * 1000.0f)));
    return g_fake.volumeResult;
}
int VireoEQSetParam(int32_t mode, const uint32_t* params) {
    g_fake.effectCalls.push_back(fmt("VireoEQSetParam %ld %ld %ld", mode, params ? params[0] : -1,
                                     params ? params[6] : -1));
    return 0;
}
int VIREO_Multi_VMS2_SetParam(int16_t p0, int16_t p1, int16_t p2, int16_t p3) {
    g_fake.effectCalls.push_back(fmt("VMS2 %ld %ld %ld %ld", p0, p1, p2, p3));
    return g_fake.vms2Result;
}
int VIREO_Multi_DRE_SetParam(int16_t p0, int16_t p1, int16_t p2, int16_t p3) {
    g_fake.effectCalls.push_back(fmt("DRE %ld %ld %ld %ld", p0, p1, p2, p3));
    return 0;
}
int VIREO_Multi_ACM_SetParam(int16_t p0, int16_t p1) {
    g_fake.effectCalls.push_back(fmt("ACM %ld %ld", p0, p1));
    return 0;
}
int VIREO_Multi_VMS2_FILTER_SetMode(void) {
    g_fake.effectCalls.push_back("FILTER_SetMode");
    return 0;
}

}  // extern "C"
