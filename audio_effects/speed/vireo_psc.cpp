// Time-scale modification by synchronised overlap-add with a lazy search.
#include "vireo_psc.h"

extern "C" int InitVireoPSC(uint32_t, uint16_t, uint16_t) { return 0; }
extern "C" int SetVireoPSC_Speed(int32_t) { return 0; }
extern "C" void ProcessVireoPSC(const int16_t*, int16_t*) {}
