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

bool WaitOn(std::recursive_timed_mutex& mutex, int timeoutMs, int defaultMs) {
  const int ms = timeoutMs == -1 ? defaultMs : std::max(timeoutMs, 0);
  return mutex.try_lock_for(std::chrono::milliseconds(ms));
}

constexpr size_t kBlockSize = 65536;

}  // namespace

bool WaitPluginMutex(int timeoutMs) { return WaitOn(VstMutex(), timeoutMs, 5000); }
void ReleasePluginMutex() { VstMutex().unlock(); }
bool WaitIdleMutex(int timeoutMs) { return WaitOn(VstIdleMutex(), timeoutMs, 20000); }
void ReleaseIdleMutex() { VstIdleMutex().unlock(); }
bool TryPluginMutex() { return VstMutex().try_lock(); }
bool TryIdleMutex() { return VstIdleMutex().try_lock(); }

bool CompressStreamBlocks(TStream& source, TStream& dest) {
  try {
    const int64_t start = dest.GetPosition();
    uint32_t total = 0;
    dest.WriteBuffer(&total, 4);
    const int64_t size = source.GetSize();
    std::vector<uint8_t> block(kBlockSize);
    std::vector<uint8_t> packed;
    for (int64_t done = 0; done < size;) {
      const size_t n = static_cast<size_t>(std::min<int64_t>(kBlockSize, size - done));
      source.ReadBuffer(block.data(), n);
      size_t length = 0;
      if (CompressBuffer(block.data(), n, packed, 3, length) != 0) return false;
      const uint32_t length32 = static_cast<uint32_t>(length);
      dest.WriteBuffer(&length32, 4);
      dest.WriteBuffer(packed.data(), length);
      total += 4 + length32;
      done += static_cast<int64_t>(n);
    }
    const int64_t end = dest.GetPosition();
    dest.SetPosition(start);
    dest.WriteBuffer(&total, 4);
    dest.SetPosition(end);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}
