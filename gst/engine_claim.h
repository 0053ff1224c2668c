// The effect engine and the speed control keep process-wide state: one
// stream each per process. An element claims an engine for the time it runs.
#pragma once

#include <atomic>

namespace qorgst {

struct EngineClaim {
    std::atomic<const void*> owner{nullptr};
    // True when the engine is free or already held by this owner.
    bool take(const void* who) {
        const void* expected = nullptr;
        return owner.compare_exchange_strong(expected, who) || expected == who;
    }
    void release(const void* who) {
        const void* expected = who;
        owner.compare_exchange_strong(expected, nullptr);
    }
};

extern EngineClaim g_effect_engine;
extern EngineClaim g_speed_control;

}  // namespace qorgst
