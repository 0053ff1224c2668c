// The feature mask. It only ever narrows what the processor offers.
#include "dsp/cpu.h"

namespace {
unsigned g_cpu_mask = ~0u;
}  // namespace

unsigned dsp_cpu_flags() { return dsp_cpu_detect() & g_cpu_mask; }

void dsp_cpu_set_mask(unsigned mask) { g_cpu_mask = mask; }
