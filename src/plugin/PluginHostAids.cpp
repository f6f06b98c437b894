/*
 * Wraps the two recursive VST mutexes in timed, immediate and release calls; each successful take
 * needs one release on the same thread.
 */
#include "plugin/PluginHostAids.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <exception>
#include <mutex>
#include <vector>

#include "engine/ZlibWrappers.h"
#include "plugin/VstPlugin.h"

namespace {

// Only -1 selects the default; other negative values become 0, which tries without waiting.
bool WaitOn(std::recursive_timed_mutex& mutex, int timeoutMs, int defaultMs) {
  const int ms = timeoutMs == -1 ? defaultMs : std::max(timeoutMs, 0);
  return mutex.try_lock_for(std::chrono::milliseconds(ms));
}


}  // namespace

bool WaitPluginMutex(int timeoutMs) { return WaitOn(VstMutex(), timeoutMs, 5000); }
void ReleasePluginMutex() { VstMutex().unlock(); }
bool WaitIdleMutex(int timeoutMs) { return WaitOn(VstIdleMutex(), timeoutMs, 20000); }
void ReleaseIdleMutex() { VstIdleMutex().unlock(); }
bool TryPluginMutex() { return VstMutex().try_lock(); }
bool TryIdleMutex() { return VstIdleMutex().try_lock(); }
