// Plug-in internals shared between its own sources and its tests; nothing
// here is exported.
#pragma once

#include <cstdint>

// Applies the never-step-back rule of the tick count to a clock reading in
// milliseconds and returns the value handed out.
uint32_t qorcal_tick_from(uint32_t now_ms);

// Module label and trace category of the session messages.
#define QOR_WMV_MODULE "qorCalBody_WMV"
#define QOR_TRACE_CATEGORY 11
