// Stand-in for the decoder library's handle API while the library does not
// provide it yet: no handle can be created, so every session fails at Init.
#include "LvVC1DecAPI.h"

LvVC1DecHandle* LvVC1DecInit(int32_t, int32_t, int32_t) { return nullptr; }
int32_t LvVC1DecConfig(LvVC1DecHandle*, const uint8_t*, int32_t) { return -1; }
int32_t LvVC1DecDecode(LvVC1DecHandle*, const uint8_t*, int32_t) { return -1; }
void LvVC1DecGetFrame(LvVC1DecHandle*, uint8_t** y, uint8_t** u, uint8_t** v) {
    if (y) *y = nullptr;
    if (u) *u = nullptr;
    if (v) *v = nullptr;
}
void LvVC1DecClose(LvVC1DecHandle*) {}
const char* LvVC1DecGetVersion(int32_t) { return ""; }
