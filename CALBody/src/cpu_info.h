#pragma once

// Processor string that registration logs: "ARMV5", "ARMV6", "CORETEX A8",
// or a string naming the host build.
const char* qorcal_cpu_string();
