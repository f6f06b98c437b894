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
#include "support/WaitFor.h"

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

