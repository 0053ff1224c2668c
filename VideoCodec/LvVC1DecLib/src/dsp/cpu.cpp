// The feature mask. It only ever narrows what the processor offers. The
// environment variable QOR_DSP_CPU_MASK sets its starting value (a number,
// e.g. 0 for the plain C forms everywhere, 0x100 for SSE2 only), read once:
// comparisons and bug hunts can pin the kernels without a rebuild.
#include "dsp/cpu.h"

#include <cstdlib>

namespace {

unsigned initial_mask() {
    const char* text = std::getenv("QOR_DSP_CPU_MASK");
    if (!text || !*text) return ~0u;
    char* end = nullptr;
    const unsigned long v = std::strtoul(text, &end, 0);
    return end && *end == '\0' ? static_cast<unsigned>(v) : ~0u;
}

unsigned& mask() {
    static unsigned m = initial_mask();
    return m;
}

}  // namespace

unsigned dsp_cpu_flags() { return dsp_cpu_detect() & mask(); }

void dsp_cpu_set_mask(unsigned mask_bits) { mask() = mask_bits; }
