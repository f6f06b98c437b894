#pragma once
// Shared fixture pieces for the engine tests: a private system folder and a
// wait that polls a condition (never a timing assertion).

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "engine/SoundEngine.h"

class TTempSystemFolder {
 public:
  TTempSystemFolder() {
    char pattern[] = "/tmp/zarvo-engine-XXXXXX";
    Root_ = mkdtemp(pattern);
    std::filesystem::create_directories(Root_ + "/System/Config");
    SetSoundEngineSystemFolder(Root_ + "/System/");
  }
  ~TTempSystemFolder() {
    SetSoundEngineSystemFolder("");
    std::error_code ec;
    std::filesystem::remove_all(Root_, ec);
  }
  std::string SystemFolder() const { return Root_ + "/System/"; }

 private:
  std::string Root_;
};

// Polls until the condition holds or a generous limit passes.
inline bool WaitFor(const std::function<bool()>& condition, int limitMs = 20000) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}
