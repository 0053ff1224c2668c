#include "cpu_info.h"

// Set per build variant by the build system.
const char* qorcal_cpu_string() { return QOR_CPU_STRING; }
