// Processor features that the kernel families may use. Each family's init
// fills its plain C slots, then hands the flags to its architecture init
// (dsp/arm or dsp/x86, the one the build compiles), which replaces the
// slots that the flags allow.
#pragma once

enum DspCpuFlag : unsigned {
    DSP_CPU_FLAG_ARMV6 = 1u << 0,  // ARMv6 media instructions
    DSP_CPU_FLAG_NEON = 1u << 1,
    DSP_CPU_FLAG_ARMV5TE = 1u << 2,  // ARMv5TE DSP multiplies
    DSP_CPU_FLAG_SSE2 = 1u << 8,
    DSP_CPU_FLAG_SSSE3 = 1u << 9,
    DSP_CPU_FLAG_SSE41 = 1u << 10,
    DSP_CPU_FLAG_AVX2 = 1u << 11,
};

// Features of this processor that this build has forms for; defined by the
// architecture folder.
unsigned dsp_cpu_detect();
// What the inits may use: the detected features within the mask.
unsigned dsp_cpu_flags();
// Restricts every later init to `mask` (0: plain C only); all features by
// default. For the kernel checker and benchmarks: decoders opened after the
// call use the restricted tables.
void dsp_cpu_set_mask(unsigned mask);
