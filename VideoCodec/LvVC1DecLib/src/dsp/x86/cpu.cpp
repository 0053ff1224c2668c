// x86 features, asked of the processor at run time: one host build serves
// every x86 machine. Other host processors report none.
#include "dsp/cpu.h"

unsigned dsp_cpu_detect() {
    unsigned flags = 0;
#if defined(__x86_64__) || defined(__i386__)
    if (__builtin_cpu_supports("sse2")) flags |= DSP_CPU_FLAG_SSE2;
    if (__builtin_cpu_supports("ssse3")) flags |= DSP_CPU_FLAG_SSSE3;
    if (__builtin_cpu_supports("sse4.1")) flags |= DSP_CPU_FLAG_SSE41;
    if (__builtin_cpu_supports("avx2")) flags |= DSP_CPU_FLAG_AVX2;
#endif
    return flags;
}
