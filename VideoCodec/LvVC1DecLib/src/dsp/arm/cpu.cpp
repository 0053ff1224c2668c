// ARM features. Each ARM deliverable is built for one processor and presumes
// what it is built for: the ARMv7 build runs only on NEON processors.
#include "dsp/cpu.h"

unsigned dsp_cpu_detect() {
    unsigned flags = 0;
#if defined(__ARM_ARCH) && __ARM_ARCH >= 6
    flags |= DSP_CPU_FLAG_ARMV6;
#endif
#if defined(__ARM_NEON)
    flags |= DSP_CPU_FLAG_NEON;
#endif
    return flags;
}
