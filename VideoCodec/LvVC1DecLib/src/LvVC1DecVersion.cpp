// Version strings by index. Entry 0 names the vendor and is not reachable.
#include "LvVC1DecAPI.h"

namespace {
const char* const kVersionTable[] = {
    "Qorvendor",
    "LvVC1Dec",
    "0.0.15",
    __DATE__ __TIME__,  // each build carries its own
    "ARM ARM ",
    "ARMCC-400902 ",
    "",
    "",
    "",
    ";-)",
    "reserved",
    nullptr,
};
constexpr int32_t kIndexedEntries = 10;
}  // namespace

const char* LvVC1DecGetVersion(int32_t index) {
    if (index < 0 || index >= kIndexedEntries) return "Invalid argument";
    return kVersionTable[index + 1];
}
