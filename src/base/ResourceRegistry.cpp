/*
 * Keeps named byte blocks in one map behind one mutex; registering a name again replaces its
 * bytes.
 */
#include "base/ResourceRegistry.h"

#include <map>
#include <mutex>

namespace {

std::mutex g_resourceLock;
// Built on first use, so a registration during another file's static initialization finds the map
// ready.
std::map<std::string, std::vector<uint8_t>>& Resources() {
  static std::map<std::string, std::vector<uint8_t>> r;
  return r;
}

}  // namespace

void RegisterResource(const std::string& name, std::vector<uint8_t> bytes) {
  std::lock_guard<std::mutex> g(g_resourceLock);
  Resources()[name] = std::move(bytes);
}

std::unique_ptr<TMemoryStream> LoadResourceStream(const std::string& name) {
  std::lock_guard<std::mutex> g(g_resourceLock);
  auto it = Resources().find(name);
  if (it == Resources().end() || it->second.empty()) return nullptr;
  return std::make_unique<TMemoryStream>(it->second);
}
