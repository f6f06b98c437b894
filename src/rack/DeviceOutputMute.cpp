/*
 * Holds one process-wide flag; relaxed access orders no other data around it.
 */
#include "rack/DeviceOutputMute.h"

#include <atomic>

namespace {
std::atomic<bool> g_muted{false};
}

void SetDeviceOutputMuted(bool on) { g_muted.store(on, std::memory_order_relaxed); }
bool DeviceOutputMuted() { return g_muted.load(std::memory_order_relaxed); }
